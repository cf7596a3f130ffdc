#pragma once

#include "ui/settings/SettingsPage.h"
#include "ui/settings/ThemesListBoxModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AppTheme;
class PromptService;

/** The "Themes" page of the settings dialog: lists the theme files of the themes folder, loads one
    into the application's theme, opens the theme editor (whose edits show at once) and saves the
    theme to a ".theme" file. Ok remembers the loaded theme and offers to save unsaved edits.

    A theme loaded here stays applied when the dialog is cancelled; only its name waits for Ok.
    Message thread only.
*/
class ThemeSettings : public juce::Component,
                      public SettingsPage
{
public:
    explicit ThemeSettings (AppTheme& theme);
    ~ThemeSettings() override;

    /** Loads the theme of the first selected row; nothing without a selection. A file that cannot
        be read leaves the theme as it was and says so. */
    void loadSelectedTheme();

    /** Asks for a file in the themes folder and saves the theme there. */
    void saveTheme();

    /** Writes the theme to the file, with the extension made ".theme", then lists and remembers it.
        A failed write is reported, leaves any existing file whole and keeps the edits marked unsaved. */
    bool saveThemeTo (const juce::File& file);

    /** Opens the theme editor window without waiting for it; it puts the theme back unless closed
        with Ok. */
    juce::DialogWindow* showThemeEditor();

    /** Remembers the loaded theme in "ThemeFilename" and offers to save edits not saved yet. */
    void applySettings (AppSettings& settings) override;

    void resized() override;

    //==============================================================================
    const juce::String& getLoadedThemeFile() const noexcept { return m_loadedThemeFile; }
    bool isThemeEdited() const noexcept { return m_themeEdited; }
    juce::ListBox& getThemeList() noexcept { return m_themeList; }
    ThemesListBoxModel& getListModel() noexcept { return m_listModel; }
    juce::TextButton& getEditButton() noexcept { return m_editButton; }
    juce::TextButton& getSaveButton() noexcept { return m_saveButton; }
    juce::TextButton& getLoadButton() noexcept { return m_loadButton; }

    /** Asks where to save (title, proposed file); none when the user cancels. Tests replace it. */
    std::function<juce::File (const juce::String& title, const juce::File& proposed)> m_chooseSaveFile;

    /** Where errors and the save question go; the application's by default. */
    PromptService* m_prompts = nullptr;

private:
    void rebuildNames();
    void showError (const juce::String& title, const juce::String& message);

    juce::String m_loadedThemeFile;
    AppTheme& m_theme;
    juce::GroupComponent m_currentThemeGroup { {}, "Current Theme" };
    juce::TextButton m_editButton { "Edit...", "Edit the current theme" };
    juce::TextButton m_saveButton { "Save...", "Save the current theme" };
    juce::GroupComponent m_themesGroup { {}, "Themes" };
    juce::ListBox m_themeList { "lb" };
    ThemesListBoxModel m_listModel;
    juce::TextButton m_loadButton { "Load", "Load the selected theme" };
    bool m_themeEdited = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeSettings)
};
