/*
 * Declares control-bar item 19, a toolbar item holding one TempoSlider on the DSP model's speed;
 * it draws no button frame and lays the slider over its content area.
 */
#pragma once

#include "ui/main/TempoSlider.h"

class DspDataModel;

/** Control-bar item 19: the speed slider on the DSP model's "speed". */
class TempoSliderToolbarItem : public juce::ToolbarItemComponent
{
public:
    static constexpr int toolbarItemId = 19;

    TempoSliderToolbarItem (DspDataModel& dsp, const juce::String& itemName);
    ~TempoSliderToolbarItem() override;

    TempoSlider& getSlider() noexcept { return m_slider; }

    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    /* Empty, so only the slider is drawn. */
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>& newArea) override;

private:
    TempoSlider m_slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoSliderToolbarItem)
};
