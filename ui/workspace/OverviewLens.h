#pragma once

#include "ui/workspace/RegionCenterMarker.h"
#include "ui/workspace/RegionMarkerBase.h"
#include "ui/workspace/RegionPointMarker.h"

/** The frame over the overview strip that marks the range the work area shows: a left edge, a
    centre and a right edge, whose gestures go to the region marker. The lens itself takes no clicks.
    Message thread only. */
class OverviewLens : public juce::Component
{
public:
    OverviewLens (juce::Colour colour, RegionMarkerBase* target);

    void setLensColour (juce::Colour colour);

    RegionPointMarker leftEdge;
    RegionPointMarker rightEdge;
    RegionCenterMarker centre;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverviewLens)
};
