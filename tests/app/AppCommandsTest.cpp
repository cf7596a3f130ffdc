/*
 * Tests the application's command target and its startup and tip-dialog helpers against a fresh
 * TheApp from the audio fixture, with no main window. The fixture points the default look-and-feel
 * at the app's own and reads each command's info through getCommandInfo. It calls perform either
 * with a menu invocation or with the app's wanted-state invocation, which carries the desired
 * state in isKeyDown. Hooks on the app such as trainerStepper, openChooserHook, openInBrowser and
 * isShiftHeld replace side effects so the tests can record them. Teardown closes any modal and the
 * windows the tests open before clearing the look-and-feel.
 */
#include "app/AppTipDialog.h"
#include "audio/AudioAppFixture.h"
#include "document/AppSettings.h"
#include "jobs/Analyzers.h"
#include "models/Identifiers.h"
#include "stems/StemsDataModel.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/FloatingToolWindow.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Info = juce::ApplicationCommandInfo;

/** The application with fresh settings and no main window. */
struct AppCommandsTest : ::testing::Test
{
    AppCommandsTest() { juce::LookAndFeel::setDefaultLookAndFeel (&app().m_lookAndFeel); }

    ~AppCommandsTest() override
    {
        // Modal dialogs left by a test, such as the audio alert or a tip, are closed first so the
        // next test does not start under a modal.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        // Pending messages are pumped before the windows are destroyed, and the default
        // look-and-feel is cleared only after that.
        testsupport::pumpMessagesFor (50);
        app().m_karaokeWindow.reset();
        app().m_keyboardHelpWindow.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    TheApp& app() { return *fixture.app; }

    Info info (juce::CommandID id)
    {
        Info result (id);
        // info starts from a CommandInfo for id and lets the app fill in its name, flags and keys.
        app().getCommandInfo (id, result);
        return result;
    }

    bool enabled (juce::CommandID id) { return (info (id).flags & Info::isDisabled) == 0; }
    bool ticked (juce::CommandID id) { return (info (id).flags & Info::isTicked) != 0; }

    static juce::ApplicationCommandTarget::InvocationInfo invocation (juce::CommandID id)
    {
        juce::ApplicationCommandTarget::InvocationInfo call (id);
        call.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        return call;
    }

    static juce::ApplicationCommandTarget::InvocationInfo wanting (juce::CommandID id, bool state)
    {
        juce::ApplicationCommandTarget::InvocationInfo call (id);
        // With invokedWithWantedState a toggle sets the state given in isKeyDown instead of
        // flipping it: true keeps an enabled metronome on, and false turns it off.
        call.invocationMethod = TheApp::invokedWithWantedState;
        call.isKeyDown = state;
        return call;
    }

    void makeSongPlayable()
    {
        // A stopped transport alone leaves the metronome commands disabled; the four beats 2 s
        // apart are what enable them.
        app().m_transportModel.playState = TransportModel::PlayState::Stopped;
        auto bars = std::make_shared<BeatTimings>();
        for (int i = 0; i < 4; ++i)
            bars->push_back ({ 2.0f * (float) i, i + 1, 1, 0 });
        app().m_beatsModel.SetBeatTimingsAsIs (bars, false, nullptr, false);
    }

    // Each test gets its own fixture named after the test, so the settings start empty.
    audiotest::AudioApp fixture { "AppCommands_" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()) };
};
} // namespace

