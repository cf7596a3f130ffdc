/*
 * Owns the song's current audio source and its waveform displays, and drives them from the
 * loaders' callbacks. LoadPrimaryAudio and LoadStems bump loadGeneration, clear the old state and
 * start a loader. A report is dropped unless the model still exists and its generation still
 * matches. Reports size the displays on allocation, feed them as samples arrive, and at the end
 * either clear everything or notify listeners. setSources is the one place the two source pointers
 * change: it mirrors them under stateLock for GetMonoAudio11k, and a change of source drops the
 * cached mono copy.
 */
#include "audio/AudioDataModel.h"

#include "app/TheApp.h"
#include "audio/AudioBufferChannelAsAudioSource.h"
#include "audio/MonoAnalysisCopy.h"
#include "models/AudioThumbnailDataModel.h"
#include "models/Identifiers.h"
#include "stems/StemsDataModel.h"

#include <cmath>

namespace
{
StemsDataModel& stemsModel()
{
    auto* app = TheApp::getApp();
    if (app == nullptr)
        throw DataModelStore::notFoundText;

    return *app->m_models.Get<StemsDataModel> ("Stems");
}

bool isLoaded (const ReferenceCountedBuffer& buffer)
{
    // The test is >=, so a buffer of zero samples counts as loaded.
    return buffer.getNumSamplesLoaded() >= buffer.audio.getNumSamples();
}

/** A reader of its own over the samples a track plays, so that rendering and analysis never move
    (or wait for) the source that is playing. Null for an empty slot or a kind of track it cannot
    copy. */
std::shared_ptr<juce::PositionableAudioSource> independentReader (const juce::PositionableAudioSource* track,
                                                                  bool& complete)
{
    if (auto* memory = dynamic_cast<const ProgressableMemoryAudioSource*> (track))
    {
        // complete only ever goes from true to false: one track still loading marks the whole set
        // incomplete.
        complete = complete && isLoaded (*memory->getBuffer());
        // The new source shares the buffer but keeps a read position of its own, so reading from
        // it never moves the playing source.
        return std::make_shared<ProgressableMemoryAudioSource> (memory->getBuffer(), memory->getSampleRate());
    }

    if (auto* channel = dynamic_cast<const AudioBufferChannelAsAudioSource*> (track))
    {
        complete = complete && isLoaded (*channel->getBuffer());
        return std::make_shared<AudioBufferChannelAsAudioSource> (channel->getChannel(), channel->getSecondChannel(),
                                                                  channel->getBuffer());
    }

    return {};
}

int sumOfPositive (const std::vector<int>& counts)
{
    int sum = 0;
    for (auto c : counts)
        sum += juce::jmax (0, c);
    return sum;
}

bool hasAnySupplier (const MultiMixer& mixer)
{
    for (auto& entry : mixer.getChannelMap())
        if (entry.supplier != nullptr)
            return true;
    return false;
}
} // namespace

//==============================================================================
AudioDataModel::AudioDataModel()
    : tree (IDs::AudioData)
{
    sampleRate.referTo (tree, IDs::sampleRate, nullptr, 44100.0);
    audioFilename.referTo (tree, IDs::audioFilename, nullptr);
    audioLength.referTo (tree, IDs::audioLength, nullptr, 0.0);
    sampleRate = 44100.0;
    // GetMonoAudio11k reads this plain copy under stateLock rather than the CachedValue.
    songSampleRate = sampleRate.get();
}

AudioDataModel::~AudioDataModel()
{
    // Clearing the weak references first means any load callback still in flight sees a null self
    // and does nothing.
    masterReference.clear();
    // Counts the audio thread gathered since the last report are logged before the mixer goes
    // away.
    reportIncompleteReads (stemsMixer.get());
}

int AudioDataModel::overviewSamplesPerBin (juce::int64 numSamples)
{
    // For example, 4,410,000 samples × 0.0005 gives 2205 samples per bin, which is 2000 bins. A
    // very short song still gets at least 1 sample per bin.
    return juce::jmax (1, (int) std::ceil ((float) numSamples * overviewBinsPerSample));
}

