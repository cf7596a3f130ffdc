/*
 * Runs one stem separation. Process copies the two input channels into one planar buffer and loads
 * the ONNX model on first need. When the system reports its free memory, it checks the
 * separation's estimated peak against it, then hands the buffer to a StemSplitter that drives the
 * engine chunk by chunk. The model path sets the kind, 4 or 6 stems, and a new path unloads the
 * engine so that the next Process reloads it. For the 4-stem kind the network gives three stems,
 * and the fourth is built here as the source minus their sum.
 */
#include "stems/Corvane_Backend.h"

#include "stems/StemSplitter.h"

#include <algorithm>
#include <cmath>

namespace
{
/** What the model itself needs while it runs one chunk (its activations and the arena around them). */
constexpr int64_t modelWorkingBytes = 384ll << 20;

// Gives nothing when /proc/meminfo is absent, as on systems without it, and then Process skips the
// memory check.
std::optional<int64_t> readAvailableMemory()
{
    const juce::File meminfo ("/proc/meminfo");
    if (! meminfo.existsAsFile())
        return std::nullopt;
    return Corvane_Backend::parseAvailableMemory (meminfo.loadFileAsString());
}
} // namespace

// The default memory source reads /proc/meminfo on each Process; setAvailableMemorySource can
// replace it.
Corvane_Backend::Corvane_Backend() : m_availableMemory (readAvailableMemory) {}

Corvane_Backend::~Corvane_Backend()
{
    // Raises the run context's abort and terminate flags so that a run still using the context is
    // asked to stop before the members go.
    abort();
}

int Corvane_Backend::getStemCountForNames (const std::vector<std::string>& names) const
{
    // Any "Piano" or "Guitar" name picks the 6-stem kind; every other list, the empty one
    // included, gives 4.
    const auto six = std::any_of (names.begin(), names.end(),
                                  [] (const std::string& n) { return n == "Piano" || n == "Guitar"; });
    return six ? 6 : 4;
}

std::vector<std::string> Corvane_Backend::getStemNames (int stemCount) const
{
    // These are the names in display order, which differs from the network's output order in
    // getNetworkOutputNames.
    if (stemCount == 6)
        return { "Drums", "Bass", restStemName, "Vocals", "Guitar", "Piano" };
    if (stemCount == 4)
        return { "Drums", "Bass", restStemName, "Vocals" };
    return {};
}

std::vector<std::string> Corvane_Backend::getNetworkOutputNames (int stemCount)
{
    if (stemCount == 6)
        return { "Bass", "Drums", restStemName, "Vocals", "Guitar", "Piano" };
    // The 4-stem network has three outputs; "the rest" is computed in Process, not by the network.
    if (stemCount == 4)
        return { "Bass", "Drums", "Vocals" };
    return {};
}

void Corvane_Backend::setModelPath (const std::wstring& path)
{
    // The kind comes only from the file name: a path containing "assets4.dat" is the 4-stem model,
    // and any other path is taken as the 6-stem model.
    const int count = path.find (L"assets4.dat") != std::wstring::npos ? 4 : 6;
    // If the path is unchanged, the loaded model is kept and nothing reloads.
    if (path == m_modelPath && count == m_modelStemCount)
        return;

    m_modelStemCount = count;
    m_modelPath = path;
    m_engine.unload();
}

void Corvane_Backend::clearModelPath()
{
    m_modelPath.clear();
    m_engine.unload();
}

void Corvane_Backend::unloadModel()
{
    m_engine.unload();
}

void Corvane_Backend::abort()
{
    // Both flags are cleared again at the start of the next Process, so an abort affects only the
    // separation it interrupts.
    m_runContext.abortRequested = true;
    m_runContext.setTerminate (true);
}