//==============================================================================
TEST_F (AppCommandsTest, ListsQuitThenItsOwnThenTheAnalysisAndStemCommandsInOrder)
{
    juce::Array<juce::CommandID> ids;
    app().getAllCommands (ids);

    // The order is checked as well as the membership: quit, then the app's own commands, then the
    // analysis and stem commands in their own order.
    std::vector<juce::CommandID> expected { juce::StandardApplicationCommandIDs::quit,
                                            0x100002, 0x100001, 0x200013, 0x200011, 0x20000f, 0x200019, 0x20000c, 0x200001, 0x200000,
                                            0x200003, 0x200010, 0x100007, 0x300100, 0x300103, 0x300105, 0x300104, 0x300101, 0x300102,
                                            0x300106, 0x300107, 0x300108, 0x300109, 0x390000, 0x390001, 0x390002, 0x390003,
                                            0x301004, 0x301000, 0x301001, 0x301002, 0x301003 };
    for (int id = 0x301020; id <= 0x301026; ++id)
        expected.push_back (id);
    for (int id : { 0x301005, 0x301006, 0x301007, 0x301008, 0x305028, 0x305000, 0x305001 })
        expected.push_back (id);
    for (int id = 0x305014; id <= 0x305019; ++id)
        expected.push_back (id);
    for (int id = 0x30501d; id <= 0x305022; ++id)
        expected.push_back (id);

    EXPECT_EQ (std::vector<juce::CommandID> (ids.begin(), ids.end()), expected);
}

TEST_F (AppCommandsTest, DescribesEachOwnCommand)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    const auto cmd = ModifierKeys::commandModifier;

    struct Row
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* category;
        std::vector<KeyPress> keys;
        int flags;
    };
    // Flags are compared exactly. With no song open the metronome and trainer commands read
    // disabled, and Clear Recent Files is disabled because the fresh settings list no recent
    // files.
    const Row rows[] = {
        { 0x100001, "Open song file...", "Open a song file", "General", { KeyPress ('o', cmd, 0) }, 0 },
        { 0x100002, "Open audio file...", "Open an audio file for analysis", "General", {}, 0 },
        { 0x100007, "Clear Recent Files", "Clears all recent files from the menu", "General", {}, Info::isDisabled },
        { 0x200000, "Change the audio device settings", "", "General", {}, 0 },
        { 0x200001, "About Quavero", "", "General", {}, 0 },
        { 0x200003, "Settings...", "Show the application settings dialog", "General",
          { KeyPress (',', cmd, 0), KeyPress ('s', cmd | ModifierKeys::shiftModifier, 0) }, 0 },
        { 0x20000c, "Check for new version", "", "General", {}, 0 },
        { 0x20000f, "Documentation", "", "General", {}, 0 },
        { 0x200010, "External Connections...", "Show the external connections editor", "Connections", {}, Info::hiddenFromKeyEditor },
        { 0x200011, "Show keyboard help", "", "General", {}, 0 },
        { 0x200013, "Karaoke Lyrics Window", "Toggle showing the karaoke lyrics windows", "View", { KeyPress ('k', ModifierKeys::altModifier, 0) }, 0 },
        { 0x200019, "Video tutorials", "", "General", {}, 0 },
        { 0x300100, "Toggle Metronome", "Toggle whether the metronome plays", "Tools", { KeyPress ('m') }, Info::isDisabled },
        { 0x300101, "Toggle Phrase Trainer",
          "Toggle whether the Phrase Trainer is enabled (Note: a Loop must be active before Trainer can be enabled)", "Tools", {}, Info::isDisabled },
        { 0x300102, "Toggle Key Trainer",
          "Toggle whether the Key Trainer is enabled (Note: a Loop must be active before Trainer can be enabled)", "Tools", {}, Info::isDisabled },
        { 0x300103, "Toggle Count-in", "Toggle whether a count-in timer is displayed when played", "Tools", { KeyPress ('k') }, Info::isDisabled },
        { 0x300104, "Enable Metronome on play", "Enable metronome when playing", "Tools", {}, Info::isDisabled },
        { 0x300105, "Metronome Options...", "Edit metronome options", "Tools", {}, Info::isDisabled },
        { 0x300106, "Phrase Trainer Previous Tempo", "Phrase Trainer: Go to the previous Tempo", "Tools", {}, Info::isDisabled },
        { 0x300107, "Phrase Trainer Next Tempo", "Phrase Trainer: Go to the next Tempo", "Tools", {}, Info::isDisabled },
        { 0x300108, "Key Trainer Previous Key", "Key Trainer: Go to the previous Key", "Tools", {}, Info::isDisabled },
        { 0x300109, "Key Trainer Next Key", "Key Trainer: Go to the next Key", "Tools", {}, Info::isDisabled },
        { 0x390000, "Set Window 1200x768", "", "View", {}, 0 },
        { 0x390001, "Set Window 1920x1080", "", "View", {}, 0 },
        { 0x390002, "Set Window 1366x768", "", "View", {}, 0 },
        { 0x390003, "Set Window 1280x720", "", "View", {}, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String::toHexString (row.id).toStdString());
        const auto described = info (row.id);
        EXPECT_EQ (described.shortName, row.name);
        EXPECT_EQ (described.description, row.description);
        EXPECT_EQ (described.categoryName, row.category);
        EXPECT_EQ (described.flags, row.flags);
        // ASSERT stops this row before the loop indexes keys past the described list.
        ASSERT_EQ (described.defaultKeypresses.size(), (int) row.keys.size());
        for (size_t i = 0; i < row.keys.size(); ++i)
            EXPECT_EQ (described.defaultKeypresses[(int) i], row.keys[i]);
    }
}