//==============================================================================
std::shared_ptr<ProgressMonitorTask> AudioDataModel::LoadPrimaryAudio (const juce::String& path)
{
    // Bumping the generation before Clear makes every report of an earlier load stale, including
    // reports already queued.
    const auto generation = ++loadGeneration;
    Clear();
    SetAudioFilename (path);

    // With an empty path no loader is started, and the caller gets no task.
    if (audioFilename.get().isEmpty())
        return {};

    juce::WeakReference<AudioDataModel> self (this);
    auto callback = [self, generation] (ReferenceCountedBuffer::Ptr buffer, AudioFileLoader::CallbackStatus status, int, int)
    {
        // self is checked first because the model may be destroyed before the loader reports.
        if (self != nullptr && self->loadGeneration == generation)
            self->onPrimaryLoadReport (std::move (buffer), status);
    };

    // A stored rate that is not positive falls back to 44,100 Hz for the conversion.
    const auto rate = sampleRate.get() > 0.0 ? sampleRate.get() : 44100.0;
    return AudioFileLoader::OpenAudioResource (audioFilename.get(), std::move (callback), rate, 0, "Load Audio");
}

void AudioDataModel::onPrimaryLoadReport (ReferenceCountedBuffer::Ptr buffer, AudioFileLoader::CallbackStatus status)
{
    switch (status)
    {
        case AudioFileLoader::Allocated:
        {
            if (buffer == nullptr)
                return;

            const auto n = buffer->audio.getNumSamples();
            const auto rate = (int) buffer->sampleRate;
            const auto channels = buffer->audio.getNumChannels();
            // The displays are sized for the whole song up front, then filled as Progress reports
            // arrive.
            mainDisplay = std::make_shared<WaveformDisplay> (samplesPerBin, n, rate, channels, false);
            overviewDisplay = std::make_shared<WaveformDisplay> (overviewSamplesPerBin (n), n, rate, channels, true);
            stemsDisplay = nullptr;
            publishDisplays (mainDisplay, overviewDisplay, nullptr);

            auto source = std::make_shared<ProgressableMemoryAudioSource> (buffer, 0.0);
            SetAudioSource (audioFilename.get(), source, false, AudioFileLoader::Allocated);

            if (mainDisplay != nullptr)
                mainDisplay->setMinMaxSupplier (source.get());
            break;
        }

        case AudioFileLoader::Progress:
        {
            if (buffer == nullptr || mainDisplay == nullptr || overviewDisplay == nullptr)
                return;

            // The count in the report may already be old: take what has arrived by now.
            const auto from = mainDisplay->getData().numSamplesProcessed;
            const auto to = buffer->getNumSamplesLoaded();
            if (to <= from)
                return;

            // For example, if the display has processed 8192 samples and 20000 have arrived,
            // samples 8192 to 19999 are added, and listeners hear 8192 to 20000.
            mainDisplay->addAudio (buffer->audio, from, to - from);
            // The overview keeps its own count, so it is fed from where it stopped, which may
            // differ from the main display.
            const auto overviewFrom = overviewDisplay->getData().numSamplesProcessed;
            overviewDisplay->addAudio (buffer->audio, overviewFrom, to - overviewFrom);
            // The local copy means a listener that replaces primarySource does not change what the
            // later listeners receive.
            const std::shared_ptr<juce::PositionableAudioSource> source = primarySource;
            listeners.call ([&] (Listener& l) { l.onAudioLoadProgress (source, from, to); });
            break;
        }

        case AudioFileLoader::Cancelled:
            // A cancelled load then takes the failure path in onPrimaryLoadFinished and is
            // cleared.
            logCancelled();
            onPrimaryLoadFinished (status);
            break;

        case AudioFileLoader::Finished:
        case AudioFileLoader::ReaderFailed:
        case AudioFileLoader::FileMissing:
            onPrimaryLoadFinished (status);
            break;

        case AudioFileLoader::Cleared:
        default:
            break;
    }
}

void AudioDataModel::onPrimaryLoadFinished (AudioFileLoader::CallbackStatus status)
{
    // Anything but Finished (cancelled, reader failed, file missing) drops the partial audio, and
    // listeners are told with no source.
    if (status != AudioFileLoader::Finished)
    {
        Clear();
        listeners.call ([&] (Listener& l) { l.onAudioFileFinishedLoading (status, nullptr, 0.0); });
        return;
    }

    juce::Logger::writeToLog ("Audio file finished loading");
    const auto length = audioLength.get();

    // A file with more than two channels is replayed as stems, one track per channel.
    if (primarySource != nullptr && primarySource->getNumChannels() > 2)
        turnChannelsIntoStems();

    const std::shared_ptr<juce::PositionableAudioSource> source = primarySource;
    listeners.call ([&] (Listener& l) { l.onAudioFileFinishedLoading (AudioFileLoader::Finished, source, length); });
}

