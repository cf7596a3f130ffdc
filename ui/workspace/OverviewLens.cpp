/*
 * Groups three region markers over the overview strip, sends each marker's down, drag and up
 * gestures to the target region marker's handlers, and recolours all three together.
 */
#include "ui/workspace/OverviewLens.h"

namespace
{
struct Forwarders
{
    BaseMarker::MouseFunction down, drag, up;
};

Forwarders forwardTo (RegionMarkerBase* target)
{
    jassert (target != nullptr);
    return { [target] (BaseMarker& m, const juce::MouseEvent& e) { target->handleDown (m, e); },
             [target] (BaseMarker& m, const juce::MouseEvent& e) { target->handleDrag (m, e); },
             [target] (BaseMarker& m, const juce::MouseEvent& e) { target->handleUp (m, e); } };
}
} // namespace

OverviewLens::OverviewLens (juce::Colour colour, RegionMarkerBase* target)
    : leftEdge (true, colour, forwardTo (target).down, forwardTo (target).drag, forwardTo (target).up),
      rightEdge (false, colour, forwardTo (target).down, forwardTo (target).drag, forwardTo (target).up),
      centre (colour, forwardTo (target).down, forwardTo (target).drag, forwardTo (target).up)
{
    // Clicks reach the three markers but never the lens itself.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (leftEdge);
    addAndMakeVisible (rightEdge);
    addAndMakeVisible (centre);
}

void OverviewLens::setLensColour (juce::Colour colour)
{
    leftEdge.setColour (colour);
    rightEdge.setColour (colour);
    centre.setColour (colour);
}
