#pragma once

#include "ui/tracks/BaseMarker.h"

/** One edge of the overview's lens: a tab-shaped handle that resizes the visible range. The right
    edge is the left one mirrored. Message thread only. */
class RegionPointMarker : public BaseMarker
{
public:
    RegionPointMarker (bool isLeftEdge, juce::Colour colour, MouseFunction onDown, MouseFunction onDrag, MouseFunction onUp);

    void createShape (juce::Path& shape, juce::Rectangle<float> bounds) override;
    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    void setColour (juce::Colour newColour);

    const bool isLeft;
    bool hovered = false;

private:
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegionPointMarker)
};
