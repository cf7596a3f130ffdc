#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A horizontal pan slider: a bar from the centre to the value in the accent colour, a zero marker
    and a small thumb. */
class PanSlider : public juce::Slider
{
public:
    PanSlider() = default;

    void paint (juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    juce::Colour track { 0xff3d3d3d };
    juce::Colour accent { 0xffff7a18 };
    juce::Colour thumb { 0xff2e2e2e };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanSlider)
};
