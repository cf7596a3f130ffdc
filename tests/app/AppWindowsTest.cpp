/*
 * Tests the application's floating tool windows and dialogs: the karaoke lyrics window, the
 * keyboard help window, the audio settings dialog and the about dialog. Most tests run inside
 * AppWindowsTest, which starts the application with fresh settings and fake audio devices but no
 * main window, then checks each window's size and flags and that closing it writes its position
 * and shown flag into the settings value trees. Layout tests build the content components directly
 * and set sizes on them. The shutdown test builds a full TheApp under a temporary home folder and
 * reads back the settings file it saved.
 */
#include "app/AboutWindow.h"
#include "app/KeyboardHelpWindow.h"
#include "audio/AudioAppFixture.h"
#include "lyrics/KaraokeWindow.h"
#include "models/Identifiers.h"
#include "ui/main/FloatingToolWindow.h"
#include "ui/settings/myAudioDeviceSelectorComponent.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
/** The application with fresh settings and the fake audio devices; no main window. */
struct AppWindowsTest : ::testing::Test
{
    // Makes the application's look-and-feel the default so windows and snapshots draw as they
    // would in the app.
    AppWindowsTest() { juce::LookAndFeel::setDefaultLookAndFeel (&theApp().m_lookAndFeel); }

    // Order matters here: any modal dialog is dismissed and messages are pumped so its
    // asynchronous teardown finishes, the owned windows are destroyed, and only then is the
    // default look-and-feel cleared, since the fixture member, and with it the app owning
    // m_lookAndFeel, is destroyed after this body runs.
    ~AppWindowsTest() override
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        testsupport::pumpMessagesFor (50);
        theApp().m_karaokeWindow.reset();
        theApp().m_keyboardHelpWindow.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    TheApp& theApp() { return *fixture.app; }
    juce::ValueTree appSettings() { return theApp().m_settings->m_appSettings; }
    juce::ValueTree windowPos() { return theApp().m_settings->m_windowPos; }
    // A missing property counts as not shown.
    bool karaokeShown() { return appSettings().getProperty (IDs::KaraokeShown, false); }

    /** A window with the native title bar learns its frame from the display server after it opened; when the
        window manager's frame report races the restore, the window can land a frame's width off. That is the
        display server's doing, so allow a frame's slack: a forgotten position is far further off than that. */
    static bool settlesAt (juce::Component& window, juce::Rectangle<int> bounds)
    {
        // Accepts bounds within 32 pixels of the target on every edge, the frame's slack described
        // above.
        const auto near = [&]
        {
            const auto b = window.getBounds();
            constexpr int slack = 32;
            return std::abs (b.getX() - bounds.getX()) <= slack && std::abs (b.getY() - bounds.getY()) <= slack
                && std::abs (b.getRight() - bounds.getRight()) <= slack && std::abs (b.getBottom() - bounds.getBottom()) <= slack;
        };
        // Waits up to 5000 ms for the exact bounds; the looser check runs only once that wait has
        // ended without them.
        const auto exact = testsupport::pumpMessagesUntil ([&] { return window.getBounds() == bounds; }, 5000);
        const auto settled = exact || near();
        if (! settled)
            ADD_FAILURE() << window.getBounds().toString() << " instead of " << bounds.toString();
        return settled;
    }

    // Each test gets a fixture name built from its own test name.
    audiotest::AudioApp fixture { "AppWindows_" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()) };
};
} // namespace

