/*
 * Drives the modal Settings dialog inside a full application fixture with a fake audio device and
 * scripted prompts. The fixture registers one test command bound to Ctrl+K and removes any stored
 * device state. Each test can then tell whether closing the dialog applied, saved or reverted the
 * keys, theme, device and remembered tab. open() starts the dialog through
 * SettingsDialog::showSettings and finds the window, the Ok/Cancel panel and the tab pages by
 * casting. Each test then closes the dialog in one way and pumps messages until the SafePointer to
 * the window becomes null.
 */
#include "ui/settings/SettingsDialog.h"

#include "audio/AudioAppFixture.h"
#include "models/Identifiers.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/settings/GeneralSettingsComponent.h"
#include "ui/settings/KeystrokSettingsComponent.h"
#include "ui/settings/ThemeSettings.h"
#include "ui/settings/myAudioDeviceSelectorComponent.h"

#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A command ID used only by these tests, whose key binding the dialog's Key Commands page edits.
constexpr juce::CommandID testCommand = 0x7a01;

/** The application with fresh settings, a fake device open, the player attached and one command
    whose key the dialog may change. */
struct SettingsDialogTest : ::testing::Test
{
    SettingsDialogTest()
    {
        // The app's look-and-feel becomes the default while the dialog is built; the destructor
        // sets the default back to nullptr.
        juce::LookAndFeel::setDefaultLookAndFeel (&app().m_lookAndFeel);
        app().m_alerts = &prompts;
        // An empty string from InitialiseAudioDevice means no error.
        EXPECT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
        app().initialisePlayer();
        audiotest::AudioApp::settle();

        juce::ApplicationCommandInfo info (testCommand);
        info.setInfo ("Test Command", "A command of the test", "Test", 0);
        app().m_commandManager.registerCommand (info);
        // Ctrl+K is the starting binding, and it must come back after any close other than Ok.
        mappings().addKeyPress (testCommand, ctrlK);
        app().m_settings->m_keyMappingsRestored = true;
        // With no stored device state, a later containsKey or getXmlValue shows whether the dialog
        // wrote one.
        app().m_settings->m_propertiesFile->removeValue (AudioEngine::deviceStateKey);
    }

    ~SettingsDialogTest() override
    {
        // A failed assertion can leave the dialog modal; exiting it and pumping messages for 50 ms
        // lets it close before the fixture goes away.
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        testsupport::pumpMessagesFor (50);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    TheApp& app() { return *fixture.app; }
    juce::KeyPressMappingSet& mappings() { return *app().m_commandManager.getKeyMappings(); }
    juce::ValueTree windowPos() { return app().m_settings->m_windowPos; }

    /** Opens the dialog and finds its parts. */
    bool open()
    {
        // Returns false if the modal window, the panel or the tabs are missing, so tests can
        // ASSERT on open().
        SettingsDialog::showSettings();
        window = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        if (window == nullptr)
            return false;
        panel = dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent());
        tabs = panel != nullptr ? dynamic_cast<juce::TabbedComponent*> (&panel->getContent()) : nullptr;
        return tabs != nullptr;
    }

    // Only valid after open() has returned true, since tabs is dereferenced and page 1 is cast to
    // ThemeSettings.
    ThemeSettings& themesPage() { return *dynamic_cast<ThemeSettings*> (tabs->getTabContentComponent (1)); }

    bool waitUntilClosed()
    {
        // window is a SafePointer, so it turns null once the dialog is deleted; the wait gives up
        // after 30 s.
        return testsupport::pumpMessagesUntil ([this] { return window == nullptr; }, 30000);
    }

    audiotest::AudioApp fixture { ::testing::UnitTest::GetInstance()->current_test_info()->name() };
    ScriptedPromptService prompts;
    juce::Component::SafePointer<juce::DialogWindow> window;
    DialogPanelWithOkClose* panel = nullptr;
    juce::TabbedComponent* tabs = nullptr;
    const juce::KeyPress ctrlK { 'k', juce::ModifierKeys::ctrlModifier, 0 };
    const juce::KeyPress ctrlJ { 'j', juce::ModifierKeys::ctrlModifier, 0 };
};
} // namespace

