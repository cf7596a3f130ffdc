#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider that keeps a name: the base of the mixer's faders and of the speed sliders. Starting
    and ending a drag does nothing of its own. Message thread only. */
class SliderOscSender : public juce::Slider
{
public:
    explicit SliderOscSender (const juce::String& name);
    ~SliderOscSender() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderOscSender)
};
