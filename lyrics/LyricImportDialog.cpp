/*
 * A component for entering lyrics, made of a load button, a label and a multi-line editor.
 * ShowDialog places it in an OK/Close panel inside a modal DialogWindow that does not block, then
 * restores that type's last window position. When the window closes, the result and the editor
 * text go to the callback and the window state is saved. loadFile fills the editor from a file of
 * at most 4 MiB. The folder it came from is remembered under a key shared by both dialog types,
 * and read failures are reported through the prompts or the log.
 */
#include "lyrics/LyricImportDialog.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/MainWindow.h"

namespace
{
// Lyrics are small; a file far beyond this is not a lyric file and would stall the editor.
constexpr juce::int64 maxLyricFileBytes = 4 * 1024 * 1024;

const juce::Identifier startFolderKey ("LyricImpTextDir"); // shared by the LRC and the TEXT dialog

// Returns null when no application object is running, so callers fall back to defaults.
AppSettings* findSettings()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_settings.get() : nullptr;
}
} // namespace

// Without an application, m_appSettings stays a detached "AppSettings" tree and m_prompts stays
// null, so file errors go to the log instead.
LyricImportDialog::LyricImportDialog (LyricDataModel& lyrics, const juce::String& typeName, const juce::String& filePattern)
    : m_lyrics (lyrics), m_typeName (typeName), m_filePattern (filePattern)
{
    setName ("Import Lyrics");

    if (auto* settings = findSettings())
        m_appSettings = settings->m_appSettings;
    if (auto* app = TheApp::getApp())
        m_prompts = app->m_alerts;

    m_loadButton.setButtonText ("Import Lyrics from " + m_typeName + " File...");
    m_loadButton.onClick = [this] { chooseFile(); };
    addAndMakeVisible (m_loadButton);
    addAndMakeVisible (m_label);

    m_editor.setMultiLine (true, false);
    m_editor.setReturnKeyStartsNewLine (true);
    m_editor.setScrollbarsShown (true);
    m_editor.setFont (juce::Font (16.0f));
    m_editor.setText (initialText, false);
    addAndMakeVisible (m_editor);

    setSize (350, 400);
}

LyricImportDialog::~LyricImportDialog() = default;

void LyricImportDialog::resized()
{
    // The layout uses fixed 10-pixel margins, and the editor takes whatever height remains. At the
    // default 350 by 400 size the editor is 330 wide and 324 high.
    const auto w = getWidth() - 20;
    m_loadButton.setBounds (10, 10, w, 24);
    m_label.setBounds (10, 40, w, 24);
    m_editor.setBounds (10, 66, w, getHeight() - 76);
}

//==============================================================================
juce::File LyricImportDialog::getStartFolder() const
{
    // The stored folder is used first, then the default audio folder. A path that is not absolute
    // yields an empty File, because juce::File expects a full path.
    const auto path = m_appSettings.getProperty (startFolderKey, AppSettings::getDefaultDir (IDs::AudioDir)).toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void LyricImportDialog::chooseFile()
{
    // The chooser is kept as a member so it outlives the asynchronous launch.
    m_chooser = std::make_unique<juce::FileChooser> ("Select lyric file...", getStartFolder(), m_filePattern);

    // If the dialog is gone when the chooser returns, nothing happens. A cancelled chooser returns
    // an empty File, which is ignored.
    juce::Component::SafePointer<LyricImportDialog> safeThis (this);
    m_chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [safeThis] (const juce::FileChooser& chooser)
    {
        if (safeThis != nullptr && chooser.getResult() != juce::File())
            safeThis->loadFile (chooser.getResult());
    });
}