bool Corvane_Backend::loadModel()
{
    if (! m_engine.isInitialized())
    {
        // The environment is set up once per engine; later loads reuse it.
        if (const auto initialized = m_engine.initialize ("Corvane"); ! initialized.ok)
        {
            juce::Logger::writeToLog ("Corvane model load failed: " + initialized.message);
            return false;
        }
    }

    const auto loaded = m_engine.loadModel (juce::String (m_modelPath.c_str()));
    if (! loaded.ok)
    {
        juce::Logger::writeToLog ("Corvane model load failed: " + loaded.message);
        return false;
    }

    const auto& outputs = m_engine.getModelInfo().outputs;
    // The model's second output dimension is its stem count when the model states it. A dynamic
    // (-1) or missing dimension skips this check. A 4-stem model whose output says 6 is unloaded
    // and refused here rather than producing misnamed stems.
    if (! outputs.empty() && outputs.front().shape.size() >= 2 && outputs.front().shape[1] > 0)
    {
        const auto expected = (int64_t) getNetworkOutputNames (m_modelStemCount).size();
        if (expected != outputs.front().shape[1])
        {
            juce::Logger::writeToLog ("Corvane model stem count mismatch: selected " + juce::String (m_modelStemCount)
                                      + "-stem model expects " + juce::String (expected)
                                      + " ONNX output stems, but ONNX output shape is " + outputs.front().shapeText);
            m_engine.unload();
            return false;
        }
    }
    return true;
}

int64_t Corvane_Backend::estimateSeparationBytes (int64_t frames, int networkStems, int64_t overlapFrames)
{
    // The splitter pads both ends by the overlap only when the song is longer than two overlaps.
    const auto padded = overlapFrames > 0 && frames > 2 * overlapFrames ? frames + 2 * overlapFrames : frames;
    const auto sourceCopy = 2 * frames;
    const auto stems = (int64_t) networkStems * 2 * frames;
    const auto whileSplitting = sourceCopy + (int64_t) networkStems * 2 * padded + padded + stems;
    // The rest is made once the accumulator is gone.
    const auto whileMakingTheRest = sourceCopy + stems + 2 * frames;
    // For frames 1,000,000, 3 stems and no overlap, splitting holds 2M + 6M + 1M + 6M = 15M floats
    // and making the rest holds 10M. So the estimate is 60,000,000 bytes plus the 384 MB of model
    // working memory.
    return (int64_t) sizeof (float) * std::max (whileSplitting, whileMakingTheRest) + modelWorkingBytes;
}

std::optional<int64_t> Corvane_Backend::parseAvailableMemory (const juce::String& meminfo)
{
    for (const auto& line : juce::StringArray::fromLines (meminfo))
    {
        // Only the first MemAvailable line counts.
        if (! line.startsWith ("MemAvailable:"))
            continue;
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        const auto number = value.upToFirstOccurrenceOf (" ", false, false);
        const auto unit = value.fromFirstOccurrenceOf (" ", false, false).trim();
        if (number.isEmpty() || ! number.containsOnly ("0123456789") || (unit.isNotEmpty() && unit != "kB"))
            return std::nullopt;
        // "MemAvailable:   8000000 kB" gives 8,192,000,000 bytes; a value with no unit is taken as
        // bytes. Any other unit or a non-numeric value gives nothing.
        return number.getLargeIntValue() * (unit == "kB" ? 1024 : 1);
    }
    return std::nullopt;
}

