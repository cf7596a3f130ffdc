#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AppLookAndFeel;

/** The colour theme: a "ColorTheme" tree of 26 named colours, a font description and a marker
    scheme, read from and written to ".theme" files in the themes folder.

    Every change of the tree pushes all 26 colours into the look-and-feel at once; a whole theme
    load does so only once. The tree is changed in place, never replaced, so values bound to it
    stay bound across loads. Message thread only.
*/
class AppTheme : public juce::ValueTree::Listener
{
public:
    AppTheme();
    ~AppTheme() override;

    /** The current theme; changed in place, never replaced. */
    juce::ValueTree& getThemeTree() { return m_themeTree; }

    /** The tree-bound colour text of a named colour; an entry is added when the theme lacks it. */
    juce::Value getColourValue (const juce::String& colourName);

    /** The colour names in tree order. */
    juce::StringArray getColourNames() const;

    /** Pushes the 26 colours into the look-and-feel and repaints the main window. */
    void applyToLookAndFeel();

    /** Copies a parsed theme into the tree; false, with nothing changed, for a foreign root tag. */
    bool loadFromXml (const juce::XmlElement& xml);

    /** Loads a theme file of the themes folder by name (its extension is made ".theme"). */
    bool loadThemeFile (const juce::String& fileName);

    /** The themes folder, created and filled with the built-in themes when it does not exist. */
    juce::File getThemesFolder();

    /** Where the themes folder lies (beside the settings file); set by the settings. */
    void setThemesFolder (const juce::File& folder) { m_themesFolder = folder; }

    /** Rescans the themes folder; the stored list stays when only letter case differs. */
    void refreshThemeList();
    const juce::Array<juce::File>& getThemeFiles() const noexcept { return m_themeFiles; }

    /** Unpacks the built-in themes into the given "themes" folder, keeping any file of the same name. */
    static void installDefaultThemes (const juce::File& themesFolder);

    /** The built-in theme used when the chosen one cannot be loaded. */
    static std::unique_ptr<juce::XmlElement> parseFallbackTheme();

    /** "Orange Glow.theme": the theme of an empty `ThemeFilename`. */
    static constexpr const char* defaultThemeFileName = "Orange Glow.theme";

    /** The look-and-feel the colours go to; null means the application's own. */
    void setLookAndFeel (AppLookAndFeel* lookAndFeel) { m_lookAndFeel = lookAndFeel; }
    AppLookAndFeel* getLookAndFeel() const noexcept { return m_lookAndFeel; }

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { applyToLookAndFeel(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { applyToLookAndFeel(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { applyToLookAndFeel(); }
    void valueTreeParentChanged (juce::ValueTree&) override { applyToLookAndFeel(); }
    void valueTreeRedirected (juce::ValueTree&) override { applyToLookAndFeel(); }

private:
    AppLookAndFeel* getTargetLookAndFeel() const;

    juce::ValueTree m_themeTree;
    bool m_suspended = false;
    juce::Array<juce::File> m_themeFiles;
    juce::File m_themesFolder;
    AppLookAndFeel* m_lookAndFeel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppTheme)
};
