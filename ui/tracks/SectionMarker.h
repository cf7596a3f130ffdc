#pragma once

#include "ui/tracks/GenericMarker.h"

#include <optional>

/** One section of the section lane: a square box with its label and, when the settings ask for it and
    there is room, a badge with the number of bars the section spans ("numBars"). Message thread only. */
class SectionMarker : public GenericMarker
{
public:
    SectionMarker (const juce::ValueTree& markerTree, MarkerTrack* owner);

    void draw (juce::Graphics& g, int laneWidth, int colourId, float visibleLeft) override;

    /** Where the badge goes for the visible range (the label then starts right of it), or nothing. */
    struct BadgePlace
    {
        bool drawLabel = true;                 // false: there is no room for the label either
        std::optional<juce::Rectangle<float>> badge;
    };
    BadgePlace placeBadge (int laneWidth, float visibleLeft, bool showNumBars) const;

    /** The settings' "ShowNumBarsInSection" (true without settings). */
    static bool showsNumBars();

    /** The room the label leaves after a badge's left edge. */
    static constexpr float labelOffsetAfterBadge = 14.0f;

private:
    JUCE_LEAK_DETECTOR (SectionMarker)
};
