/*
 * Declares a toolbar item that is not drawn as a button and holds a single combo box, with the
 * width limits given to its constructor.
 */
#pragma once

#include "ui/main/ComboBoxNoButton.h"

/** A toolbar item holding one arrow-less combo box that fills it. */
class ComboBoxToolbarItem : public juce::ToolbarItemComponent
{
public:
    ComboBoxToolbarItem (int id, const juce::String& name, int preferredSize, int minimumSize, int maximumSize);
    ~ComboBoxToolbarItem() override;

    juce::ComboBox& getComboBox() noexcept { return m_comboBox; }

    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    /* Empty so that no button background is drawn behind the combo box. */
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>& newArea) override;

private:
    ComboBoxNoButton m_comboBox { "toolbarCombo" };
    int m_preferredSize, m_minimumSize, m_maximumSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxToolbarItem)
};
