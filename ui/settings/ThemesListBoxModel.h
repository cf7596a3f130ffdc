#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The rows of the themes list: one theme name per row (its file name without extension), in the
    order of the theme's file list, so that a row number is also an index into that list. */
class ThemesListBoxModel : public juce::ListBoxModel
{
public:
    explicit ThemesListBoxModel (std::function<void (int row)> onDoubleClick = nullptr);

    void setNames (const juce::StringArray& names) { m_names = names; }
    const juce::StringArray& getNames() const noexcept { return m_names; }

    int getNumRows() override { return m_names.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

private:
    std::function<void (int)> m_onDoubleClick;
    juce::StringArray m_names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemesListBoxModel)
};
