#include "ui/main/ControlBar.h"

#include "ui/look/AppLookAndFeel.h"

void ControlBar::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::controlBarSurfaceColourId));
}