void AudioDataModel::turnChannelsIntoStems()
{
    // A multitrack file (such as an ".mogg") plays as a stem mix of one-channel tracks.
    const auto buffer = primarySource->getBuffer();
    std::vector<MultiMixer::TrackSource> sources;
    std::vector<int> counts;

    for (int ch = 0; ch < buffer->audio.getNumChannels(); ++ch)
    {
        // Each track reads one channel of the same shared buffer.
        sources.push_back (std::make_shared<AudioBufferChannelAsAudioSource> (ch, -1, buffer));
        // Count 1 per track matches the single channel each track plays.
        counts.push_back (1);
    }

    auto mixer = std::make_shared<MultiMixer> (sampleRate.get());
    mixer->setTracks (sources, counts);

    // The main display already holds every channel's peaks: it becomes the stems display.
    stemsDisplay = mainDisplay;
    mainDisplay = nullptr;
    if (stemsDisplay != nullptr)
        stemsDisplay->setMinMaxSupplier (hasAnySupplier (*mixer) ? mixer.get() : nullptr);
    publishDisplays (nullptr, overviewDisplay, stemsDisplay);

    // This goes through setSources, which drops primarySource, so afterwards only stemsMixer is
    // set.
    SetAudioSource (audioFilename.get(), mixer, true, AudioFileLoader::Finished);
}

//==============================================================================
std::shared_ptr<ProgressMonitorTask> AudioDataModel::LoadStems (const juce::String& path,
                                                                const std::vector<juce::File>& stemFiles)
{
    const auto generation = ++loadGeneration;
    Clear();
    SetAudioFilename (path);

    if (audioFilename.get().isEmpty())
        return {};

    juce::WeakReference<AudioDataModel> self (this);
    auto callback = [self, generation] (std::shared_ptr<MultiMixer> mixer, AudioStemFilesLoader::CallbackStatus status, int, int)
    {
        if (self != nullptr && self->loadGeneration == generation)
            self->onStemsLoadReport (std::move (mixer), status);
    };

    return AudioStemFilesLoader::OpenStemAudioFiles (stemFiles, std::move (callback), sampleRate.get());
}

void AudioDataModel::onStemsLoadReport (std::shared_ptr<MultiMixer> mixer, AudioStemFilesLoader::CallbackStatus status)
{
    switch (status)
    {
        case AudioStemFilesLoader::Allocated:
        {
            if (mixer == nullptr)
                return;

            // The display gets one lane per stem channel: a stereo stem and a mono stem make 3.
            const auto channels = sumOfPositive (mixer->getTrackChannelCounts());
            const auto n = (int) mixer->getTotalLength();
            const auto rate = (int) sampleRate.get();
            mainDisplay = nullptr;
            stemsDisplay = std::make_shared<WaveformDisplay> (samplesPerBin, n, rate, channels, false);
            overviewDisplay = std::make_shared<WaveformDisplay> (overviewSamplesPerBin (n), n, rate, channels, true);
            publishDisplays (nullptr, overviewDisplay, stemsDisplay);
            SetAudioSource (audioFilename.get(), mixer, true, AudioFileLoader::Allocated);
            break;
        }

        case AudioStemFilesLoader::Finished:
            // The stem mix is rendered into the displays, overview included, before listeners hear
            // that the load finished.
            if (stemsMixer != nullptr)
                RenderStemsWaveform (*stemsMixer, true);
            onStemsLoadFinished (AudioFileLoader::Finished);
            break;

        case AudioStemFilesLoader::Cancelled:
            logCancelled();
            onStemsLoadFinished (AudioFileLoader::Cancelled);
            break;

        case AudioStemFilesLoader::ReaderFailed:
        case AudioStemFilesLoader::FileMissing:
            onStemsLoadFinished ((AudioFileLoader::CallbackStatus) status);
            break;

        default:
            break;
    }
}

