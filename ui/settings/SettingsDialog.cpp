/*
 * Builds and runs the settings dialog. The tabs are made with their pages, wrapped in an Ok/Close
 * panel and shown modally without blocking. On close, the panel's close request applies and saves
 * on Ok. The modal callback then restores the key mappings unless the result is 1, records the
 * window state and current tab, and deletes the content. While the dialog is open, the player is
 * told to ignore device errors.
 */
#include "ui/settings/SettingsDialog.h"

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "audio/SongAudioPlayer.h"
#include "document/AppSettings.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/MainWindow.h"
#include "ui/settings/GeneralSettingsComponent.h"
#include "ui/settings/KeystrokSettingsComponent.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/ThemeSettings.h"
#include "ui/settings/myAudioDeviceSelectorComponent.h"

namespace
{
// The number of tabs the dialog can have; a remembered tab index outside 0..3 opens with no tab
// selected.
constexpr int numTabs = 4;

void setPlayerIgnoresDeviceErrors (bool ignore)
{
    // Does nothing when there is no application or no player.
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_player != nullptr)
        app->m_player->ignoreDeviceErrors = ignore;
}

/** Ok: every page that waits for Ok is applied in tab order, then the device set-up, the lists and
    the mappings are stored and the file is saved. */
void applyAndSave (juce::TabbedComponent& tabs)
{
    auto* app = TheApp::getApp();
    if (app == nullptr || app->m_settings == nullptr)
        return;

    auto& settings = *app->m_settings;
    // Tabs whose content is not a SettingsPage are skipped here.
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (auto* page = dynamic_cast<SettingsPage*> (tabs.getTabContentComponent (i)))
            page->applySettings (settings);

    if (settings.m_propertiesFile == nullptr)
        return;

    std::unique_ptr<juce::XmlElement> deviceState;
    if (app->m_audioEngine != nullptr)
        deviceState = app->m_audioEngine->getDeviceManager().createStateXml();
    // Stored even without an audio engine, in which case the XML pointer passed is null.
    settings.m_propertiesFile->setValue (AudioEngine::deviceStateKey, deviceState.get());

    // The lists, mappings and file are saved only once the key mappings were restored; otherwise
    // the device state stays stored but unsaved.
    if (settings.m_keyMappingsRestored)
    {
        settings.saveRecentFiles();
        settings.saveRecentPlaylists();
        settings.saveKeyMappings();
        settings.m_propertiesFile->saveIfNeeded();
    }
}
} // namespace

void SettingsDialog::showSettings()
{
    // Returns without opening while any modal component is active.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;

    auto* app = TheApp::getApp();
    if (app == nullptr || app->m_settings == nullptr)
        return;

    auto tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setSize (500, 600);
    const juce::Colour transparent (0x00000000);

    auto general = std::make_unique<GeneralSettingsComponent>();
    general->setSize (400, 400);
    tabs->addTab ("General", transparent, general.release(), true);

    auto themes = std::make_unique<ThemeSettings> (app->m_settings->m_appTheme);
    themes->setSize (400, 400);
    tabs->addTab ("Themes", transparent, themes.release(), true);

    // Key edits take effect at once; what they were is kept so that anything but Ok can undo them.
    auto* mappings = app->m_commandManager.getKeyMappings();
    // Held by shared_ptr so the modal callback lambda that captures it can be copied.
    std::shared_ptr<juce::XmlElement> mappingsAtOpening (mappings->createXml (false));
    auto keys = std::make_unique<KeystrokSettingsComponent> (*mappings);
    keys->setSize (400, 400);
    tabs->addTab ("Key Commands", transparent, keys.release(), true);

    // Reset both in the close request and in the modal callback, so each way of closing clears it.
    setPlayerIgnoresDeviceErrors (true);

    if (app->m_audioEngine != nullptr)
    {
        // Added only when an audio engine exists, so the dialog may have three tabs.
        auto audio = std::make_unique<myAudioDeviceSelectorComponent> (app->m_audioEngine->getDeviceManager(), 4);
        audio->setBounds (10, 30, 400, 400);
        tabs->addTab ("Audio", transparent, audio.release(), true);
    }

    // Taken before ownership passes to the panel, so the close handlers can check whether the tabs
    // still exist.
    const juce::Component::SafePointer<juce::TabbedComponent> safeTabs (tabs.get());
    const auto panelColour = tabs->findColour (AppLookAndFeel::surface2ColourId);
    auto* panel = new DialogPanelWithOkClose (tabs.release(), 0, panelColour, true);

    auto* mainWindow = app->getMainWindow();
    const auto& windowLookAndFeel = mainWindow != nullptr ? mainWindow->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Settings";
    options.dialogBackgroundColour = windowLookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
    options.content.setOwned (panel);
    options.componentToCentreAround = mainWindow;
    // Escape does not close the dialog.
    options.escapeKeyTriggersCloseButton = false;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;

    auto* window = options.create();
    window->setResizeLimits (300, 300, 800, 1000);

    auto windowPositions = app->m_settings->m_windowPos;
    // A saved state restores place and size; without one the window is centred on the main window
    // at 500 by 600.
    if (const auto state = windowPositions[windowStateKey].toString(); state.isNotEmpty())
        window->restoreWindowStateFromString (state);
    else
        window->centreAroundComponent (mainWindow, 500, 600);

    const int tab = windowPositions.getProperty (activeTabKey, 0);
    safeTabs->setCurrentTabIndex (juce::isPositiveAndBelow (tab, numTabs) ? tab : -1);

    // Returning true always lets the close go ahead; only Ok applies and saves.
    panel->onCloseRequest = [safeTabs] (bool ok)
    {
        setPlayerIgnoresDeviceErrors (false);
        if (ok && safeTabs != nullptr)
            applyAndSave (*safeTabs);
        return true;
    };

    const juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safeWindow, safeTabs, mappingsAtOpening] (int result)
    {
        setPlayerIgnoresDeviceErrors (false);

        auto* application = TheApp::getApp();
        if (application == nullptr)
            return;

        // Only Ok keeps key edits; Cancel, Escape and the title-bar button put them back.
        if (result != 1 && mappingsAtOpening != nullptr)
            if (auto* keyMappings = application->m_commandManager.getKeyMappings())
                keyMappings->restoreFromXml (*mappingsAtOpening);

        // The mappings are restored before this check, so they come back even when the window is
        // already gone.
        if (safeWindow == nullptr)
            return;

        if (application->m_settings != nullptr)
        {
            auto positions = application->m_settings->m_windowPos;
            positions.setProperty (windowStateKey, safeWindow->getWindowStateAsString(), nullptr);
            if (safeTabs != nullptr)
                positions.setProperty (activeTabKey, safeTabs->getCurrentTabIndex(), nullptr);
        }

        // The content (panel, tabs and pages) is deleted here while the window itself is still
        // alive.
        safeWindow->clearContentComponent();
    }), true);
}
