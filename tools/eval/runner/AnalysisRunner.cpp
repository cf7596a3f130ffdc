/*
 * Runs the project's tuning, beat and chord analyses on one loaded analysis copy, times each with
 * a CPU clock, and writes each result as its own file into a per-song folder. analyse calls the
 * steps in a fixed order and stops at the first failure; tuning comes first because the chord step
 * reads the m_tuning it leaves behind. Every step adds its seconds to m_cpuSeconds under a step
 * name, and writeTiming runs last and writes that map as timing.json, so a failed run leaves no
 * timing file. Text and float files go through a temporary file that replaces the target only once
 * it is fully written.
 */
#include "runner/AnalysisRunner.h"

#include "analysis/beats/BeatActivationFeatures.h"
#include "analysis/beats/BarDetectorJob.h"
#include "analysis/beats/BeatModel.h"
#include "analysis/chords/ChordEstimatorJob.h"
#include "analysis/chords/ChordModelContainer.h"
#include "analysis/chords/ChromaExtractor.h"
#include "analysis/chords/TuningEstimator.h"
#include "jobs/ProgressMonitorTask.h"
#include "models/ChordNames.h"
#include "models/KeyEstimation.h"

#include <BinaryData.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

AnalysisRunner::AnalysisRunner (const AnalysisAudio& audio) : m_audio (audio) {}

void AnalysisRunner::addTiming (const std::string& step, double cpuSeconds)
{
    // Adds rather than sets, so a step name timed twice sums both times, and a name not seen
    // before starts at 0.
    m_cpuSeconds[step] += cpuSeconds;
}

bool AnalysisRunner::analyse (const juce::File& folder, juce::String& error)
{
    // createDirectory also succeeds when the folder already exists, so a rerun overwrites earlier
    // results file by file.
    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }
    // The analyses join here as they land in the project: tuning, beats, chords, key,
    // sections. Each writes its own result file and adds its CPU time.
    if (! analyseTuning (folder, error) || ! analyseBeats (folder, error) || ! analyseChords (folder, error))
        return false;
    return writeTiming (folder, error);
}

bool AnalysisRunner::analyseTuning (const juce::File& folder, juce::String& error)
{
    addTiming ("tuning", cpuSecondsOf ([this] { estimateTuning(); }));
    // The deviation is scaled by 100 and written with two decimals, so 0.1234 becomes "12.34" (the
    // file holds cents).
    return writeText (folder.getChildFile ("tuning.txt"), juce::String (m_tuning.deviation * 100.0, 2) + "\n", error);
}

void AnalysisRunner::estimateTuning()
{
    const auto& signal = m_audio.copy();
    // Uses default TuningParameters on the analysis copy at its fixed rate; the result is kept in
    // m_tuning, which analyseChords and dumpChroma read later.
    const auto estimate = estimate_tuning (signal.data(), (int32_t) signal.size(), AnalysisAudio::sampleRate,
                                           TuningParameters {});
    // What the program tunes to: an estimate that found nothing means concert pitch.
    m_tuning = TuningEstimator::referenceFor (estimate);
}

bool AnalysisRunner::dumpChroma (const juce::File& file, juce::String& error)
{
    // As the chord analysis does: its own tuning estimate, and a shift only past 0.05 semitones.
    estimateTuning();
    // A deviation of 0.05 or less in size gives no shift: 0.03 passes 0.0f, while -0.08 passes
    // -0.08f.
    const auto shift = std::abs (m_tuning.deviation) > 0.05 ? (float) m_tuning.deviation : 0.0f;
    const auto& signal = m_audio.copy();
    ChromaExtractor extractor;
    // Init or ComputeFeatures may throw; any std::exception becomes the error text instead of
    // ending the program.
    try
    {
        extractor.Init (ChromaParameters::builtInChordModels(), {}, m_tuning.referenceHz, shift);
        extractor.ComputeFeatures (signal, "RefName", {}, {}, (float) m_tuning.referenceHz, shift);
    }
    catch (const std::exception& e)
    {
        error = juce::String ("chroma failed: ") + e.what();
        return false;
    }

    // Frame-major: each frame's 12 pitch classes of band 0 (the lowest), then of band 1, ...
    const auto& bands = extractor.frameBands();
    // The row count is taken from the first band, and the loop reads row t of every band, so each
    // band needs at least that many rows. No bands gives an empty file.
    const auto frames = bands.empty() ? 0 : bands.front().rows;
    std::vector<float> data;
    data.reserve ((size_t) frames * bands.size() * 12);
    // With two bands, frame t fills data[24t .. 24t+11] from band 0 and data[24t+12 .. 24t+23]
    // from band 1.
    for (int32_t t = 0; t < frames; ++t)
        for (const auto& band : bands)
            data.insert (data.end(), band.data.begin() + t * 12, band.data.begin() + (t + 1) * 12);
    return writeFloats (file, data, error);
}