//==============================================================================
TEST_F (AppWindowsTest, KaraokeWindowOpensShownAndItsCloseButtonOrEscapeMarksItClosed)
{
    // The first pass closes the window with its close button, the second with Escape; both must
    // clear the shown flag and store the position.
    for (const bool byEscape : { false, true })
    {
        SCOPED_TRACE (byEscape);
        theApp().showKaraokeWindow();
        auto* window = theApp().m_karaokeWindow.get();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (karaokeShown());
        EXPECT_EQ (window->getName(), "Karaoke Lyrics");
        EXPECT_TRUE (window->isAlwaysOnTop());
        EXPECT_TRUE (window->isResizable());
        EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 100);
        EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), 50);
        auto* view = dynamic_cast<KaraokeWindow*> (window->getContentComponent());
        ASSERT_NE (view, nullptr);
        EXPECT_EQ (view->getFontSize(), 36);
        EXPECT_EQ (view->getBackgroundMode(), (int) KaraokeWindow::black);
        // The default 400 by 500 size holds only on the first pass; the second pass opens where
        // the first pass last closed the window.
        if (! byEscape)
        {
            EXPECT_EQ (window->getWidth(), 400);
            EXPECT_EQ (window->getHeight(), 500);
            testsupport::saveSnapshot (*window, "KaraokeWindow");
        }

        const juce::Rectangle<int> moved (150, 60, 520, 380);
        window->setBounds (moved);
        if (byEscape)
            static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            window->closeButtonPressed();

        EXPECT_EQ (theApp().m_karaokeWindow, nullptr);
        EXPECT_FALSE (karaokeShown());
        // Closing stores the window's bounds under KaraokePos in the window position tree, which
        // the reopen below must restore.
        EXPECT_TRUE (windowPos()["KaraokePos"].toString().isNotEmpty());

        theApp().showKaraokeWindow();
        // The reopened window is expected back at the moved bounds, allowing for the title bar
        // slack.
        EXPECT_TRUE (settlesAt (*theApp().m_karaokeWindow, moved));
        theApp().closeKaraokeWindow();
        EXPECT_FALSE (karaokeShown());
    }
}

TEST_F (AppWindowsTest, ASecondKaraokeRequestReplacesTheWindowAndReplacingLeavesItShown)
{
    theApp().showKaraokeWindow();
    theApp().m_karaokeWindow->setBounds (90, 70, 410, 320);
    // Closing stores 90, 70, 410, 320 as the last position.
    theApp().m_karaokeWindow->closeButtonPressed();

    theApp().showKaraokeWindow();
    juce::Component::SafePointer<FloatingToolWindow> first (theApp().m_karaokeWindow.get());
    first->setBounds (300, 200, 200, 200); // not stored: the next one opens where the last closed one was

    // A third request destroys the window that is open, so the SafePointer goes null, and the new
    // window takes the stored position rather than the open window's bounds.
    theApp().showKaraokeWindow();
    EXPECT_EQ (first, nullptr);
    ASSERT_NE (theApp().m_karaokeWindow, nullptr);
    EXPECT_TRUE (settlesAt (*theApp().m_karaokeWindow, { 90, 70, 410, 320 }));
    EXPECT_TRUE (karaokeShown());

    // Going with its owner, as at shutdown, leaves it shown for the next start.
    theApp().m_karaokeWindow.reset();
    // Destroying the window through its owner skips the close handling, so the shown flag stays
    // set.
    EXPECT_TRUE (karaokeShown());
}

//==============================================================================
TEST_F (AppWindowsTest, DismissingTheAudioSettingsSilencesThePianoAndKeepsOnlyAnExplicitDeviceSetUp)
{
    auto& deviceManager = fixture.getDeviceManager();
    // An empty string from the engine means the fake device opened without error.
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    auto& properties = *theApp().m_settings->m_propertiesFile;
    // Removes any stored device state so the first pass starts with nothing saved.
    properties.removeValue (AudioEngine::deviceStateKey);

    for (const bool explicitSetUp : { false, true })
    {
        SCOPED_TRACE (explicitSetUp);
        if (explicitSetUp)
        {
            // Choosing output channels 0 and 1 explicitly gives the device manager a setup it
            // counts as explicit.
            auto setup = deviceManager.getAudioDeviceSetup();
            setup.useDefaultOutputChannels = false;
            setup.outputChannels.clear();
            setup.outputChannels.setRange (0, 2, true);
            ASSERT_EQ (deviceManager.setAudioDeviceSetup (setup, true), "");
        }
        // The device manager returns state XML only once a setup has been chosen explicitly, so
        // this ties the two passes to their starting state.
        ASSERT_EQ (deviceManager.createStateXml() != nullptr, explicitSetUp);

        auto& keys = theApp().m_pianoBarModel.getKeyboardState();
        // Notes on two different MIDI channels show that dismissing the dialog releases all
        // channels, not only the first.
        keys.noteOn (1, 60, 1.0f);
        keys.noteOn (3, 64, 1.0f);

        theApp().showAudioSettings ("Audio Settings");
        auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Audio Settings");
        EXPECT_FALSE (dialog->isResizable());
        auto* selector = dynamic_cast<myAudioDeviceSelectorComponent*> (dialog->getContentComponent());
        ASSERT_NE (selector, nullptr);
        EXPECT_EQ (selector->getBounds().getWidth(), 500); // its height follows the rows it shows
        if (explicitSetUp)
            testsupport::saveSnapshot (*dialog, "AudioSettingsWindow");

        // A second request while it is open is dropped.
        theApp().showAudioSettings ("Again");
        // Still one modal component: the second request opened nothing.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

        dialog->exitModalState (0);
        // Dismissal is handled asynchronously, so messages are pumped until the first note is
        // released before checking the rest.
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&keys] { return ! keys.isNoteOn (1, 60); }));
        EXPECT_FALSE (keys.isNoteOn (3, 64));
        // The device state is saved only after the explicit set-up; without it the key stays
        // absent.
        EXPECT_EQ (properties.containsKey (AudioEngine::deviceStateKey), explicitSetUp);
    }

    const auto stored = properties.getXmlValue (AudioEngine::deviceStateKey);
    ASSERT_NE (stored, nullptr);
    // The output channel set is stored as a binary string: channels 0 and 1 set give "11".
    EXPECT_EQ (stored->getStringAttribute ("audioDeviceOutChans"), "11");
}

