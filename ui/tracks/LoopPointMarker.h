#pragma once

#include "ui/tracks/BaseMarker.h"

/** An edge handle of a loop: a pointed tab filled in its colour. Message thread only. */
class LoopPointMarker : public BaseMarker
{
public:
    /** name: "B" inner start, "E" inner end, "S" a loop-region edge; kept, not drawn. */
    LoopPointMarker (const juce::String& name, juce::Colour colour,
                     MouseFunction onMouseDown, MouseFunction onMouseDrag, MouseFunction onMouseUp);

    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void createShape (juce::Path& shape, juce::Rectangle<float> bounds) override;

    juce::Colour getColour() const noexcept { return m_colour; }

private:
    juce::Colour m_colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopPointMarker)
};
