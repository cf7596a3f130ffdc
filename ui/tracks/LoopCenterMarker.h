#pragma once

#include "ui/tracks/BaseMarker.h"

/** A span handle of a loop: a filled strip that may carry a short text in a badge. Message thread only. */
class LoopCenterMarker : public BaseMarker
{
public:
    LoopCenterMarker (juce::Colour colour, MouseFunction onMouseDown, MouseFunction onMouseDrag, MouseFunction onMouseUp);

    void setLabel (const juce::String& text) { m_label = text; }
    const juce::String& getLabel() const noexcept { return m_label; }

    /** The strip left free below the body; a new value rebuilds the shape at once. */
    void setGap (int gap);
    int getGap() const noexcept { return m_gap; }
    juce::Rectangle<float> getBody() const noexcept { return m_body; }

    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void createShape (juce::Path& shape, juce::Rectangle<float> bounds) override;

private:
    juce::String m_label;
    juce::Colour m_colour;
    int m_gap = 6;
    juce::Rectangle<float> m_body;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopCenterMarker)
};