void LyricImportDialog::loadFile (const juce::File& file)
{
    // The folder is remembered before reading, so it is kept even when the read fails.
    m_appSettings.setProperty (startFolderKey, file.getParentDirectory().getFullPathName(), nullptr);

    const auto unreadable = "The file \"" + file.getFullPathName() + "\" could not be read.";
    juce::String problem, text;

    // The stream must open and the path must be an existing file; either failure gives the same
    // message.
    if (juce::FileInputStream in (file); ! file.existsAsFile() || ! in.openedOk())
        problem = unreadable;
    else if (in.getTotalLength() > maxLyricFileBytes)
        problem = "The file \"" + file.getFullPathName() + "\" is too large for a lyric file.";
    else if (text = in.readEntireStreamAsString(); in.getStatus().failed()) // skips a UTF-8 mark, reads UTF-16 after its mark
        problem = unreadable;

    if (problem.isNotEmpty())
    {
        // The user's text stays; only the failure is shown.
        if (m_prompts != nullptr)
            m_prompts->ask ({ PromptService::Icon::warning, "Import Lyrics", problem, { "OK" } });
        else
            juce::Logger::writeToLog (problem);
        return;
    }

    // On success the whole editor text is replaced, and a change notification is sent.
    m_editor.setText (text, true);
}

//==============================================================================
juce::String LyricImportDialog::keepOnlyPosition (const juce::String& windowState, int width, int height)
{
    // Expects "x y width height". For example, "100 200 500 600" with 350 by 400 becomes "100 200
    // 350 400". Any other token count is returned untouched.
    auto pieces = juce::StringArray::fromTokens (windowState, " \t\r\n", {});
    pieces.trim();
    pieces.removeEmptyStrings();

    if (pieces.size() != 4)
        return windowState;

    pieces.set (2, juce::String (width));
    pieces.set (3, juce::String (height));
    return pieces.joinIntoString (" ");
}

juce::DialogWindow* LyricImportDialog::ShowDialog (LyricDataModel& lyrics, const juce::String& title, const juce::String& typeName,
                                                   const juce::String& filePattern, Callback callback,
                                                   juce::ValueTree appSettings, juce::ValueTree windowPositions)
{
    auto dialog = std::make_unique<LyricImportDialog> (lyrics, typeName, filePattern);
    if (appSettings.isValid())
        dialog->m_appSettings = appSettings;

    // Without an explicit tree, the application's window positions are used. Failing that, a fresh
    // WindowPos tree that nothing else holds is used.
    if (! windowPositions.isValid())
    {
        auto* settings = findSettings();
        windowPositions = settings != nullptr ? settings->m_windowPos : juce::ValueTree (IDs::WindowPos);
    }

    auto* app = TheApp::getApp();
    juce::Component* mainWindow = app != nullptr ? app->getMainWindow() : nullptr;
    juce::LookAndFeel& lookAndFeel = app != nullptr ? static_cast<juce::LookAndFeel&> (app->m_lookAndFeel)
                                                    : juce::LookAndFeel::getDefaultLookAndFeel();
    const auto background = lookAndFeel.findColour (AppLookAndFeel::surface2ColourId);

    // The SafePointer is taken while the pointer is still at hand, so the close callback can tell
    // whether the content was deleted.
    juce::Component::SafePointer<LyricImportDialog> content (dialog.get());
    auto panel = std::make_unique<DialogPanelWithOkClose> (dialog.release(), 10, background, true);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    // The window takes ownership of the panel.
    options.content.setOwned (panel.release());
    options.componentToCentreAround = mainWindow;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;

    auto* window = options.create();
    window->setAlwaysOnTop (true);

    // Each type has its own key, so a type name of "LRC" stores its position under "ImpLyLRC".
    const juce::Identifier positionKey ("ImpLy" + typeName);
    // Only the stored position is kept; the size is the one the new window already has.
    if (const auto stored = windowPositions[positionKey].toString(); stored.isNotEmpty())
        window->restoreWindowStateFromString (keepOnlyPosition (stored, window->getWidth(), window->getHeight()));

    juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);
    // The last argument deletes the window when it is dismissed. The captured ValueTree shares its
    // data, so setting the property updates the settings it came from.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([content, safeWindow, windowPositions, positionKey, callback] (int result) mutable
    {
        if (callback != nullptr && content != nullptr)
            callback (result, content->m_editor.getText());

        if (safeWindow != nullptr)
            windowPositions.setProperty (positionKey, safeWindow->getWindowStateAsString(), nullptr);
    }), true);

    // Typing or pasting replaces the hint at once.
    if (content != nullptr)
    {
        content->m_editor.selectAll();
        content->m_editor.grabKeyboardFocus();
    }

    // The window deletes itself once closed, so the returned pointer is valid only while it is
    // open.
    return window;
}