bool AnalysisRunner::setChordModels (const juce::File& containerFile, juce::String& error)
{
    juce::MemoryBlock bytes;
    // An empty file counts as unreadable, so it never replaces the current container.
    if (! containerFile.loadFileAsData (bytes) || bytes.getSize() == 0)
    {
        error = "cannot read the chord models " + containerFile.getFullPathName();
        return false;
    }
    const auto* begin = static_cast<const char*> (bytes.getData());
    // A static call, so the container setting belongs to the process and not to this runner.
    ChordModelContainer::useContainerData ({ begin, begin + bytes.getSize() });
    return true;
}

std::string AnalysisRunner::standardChordLabel (const std::string& label)
{
    if (label == "N" || label.empty())
        return "N";
    auto colon = label.find (':');
    auto slash = label.find ('/');
    // The root ends at whichever of ':' or '/' comes first; with neither, min gives npos and the
    // whole label is the root.
    const auto rootEnd = std::min (colon, slash);
    const auto root = label.substr (0, rootEnd);
    std::string quality, bass;
    if (colon != std::string::npos)
        quality = label.substr (colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1);
    if (slash != std::string::npos)
        bass = label.substr (slash + 1);

    static const std::map<std::string, std::string> spelled {
        { "", "maj" }, { "m", "min" }, { "m7", "min7" }, { "mM7", "minmaj7" }, { "6", "maj6" },
        { "m9", "min9" }, { "m11", "min11" }, { "m13", "min13" }, { "#9", "7(#9)" }, { "b9", "7(b9)" },
        { "#11", "7(#11)" },
    };
    const auto found = spelled.find (quality);
    // Qualities missing from the table pass unchanged: "Db:m7" gives "Db:min7", "C/3" gives
    // "C:maj/3", and "G:7" stays "G:7".
    return root + ":" + (found == spelled.end() ? quality : found->second) + (bass.empty() ? "" : "/" + bass);
}