//==============================================================================
TEST (KeyboardHelpWindow, LaysOutTitlePictureAndLinkFromTheBottomUp)
{
    struct Case { int w, h; juce::Rectangle<int> title, picture, link; };
    // At 830 by 470 the 30 pixel link ends 10 pixels above the bottom at y 430, and the picture
    // runs from y 80 to 20 pixels above the link, 330 high; at 400 by 100 no room is left, so the
    // picture's height is 0, and at 100 by 50 the title also shrinks to 20 pixels.
    for (const auto& c : { Case { 830, 470, { 0, 20, 830, 40 }, { 0, 80, 830, 330 }, { 0, 430, 830, 30 } },
                           Case { 400, 100, { 0, 20, 400, 40 }, { 0, 80, 400, 0 }, { 0, 60, 400, 30 } },
                           Case { 100, 50, { 0, 20, 100, 20 }, { 0, 80, 100, 0 }, { 0, 10, 100, 30 } } })
    {
        KeyboardHelpWindow help;
        // An empty settings tree is enough for the layout; only the link target depends on the
        // settings.
        help.buildContent ({});
        help.setSize (c.w, c.h);
        EXPECT_EQ (help.getTitle().getBounds(), c.title) << c.w << "x" << c.h;
        EXPECT_EQ (help.getPicture().getBounds(), c.picture) << c.w << "x" << c.h;
        EXPECT_EQ (help.getLink().getBounds(), c.link) << c.w << "x" << c.h;
    }
}

TEST_F (AppWindowsTest, KeyboardHelpOpensOnceFixedInSizeAndReopensWhereItWasClosed)
{
    theApp().showKeyboardHelpWindow();
    auto* window = theApp().m_keyboardHelpWindow.get();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Keyboard Help");
    EXPECT_EQ (window->getBounds().getWidth(), 830);
    EXPECT_EQ (window->getBounds().getHeight(), 470);
    EXPECT_FALSE (window->isResizable());
    EXPECT_FALSE (window->isAlwaysOnTop());
    // No key forwarding target is set for this window.
    EXPECT_EQ (window->getKeyForwarder().getTarget(), nullptr);

    auto* help = dynamic_cast<KeyboardHelpWindow*> (window->getContentComponent());
    ASSERT_NE (help, nullptr);
    EXPECT_EQ (help->getTitle().getText(), "Keyboard Map");
    EXPECT_EQ (help->getLink().getButtonText(), "show all shortcuts");
    EXPECT_TRUE (help->getLink().getTooltip().isEmpty());
    const auto picture = help->getPicture().getImage();
    EXPECT_EQ (picture.getWidth(), 819);
    EXPECT_EQ (picture.getHeight(), 347);
    // Lets painting finish before the snapshot is taken.
    testsupport::pumpMessagesFor (50);
    testsupport::saveSnapshot (*window, "KeyboardHelpWindow");

    theApp().showKeyboardHelpWindow();
    // A second request while the window is open returns the same window instead of opening
    // another.
    EXPECT_EQ (theApp().m_keyboardHelpWindow.get(), window);

    window->setTopLeftPosition (44, 55);
    window->closeButtonPressed();
    EXPECT_EQ (theApp().m_keyboardHelpWindow, nullptr);

    theApp().showKeyboardHelpWindow();
    // The size is fixed, so only the top-left corner comes from the stored position and the size
    // stays 830 by 470.
    EXPECT_EQ (theApp().m_keyboardHelpWindow->getBounds(), juce::Rectangle<int> (44, 55, 830, 470));
}