void AudioDataModel::onStemsLoadFinished (AudioFileLoader::CallbackStatus status)
{
    if (status != AudioFileLoader::Finished)
    {
        Clear();
        listeners.call ([&] (Listener& l) { l.onAudioFileFinishedLoading (status, nullptr, 0.0); });
        return;
    }

    const std::shared_ptr<juce::PositionableAudioSource> source = stemsMixer;
    const auto length = audioLength.get();
    listeners.call ([&] (Listener& l) { l.onAudioFileFinishedLoading (AudioFileLoader::Finished, source, length); });
}

void AudioDataModel::RenderStemsWaveform (MultiMixer& mixer, bool withOverview)
{
    // Each track is read through a reader of its own over the same samples: playback neither jumps
    // nor falls silent while this runs.
    const auto& counts = mixer.getTrackChannelCounts();
    const auto blockChannels = sumOfPositive (counts);
    const auto rate = sampleRate.get();

    std::vector<std::shared_ptr<juce::PositionableAudioSource>> readers;
    bool complete = true;
    // A null reader still takes its slot, so the indexes of readers keep matching counts.
    for (int i = 0; i < (int) counts.size(); ++i)
    {
        auto reader = independentReader (mixer.getTrackSource (i).get(), complete);
        if (reader != nullptr)
            reader->prepareToPlay (renderBlockSize, rate);
        readers.push_back (std::move (reader));
    }

    // At least one channel keeps the buffer valid when no track has any channels.
    juce::AudioBuffer<float> block (juce::jmax (1, blockChannels), renderBlockSize);
    const auto total = mixer.getTotalLength();

    for (juce::int64 done = 0; done < total;)
    {
        // For example, a total of 70,000 samples is rendered as blocks of 32,768, 32,768 and
        // 4,464.
        const auto k = (int) juce::jmin<juce::int64> (renderBlockSize, total - done);
        // Clearing leaves silence in the lanes of tracks that have no reader.
        block.clear();

        for (int i = 0, offset = 0; i < (int) counts.size(); ++i)
        {
            const auto m = counts[(size_t) i];
            if (m <= 0)
                continue;
            // A track whose lanes would run past the block is skipped, and so is every track after
            // it.
            if (offset + m > blockChannels)
                break;

            if (readers[(size_t) i] != nullptr)
            {
                // The track renders straight into its lanes of the block.
                juce::AudioBuffer<float> lanes (block.getArrayOfWritePointers() + offset, m, k);
                readers[(size_t) i]->getNextAudioBlock (juce::AudioSourceChannelInfo (lanes));
            }
            // offset advances even when the reader is null, so later tracks keep their own lanes.
            offset += m;
        }

        if (stemsDisplay != nullptr)
            stemsDisplay->addAudio (block, 0, k);
        if (withOverview && overviewDisplay != nullptr)
            overviewDisplay->addAudio (block, 0, k);
        done += k;
    }

    if (stemsDisplay != nullptr && hasAnySupplier (mixer))
        stemsDisplay->setMinMaxSupplier (&mixer);

    const std::shared_ptr<juce::PositionableAudioSource> source = stemsMixer;
    // Listeners are told that the whole range from 0 to total is now in the displays.
    listeners.call ([&] (Listener& l) { l.onAudioLoadProgress (source, 0, (int) total); });
}

//==============================================================================
void AudioDataModel::Clear()
{
    // Setting both sources to null also drops the mono copy and logs any pending incomplete reads.
    setSources (nullptr, nullptr);

    audioLength = 0.0;

    mainDisplay = nullptr;
    overviewDisplay = nullptr;
    stemsDisplay = nullptr;
    publishDisplays (nullptr, nullptr, nullptr);

    // Passing a null source notifies listeners and updates the stems model with no tracks.
    SetAudioSource (audioFilename.get(), nullptr, false, AudioFileLoader::Cleared);
}

void AudioDataModel::SetAudioFilename (const juce::String& name)
{
    // An unchanged name sends no notification.
    if (name == audioFilename.get())
        return;

    audioFilename = name;
    listeners.call ([&] (Listener& l) { l.onAudioFilenameChanged (name); });
}

