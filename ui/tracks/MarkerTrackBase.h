#pragma once

#include "ui/tracks/TrackBaseComponent.h"

/** A lane that holds markers: the time-to-pixel contract and the marker font that every such lane shares.
    Message thread only.
*/
class MarkerTrackBase : public TrackBaseComponent
{
public:
    MarkerTrackBase() = default;

    /** Pixels from the lane's left edge. */
    virtual double timeToX (double seconds) const = 0;
    virtual double xToTime (int x) const = 0;
    virtual double durationToWidth (double seconds) const = 0;
    virtual double widthToDuration (int pixels) const = 0;

    virtual juce::LookAndFeel& getTrackLookAndFeel() { return getLookAndFeel(); }

    /** 0.9 x the height, kept within 12..100. */
    virtual juce::Font getMarkerFont (int height) const;
    virtual juce::Font getFont() const = 0;

    /** Marks the markers' bounds and/or label widths as stale. */
    virtual void invalidateLayout (bool positions, bool texts) { juce::ignoreUnused (positions, texts); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerTrackBase)
};
