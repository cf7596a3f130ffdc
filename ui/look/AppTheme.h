#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The colour theme: a "ColorTheme" tree of named colours and the built-in theme files. */
class AppTheme
{
public:
    AppTheme();

    /** The current theme; changed in place, never replaced. */
    juce::ValueTree& getThemeTree() { return m_themeTree; }

    /** The tree-bound colour text of a named colour; an entry is added when the theme lacks it. */
    juce::Value getColourValue (const juce::String& colourName);

    /** Unpacks the built-in themes into the given "themes" folder, keeping any file of the same name. */
    static void installDefaultThemes (const juce::File& themesFolder);

private:
    juce::ValueTree m_themeTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppTheme)
};
