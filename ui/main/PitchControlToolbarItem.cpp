/*
 * Hosts the pitch control as a toolbar item for horizontal toolbars only. It is sized 60 to 100
 * pixels along the bar and fitted to whatever content area the toolbar grants.
 */
#include "ui/main/PitchControlToolbarItem.h"

#include "models/DspDataModel.h"

PitchControlToolbarItem::PitchControlToolbarItem (DspDataModel& dsp, const juce::String& itemName)
    : juce::ToolbarItemComponent (toolbarItemId, itemName, false),
      m_control (dsp.GetTree())
{
    m_control.setSize (100, 32);
    addAndMakeVisible (m_control);
}

PitchControlToolbarItem::~PitchControlToolbarItem() = default;

bool PitchControlToolbarItem::getToolbarItemSizes (int, bool isVertical, int& preferredSize, int& minSize, int& maxSize)
{
    // Returning false marks the item as unusable on a vertical toolbar.
    if (isVertical)
        return false;

    preferredSize = 80;
    minSize = 60;
    maxSize = 100;
    return true;
}

void PitchControlToolbarItem::contentAreaChanged (const juce::Rectangle<int>& newArea)
{
    m_control.setBounds (newArea);
}