TEST_F (AppWindowsTest, TheLinkOpensOnlyAWebAddressFromTheSettings)
{
    struct Case { const char* setting; const char* opened; };
    // No setting falls back to the built-in help address; an https address is opened as given; a
    // file address and a bare word open nothing.
    for (const auto& c : { Case { nullptr, KeyboardHelpWindow::defaultHelpUrl },
                           Case { "https://example.org/keys", "https://example.org/keys" },
                           Case { "file:///etc/passwd", "" },
                           Case { "xdg-open", "" } })
    {
        if (c.setting != nullptr)
            appSettings().setProperty (IDs::KeyCommandsHelpUrl, c.setting, nullptr);
        else
            appSettings().removeProperty (IDs::KeyCommandsHelpUrl, nullptr);

        KeyboardHelpWindow help;
        help.buildContent (appSettings());
        juce::StringArray opened;
        // Replaces the real browser with a recorder; the comma expression adds the address and
        // then returns true to report it as opened.
        help.openInBrowser = [&opened] (const juce::URL& url) { return opened.add (url.toString (true)), true; };
        help.getLink().triggerClick();
        // Returns at once when nothing is expected to open; the short pump after it gives any late
        // open a chance to appear in the joined result.
        testsupport::pumpMessagesUntil ([&opened, &c] { return opened.size() > 0 || juce::String (c.opened).isEmpty(); });
        testsupport::pumpMessagesFor (20);

        EXPECT_EQ (opened.joinIntoString ("|"), c.opened) << (c.setting != nullptr ? c.setting : "(none)");
    }
}

//==============================================================================
TEST (AboutWindow, BuildDateReadsDayMonthYearWithoutALeadingZero)
{
    struct Case { const char* date; const char* expected; };
    // The input follows the compiler's __DATE__ form, with a space-padded day; an unknown month
    // name falls back to January.
    for (const auto& c : { Case { "Aug  5 2026", "5 Aug 2026" }, Case { "Dec 12 2026", "12 Dec 2026" },
                           Case { "Aug 12 2026", "12 Aug 2026" }, Case { "Xyz  3 2026", "3 Jan 2026" } })
        EXPECT_EQ (AboutWindow::formatBuildDate (c.date, "14:03:59"), c.expected) << c.date;

    // Four spaces separate the version from the build date.
    EXPECT_EQ (AboutWindow::makeVersionLine ("5.0.03", "12 Aug 2026"), "Version 5.0.03    Build date: 12 Aug 2026");
}

TEST (AboutWindow, LaysOutLogoTitleVersionAndCredits)
{
    AboutWindow about;
    about.setSize (548, 322);
    // At 548 by 322 the logo is 110 pixels square at 20, 20, and the title and version line start
    // at x 110 and fill the remaining 438 pixels.
    EXPECT_EQ (about.getLogo().getBounds(), juce::Rectangle<int> (20, 20, 110, 110));
    EXPECT_EQ (about.getTitle().getBounds(), juce::Rectangle<int> (110, 10, 438, 60));
    EXPECT_EQ (about.getVersionLine().getBounds(), juce::Rectangle<int> (110, 104, 438, 30));
    EXPECT_EQ (about.getCredits().getBounds(), juce::Rectangle<int> (0, 210, 548, 72));

    about.setSize (80, 40);
    // At 80 by 40 the logo shrinks to 80 pixels, and the credits and version line get zero height.
    EXPECT_EQ (about.getLogo().getBounds(), juce::Rectangle<int> (20, 20, 80, 80));
    EXPECT_EQ (about.getCredits().getBounds().getHeight(), 0);
    EXPECT_EQ (about.getVersionLine().getBounds().getHeight(), 0);

    EXPECT_EQ (about.getTitle().getText(), "Quavero 5");
    EXPECT_EQ (about.getTitle().getName(), "title");
    EXPECT_EQ (about.getVersionLine().getName(), "version");
    EXPECT_TRUE (about.getVersionLine().getText().startsWith ("Version 5.0.03    Build date: "));
    EXPECT_EQ (about.getCredits().getText(),
               "Quavero 5 uses the following 3rd party software: \nThe Rubber Band Library audio timestretcher and TagLib\n");
    EXPECT_EQ (about.getLogo().getImage().getWidth(), 128);
}

