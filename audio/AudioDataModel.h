#pragma once

#include "audio/AudioFileLoader.h"
#include "audio/AudioStemFilesLoader.h"
#include "audio/MultiMixer.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "audio/WaveformDisplay.h"
#include "models/ModelListenerList.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <mutex>
#include <vector>

class AudioThumbnailDataModel;

/** The song's audio: what plays (the whole song in memory, or a stem mix), its file name and length,
    the waveform displays the work area draws, and the mono 11,025 Hz copy the analyses read.

    It starts loads and turns the loaders' reports into sources, displays and notifications; a new
    load makes every report of an older one stale. Message thread, except GetMonoAudio11k, which any
    thread may call.
*/
class AudioDataModel
{
public:
    /** Told about the song's audio, on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onAudioFilenameChanged (const juce::String& /*name*/) {}
        /** The current source was replaced (also by none). */
        virtual void onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> /*source*/,
                                                  double /*lengthSeconds*/, bool /*isStems*/,
                                                  AudioFileLoader::CallbackStatus /*status*/) {}
        /** The stems model installed another stem mixer. */
        virtual void onStemsMixerChanged (std::shared_ptr<MultiMixer> /*mixer*/, double /*lengthSeconds*/) {}
        /** Samples fromSample up to toSample (exclusive) have reached the displays. */
        virtual void onAudioLoadProgress (std::shared_ptr<juce::PositionableAudioSource> /*source*/,
                                          int /*fromSample*/, int /*toSample*/) {}
        /** A load ended: finished, cancelled or failed. */
        virtual void onAudioFileFinishedLoading (AudioFileLoader::CallbackStatus /*status*/,
                                                 std::shared_ptr<juce::PositionableAudioSource> /*source*/,
                                                 double /*lengthSeconds*/) {}
    };

    AudioDataModel();
    ~AudioDataModel();

    //==============================================================================
    /** Starts loading one audio file; returns the load's task, empty when nothing was started. */
    std::shared_ptr<ProgressMonitorTask> LoadPrimaryAudio (const juce::String& path);

    /** Starts loading stem files into a stem mixer; path names the stem folder. */
    std::shared_ptr<ProgressMonitorTask> LoadStems (const juce::String& path, const std::vector<juce::File>& stemFiles);

    /** A load still running finishes unheard: its result is ignored. */
    void AbandonLoad() noexcept { ++loadGeneration; }

    /** Drops the song's audio and its displays; the file name stays. */
    void Clear();

    void SetAudioFilename (const juce::String& name);

    /** Makes a source current: with isStems a stem mixer, otherwise the song in memory (or none). */
    void SetAudioSource (const juce::String& name, std::shared_ptr<juce::PositionableAudioSource> source,
                         bool isStems, AudioFileLoader::CallbackStatus status);

    /** Installs a stem mixer made by the stems model, without loading anything. */
    void SetStemsMixer (std::shared_ptr<MultiMixer> mixer);

    /** Rebuilds and publishes the stem displays after a track of the stem mixer was taken out or put
        back (and the overview too when the song is made of stems only); clears them without a mixer. */
    void RefreshStemDisplays();

    /** The mono 11,025 Hz copy of the current song, made on first use and kept until the source
        changes; empty without audio. A copy asked for while the song still loads covers what has
        arrived (silence after it) and is not kept. Any thread; it never touches what is playing. */
    std::shared_ptr<const std::vector<double>> GetMonoAudio11k();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    //==============================================================================
    /** Samples per bin of the main and stem displays. */
    static constexpr int samplesPerBin = 1024;
    /** The overview's bins per sample: at most 2000 bins whatever the song's length. */
    static constexpr float overviewBinsPerSample = 0.0005f;
    /** Stem-mix samples rendered into the displays at a time. */
    static constexpr int renderBlockSize = 32768;

    static int overviewSamplesPerBin (juce::int64 numSamples);

    //==============================================================================
    // Read directly by the rest of the program, on the message thread.
    juce::ValueTree tree;
    /** The rate every song is converted to on load. */
    juce::CachedValue<double> sampleRate;
    /** The song's audio file, or the stem folder for a stem load. */
    juce::CachedValue<juce::String> audioFilename;
    /** Seconds; 0 without a source. */
    juce::CachedValue<double> audioLength;

    /** The whole song in memory, or empty; at most one of the two sources is set. */
    std::shared_ptr<ProgressableMemoryAudioSource> primarySource;
    /** The stem mix, or empty. */
    std::shared_ptr<MultiMixer> stemsMixer;

    std::shared_ptr<WaveformDisplay> mainDisplay;     // all channels, published as "largeThumnail"
    std::shared_ptr<WaveformDisplay> overviewDisplay; // one mixed channel, "smallThumbnail"
    std::shared_ptr<WaveformDisplay> stemsDisplay;    // one lane per stem channel, "stemsThumbnail"

    /** Where the displays are published; set by the start-up. Not owned. */
    AudioThumbnailDataModel* thumbnailModel = nullptr;

private:
    void onPrimaryLoadReport (ReferenceCountedBuffer::Ptr buffer, AudioFileLoader::CallbackStatus status);
    void onPrimaryLoadFinished (AudioFileLoader::CallbackStatus status);
    void turnChannelsIntoStems();
    void onStemsLoadReport (std::shared_ptr<MultiMixer> mixer, AudioStemFilesLoader::CallbackStatus status);
    void onStemsLoadFinished (AudioFileLoader::CallbackStatus status);
    void RenderStemsWaveform (MultiMixer& mixer, bool withOverview);

    void publishDisplays (std::shared_ptr<WaveformDisplay> large, std::shared_ptr<WaveformDisplay> small,
                          std::shared_ptr<WaveformDisplay> stems);
    void setSources (std::shared_ptr<ProgressableMemoryAudioSource> primary, std::shared_ptr<MultiMixer> stems);
    /** Call with stateLock held, on the message thread. */
    void takeStemTracks();
    static void reportIncompleteReads (MultiMixer* mixer);
    void logCancelled() const;

    int loadGeneration = 0;
    ModelListenerList<Listener> listeners;

    // The sources and the copy as GetMonoAudio11k sees them from other threads.
    std::mutex stateLock;
    std::shared_ptr<ProgressableMemoryAudioSource> sharedPrimary;
    // The stem mixer's tracks as last seen on the message thread, which owns the mixer's track list.
    std::vector<MultiMixer::TrackSource> sharedStemTracks;
    std::vector<int> sharedStemChannelCounts;
    bool sharedHasStems = false;
    std::shared_ptr<const std::vector<double>> monoAudio11k;
    int sourceGeneration = 0;
    double songSampleRate = 44100.0;
    std::mutex monoMakeLock; // one copy is made at a time; later callers take it from the cache

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioDataModel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDataModel)
};
