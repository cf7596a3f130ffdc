/*
 * Implements the Themes settings page, which lists the theme files found in the application's
 * themes folder, loads a chosen one into the shared AppTheme, opens an editor window over that
 * same theme and saves the theme to disk. The list box rows come from rebuildNames in the order of
 * the theme's file list, so a selected row number is used directly as an index into that list when
 * loading. The loaded file name is kept in m_loadedThemeFile, and m_themeEdited records whether
 * the last editor session ended with Ok. applySettings, called when the settings are accepted,
 * reads both fields: it stores the name in the application settings and offers to save pending
 * edits. Errors go through the optional PromptService and are dropped when there is none.
 */
#include "ui/settings/ThemeSettings.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/look/AppTheme.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/MainWindow.h"
#include "ui/settings/EditorColorSchemeWindowComponent.h"

namespace
{
// Includes the leading dot, so it works both in the "*.theme" chooser filter and in
// withFileExtension.
const juce::String themeExtension { ".theme" };

// Returns null when there is no application object, so every caller checks before using the
// result.
AppSettings* applicationSettings()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_settings.get() : nullptr;
}

// Null without an application, in which case showError stays silent and applySettings asks
// nothing.
PromptService* applicationPrompts()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_alerts : nullptr;
}

// Empty when there is no settings object or the ThemeFilename property is unset.
juce::String storedThemeFileName()
{
    auto* settings = applicationSettings();
    return settings != nullptr ? settings->m_appSettings[IDs::ThemeFilename].toString() : juce::String();
}

// Default save chooser. The false argument turns off the platform's own overwrite warning, so the
// only overwrite question is the one asked here. A cancelled dialog or a refused overwrite both
// return a default File, which saveTheme treats as "nothing chosen". For example, typing "dark"
// yields "dark.theme", and the question appears only if that file already exists.
juce::File platformSaveChooser (const juce::String& title, const juce::File& proposed)
{
    juce::FileChooser chooser (title, proposed, "*" + themeExtension);

    // The overwrite question comes after the extension is added, so it names the file written.
    if (! chooser.browseForFileToSave (false))
        return {};

    const auto file = chooser.getResult().withFileExtension (themeExtension);
    if (file.exists()
        && ! juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "File already exists",
                                                 "There's already a file called: " + file.getFullPathName()
                                                     + "\n\nAre you sure you want to overwrite it?",
                                                 "Overwrite", "Cancel"))
        return {};

    return file;
}
} // namespace

// The order matters here. The theme list is refreshed and the names are built before the model is
// attached, so the list's first row count is already correct. The double-click callback loads the
// row that is currently selected, not the row argument it receives. Pre-selecting the stored theme
// only marks its row; nothing is loaded until Load is pressed or a row is double-clicked.
ThemeSettings::ThemeSettings (AppTheme& theme)
    : m_chooseSaveFile (platformSaveChooser),
      m_prompts (applicationPrompts()),
      m_theme (theme),
      m_listModel ([this] (int) { loadSelectedTheme(); })
{
    m_currentThemeGroup.setTextLabelPosition (juce::Justification::centred);
    m_themesGroup.setTextLabelPosition (juce::Justification::centred);

    m_theme.refreshThemeList();
    rebuildNames();
    m_themeList.setModel (&m_listModel);

    m_editButton.onClick = [this] { showThemeEditor(); };
    m_saveButton.onClick = [this] { saveTheme(); };
    m_loadButton.onClick = [this] { loadSelectedTheme(); };

    if (const auto name = storedThemeFileName(); name.isNotEmpty())
    {
        const auto current = m_theme.getThemesFolder().getChildFile (name);
        if (current.existsAsFile())
        {
            // The names carry no extension, so the stored file name is stripped before the search,
            // and the true argument makes the match ignore case.
            const auto row = m_listModel.getNames().indexOf (current.getFileNameWithoutExtension(), true);
            if (row >= 0)
                m_themeList.selectRow (row);
        }
    }

    for (auto* child : std::initializer_list<juce::Component*> { &m_currentThemeGroup, &m_editButton, &m_saveButton,
                                                                 &m_themesGroup, &m_themeList, &m_loadButton })
        addAndMakeVisible (child);

    setSize (400, 400);
}

ThemeSettings::~ThemeSettings()
{
    // m_listModel is declared after m_themeList, so it is destroyed first; detaching it here stops
    // the list box from holding a pointer to a dead model during its own destruction.
    m_themeList.setModel (nullptr);
}

// Keeps the names in the same order as getThemeFiles, which is what lets loadSelectedTheme treat a
// row number as a file index.
void ThemeSettings::rebuildNames()
{
    juce::StringArray names;
    for (const auto& file : m_theme.getThemeFiles())
        names.add (file.getFileNameWithoutExtension());

    m_listModel.setNames (names);
    m_themeList.updateContent();
    m_themeList.repaint();
}

void ThemeSettings::showError (const juce::String& title, const juce::String& message)
{
    if (m_prompts != nullptr)
        m_prompts->tell ({ PromptService::Icon::warning, title, message, { "Ok" } });
}

//==============================================================================
void ThemeSettings::loadSelectedTheme()
{
    // Reads only the first selected row; the result is -1 when nothing is selected.
    const auto row = m_themeList.getSelectedRow (0);
    if (row < 0)
        return;

    // The row is used as an index into a fresh getThemeFiles call, relying on that list having the
    // same order as the names shown.
    const auto fileName = m_theme.getThemeFiles()[row].getFileName();

    if (! m_theme.loadThemeFile (fileName))
    {
        showError ("Load Theme", "The theme \"" + fileName
                                     + "\" could not be loaded: the file is missing or damaged. The current theme is kept.");
        return;
    }

    // Set only after a successful load; saveTheme proposes this name and applySettings stores it.
    m_loadedThemeFile = fileName;

    // Tells the whole dialog to refresh from the look-and-feel so the new theme shows at once;
    // nothing happens when the page is not inside a DialogWindow.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->sendLookAndFeelChange();
}

