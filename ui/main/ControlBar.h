#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The control bar along the main window; combo boxes inside it draw without a background. */
class ControlBar : public juce::Component
{
public:
    ControlBar() = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlBar)
};