TEST_F (AppCommandsTest, EveryCommandIsDisabledWhileACountInRuns)
{
    makeSongPlayable();
    juce::Array<juce::CommandID> ids;
    app().getAllCommands (ids);
    ASSERT_TRUE (enabled (juce::StandardApplicationCommandIDs::quit));
    // Quit and the metronome toggle are both enabled before the count-in starts, so the loop below
    // tests the count-in and not an idle app.
    ASSERT_TRUE (enabled (TheApp::toggleMetronomeCommand));

    app().m_metronomeModel.m_countInRunning = true;
    // Every listed id, quit included, must be disabled while the flag is set. The flag is reset
    // afterwards so teardown runs with it off.
    for (auto id : ids)
        EXPECT_FALSE (enabled (id)) << juce::String::toHexString (id);
    app().m_metronomeModel.m_countInRunning = false;
}

TEST_F (AppCommandsTest, UnknownIdsGoToTheAnalysisCommandsThenTheStemsThenTheFramework)
{
    // Each expected name comes straight from the owner's static getCommandInfo, so the app must
    // pass ids it does not handle on to Analyzers and StemsDataModel.
    EXPECT_EQ (info (Analyzers::saveStemsCommand).shortName, [] { Info i (0); Analyzers::getCommandInfo (Analyzers::saveStemsCommand, i); return i.shortName; }());
    EXPECT_EQ (info (StemsDataModel::toggleStemMixerCommand).shortName,
               [] { Info i (0); StemsDataModel::getCommandInfo (StemsDataModel::toggleStemMixerCommand, i); return i.shortName; }());
    EXPECT_TRUE (info (juce::StandardApplicationCommandIDs::quit).shortName.isNotEmpty());
    // An id that no handler knows makes perform return false.
    EXPECT_FALSE (app().perform (invocation (0x7777)));
}

TEST_F (AppCommandsTest, ClearRecentFilesIsEnabledWithEntriesAndWritesTheFileOnlyOnceMappingsAreRestored)
{
    auto& settings = *app().m_settings;
    const auto song = fixture.home.getChildFile ("a.song");
    song.replaceWithText ("x");
    settings.m_recentFiles.addFile (song);
    EXPECT_TRUE (enabled (TheApp::clearRecentFilesCommand));

    // The properties file is saved once with the entry so its text can be compared after the
    // clear.
    settings.saveRecentFiles();
    settings.m_propertiesFile->saveIfNeeded();
    const auto stored = settings.m_propertiesFile->getFile().loadFileAsString();

    // While the key mappings are not yet restored, clearing empties the list and disables the
    // command but leaves the stored file text unchanged.
    settings.m_keyMappingsRestored = false;
    EXPECT_TRUE (app().perform (invocation (TheApp::clearRecentFilesCommand)));
    EXPECT_EQ (settings.m_recentFiles.getNumFiles(), 0);
    EXPECT_FALSE (enabled (TheApp::clearRecentFilesCommand));
    EXPECT_EQ (settings.m_propertiesFile->getFile().loadFileAsString(), stored);

    settings.m_recentFiles.addFile (song);
    // Once the mappings are restored, the same command writes the file, and the song's name is
    // gone from it.
    settings.m_keyMappingsRestored = true;
    EXPECT_TRUE (app().perform (invocation (TheApp::clearRecentFilesCommand)));
    EXPECT_FALSE (settings.m_propertiesFile->getFile().loadFileAsString().contains (song.getFileName()));
}