void ThemeSettings::saveTheme()
{
    // The proposed file name prefers the theme loaded or saved on this page, then the name stored
    // in the settings.
    const auto proposedName = m_loadedThemeFile.isNotEmpty() ? m_loadedThemeFile : storedThemeFileName();
    // An empty m_chooseSaveFile is treated the same as a cancelled chooser.
    const auto chosen = m_chooseSaveFile ? m_chooseSaveFile ("Select a file in which to save this Theme...",
                                                             m_theme.getThemesFolder().getChildFile (proposedName))
                                         : juce::File();
    if (chosen != juce::File())
        saveThemeTo (chosen);
}

bool ThemeSettings::saveThemeTo (const juce::File& chosen)
{
    // withFileExtension replaces any extension already present, so "mine.txt" becomes
    // "mine.theme".
    const auto file = chosen.withFileExtension (themeExtension);
    const auto xml = m_theme.getThemeTree().createXml();

    juce::XmlElement::TextFormat format;
    // The output is wrapped at 60 characters and uses CRLF line ends.
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";

    // The framework writes to a temporary file and moves it over the target only when whole.
    if (xml == nullptr || ! xml->writeTo (file, format))
    {
        showError ("Save Theme", "The theme could not be saved to \"" + file.getFullPathName()
                                     + "\". Your changes are still in memory.");
        return false;
    }

    // The list is re-read so a newly created file appears in it.
    m_theme.refreshThemeList();
    rebuildNames();
    m_loadedThemeFile = file.getFileName();
    // Clears the pending-edit flag so that applySettings does not offer to save again.
    m_themeEdited = false;
    return true;
}

juce::DialogWindow* ThemeSettings::showThemeEditor()
{
    // The editor works directly on m_theme, which is why edits show at once and why a cancelled
    // session has to revert them.
    auto content = std::make_unique<EditorColorSchemeWindowComponent> (m_theme);
    content->setSize (500, 600);
    // The safe pointer is taken before ownership moves into the panel and the window, so the
    // callback can tell whether the editor still exists.
    const juce::Component::SafePointer<EditorColorSchemeWindowComponent> safeContent (content.get());

    auto panel = std::make_unique<DialogPanelWithOkClose> (content.release(), 10, juce::Colours::black, true);

    auto* app = TheApp::getApp();
    auto* mainWindow = app != nullptr ? app->getMainWindow() : nullptr;
    // The dialog background colour is taken from the main window's look-and-feel, falling back to
    // the default one when there is no main window.
    const auto& windowLookAndFeel = mainWindow != nullptr ? mainWindow->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Theme Editor";
    options.dialogBackgroundColour = windowLookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
    // setOwned makes the dialog window delete the panel when the window goes away.
    options.content.setOwned (panel.release());
    options.componentToCentreAround = mainWindow;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;

    // enterModalState below returns at once with the window set to delete itself on dismissal, so
    // the returned pointer is only valid while the editor stays open.
    auto* window = options.create();
    window->setResizeLimits (200, 300, 600, 1000);

    const juce::Component::SafePointer<ThemeSettings> safePage (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safePage, safeContent] (int result)
    {
        // Only a modal result of 1 counts as Ok; any other result reverts the changes.
        const bool confirmed = result == 1;

        // The theme is put back even when the page has gone meanwhile.
        if (! confirmed && safeContent != nullptr)
            safeContent->getEditPanel().revertChanges();

        // The flag records how the most recent editor session ended, and it is skipped if the page
        // was destroyed first.
        if (safePage != nullptr)
            safePage->m_themeEdited = confirmed;
    }), true);

    return window;
}

// The name is written only when a theme was loaded or saved on this page; the null undo manager
// means the change cannot be undone. Answering Save runs the save chooser, and if that chooser is
// cancelled the edits stay in memory.
void ThemeSettings::applySettings (AppSettings& settings)
{
    if (m_loadedThemeFile.isNotEmpty())
        settings.m_appSettings.setProperty (IDs::ThemeFilename, m_loadedThemeFile, nullptr);

    if (m_themeEdited && m_prompts != nullptr
        && m_prompts->confirm ("Save Theme", "Your theme changes are currently in memory, do want to Save them?", "Save",
                               "Don't Save", PromptService::Icon::question))
        saveTheme();
}

//==============================================================================
void ThemeSettings::resized()
{
    // Example with a 400 by 400 page: half is 180. The edit button sits at x 30 with width 160,
    // the save button at x 210 with width 160, the list is 190 high and the load button is at y
    // 350 with width 150. size() clamps widths and heights to zero or more on very small pages.
    const int W = getWidth(), H = getHeight();
    const auto size = [] (int v) { return juce::jmax (0, v); };
    const int half = (W - 40) / 2;

    m_currentThemeGroup.setBounds (10, 30, size (W - 20), 70);
    m_editButton.setBounds (30, 60, size (half - 20), 30);
    m_saveButton.setBounds (half + 30, 60, size (W - 20 - half - 40), 30);
    m_themesGroup.setBounds (10, 120, size (W - 20), size (H - 130));
    m_themeList.setBounds (20, 150, size (W - 40), size (H - 210));
    m_loadButton.setBounds (20, H - 50, size (juce::jmin (W - 40, 150)), 30);
}