void AudioDataModel::SetAudioSource (const juce::String& name, std::shared_ptr<juce::PositionableAudioSource> source,
                                     bool isStems, AudioFileLoader::CallbackStatus status)
{
    SetAudioFilename (name);
    // The lookup comes first, so a missing application throws before any state changes.
    auto& stems = stemsModel();

    const auto rate = sampleRate.get();
    // For example, 441,000 samples at 44,100 Hz gives 10 seconds. No source, or no positive rate,
    // gives 0.
    const auto length = source != nullptr && rate > 0.0 ? (double) source->getTotalLength() / rate : 0.0;
    audioLength = length;

    // If the source is not of the expected type, the cast yields null and that side stays empty.
    if (isStems)
        setSources (nullptr, std::dynamic_pointer_cast<MultiMixer> (source));
    else
        setSources (std::dynamic_pointer_cast<ProgressableMemoryAudioSource> (source), nullptr);

    listeners.call ([&] (Listener& l) { l.onPrimaryAudioSourceChanged (source, length, isStems, status); });
    stems.setStemTracks (stemsMixer, ! isStems);
}

void AudioDataModel::SetStemsMixer (std::shared_ptr<MultiMixer> mixer)
{
    // Installing the same mixer again does nothing, and no listener is called.
    if (mixer == stemsMixer)
        return;

    // The primary source is kept as it is; only the stem side changes.
    setSources (primarySource, mixer);

    if (mixer != nullptr)
    {
        const auto channels = sumOfPositive (mixer->getTrackChannelCounts());
        stemsDisplay = std::make_shared<WaveformDisplay> (samplesPerBin, (int) mixer->getTotalLength(),
                                                          (int) sampleRate.get(), channels, false);
        // false leaves the overview display as it is.
        RenderStemsWaveform (*mixer, false);

        if (thumbnailModel != nullptr)
            thumbnailModel->m_stemsThumbnail = stemsDisplay;
    }

    stemsModel().setStemTracks (stemsMixer, true);
    const auto length = audioLength.get();
    listeners.call ([&] (Listener& l) { l.onStemsMixerChanged (stemsMixer, length); });
}

void AudioDataModel::RefreshStemDisplays()
{
    if (stemsMixer == nullptr)
    {
        stemsDisplay = nullptr;
        if (thumbnailModel != nullptr)
            thumbnailModel->m_stemsThumbnail = nullptr;
        return;
    }

    const auto channels = sumOfPositive (stemsMixer->getTrackChannelCounts());
    // A mixer whose tracks have no channels leaves the current displays in place.
    if (channels == 0)
        return;

    const auto n = (int) stemsMixer->getTotalLength();
    const auto rate = (int) sampleRate.get();
    // When there is a primary song the overview shows that song, so the overview is rebuilt from
    // the mix only for a song made of stems alone.
    const auto withOverview = primarySource == nullptr;

    stemsDisplay = std::make_shared<WaveformDisplay> (samplesPerBin, n, rate, channels, false);
    if (withOverview)
        overviewDisplay = std::make_shared<WaveformDisplay> (overviewSamplesPerBin (n), n, rate, channels, true);

    RenderStemsWaveform (*stemsMixer, withOverview);

    if (thumbnailModel != nullptr)
    {
        if (withOverview)
            thumbnailModel->m_smallThumbnail = overviewDisplay;
        thumbnailModel->m_stemsThumbnail = stemsDisplay;
    }
}

void AudioDataModel::publishDisplays (std::shared_ptr<WaveformDisplay> large, std::shared_ptr<WaveformDisplay> small,
                                      std::shared_ptr<WaveformDisplay> stems)
{
    // Without a thumbnail model the displays stay local to this model.
    if (thumbnailModel == nullptr)
        return;

    thumbnailModel->m_largeThumbnail = large;
    thumbnailModel->m_smallThumbnail = small;
    thumbnailModel->m_stemsThumbnail = stems;
}

void AudioDataModel::setSources (std::shared_ptr<ProgressableMemoryAudioSource> primary, std::shared_ptr<MultiMixer> stems)
{
    // The outgoing mixer's incomplete-read counts are logged before it is replaced.
    if (stems != stemsMixer)
        reportIncompleteReads (stemsMixer.get());

    // This is computed before the moves, while the old pointers are still in place.
    const auto changed = primary != primarySource || stems != stemsMixer;
    primarySource = std::move (primary);
    stemsMixer = std::move (stems);

    // From here on, the mirrored fields that GetMonoAudio11k reads are updated under the lock.
    std::lock_guard guard (stateLock);
    sharedPrimary = primarySource;
    takeStemTracks();

    // The copy always describes what plays now.
    if (changed || (primarySource == nullptr && stemsMixer == nullptr))
    {
        monoAudio11k = nullptr;
        ++sourceGeneration;
    }
}