TEST_F (AppCommandsTest, MetronomeGroupNeedsAPlayableSongAndTogglesFollowTheWantedStateRule)
{
    const juce::CommandID group[] = { TheApp::toggleMetronomeCommand, TheApp::toggleCountInCommand, TheApp::metronomeOnPlayCommand,
                                      TheApp::metronomeOptionsCommand };
    for (auto id : group)
        EXPECT_FALSE (enabled (id));

    // A song that is open but has no beats still leaves the group disabled.
    app().m_transportModel.playState = TransportModel::PlayState::Stopped; // open, but no beats yet
    EXPECT_FALSE (enabled (TheApp::toggleMetronomeCommand));
    makeSongPlayable();
    for (auto id : group)
        EXPECT_TRUE (enabled (id));

    auto& metronome = app().m_metronomeModel;
    metronome.setEnabled (true);
    EXPECT_TRUE (ticked (TheApp::toggleMetronomeCommand));
    // Wanting true leaves the enabled metronome on, a menu call flips it off, and wanting false
    // keeps it off.
    app().perform (wanting (TheApp::toggleMetronomeCommand, true));
    EXPECT_TRUE (metronome.isEnabled());
    app().perform (invocation (TheApp::toggleMetronomeCommand));
    EXPECT_FALSE (metronome.isEnabled());
    app().perform (wanting (TheApp::toggleMetronomeCommand, false));
    EXPECT_FALSE (metronome.isEnabled());

    const bool countIn = metronome.isCountInEnabled();
    // Count-in and metronome-on-play flip on a menu call whatever their start value, and the
    // count-in tick follows its state.
    app().perform (invocation (TheApp::toggleCountInCommand));
    EXPECT_NE (metronome.isCountInEnabled(), countIn);
    EXPECT_EQ (ticked (TheApp::toggleCountInCommand), metronome.isCountInEnabled());

    const bool onPlay = metronome.isAutoOnPlay();
    app().perform (invocation (TheApp::metronomeOnPlayCommand));
    EXPECT_NE (metronome.isAutoOnPlay(), onPlay);
}

TEST_F (AppCommandsTest, TrainerCommandsNeedALoopAndStepsMoveToTheLoopStartInTheirDirection)
{
    std::vector<int> steps;
    // The stepper hook records each step's direction instead of moving the trainer.
    app().trainerStepper = [&] (int direction) { steps.push_back (direction); };

    EXPECT_FALSE (enabled (TheApp::togglePhraseTrainerCommand));
    EXPECT_FALSE (enabled (TheApp::keyTrainerNextCommand));
    // Without a loop, the step command reaches no stepper.
    app().perform (invocation (TheApp::phraseTrainerNextCommand));
    EXPECT_TRUE (steps.empty());

    app().m_transportModel.loopRegion = juce::Range<float> (2.0f, 6.0f);
    app().m_transportModel.isLooping = true;
    EXPECT_TRUE (enabled (TheApp::togglePhraseTrainerCommand));
    EXPECT_TRUE (enabled (TheApp::toggleKeyTrainerCommand));
    // With a loop both trainers can be toggled, but stepping needs a trainer to be on.
    EXPECT_FALSE (enabled (TheApp::phraseTrainerPreviousCommand));

    app().perform (wanting (TheApp::togglePhraseTrainerCommand, true));
    EXPECT_TRUE (app().m_phraseTrainerModel.isEnabled());
    EXPECT_TRUE (enabled (TheApp::phraseTrainerPreviousCommand));
    EXPECT_TRUE (enabled (TheApp::phraseTrainerNextCommand));
    // While the phrase trainer is on, the key trainer's commands read disabled.
    EXPECT_FALSE (enabled (TheApp::keyTrainerNextCommand));

    app().m_transportModel.playheadTime = 4.5;
    app().perform (invocation (TheApp::phraseTrainerPreviousCommand));
    // Performing the key trainer's next command still reaches the stepper with +1, after the
    // phrase trainer's previous command gave -1.
    app().perform (invocation (TheApp::keyTrainerNextCommand));
    EXPECT_EQ (steps, (std::vector<int> { -1, 1 }));
    // The playhead at 4.5 s is sent to the loop start at 2 s.
    EXPECT_NEAR (app().m_transportModel.lastPlayheadStartTime.get(), 2.0, 1e-6);
}

