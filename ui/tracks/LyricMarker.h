#pragma once

#include "ui/tracks/GenericMarker.h"

/** One synced lyric line: its words left-aligned in a square box; an instrumental gap ("...") is an
    empty outlined box. Message thread only. */
class LyricMarker : public GenericMarker
{
public:
    LyricMarker (const juce::ValueTree& markerTree, MarkerTrack* owner);
    ~LyricMarker() override;

    /** The text of a line without words. */
    static inline const juce::String gapText { "..." };

    void draw (juce::Graphics& g, int laneWidth, int colourId, float visibleLeft) override;
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification) override;
    /** 0.8 x the scaled height (at most 100), or 8 when the scaled height is below 10. */
    float getFontHeight() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricMarker)
};