TEST_F (AppWindowsTest, AboutDialogIsShownOnTopAt550By350AndEscapeClosesIt)
{
    theApp().showAboutWindow();
    juce::DialogWindow* dialog = theApp().m_aboutWindow.getComponent();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "About");
    EXPECT_EQ (dialog->getWidth(), 550);
    EXPECT_EQ (dialog->getHeight(), 350);
    EXPECT_TRUE (dialog->isAlwaysOnTop());
    EXPECT_TRUE (dialog->isCurrentlyModal());
    auto* about = dynamic_cast<AboutWindow*> (dialog->getContentComponent());
    ASSERT_NE (about, nullptr);
    // The content is 548 by 322 inside the 550 by 350 dialog, leaving 2 pixels of width and 28 of
    // height for the dialog's frame and title bar.
    EXPECT_EQ (about->getBounds().getWidth(), 548);
    EXPECT_EQ (about->getBounds().getHeight(), 322);
    testsupport::pumpMessagesFor (50);
    testsupport::saveSnapshot (*dialog, "AboutWindow");

    // True means the dialog handled Escape; the dialog itself goes away asynchronously, so the
    // check below pumps messages until the pointer clears.
    EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return theApp().m_aboutWindow == nullptr; }));
}

//==============================================================================
TEST (AppWindowsAtShutdown, AKaraokeWindowOpenAtExitStaysMarkedShownForTheNextStart)
{
    const auto home = testsupport::freshOutputFolder ("AppWindowsAtShutdown").getChildFile ("home");
    // The current HOME is kept so it can be restored at the end of the test; the settings file is
    // written under the fresh home instead.
    const juce::String previousHome (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
    home.getChildFile (".local/share/Trash/files").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    for (const bool leaveOpen : { true, false })
    {
        SCOPED_TRACE (leaveOpen);
        // Set before TheApp is built and cleared again once it is destroyed, at the end of each
        // pass.
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        auto app = std::make_unique<TheApp>();
        app->initialise ({});
        app->showKaraokeWindow();
        app->showKeyboardHelpWindow();
        if (! leaveOpen)
            app->m_karaokeWindow->closeButtonPressed();

        // Shutdown must destroy both tool windows and save the settings that are read back below.
        app->shutdown();
        EXPECT_EQ (app->m_karaokeWindow, nullptr);
        EXPECT_EQ (app->m_keyboardHelpWindow, nullptr);
        app.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;

        juce::PropertiesFile::Options options;
        // Uses the same file options as the app so the file read here is the one the shutdown just
        // wrote.
        makeSettingsFileOptions (options);
        juce::PropertiesFile settings (options.getDefaultFile(), options);
        const auto appSettings = juce::ValueTree::fromXml (*settings.getXmlValue ("AppSettings"));
        // A window still open at exit stays marked shown; one closed with its button before exit
        // is saved as not shown.
        EXPECT_EQ ((bool) appSettings[IDs::KaraokeShown], leaveOpen);
        const auto positions = juce::ValueTree::fromXml (*settings.getXmlValue ("WindowPos"));
        // Both windows store their positions whether they were closed by the user or by the
        // shutdown.
        EXPECT_TRUE (positions["KaraokePos"].toString().isNotEmpty());
        EXPECT_TRUE (positions["KeyHelpPos"].toString().isNotEmpty());
    }

    setenv ("HOME", previousHome.toRawUTF8(), 1);
}