TEST_F (AppCommandsTest, OpenGuardAsksTheSongAndKeepsOutWhileAModalIsUp)
{
    std::vector<bool> opened;
    // The hook gets true for the audio chooser and false for the song chooser.
    app().openChooserHook = [&] (bool audio) { opened.push_back (audio); };

    app().perform (invocation (TheApp::openSongFileCommand));
    app().perform (invocation (TheApp::openAudioFileCommand));
    EXPECT_EQ (opened, (std::vector<bool> { false, true }));

    juce::Component modal;
    modal.setSize (10, 10);
    // While any component is modal, the open command calls no chooser.
    modal.enterModalState (false);
    app().perform (invocation (TheApp::openSongFileCommand));
    EXPECT_EQ (opened.size(), 2u);
    modal.exitModalState (0);
}

TEST_F (AppCommandsTest, WebPagesOpenOnlyHttpAddressesFromTheSettings)
{
    std::vector<juce::String> pages;
    app().openInBrowser = [&] (const juce::URL& url) { pages.push_back (url.toString (false)); return true; };
    auto& file = *app().m_settings->m_propertiesFile;

    // The documentation page is the site base with documentation appended, while the tutorials
    // page comes from its own setting.
    file.setValue ("WebSiteBaseUrl", "https://maker.test/");
    app().perform (invocation (TheApp::documentationCommand));
    file.setValue ("VideoTutorialsUrl", "https://videos.test/list");
    app().perform (invocation (TheApp::videoTutorialsCommand));
    // A documentation address that is not http opens nothing, and it does not fall back to the
    // base address.
    file.setValue ("DocumentationUrl", "file:///etc/passwd");
    app().perform (invocation (TheApp::documentationCommand));

    EXPECT_EQ (pages, (std::vector<juce::String> { "https://maker.test/documentation", "https://videos.test/list" }));
}

TEST_F (AppCommandsTest, KaraokeToggleFollowsTheSettingAndKeyboardHelpStaysOne)
{
    // The copied ValueTree refers to the same settings data, so it sees the changes the command
    // makes.
    auto settings = app().m_settings->m_appSettings;
    app().perform (invocation (TheApp::karaokeWindowCommand));
    ASSERT_NE (app().m_karaokeWindow, nullptr);
    EXPECT_TRUE (ticked (TheApp::karaokeWindowCommand));
    EXPECT_TRUE ((bool) settings.getProperty (IDs::KaraokeShown));
    // A second call destroys the window and clears both the tick and the stored KaraokeShown flag.
    app().perform (invocation (TheApp::karaokeWindowCommand));
    EXPECT_EQ (app().m_karaokeWindow, nullptr);
    EXPECT_FALSE (ticked (TheApp::karaokeWindowCommand));
    EXPECT_FALSE ((bool) settings.getProperty (IDs::KaraokeShown));

    app().perform (invocation (TheApp::keyboardHelpCommand));
    auto* first = app().m_keyboardHelpWindow.get();
    ASSERT_NE (first, nullptr);
    // Asking again reuses the open keyboard help window instead of making a second one.
    app().perform (invocation (TheApp::keyboardHelpCommand));
    EXPECT_EQ (app().m_keyboardHelpWindow.get(), first);
}

