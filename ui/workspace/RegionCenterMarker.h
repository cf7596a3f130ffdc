#pragma once

#include "ui/tracks/BaseMarker.h"

/** The middle of the overview's lens: two bars along its top and bottom. Only its upper half takes
    the mouse (to move the visible range), so that a click in the lower half reaches the strip below
    and moves the playhead. Message thread only. */
class RegionCenterMarker : public BaseMarker
{
public:
    RegionCenterMarker (juce::Colour colour, MouseFunction onDown, MouseFunction onDrag, MouseFunction onUp);

    void createShape (juce::Path& shape, juce::Rectangle<float> bounds) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    void setColour (juce::Colour newColour);

    bool hovered = false;

private:
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegionCenterMarker)
};
