#pragma once

#include "audio/AudioEngine.h"
#include "audio/DspCommandQueue.h"
#include "audio/TimeStretcher_RubberBand.h"

#include <atomic>
#include <memory>
#include <vector>

class MetronomeAudioSource;

/** The real-time heart of playback: pulls the song through the time stretcher and applies loops,
    gains, pan, mute, the metronome and the meters.

    Threads: process, getNextAudioBlock and everything they call run on the audio thread and never
    lock, allocate, free or log, for any number of device channels up to those of the device it was
    prepared for. Their state changes only through commands
    taken from the command queue at the start of a block; each command is handed back on the return
    queue, with whatever it replaced, so that the message thread frees it. prepareToPlay and prepare
    run while the device starts; OnAudioDeviceChanged and SetMetronomeSource on the message thread.
    The position, the output latency and the meters may be read from any thread.
*/
class DspProcessor : public AudioEngine::Listener,
                     public juce::PositionableAudioSource
{
public:
    explicit DspProcessor (AudioEngine& engine);
    ~DspProcessor() override;

    //==============================================================================
    void OnAudioDeviceChanged (juce::AudioIODevice* device) override;
    /** Called once at start-up; the source is not owned. */
    void SetMetronomeSource (MetronomeAudioSource* metronome);

    //==============================================================================
    /** The stretcher always works on two channels; the spec's channel count is the least number of
        device channels to prepare the callback for. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Renders one block into the device's channels. */
    void process (float* const* channels, int numChannels, int numSamples);
    /** Restarts the stretcher and clears the work buffer and the meters. */
    void reset();

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    /** The position changes only through commands. */
    void setNextReadPosition (juce::int64) override {}
    /** The song position minus the device's output latency. */
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override { return -1; }
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

    //==============================================================================
    /** Written by the message thread, read at the start of every block. */
    DspCommandQueue& getCommandQueue() noexcept { return commandQueue; }
    /** Used commands, to be released on the message thread. */
    DspCommandQueue& getReturnQueue() noexcept { return returnQueue; }
    /** Applies the waiting commands; every block does so first. Audio thread, for a callback that
        renders nothing, so that commands never pile up. */
    void applyCommands() noexcept;

    //==============================================================================
    float getPeakLeft() const noexcept { return peakLeft.load (std::memory_order_relaxed); }
    float getPeakRight() const noexcept { return peakRight.load (std::memory_order_relaxed); }
    float getRmsLeft() const noexcept { return rmsLeft.load (std::memory_order_relaxed); }
    float getRmsRight() const noexcept { return rmsRight.load (std::memory_order_relaxed); }
    /** Blocks whose peak reached 1.01; never reset. */
    int getClipCount() const noexcept { return clipCount.load(); }
    void clearMeters() noexcept;
    int getOutputLatency() const noexcept { return outputLatency.load(); }
    /** The rate the processor was prepared with; 0 before. Message thread, while no device starts. */
    double getSampleRate() const noexcept { return sampleRate; }
    /** Where the processor reads the source now, ahead of what is heard by the output latency. Any thread. */
    juce::int64 getSourcePosition() const noexcept { return position.load (std::memory_order_relaxed); }

private:
    void render (juce::AudioBuffer<float>& block) noexcept;
    void apply (DspCommand& command) noexcept;
    void applyParameter (DspCommand& command) noexcept;
    void seekTo (float seconds, float replayFlag) noexcept;
    void seekSource (int samplePosition) noexcept;

    int readLoopSegment (juce::AudioBuffer<float>& block, int p, int loopStart, int innerStart,
                         int innerEnd, int loopEnd, bool resetAtWrap) noexcept;
    void silenceOutsideInner (juce::AudioBuffer<float>& block, int offset, int length, int p, int end,
                              int loopStart, int innerStart, int innerEnd, int loopEnd) noexcept;
    void readStretched (juce::AudioBuffer<float>& block, int offset, int count) noexcept;
    void primeStretcher (int count) noexcept;
    void mixMetronome (juce::AudioBuffer<float>& block, int songPosition, int offset, int count) noexcept;
    void applyMasterGain (juce::AudioBuffer<float>& block) noexcept;
    void updateMeters (const juce::AudioBuffer<float>& block) noexcept;

    float masterVolume = 1.0f;
    float songVolume = 1.0f;
    float lastMasterGain = 1.0f;
    float isolatorPan = 0.0f;
    bool looping = false;
    int loopStartSample = 0, loopEndSample = 0;
    int innerStartSample = 0, innerEndSample = 0;
    double speed = 1.0;
    std::atomic<int> outputLatency { 480 };
    int playState = 0;
    double sampleRate = 0.0;
    int maxBlockSize = 0;
    std::atomic<int> position { 0 };
    bool replay = false;
    int seekTarget = 0;
    int totalLength = 0;
    float pitchScale = 1.0f;
    bool muted = false;
    juce::AudioIODevice* device = nullptr;
    std::vector<int> mainOutputIndices;
    std::vector<int> metronomeOutputIndices;
    int deviceChannels = 0;
    juce::AudioBuffer<float> wideBlock;       // 32 channels or more: rendered here, then copied out
    std::vector<float*> widePointers;
    juce::AudioBuffer<float> workBuffer;
    std::shared_ptr<juce::PositionableAudioSource> source;
    std::atomic<MetronomeAudioSource*> metronomeSource { nullptr };
    AudioEngine& engine;
    TimeStretcher_RubberBand stretcher;
    int startPad = -1;
    std::atomic<float> peakLeft { 0.0f }, peakRight { 0.0f }, rmsLeft { 0.0f }, rmsRight { 0.0f };
    std::atomic<int> clipCount { 0 };
    DspCommandQueue commandQueue, returnQueue;
    // A used command that did not fit into the full return queue waits here rather than being
    // freed on the audio thread.
    DspCommand::Ptr unreturnedCommand;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspProcessor)
};