TEST_F (AppCommandsTest, WindowSizesKeepTheTopLeftCorner)
{
    juce::Component window;
    window.setBounds (37, 41, 800, 600);
    for (auto [w, h] : { std::pair { 1200, 768 }, { 1920, 1080 }, { 1366, 768 }, { 1280, 720 } })
    {
        // Only the size changes; the top-left corner stays at (37, 41).
        TheApp::resizeKeepingTopLeft (window, w, h);
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (37, 41, w, h));
    }
}

//==============================================================================
TEST_F (AppCommandsTest, StartupFileFollowsLaunchFileArgumentsShiftAndRecentList)
{
    const auto folder = testsupport::freshOutputFolder ("AppCommands_StartupFile");
    const auto launched = folder.getChildFile ("launched.song");
    const auto argument = folder.getChildFile ("argument.song");
    const auto recent = folder.getChildFile ("recent.song");
    for (const auto& f : { launched, argument, recent })
        f.replaceWithText ("x");
    // A directory named sub is passed as an argument to check that folders are not taken as the
    // startup file.
    folder.getChildFile ("sub").createDirectory();

    juce::RecentlyOpenedFilesList recents;
    recents.addFile (recent);
    const juce::RecentlyOpenedFilesList none;

    struct Row
    {
        juce::String launch;
        juce::StringArray args;
        bool shift;
        bool withRecent;
        juce::File expected;
    };
    // A launch file wins over arguments and shift. Arguments are looked up in the folder and the
    // first existing file is taken. A folder argument falls through to the recent list unless
    // shift is held, in which case no file is chosen. With no usable argument and no recent files,
    // nothing is chosen.
    const Row rows[] = {
        { launched.getFullPathName(), { "argument.song" }, false, true, launched },
        { launched.getFullPathName(), {}, true, true, launched },
        { {}, { "missing.song", "argument.song" }, false, true, argument },
        { {}, { "sub" }, false, true, recent },
        { {}, { "sub" }, true, true, {} },
        { {}, { "missing.song" }, false, false, {} },
        { {}, {}, false, true, recent },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.launch + " | " + row.args.joinIntoString (",") + (row.shift ? " shift" : ""));
        const auto chosen = TheApp::chooseStartupFile (row.launch, row.args, folder, row.shift, row.withRecent ? recents : none);
        // A result that is not an existing file counts as no file, so the empty expectations match
        // any such result.
        EXPECT_EQ (chosen.existsAsFile() ? chosen : juce::File(), row.expected);
    }
}

TEST_F (AppCommandsTest, DeferredStepsReopenKaraokeAndWarnWithoutADeviceThenOfferTheAudioSettings)
{
    const auto song = fixture.home.getChildFile ("launched.song");
    song.replaceWithText ("x");
    app().m_launchFile = song.getFullPathName(); // not opened: "LoadLastSong" is off
    app().isShiftHeld = [] { return false; };
    // The update answer and the suppressed project-files tip are set before the deferred steps
    // run; the test then expects the audio alert to be the current modal.
    app().m_settings->m_propertiesFile->setValue ("DontAskIfAutoUpdate", "no");
    app().m_settings->m_uiState.setProperty (makeTipSuppressedKey (TheApp::projectFilesTipName), true, nullptr);
    app().m_settings->m_appSettings.setProperty (IDs::LoadLastSong, false, nullptr);
    app().m_settings->m_appSettings.setProperty (IDs::KaraokeShown, true, nullptr);

    // Runs the deferred startup steps directly: the karaoke window reopens from KaraokeShown,
    // while the launch file stays unopened because LoadLastSong is off.
    app().handleAsyncUpdate();
    EXPECT_NE (app().m_karaokeWindow, nullptr);
    EXPECT_EQ (app().m_songDocument, nullptr);

    // No device was opened: the alert is up, and dismissing it opens the audio settings.
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Audio Error");
    alert->exitModalState (0);
    // Dismissing the alert leads to the audio settings dialog asynchronously, so messages are
    // pumped until it becomes modal.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([]
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->getName() == "Audio Settings";
    }));
}

