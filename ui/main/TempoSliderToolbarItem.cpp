/*
 * Hosts one TempoSlider in a toolbar item, bound to the DSP tree's speed property, offered only to
 * horizontal toolbars and stretched over whatever content area the toolbar gives.
 */
#include "ui/main/TempoSliderToolbarItem.h"

#include "models/DspDataModel.h"
#include "models/Identifiers.h"

namespace
{
juce::Value boundProperty (DspDataModel& dsp)
{
    // A property still at its default is absent from the tree, which a slider would read as 0.
    dsp.speed = dsp.speed.get();
    // The Value refers to the tree property, so slider moves write into the model.
    return dsp.GetTree().getPropertyAsValue (IDs::speed, nullptr);
}
} // namespace

TempoSliderToolbarItem::TempoSliderToolbarItem (DspDataModel& dsp, const juce::String& itemName)
    : juce::ToolbarItemComponent (toolbarItemId, itemName, false),
      m_slider (boundProperty (dsp))
{
    m_slider.setSize (240, 60);
    addAndMakeVisible (m_slider);
}

TempoSliderToolbarItem::~TempoSliderToolbarItem() = default;

bool TempoSliderToolbarItem::getToolbarItemSizes (int, bool isVertical, int& preferredSize, int& minSize, int& maxSize)
{
    // Vertical toolbars get false and no sizes.
    if (isVertical)
        return false;

    preferredSize = 240;
    minSize = 140;
    maxSize = 400;
    return true;
}

void TempoSliderToolbarItem::contentAreaChanged (const juce::Rectangle<int>& newArea)
{
    m_slider.setBounds (newArea);
}