void AudioDataModel::takeStemTracks()
{
    sharedStemTracks.clear();
    sharedStemChannelCounts.clear();
    sharedHasStems = stemsMixer != nullptr;

    if (stemsMixer == nullptr)
        return;

    // Copying the track pointers means other threads never read the mixer's own list.
    for (int i = 0; i < stemsMixer->getNumTracks(); ++i)
        sharedStemTracks.push_back (stemsMixer->getTrackSource (i));
    sharedStemChannelCounts = stemsMixer->getTrackChannelCounts();
}

void AudioDataModel::reportIncompleteReads (MultiMixer* mixer)
{
    if (mixer == nullptr)
        return;

    int reads = 0;
    // takeIncompleteReadCount resets each count to zero, so each block is logged only once.
    for (int i = 0; i < mixer->getNumTracks(); ++i)
        if (auto* channel = dynamic_cast<AudioBufferChannelAsAudioSource*> (mixer->getTrackSource (i).get()))
            reads += channel->takeIncompleteReadCount();

    // Counted on the audio thread, which must not write to the log itself.
    if (reads > 0)
        juce::Logger::writeToLog ("Diff num samples (" + juce::String (reads) + " blocks)");
}

void AudioDataModel::logCancelled() const
{
    juce::Logger::writeToLog ("File load CANCELED for '" + audioFilename.get() + "'");
}

//==============================================================================
std::shared_ptr<const std::vector<double>> AudioDataModel::GetMonoAudio11k()
{
    // This lock is held for the whole build, so a second caller waits and then finds the cached
    // copy.
    std::lock_guard making (monoMakeLock);

    std::shared_ptr<ProgressableMemoryAudioSource> primary;
    std::vector<MultiMixer::TrackSource> stemTracks;
    std::vector<int> stemChannelCounts;
    bool hasStems = false;
    int generation = 0;
    double rate = 0.0;
    {
        std::lock_guard guard (stateLock);
        // A kept copy is returned at once, without building anything.
        if (monoAudio11k != nullptr)
            return monoAudio11k;

        // On the message thread the stems model may have swapped a track in place since.
        if (juce::MessageManager::existsAndIsCurrentThread())
            takeStemTracks();

        // Only the snapshot is taken under stateLock. The copy is built after the lock is
        // released, so writers on other threads are not held up.
        primary = sharedPrimary;
        stemTracks = sharedStemTracks;
        stemChannelCounts = sharedStemChannelCounts;
        hasStems = sharedHasStems;
        generation = sourceGeneration;
        rate = songSampleRate;
    }

    bool complete = true;
    std::shared_ptr<juce::PositionableAudioSource> song;
    juce::int64 length = 0;

    if (primary != nullptr)
    {
        // Reading through an independent reader leaves the playing source's position untouched.
        song = independentReader (primary.get(), complete);
        length = primary->getTotalLength();
    }
    else if (hasStems)
    {
        // Every stem at unity gain, centred and unmuted, so that the analyses do not depend on how
        // the mixer happens to be set.
        std::vector<MultiMixer::TrackSource> sources;
        for (auto& track : stemTracks)
            sources.push_back (independentReader (track.get(), complete));

        auto mixer = std::make_shared<MultiMixer> (rate);
        mixer->setTracks (sources, stemChannelCounts);
        for (auto& source : sources)
            if (source != nullptr)
                length = juce::jmax (length, source->getTotalLength());
        song = mixer;
    }
    else
        return {};

    std::shared_ptr<const std::vector<double>> copy = MonoAnalysisCopy::make (*song, length, rate);

    std::lock_guard guard (stateLock);
    // The copy is kept only if every buffer had fully loaded and no source change happened
    // meanwhile. Otherwise it is still returned, and the next call builds a new one.
    if (complete && generation == sourceGeneration)
        monoAudio11k = copy;

    return copy;
}