//==============================================================================
TEST_F (AppCommandsTest, TipHeightsFollowTheContent)
{
    AppTipSpec plain;
    plain.text = "Body";
    plain.showDontShowAgain = false;
    // Without details or the tickbox the tip is 164 high; three details and the tickbox make it
    // 298.
    EXPECT_EQ (AppTipDialog::preferredHeight (plain), 164);

    auto full = plain;
    full.details = { "a", "b", "c" };
    full.showDontShowAgain = true;
    EXPECT_EQ (AppTipDialog::preferredHeight (full), 298);

    AppTipDialog dialog (plain);
    EXPECT_EQ (dialog.getHeight(), 164);
    // In the plain dialog the details and their heading are hidden and the tickbox has no parent,
    // though the heading keeps its text.
    EXPECT_FALSE (dialog.m_details.isVisible());
    EXPECT_FALSE (dialog.m_detailsHeading.isVisible());
    EXPECT_EQ (dialog.m_dontShowAgain.getParentComponent(), nullptr);
    EXPECT_EQ (dialog.m_detailsHeading.getText(), "Helpful details");
}

TEST_F (AppCommandsTest, ProjectFilesTipShowsClosesAndRemembersItsToggle)
{
    for (const bool withDetails : { false, true })
    {
        auto spec = TheApp::makeProjectFilesTip();
        if (! withDetails)
            spec.details.clear();
        AppTipDialog dialog (spec);
        // Saves a snapshot image of each variant, with and without details.
        testsupport::saveSnapshot (dialog, withDetails ? "AppTipDialog_details" : "AppTipDialog_plain");
    }

    struct Close
    {
        bool tick;
        bool pressAction;
        bool byKey;
    };
    // Return and the OK button accept, while Escape and Got it decline; the tick is set in two of
    // the four rounds.
    for (const auto& close : { Close { false, true, true }, Close { true, false, true }, Close { false, false, false }, Close { true, true, false } })
    {
        SCOPED_TRACE (juce::String ((int) close.tick) + juce::String ((int) close.pressAction) + juce::String ((int) close.byKey));
        // The suppression key is removed first so each round starts with the tip not suppressed.
        app().m_settings->m_uiState.removeProperty (makeTipSuppressedKey ("project_files_intro"), nullptr);
        std::vector<AppTipResult> results;
        auto* window = AppTipDialog::ShowDialog (TheApp::makeProjectFilesTip(), nullptr, [&] (const AppTipResult r) { results.push_back (r); });
        auto* dialogWindow = dynamic_cast<juce::DialogWindow*> (window);
        ASSERT_NE (dialogWindow, nullptr);
        EXPECT_EQ (dialogWindow->getName(), "What's New");
        EXPECT_TRUE (dialogWindow->isAlwaysOnTop());
        auto* panel = dynamic_cast<DialogPanelWithOkClose*> (dialogWindow->getContentComponent());
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getOkButton().getButtonText(), "Open Settings...");
        EXPECT_EQ (panel->getCancelButton().getButtonText(), "Got it");
        auto& dialog = dynamic_cast<AppTipDialog&> (panel->getContent());
        EXPECT_EQ (dialog.getWidth(), AppTipDialog::preferredWidth);
        if (close.tick)
            dialog.m_dontShowAgain.setToggleState (true, juce::dontSendNotification);

        if (close.byKey)
            panel->keyPressed (juce::KeyPress (close.pressAction ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        else
            (close.pressAction ? panel->getOkButton() : panel->getCancelButton()).triggerClick();

        // The result arrives asynchronously, so messages are pumped until it does.
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! results.empty(); }));
        EXPECT_EQ (results[0].accepted, close.pressAction);
        EXPECT_EQ (results[0].dontShowAgain, close.tick);
        // Only a ticked box marks the tip suppressed, whether the dialog was accepted or declined.
        EXPECT_EQ (app().isTipSuppressed ("project_files_intro"), close.tick);
    }
}
