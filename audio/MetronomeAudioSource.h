#pragma once

#include "models/BeatTimings.h"
#include "models/TimeSignature.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/** Renders the metronome's clicks on the audio thread, called by the real-time processor once per block.

    The settings are atomics written on the message thread. The bar list and the time signatures reach
    it only through processor commands, on the audio thread: it swaps them with the command's payload,
    so that the previous lists go back to the message thread to be freed.
*/
class MetronomeAudioSource : public juce::AudioSource
{
public:
    MetronomeAudioSource();
    ~MetronomeAudioSource() override;

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    /** Never pulled as an ordinary source. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override {}

    //==============================================================================
    void setActive (bool shouldBeActive) noexcept { active = shouldBeActive; }
    bool isActive() const noexcept { return active; }

    /** Adds the clicks of n output samples from startSample, for a song at songPosition (song
        samples) moving at speed song samples per output sample. Audio thread. */
    virtual void renderClicks (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                               int songPosition, double speed);

    //==============================================================================
    /** Audio thread: takes the new bar list and leaves the previous one in its place. */
    void swapBars (std::shared_ptr<const BeatTimings>& newBars) noexcept;
    /** Audio thread: takes the new time signatures and leaves the previous list in their place. */
    void swapTimeSignatures (std::unique_ptr<std::vector<TimeSignature>>& newSignatures) noexcept;

    /** Song position the source believes the song is at; -1 when it must resynchronise. */
    int getSyncedPosition() const noexcept { return syncedPosition; }

private:
    std::atomic<bool> active { false };
    std::unique_ptr<std::vector<TimeSignature>> timeSignatures;
    std::shared_ptr<const BeatTimings> bars;
    size_t nextBar = 0;
    int syncedPosition = -1;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeAudioSource)
};
