#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BaseMarker;

/** What the lens's handles report to the component that turns their gestures into view changes. */
class RegionMarkerBase
{
public:
    virtual ~RegionMarkerBase() = default;

    virtual void handleDown (BaseMarker& handle, const juce::MouseEvent& e) = 0;
    virtual void handleUp (BaseMarker& handle, const juce::MouseEvent& e) = 0;
    virtual void handleDrag (BaseMarker& handle, const juce::MouseEvent& e) = 0;
};
