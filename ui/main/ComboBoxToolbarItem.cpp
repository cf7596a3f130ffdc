/*
 * Lays out the arrow-less combo box inside its toolbar item and reports the item's fixed size
 * limits.
 */
#include "ui/main/ComboBoxToolbarItem.h"

ComboBoxToolbarItem::ComboBoxToolbarItem (int id, const juce::String& name, int preferredSize, int minimumSize,
                                          int maximumSize)
    : juce::ToolbarItemComponent (id, name, false),
      m_preferredSize (preferredSize),
      m_minimumSize (minimumSize),
      m_maximumSize (maximumSize)
{
    setName (name);
    addAndMakeVisible (m_comboBox);
}

ComboBoxToolbarItem::~ComboBoxToolbarItem() = default;

bool ComboBoxToolbarItem::getToolbarItemSizes (int, bool isVertical, int& preferredSize, int& minSize, int& maxSize)
{
    // Returning false reports that the item does not fit a vertical toolbar.
    if (isVertical)
        return false;

    preferredSize = m_preferredSize;
    minSize = m_minimumSize;
    maxSize = m_maximumSize;
    return true;
}

void ComboBoxToolbarItem::contentAreaChanged (const juce::Rectangle<int>& newArea)
{
    // Height is 22, or 2 less than the area when the area is under 24 high (20 gives 18); width
    // loses 2, and both are floored at 0.
    const auto height = newArea.getHeight() < 24 ? newArea.getHeight() - 2 : 22;
    m_comboBox.setSize (juce::jmax (0, newArea.getWidth() - 2), juce::jmax (0, height));
    m_comboBox.setCentrePosition (newArea.getCentre());
}