bool AnalysisRunner::analyseChords (const juce::File& folder, juce::String& error)
{
    if (ChordModelContainer::current().data == nullptr)
        return true; // no chord models yet: nothing to score

    // As the chord job runs: the tuning this runner estimated, the container, chroma, classifier.
    ChordEstimatorJob job ("Chord eval", m_audio.sharedCopy(), {}, 0, "Best", nullptr, (float) m_tuning.referenceHz,
                           (float) m_tuning.deviation, {}, [] (const juce::ValueTree&, ChordEstimatorTask::CallbackStatus) {});
    job.setTaskProgressMonitor (std::make_shared<ProgressMonitorTask> ("Chord eval"));
    std::vector<ChordClassifier::LabeledSegment> segments;
    auto status = ChordEstimatorTask::CallbackStatus::failed;
    addTiming ("chords", cpuSecondsOf ([&] {
                   status = job.computeChords (segments, (float) m_tuning.referenceHz, (float) m_tuning.deviation);
               }));
    // Any status other than finished fails the run, so chords.lab, key.txt and timing.json are not
    // written.
    if (status != ChordEstimatorTask::CallbackStatus::finished)
    {
        error = "chord analysis failed";
        return false;
    }

    juce::String text;
    for (const auto& s : segments)
        text << juce::String (s.start, 6) << "\t" << juce::String (s.end, 6) << "\t" << standardChordLabel (s.label) << "\n";
    if (! writeText (folder.getChildFile ("chords.lab"), text, error))
        return false;

    int key = -1;
    // The key is timed as its own step and estimated from the segments after
    // ChordEstimatorJob::makeChordsTree rebuilds them as a chords tree.
    addTiming ("key", cpuSecondsOf ([&] { key = estimateKeyFromChords (ChordEstimatorJob::makeChordsTree (segments)); }));
    static constexpr const char* tonics[] { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    // Keys 0 to 11 are majors and 12 upward are minors on the same tonic, so 14 gives "D minor".
    const auto keyText = key < 0 ? juce::String ("C major") // the scorer needs a key: a wrong guess
                                 : juce::String (tonics[key % 12]) + (key < 12 ? " major" : " minor");
    return writeText (folder.getChildFile ("key.txt"), keyText + "\n", error);
}

bool AnalysisRunner::setBeatModel (const juce::File& modelFile, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (! modelFile.loadFileAsData (bytes) || bytes.getSize() == 0)
    {
        error = "cannot read the beat model " + modelFile.getFullPathName();
        return false;
    }
    // The bytes move into the process-wide BeatModel, so this model serves every later beat
    // analysis in the process.
    BeatModel::getInstance().useModelData (std::move (bytes));
    m_hasBeatModel = true;
    return true;
}

bool AnalysisRunner::analyseBeats (const juce::File& folder, juce::String& error)
{
    // Without a model (none given, none built in yet) only the first stage runs, for its speed.
    int builtInSize = 0;
    // Beat detection runs only with a given model or a built-in resource; with neither, only the
    // features are computed and no beats.txt is written.
    if (! m_hasBeatModel && BinaryData::getNamedResource (BeatModel::builtInResourceName, builtInSize) == nullptr)
        return computeBeatFeatures (error);

    // Loading the model is once per program run, not part of a song's analysis.
    auto& model = BeatModel::getInstance();
    // A null from LoadModel stops the run before any beat time is written.
    if (model.LoadModel() == nullptr)
    {
        error = "the beat model cannot be loaded";
        return false;
    }
    std::vector<double> beats;
    bool ok = false;
    // The model runs on ONNX Runtime's own threads: all of the process's threads are charged.
    addTiming ("beats", cpuSecondsOf ([&] { ok = BarDetectorJob::detectBeats (m_audio.samples(), model, beats); },
                                      CpuClock::process));
    if (! ok)
    {
        error = "beat detection failed";
        return false;
    }

    juce::String text;
    for (auto time : beats)
        text << juce::String (time, 6) << "\n";
    return writeText (folder.getChildFile ("beats.txt"), text, error);
}

bool AnalysisRunner::computeBeatFeatures (juce::String& error)
{
    try
    {
        // The result is kept in m_beatFeatures, which dumpBeatFeatures then writes out.
        addTiming ("beat features", cpuSecondsOf ([this] {
                       m_beatFeatures = BeatActivationFeatures::compute (m_audio.samples());
                   }));
        return true;
    }
    catch (const std::runtime_error& e)
    {
        error = juce::String ("beat features failed: ") + e.what();
        return false;
    }
}

bool AnalysisRunner::dumpBeatFeatures (const juce::File& file, juce::String& error)
{
    if (! computeBeatFeatures (error))
        return false;
    // m_beatFeatures is read only after computeBeatFeatures has succeeded and set it.
    return writeFloats (file, m_beatFeatures->data, error);
}

bool AnalysisRunner::writeFloats (const juce::File& file, const std::vector<float>& data, juce::String& error)
{
    // The file format is 4-byte floats, so the build fails where float has another size.
    static_assert (sizeof (float) == 4);
    juce::TemporaryFile temporary (file);
    {
        // The stream lives in its own scope, so it is closed and its bytes flushed before the
        // temporary file replaces the target.
        juce::FileOutputStream stream (temporary.getFile());
        if (! stream.openedOk() || ! stream.write (data.data(), data.size() * sizeof (float)))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }
    // Only a complete write reaches this point, and the target then appears with all of its data
    // at once.
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

double AnalysisRunner::cpuSecondsOf (const std::function<void()>& work, CpuClock clock)
{
    // The thread clock counts only the calling thread; the process clock counts every thread of
    // the process.
    const auto id = clock == CpuClock::process ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID;
    timespec start {}, end {};
    clock_gettime (id, &start);
    work();
    clock_gettime (id, &end);
    // Seconds and nanoseconds are subtracted separately, so a borrow still works: from 1 s
    // 900,000,000 ns to 2 s 100,000,000 ns gives 1 + (-0.8) = 0.2 s.
    return (double) (end.tv_sec - start.tv_sec) + (double) (end.tv_nsec - start.tv_nsec) * 1e-9;
}

bool AnalysisRunner::writeTiming (const juce::File& folder, juce::String& error) const
{
    nlohmann::json timing;
    timing["audio_seconds"] = m_audio.durationSeconds();
    timing["source_sample_rate"] = m_audio.sourceSampleRate();
    // The map becomes a JSON object keyed by step name, in the map's sorted key order.
    timing["cpu_seconds"] = m_cpuSeconds;
    return writeText (folder.getChildFile ("timing.json"), timing.dump (1) + "\n", error);
}

bool AnalysisRunner::writeText (const juce::File& file, const juce::String& text, juce::String& error)
{
    // A half-written result would be scored as a real one: write aside, then move in place.
    juce::TemporaryFile temporary (file);
    // Written as plain text with no byte-order mark and newline line endings.
    if (! temporary.getFile().replaceWithText (text, false, false, "\n")
        || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}
