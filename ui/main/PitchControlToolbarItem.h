/*
 * Declares the toolbar item that wraps a PitchChangeControl bound to the DSP model's tree,
 * together with its size limits and content layout.
 */
#pragma once

#include "ui/main/PitchChangeControl.h"

class DspDataModel;

/** Control-bar item 20: the semitone shift on the DSP model. */
class PitchControlToolbarItem : public juce::ToolbarItemComponent
{
public:
    /* The id under which the toolbar knows this item. */
    static constexpr int toolbarItemId = 20;

    PitchControlToolbarItem (DspDataModel& dsp, const juce::String& itemName);
    ~PitchControlToolbarItem() override;

    PitchChangeControl& getControl() noexcept { return m_control; }

    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    /* Left empty, so no button background is drawn behind the control. */
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>& newArea) override;

private:
    PitchChangeControl m_control;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchControlToolbarItem)
};
