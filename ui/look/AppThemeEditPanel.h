#pragma once

#include "ui/look/ContentViewHeader.h"

class AppTheme;

/** The theme editor's content: every colour of the theme as a row with a colour field, in groups.
    Edits go straight into the theme; revertChanges puts back the colours and the font as they were
    when the panel was built. */
class AppThemeEditPanel : public juce::Component
{
public:
    explicit AppThemeEditPanel (AppTheme& theme);

    /** Restores the UI font and every colour saved when the panel was built. */
    void revertChanges();

    void resized() override;

    juce::PropertyPanel& getPropertyPanel() { return propertyPanel; }
    ContentViewHeader& getHeader() { return header; }

private:
    void fill();

    AppTheme& theme;
    ContentViewHeader header { "Colors" };
    juce::PropertyPanel propertyPanel;
    juce::Font uiFont { 14.0f, juce::Font::plain };
    juce::Array<juce::var> savedValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppThemeEditPanel)
};