bool Corvane_Backend::Process (const float** channels, int frames, StemMap& stems,
                               std::shared_ptr<ProgressMonitorTask> task, double sampleRate)
{
    // Both channels are required; the separation is always stereo.
    if (channels == nullptr || channels[0] == nullptr || channels[1] == nullptr || frames <= 0 || m_modelPath.empty())
        return false;

    // An abort only counts for the separation it interrupts.
    m_runContext.abortRequested = false;
    m_runContext.setTerminate (false);

    if (! m_engine.isLoaded() && ! loadModel())
        return false;

    if (task != nullptr)
    {
        if (task->isAborted())
            return false;
        // Progress is reset to zero and timing restarts, so the remaining-time estimate counts
        // from this separation.
        task->mode = ProgressMonitorTask::modeRemainingTime;
        task->setProgress (0.0);
        task->startTimeMs = ProgressMonitorTask::steadyClockMs();
        task->startProgress = task->progress.load();
        task->estimatedEndMs = -1;
    }

    StemSplitter splitter;
    splitter.sampleRate = 44100;
    splitter.channels = 2;
    // The chunk defaults to 352800 frames (8 s at 44100 Hz) unless the model's input states its
    // own length in dimension 2.
    splitter.chunkSize = 352800;
    splitter.stemNames.clear();
    for (const auto& name : getNetworkOutputNames (m_modelStemCount))
        splitter.stemNames.add (name);

    int64_t modelChunk = 352800;
    if (const auto& inputs = m_engine.getModelInfo().inputs; ! inputs.empty() && inputs.front().shape.size() >= 3)
        if (const auto c = inputs.front().shape[2]; c >= 1 && c <= std::numeric_limits<int32_t>::max())
            modelChunk = c;
    // Quality 1 overlaps chunks by half a chunk, 4 s for the default chunk; quality 0 overlaps
    // them by 0.1 s.
    splitter.overlapSeconds = std::max (0.0, m_quality == 1 ? (double) modelChunk * 0.5 / 44100.0 : 0.1);

    // Linux promises memory it may not have; running out halfway would end the program, not the
    // separation. So a separation that cannot fit fails before it starts, and says why.
    if (const auto available = m_availableMemory != nullptr ? m_availableMemory() : std::nullopt)
    {
        // The overlap is capped below one chunk; 4 s becomes 176400 frames.
        const auto overlap = std::min (modelChunk - 1, (int64_t) std::llround (splitter.overlapSeconds * 44100.0));
        const auto needed = estimateSeparationBytes (frames, splitter.stemNames.size(), overlap);
        if (needed > *available)
        {
            juce::Logger::writeToLog ("Corvane stem separation failed: not enough memory: the separation needs "
                                      + juce::String (needed >> 20) + " MB, " + juce::String (*available >> 20)
                                      + " MB are available");
            return false;
        }
    }

    // This is the planar layout: all left samples, then all right samples.
    std::vector<float> source (2 * (size_t) frames);
    std::copy_n (channels[0], frames, source.begin());
    std::copy_n (channels[1], frames, source.begin() + frames);

    const auto progress = [task] (const std::string&, int percent) {
        if (task != nullptr)
            task->setProgress (std::clamp (percent / 100.0, 0.0, 1.0));
    };
    const auto cancel = [task] { return task != nullptr && task->isAborted(); };

    auto result = splitter.separateSourceToResult (m_engine, { source, 2, frames, sampleRate }, progress, cancel, &m_runContext);
    // The engine's bound tensors are dropped after every separation, so their memory is not held
    // between songs.
    m_engine.releaseRunBuffers();

    if (! result.ok)
    {
        // A cancelled run fails silently; only real errors are logged.
        if (! result.cancelled && ! result.message.empty())
            juce::Logger::writeToLog ("Corvane stem separation failed: " + juce::String (result.message));
        return false;
    }

    if (m_modelStemCount == 4)
    {
        const auto find = [&result] (const char* name) -> const std::vector<float>* {
            const auto it = result.stems.find (name);
            return it == result.stems.end() ? nullptr : it->second.get();
        };
        const auto* bass = find ("Bass");
        const auto* drums = find ("Drums");
        const auto* vocals = find ("Vocals");
        if (bass == nullptr || drums == nullptr || vocals == nullptr)
        {
            juce::Logger::writeToLog ("Corvane 4-stem residual synthesis failed: missing Bass, Drums, or Vocals output");
            return false;
        }
        // The stems must have the same planar length as the source for the per-sample subtraction
        // below.
        if (bass->size() != source.size() || drums->size() != source.size() || vocals->size() != source.size())
        {
            juce::Logger::writeToLog ("Corvane 4-stem residual synthesis failed: stem output sizes do not match source audio");
            return false;
        }

        auto rest = std::make_shared<std::vector<float>> (source.size());
        // A source sample of 0.5 with bass 0.1, drums 0.2 and vocals 0.05 leaves 0.15 in "the
        // rest".
        for (size_t i = 0; i < source.size(); ++i)
            (*rest)[i] = source[i] - (((*bass)[i] + (*drums)[i]) + (*vocals)[i]);
        result.stems[restStemName] = std::move (rest);
    }

    stems = std::move (result.stems);
    // A run that yields no stems counts as a failure.
    return ! stems.empty();
}
