#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A titled group of toggle buttons laid out in a grid from a table of names; "x" in the table leaves
    a gap. Exclusive groups act as one radio group and report only the button turned on; the others
    report every click. Each button's component ID is its table entry ("none" has the empty ID).
    The group sizes itself around its grid. Message thread only. */
class GroupToggleButtons : public juce::GroupComponent,
                           private juce::Button::Listener
{
public:
    GroupToggleButtons (const juce::String& title, const juce::StringArray& names, bool withNone, int buttonWidth,
                        int columns, bool joined, bool exclusive);
    ~GroupToggleButtons() override;

    /** Receives the ID of the clicked button. */
    std::function<void (const juce::String& id)> onSelect;

    int getNumButtons() const noexcept { return m_buttons.size(); }
    juce::TextButton& getButton (int index) const { return *m_buttons.getUnchecked (index); }
    /** The button with this ID, or null. */
    juce::TextButton* findButton (const juce::String& id) const;
    bool isExclusive() const noexcept { return m_exclusive; }

    static constexpr int buttonHeight = 24;

private:
    void addButton (const juce::String& name, juce::Rectangle<int> bounds);
    void buttonClicked (juce::Button* button) override;

    juce::OwnedArray<juce::TextButton> m_buttons;
    bool m_exclusive;
    bool m_joined;
    int m_radioGroup = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupToggleButtons)
};
