#pragma once

#include "models/BeatTimings.h"
#include "models/TimeSignature.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

/** A change of playback state on its way from the message thread to the real-time processor.

    Senders fill the fields, post the command and never touch it again. The processor applies it on
    the audio thread and hands it back, so that commands, and whatever the processor swaps into them
    (the previous source, bar list or time signatures), are freed on the message thread.
*/
class DspCommand : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DspCommand>;

    enum Category
    {
        setSource = 0,
        setParameter = 2,
        audioChanged = 3
    };

    /** Parameter codes of category 2. */
    enum Code
    {
        songVolume = 1,
        masterVolume = 2,
        speed = 3,
        pitchScale = 4,
        seek = 6,
        isolatorPan = 7,
        playState = 9,
        looping = 10,
        loopRegion = 11,
        innerLoopRegion = 12,
        metronomeBeats = 15,
        metronomeTimeSignatures = 16,
        songMuted = 18
    };

    DspCommand (int category, int code = 0, float value1 = 0.0f, float value2 = 0.0f);
    ~DspCommand() override;

    int category = 0;
    int code = 0;
    float value1 = 0.0f;
    float value2 = 0.0f;
    // Declared in this order so that destruction releases the time signatures, then the beats,
    // then the source.
    std::shared_ptr<juce::PositionableAudioSource> audioSource;
    std::shared_ptr<const BeatTimings> beatTimings;
    std::unique_ptr<std::vector<TimeSignature>> timeSignatures;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspCommand)
};