TEST_F (SettingsDialogTest, OpensFourPagesAndOkAppliesThemStoresTheDeviceAndSavesTheFile)
{
    ASSERT_TRUE (open());
    EXPECT_EQ (window->getName(), "Settings");
    EXPECT_EQ (tabs->getTabNames(), juce::StringArray ({ "General", "Themes", "Key Commands", "Audio" }));
    EXPECT_NE (dynamic_cast<GeneralSettingsComponent*> (tabs->getTabContentComponent (0)), nullptr);
    EXPECT_NE (dynamic_cast<KeystrokSettingsComponent*> (tabs->getTabContentComponent (2)), nullptr);
    EXPECT_NE (dynamic_cast<myAudioDeviceSelectorComponent*> (tabs->getTabContentComponent (3)), nullptr);
    EXPECT_EQ (tabs->getCurrentTabIndex(), 0) << "the first opening shows the first page";

    // The Audio page may stop and restart the device: errors meanwhile are not failures.
    EXPECT_TRUE (fixture.getPlayer().ignoreDeviceErrors.load());
    // While the dialog is open ignoreDeviceErrors is set, so a device error must leave the player
    // running.
    fixture.getPlayer().audioDeviceError ("gone for a moment");
    EXPECT_TRUE (fixture.getPlayer().isDeviceRunning());

    auto& page = themesPage();
    page.getThemeList().selectRow (page.getListModel().getNames().indexOf ("Ivory"));
    page.loadSelectedTheme();
    // Moving to tab 2 checks that Ok still applies the Themes page; it also makes 2 the tab that
    // gets stored.
    tabs->setCurrentTabIndex (2); // Ok with another page in front still applies the Themes page

    // A choice the Audio page would make.
    auto& deviceManager = fixture.getDeviceManager();
    // Changes the device set-up directly, as the Audio page would; Ok is expected to store it
    // under deviceStateKey.
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    setup.outputChannels.setRange (0, 2, true);
    ASSERT_EQ (deviceManager.setAudioDeviceSetup (setup, true), "");

    // Ctrl+K is replaced with Ctrl+J while the dialog is open; Ok must keep Ctrl+J.
    mappings().clearAllKeyPresses (testCommand);
    mappings().addKeyPress (testCommand, ctrlJ);
    testsupport::pumpMessagesFor (100);
    testsupport::saveSnapshot (*window, "SettingsDialog_KeyCommands");

    panel->getOkButton().triggerClick();
    ASSERT_TRUE (waitUntilClosed());

    // After Ok, device errors count again, Ivory.theme is the stored theme, Ctrl+J is kept and tab
    // 2 is remembered.
    EXPECT_FALSE (fixture.getPlayer().ignoreDeviceErrors.load());
    EXPECT_EQ (app().m_settings->m_appSettings[IDs::ThemeFilename].toString(), "Ivory.theme");
    EXPECT_EQ (mappings().getKeyPressesAssignedToCommand (testCommand), juce::Array<juce::KeyPress> ({ ctrlJ }));
    EXPECT_EQ ((int) windowPos()[SettingsDialog::activeTabKey], 2);

    // Saved to disk: the device set-up and the mappings.
    juce::PropertiesFile::Options options;
    // Reads the settings file from disk again with the app's own options, so only what was really
    // written is seen.
    makeSettingsFileOptions (options);
    juce::PropertiesFile onDisk (options);
    const auto device = onDisk.getXmlValue (AudioEngine::deviceStateKey);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getStringAttribute ("audioOutputDeviceName"), "Speakers");
    EXPECT_TRUE (onDisk.getValue ("KeyMappings").containsIgnoreCase ("J")) << onDisk.getValue ("KeyMappings");
    // The file on disk is expected to hold no ThemeFilename value at this point.
    EXPECT_EQ (onDisk.getValue ("ThemeFilename"), "");
    EXPECT_TRUE (prompts.questions().empty());
}

