#pragma once

#include "audio/AudioDataModel.h"
#include "audio/AudioEngine.h"
#include "audio/DspProcessor.h"
#include "audio/SpeexResamplingSource.h"
#include "models/LambdaTimer.h"
#include "models/TransportModel.h"

#include <atomic>
#include <memory>

/** The audio device's callback: pulls the song from the real-time processor, through a sample-rate
    converter when the song's rate or the channel count differ from the device's, keeps the song
    source that the processor plays and puts the song back where it was after the device restarts.

    Threads: audioDeviceIOCallbackWithContext runs on the device's audio thread; it takes no lock,
    allocates nothing (for up to as many outputs as the device has), does no I/O and, of the player's
    state, reads only whether a song is present and what it pulls from. Commands sent to the processor
    are taken in every callback, also while no song is present. audioDeviceAboutToStart, audioDeviceStopped
    and audioDeviceError run while no callback is in progress. Everything else, the listeners
    included, is message thread only.
*/
class SongAudioPlayer : public juce::AudioIODeviceCallback,
                        public AudioDataModel::Listener,
                        public TransportModel::Listener
{
public:
    /** Told about source changes, on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The song's audio was replaced (also by none). */
        virtual void primaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> /*source*/, bool /*isStems*/) {}
        /** Playback switched to another source: the song or its stem mix. */
        virtual void playbackSourceChanged (std::shared_ptr<juce::PositionableAudioSource> /*source*/, bool /*usesStems*/) {}
        /** The song played to its end without looping; told by the main window's playback update. */
        virtual void endOfSongReached() {}
    };

    /** Takes the song rate from the audio model; nothing is registered yet (see SetProcessor). */
    SongAudioPlayer (AudioEngine& engine, QvAudioDeviceManager& deviceManager, AudioDataModel& audioModel,
                     TransportModel& transportModel);
    ~SongAudioPlayer() override;

    /** Called once at start-up, before the player joins the models' listeners and the device. */
    void SetProcessor (std::unique_ptr<DspProcessor> newProcessor);
    DspProcessor& getProcessor() noexcept { return *processor; }
    DspProcessor* getProcessorIfSet() noexcept { return processor.get(); }

    //==============================================================================
    /** Plays the song's stem mix, or its whole audio, from the transport's playhead. */
    void SetAudioSource (bool useStems);

    bool hasSongSource() const noexcept { return songPresent.load (std::memory_order_acquire); }
    /** The source being played (song or stem mix), or none. */
    const std::shared_ptr<juce::PositionableAudioSource>& getCurrentSource() const noexcept { return songSource; }

    /** While set, playhead changes come from playback itself and move nothing (the main window's frame step). */
    void setPlayheadFollowsPlayback (bool followsPlayback) noexcept { seekingInternally = followsPlayback; }
    bool isUsingStems() const noexcept { return usesStems; }

    //==============================================================================
    /** Before the computer sleeps: where the song was and whether it played. */
    void RememberPlaybackForResume (bool wasPlaying, double playheadTime);
    /** The next device start puts the song back where it was remembered. */
    void RestoreAtNextDeviceStart() noexcept { resumePending = true; }

    //==============================================================================
    /** The converter of the last start that needed one; null before. */
    const SpeexResamplingSource* getResampler() const noexcept { return resampler.get(); }
    /** Whether the device is fed through that converter rather than by the processor directly. */
    bool isResampling() const noexcept { return resampler != nullptr && head.load() == resampler.get(); }
    int getSourceSampleRate() const noexcept { return sourceSampleRate; }
    bool isDeviceRunning() const noexcept { return deviceRunning.load(); }

    /** Set while the settings dialog is open: the device stopped and restarted from its Audio page
        is then not taken for a failure, and device errors are only logged. */
    std::atomic<bool> ignoreDeviceErrors { false };

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    /** Tells the listeners that the song played to its end; message thread. */
    void notifyEndOfSongReached() { listeners.call ([] (Listener& l) { l.endOfSongReached(); }); }

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& message) override;

    void onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double lengthSeconds,
                                      bool isStems, AudioFileLoader::CallbackStatus status) override;
    void playheadTimeChanged (double seconds) override;

private:
    void renderWide (juce::AudioSource& source, float* const* outputs, int numOutputs, int numSamples);
    void seekSongSource (double seconds);
    void restorePlaybackAfterResume();
    void logFirstCallback();

    AudioEngine* engine;
    QvAudioDeviceManager* deviceManager;
    AudioDataModel* audioModel;
    TransportModel* transportModel;
    std::unique_ptr<DspProcessor> processor;

    // The source being played, owned here on the message thread. The audio thread reads only
    // songPresent: the processor holds its own reference, handed over and back through commands.
    std::shared_ptr<juce::PositionableAudioSource> songSource;
    std::atomic<bool> songPresent { false };
    bool usesStems = false;

    std::unique_ptr<SpeexResamplingSource> resampler;
    std::atomic<juce::AudioSource*> head { nullptr };
    int sourceSampleRate = 44100;
    bool seekingInternally = false;
    double deviceSampleRate = 44100.0;
    int deviceBlockSize = 512;
    int lastOutputChannels = 0;
    juce::AudioBuffer<float> wideOutput;   // for devices of 32 outputs or more, made at the start
    int wideChannels = 0, wideSamples = 0; // the size it was made with

    juce::ListenerList<Listener> listeners;

    bool resumePlaying = false;
    double resumeTime = 0.0;
    std::atomic<bool> resumePending { false };
    std::atomic<bool> deviceRunning { false };
    std::atomic<bool> deviceStarted { false };

    // The first callback of the run is logged from here: the audio thread does no I/O.
    LambdaTimer firstCallbackLogger;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SongAudioPlayer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongAudioPlayer)
};
