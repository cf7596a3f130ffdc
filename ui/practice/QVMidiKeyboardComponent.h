#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The piano bar's keyboard: the framework's horizontal keyboard over the 88 keys of a piano (A0 to C8),
    with middle C named C4 and pressed black keys drawn without an outline. It takes no keyboard focus,
    so typing elsewhere never plays it. Message thread only. */
class QVMidiKeyboardComponent : public juce::MidiKeyboardComponent
{
public:
    static constexpr int lowestNote = 21;
    static constexpr int highestNote = 108;

    explicit QVMidiKeyboardComponent (juce::MidiKeyboardState& keyboardState);

    /** From the left edge of the lowest key to the right edge of the highest at the current key width. */
    float getRangeWidth() const;

    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVMidiKeyboardComponent)
};