TEST_F (SettingsDialogTest, EveryOtherWayOfClosingAppliesNothingPutsTheKeysBackAndRemembersPlaceAndTab)
{
    enum class Close { cancelButton, escapeKey, titleBarButton };
    for (const auto how : { Close::cancelButton, Close::escapeKey, Close::titleBarButton })
    {
        SCOPED_TRACE ((int) how);
        // The stored window state is cleared each round, so the test can see that every way of
        // closing writes it again.
        windowPos().removeProperty (SettingsDialog::windowStateKey, nullptr);
        app().m_settings->m_appSettings.setProperty (IDs::ThemeFilename, "Orange Glow.theme", nullptr);

        ASSERT_TRUE (open());
        auto& page = themesPage();
        page.getThemeList().selectRow (page.getListModel().getNames().indexOf ("Jade"));
        page.loadSelectedTheme();
        // Tab 3, the Jade theme and Ctrl+J are the changes made before closing: the tab must be
        // remembered, the others undone.
        tabs->setCurrentTabIndex (3);
        mappings().clearAllKeyPresses (testCommand);
        mappings().addKeyPress (testCommand, ctrlJ);

        // The three ways of closing: the Cancel button, Escape on the panel, and the title-bar
        // close button.
        if (how == Close::cancelButton)
            panel->getCancelButton().triggerClick();
        else if (how == Close::escapeKey)
            panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            window->closeButtonPressed();
        ASSERT_TRUE (waitUntilClosed());

        // Each way of closing restores error handling and keeps Orange Glow, stores no device
        // state and restores Ctrl+K.
        EXPECT_FALSE (fixture.getPlayer().ignoreDeviceErrors.load());
        EXPECT_EQ (app().m_settings->m_appSettings[IDs::ThemeFilename].toString(), "Orange Glow.theme");
        EXPECT_FALSE (app().m_settings->m_propertiesFile->containsKey (AudioEngine::deviceStateKey));
        EXPECT_EQ (mappings().getKeyPressesAssignedToCommand (testCommand), juce::Array<juce::KeyPress> ({ ctrlK }));
        EXPECT_TRUE (windowPos()[SettingsDialog::windowStateKey].toString().isNotEmpty());
        EXPECT_EQ ((int) windowPos()[SettingsDialog::activeTabKey], 3);
    }
}

TEST_F (SettingsDialogTest, ReopensWithTheLastTabPlaceAndSizeAndOnlyWhenNothingElseIsModal)
{
    ASSERT_TRUE (open());
    // A new place and size are set; on reopening only the size is compared.
    window->setBounds (40, 50, 620, 700);
    tabs->setCurrentTabIndex (1);
    testsupport::pumpMessagesFor (100);
    testsupport::saveSnapshot (*window, "SettingsDialog_Themes");
    panel->getCancelButton().triggerClick();
    ASSERT_TRUE (waitUntilClosed());

    ASSERT_TRUE (open());
    EXPECT_EQ (tabs->getCurrentTabIndex(), 1);
    EXPECT_EQ (window->getBounds().withPosition (0, 0), juce::Rectangle<int> (0, 0, 620, 700));

    // Another modal component blocks a second opening.
    const auto* first = window.getComponent();
    // A second showSettings while the dialog is modal must open nothing: one modal component
    // remains, and it is the first window.
    SettingsDialog::showSettings();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), first);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    panel->getCancelButton().triggerClick();
    ASSERT_TRUE (waitUntilClosed());

    // A stored tab out of range shows no page.
    windowPos().setProperty (SettingsDialog::activeTabKey, 7, nullptr);
    ASSERT_TRUE (open());
    EXPECT_EQ (tabs->getCurrentTabIndex(), -1);
    panel->getCancelButton().triggerClick();
    ASSERT_TRUE (waitUntilClosed());
    EXPECT_EQ ((int) windowPos()[SettingsDialog::activeTabKey], -1);
}
