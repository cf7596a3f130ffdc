/*
 * Sets up the piano-range keyboard and draws its black keys, with a lighter inset face on keys at
 * rest.
 */
#include "ui/practice/QVMidiKeyboardComponent.h"

QVMidiKeyboardComponent::QVMidiKeyboardComponent (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // Middle C (note 60) is labelled C4 by the octave setting.
    setAvailableRange (lowestNote, highestNote);
    setOctaveForMiddleC (4);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

float QVMidiKeyboardComponent::getRangeWidth() const
{
    // Both ends are measured at one key width so the span matches the drawn keys.
    const auto width = getKeyWidth();
    return getKeyPosition (getRangeEnd(), width).getEnd() - getKeyPosition (getRangeStart(), width).getStart();
}

void QVMidiKeyboardComponent::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                             juce::Colour noteFillColour)
{
    auto c = noteFillColour;
    // The pressed overlay is applied before the hover overlay, so hover tints over it.
    if (isDown)
        c = c.overlaidWith (findColour (keyDownOverlayColourId));
    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));

    g.setColour (c);
    g.fillRect (area);

    if (! isDown)
    {
        // The lighter face of a key at rest; a pressed key is drawn flat.
        g.setColour (c.brighter());
        // E.g. a 16 by 80 key gets a face 12 wide and 70 high, inset 2 on each side and leaving 10
        // at the bottom.
        g.fillRect (area.reduced (area.getWidth() / 8.0f, 0.0f).removeFromTop (area.getHeight() * 7.0f / 8.0f));
    }
}
