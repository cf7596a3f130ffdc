/*
 * Tests MainComponent as the application's command target, built on a full application fixture.
 * Each test gets settings named after itself, an initialised audio device and player, a silent
 * ten-second stereo song, bar lines every 2 s and a stopped transport, and then a fresh
 * MainComponent made from the application models. Helpers read a command's enabled and ticked
 * flags, invoke perform with a chosen invocation method, and set the inner and outer loop
 * together. The tests cover the rows and default keys of the command table and the enable and tick
 * rules for each transport state. They also cover transport, loop, speed, panel, lane and chord
 * commands, the static bar arithmetic, lyric file writing, count-in, and layout.
 */
#include "ui/main/MainComponent.h"

#include "audio/AudioAppFixture.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "document/SongDocument.h"
#include "jobs/Analyzers.h"
#include "ui/main/MainCommandTable.h"
#include "ui/practice/CountInComponent.h"
#include "ui/settings/SimplifyChordOptions.h"
#include "ui/workspace/WorkspaceComponent.h"

#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
namespace ids = MainCommandIDs;
using PlayState = TransportModel::PlayState;
using Info = juce::ApplicationCommandTarget::InvocationInfo;

// Builds a silent stereo buffer at 44.1 kHz and marks all of it as loaded, so the source reads as
// fully loaded. For 10 s that is 441000 samples.
std::shared_ptr<ProgressableMemoryAudioSource> makeSong (double seconds)
{
    const auto rate = 44100.0;
    const auto n = (int) (seconds * rate);
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("song", rate, 2, n);
    buffer->audio.clear();
    buffer->numSamplesLoaded = n;
    return std::make_shared<ProgressableMemoryAudioSource> (buffer, rate);
}

// Joins suite and test name, e.g. MainComponentTest_SpeedCommandsClampAndStepByTempo, so each
// test's fixture is isolated by name.
juce::String currentTestName()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return juce::String (test->test_suite_name()) + "_" + test->name();
}

// Builds one Marker per start time: each marker ends where the next one begins, and the last ends
// at songEnd. For starts {1, 5} and a songEnd of 10, this gives 1 to 5 and 5 to 10.
juce::ValueTree markers (const juce::Identifier& type, std::initializer_list<float> starts, float songEnd)
{
    juce::ValueTree tree (type);
    const std::vector<float> s (starts);
    for (size_t i = 0; i < s.size(); ++i)
        tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, s[i] },
                                                          { IDs::endTime, i + 1 < s.size() ? s[i + 1] : songEnd },
                                                          { IDs::markerText, "M" } }),
                          nullptr);
    return tree;
}
} // namespace

/** The main component on the whole application: fresh settings, a fake audio device, the player and a
    ten-second song whose bar lines lie every 2 s. */
class MainComponentTest : public ::testing::Test
{
protected:
    // The fixture needs the current test name, so it is built in the initializer list before SetUp
    // runs.
    MainComponentTest() : fixture (currentTestName()) {}

    // The prompt service is installed before anything can ask a question. The device must open
    // before the player is initialised, and the song and bars must be in place before
    // MainComponent is built from the models.
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&app().m_lookAndFeel);
        app().m_alerts = &prompts;
        // An empty string means the device opened; any error text fails the test here.
        EXPECT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
        app().initialisePlayer();
        audiotest::AudioApp::settle();

        app().m_audioModel.SetAudioSource ("song.wav", makeSong (10.0), false, AudioFileLoader::Finished);
        fixture.getPlayer().SetAudioSource (false);
        useBars ({ 0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f });
        // Set directly so that every test starts from Stopped, whatever state loading the source
        // left behind.
        transport().playState = PlayState::Stopped;

        main = std::make_unique<MainComponent> (transport(), app().m_beatsModel, app().m_phraseTrainerModel,
                                                app().m_viewAreaModel, fixture.getPlayer());
    }

    // main is destroyed before the document it may point to. The static analysis flags are shared
    // by all tests, so they are put back here for the tests that flip them.
    void TearDown() override
    {
        main.reset();
        app().m_songDocument.reset();
        Analyzers::algorithmsIdle = true;
        Analyzers::computingSections = false;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    TheApp& app() { return *fixture.app; }
    TransportModel& transport() { return app().m_transportModel; }

    // Each time becomes a bar line, numbered from 0, and the audio length is held at 10 s to match
    // makeSong. An empty list leaves no bar lines, and a single time gives a line with no complete
    // bar.
    void useBars (std::initializer_list<float> times)
    {
        auto list = std::make_shared<BeatTimings>();
        int bar = 0;
        for (auto t : times)
            list->push_back ({ t, bar++, 1, 0 });
        app().m_beatsModel.SetAudioLength (10.0);
        app().m_beatsModel.SetBeatTimingsAsIs (list, true, nullptr, true);
    }

    // Creates a document with no file and hands it to main. Song commands are refused until this
    // has run.
    SongDocument& openSong()
    {
        app().m_songDocument = std::make_shared<SongDocument> (app().m_audioModel, juce::File(), 0);
        main->setSongDocument (app().m_songDocument.get());
        return *app().m_songDocument;
    }

    // Starts from an info that carries only the id, so its flags and names are whatever
    // getCommandInfo sets; for a foreign id they stay untouched.
    juce::ApplicationCommandInfo infoOf (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        main->getCommandInfo (id, info);
        return info;
    }

    bool enabled (juce::CommandID id) { return (infoOf (id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }
    bool ticked (juce::CommandID id) { return (infoOf (id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }

    // Builds the invocation that perform receives; the method defaults to direct. With
    // setStateInvocation, the keyDown flag carries the wanted state, as the toggle tests use it.
    bool run (juce::CommandID id, int method = Info::direct, bool keyDown = false)
    {
        Info info (id);
        info.invocationMethod = (Info::InvocationMethod) method;
        info.isKeyDown = keyDown;
        return main->perform (info);
    }

    // The outer and inner regions are set to the same range and looping is switched on, so the
    // loop rules see a consistent loop.
    void setLoop (float start, float end)
    {
        transport().SetLoopRegion (nullptr, start, end);
        transport().SetLoopInnerRegion ({ start, end }, nullptr);
        transport().SetLooping (true);
    }

    // The loop-edge commands move the inner region, so the tests read it from here.
    juce::Range<float> inner() { return transport().loopInnerRegion.get(); }

    audiotest::AudioApp fixture;
    ScriptedPromptService prompts;
    std::unique_ptr<MainComponent> main;
};

//==============================================================================
TEST (MainCommandTable, ListsEveryCommandOnceWithItsNameCategoryAndKeys)
{
    // The table size is fixed at 153 rows. Adding a command means updating this count and the one
    // in ListsTheTableInItsOrderAndFillsNothingForForeignIds.
    const auto& rows = MainCommandTable::getRows();
    EXPECT_EQ (rows.size(), 153u);

    std::set<juce::CommandID> seen;
    const std::set<juce::String> categories { "Transport", "Looping", "View", "Editing", "Tools", "General",
                                              "Playlist", "Import", "Export" };
    // Each id must appear once, and each category must be one of the nine listed.
    for (const auto& row : rows)
    {
        EXPECT_TRUE (seen.insert (row.id).second) << juce::String::toHexString (row.id);
        EXPECT_TRUE (categories.count (row.category) == 1) << row.name;
    }

    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    struct Case { juce::CommandID id; const char* name; const char* category; std::vector<K> keys; };
    // Sample rows with their expected short name, category and default keys, in order; an empty
    // list means the row has no default key.
    const Case cases[] = {
        { 0x300030, "Play/Resume Audio", "Transport", { K (K::spaceKey), K (K::playKey) } },
        { 0x300039, "Goto previous bar", "Transport", { K ('z'), K (K::rewindKey) } },
        { 0x301914, "Reduce loop start to next section", "Looping", { K ('e', M::ctrlModifier | M::shiftModifier, 0) } },
        { 0x30190f, "Expand loop start to previous bar", "Looping", { K ('z', M::shiftModifier, 0) } },
        { 0x300058, "Loop Note or Sub-Section", "Looping", { K ('s') } },
        { 0x200004, "Side panel", "View", { K ('p', M::altModifier, 0) } },
        { 0x200014, "Show Waveform", "View", { K (K::F1Key) } },
        { 0x200119, "Set Song Sheet Zoom", "View", {} },
        { 0x301900, "Set speed = 1.0", "Tools", { K ('1'), K (K::numberPad0) } },
        { 0x30192d, "Set speed = 0.1", "Tools", { K (K::numberPad1) } },
        { 0x301500, "Insert Note marker", "General", { K ('n') } },
        { 0x306005, "Toggle Auto Advance", "Playlist", {} },
        { 0x100021, "Export Lyric to LRC...", "Export", {} },
        { 0x100032, "Download Lyrics", "Import", {} },
        { 0x1009, "Redo ", "Editing", { K ('z', M::commandModifier | M::shiftModifier, 0) } },
        { 0x1005, "Paste", "Editing", { K ('v', M::commandModifier, 0) } },
    };

    for (const auto& c : cases)
    {
        const auto* row = MainCommandTable::find (c.id);
        ASSERT_NE (row, nullptr) << c.name;
        juce::ApplicationCommandInfo info (c.id);
        MainCommandTable::fillInfo (*row, info);
        EXPECT_EQ (info.shortName, juce::String (c.name));
        EXPECT_EQ (info.categoryName, juce::String (c.category)) << c.name;
        // ASSERT stops the case on a size mismatch, before the loop below could index past the
        // expected keys.
        ASSERT_EQ (info.defaultKeypresses.size(), (int) c.keys.size()) << c.name;
        for (size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ (info.defaultKeypresses[(int) i], c.keys[i]) << c.name;
    }

    EXPECT_EQ (MainCommandTable::find (0x7777), nullptr);
}

// getAllCommands follows the table's order, so its first and last ids are the table's first and
// last rows. A foreign id's info keeps its name and flags.
TEST_F (MainComponentTest, ListsTheTableInItsOrderAndFillsNothingForForeignIds)
{
    juce::Array<juce::CommandID> commands;
    main->getAllCommands (commands);
    ASSERT_EQ (commands.size(), 153);
    EXPECT_EQ (commands.getFirst(), ids::playResume);
    EXPECT_EQ (commands.getLast(), ids::paste);

    juce::ApplicationCommandInfo foreign (0x7777);
    foreign.shortName = "kept";
    main->getCommandInfo (0x7777, foreign);
    EXPECT_EQ (foreign.shortName, "kept");
    EXPECT_EQ (foreign.flags, 0);
}

// With NoSource, the listed transport, loop, editing and lyric commands are disabled. Panel, piano
// and main-window commands stay enabled.
TEST_F (MainComponentTest, WithoutSongAudioOnlyTheAlwaysAvailableCommandsStayEnabled)
{
    transport().playState = PlayState::NoSource;

    for (auto id : { ids::playResume, ids::startPlaying, ids::previousBar, ids::toggleLoop, ids::loopBar, ids::zoomIn,
                     ids::tidySections, ids::tidyChords, ids::simplifyAllChords, ids::insertNoteMarker,
                     ids::exportLyricLrc, ids::importLyricText, ids::downloadLyrics, ids::clickPlaysChords })
        EXPECT_FALSE (enabled (id)) << juce::String::toHexString (id);

    for (auto id : { ids::showToolsPanel, ids::showAnalyzersPanel, ids::toggleOnscreenPiano, ids::mainWindowToFront })
        EXPECT_TRUE (enabled (id)) << juce::String::toHexString (id);

    EXPECT_FALSE (enabled (ids::showPitches));
    for (auto id : { ids::cut, ids::copy, ids::paste })
        EXPECT_FALSE (enabled (id));
}

// With NoDevice, the play toggle is enabled and ticked while the separate start and pause commands
// are disabled. Back at Stopped, the tick goes and start becomes enabled.
TEST_F (MainComponentTest, WithoutADeviceThePlayToggleStaysEnabledAndTicked)
{
    transport().playState = PlayState::NoDevice;
    EXPECT_TRUE (enabled (ids::playResume));
    EXPECT_TRUE (ticked (ids::playResume));
    EXPECT_FALSE (enabled (ids::startPlaying));
    EXPECT_FALSE (enabled (ids::pausePlaying));

    transport().playState = PlayState::Stopped;
    EXPECT_FALSE (ticked (ids::playResume));
    EXPECT_TRUE (enabled (ids::startPlaying));
}

// A foreign id is added to show that the count-in disables even commands main does not own.
// Clearing the flag enables play again.
TEST_F (MainComponentTest, ARunningCountInDisablesEveryCommandEvenForeignOnes)
{
    auto& metronome = app().m_metronomeModel;
    metronome.m_countInRunning = true;

    juce::Array<juce::CommandID> commands;
    main->getAllCommands (commands);
    commands.add (0x7777);
    for (auto id : commands)
        EXPECT_FALSE (enabled (id)) << juce::String::toHexString (id);

    metronome.m_countInRunning = false;
    EXPECT_TRUE (enabled (ids::playResume));
}

TEST_F (MainComponentTest, LoopRulesFollowLoopingAndTheInnerLoopEdges)
{
    // Without looping every loop move and edge command is refused.
    transport().SetLooping (false);
    for (auto id : { ids::moveLoopLeftAtEnd, ids::moveLoopBarLeft, ids::moveLoopRightAtEnd, ids::moveLoopBarRight,
                     ids::expandLoopEndToNextBar, ids::reduceLoopStartBit, ids::zoomToFitLoop })
        EXPECT_FALSE (enabled (id)) << juce::String::toHexString (id);

    struct Case { float start, end; bool left, right; };
    // Bar lines lie at 0, 2, 4, 6, 8 and 10. A loop that starts at 0 cannot move left, one that
    // ends at 10 cannot move right, and 2 to 6 can move both ways.
    for (auto c : { Case { 0.0f, 4.0f, false, true }, Case { 2.0f, 6.0f, true, true }, Case { 6.0f, 10.0f, true, false } })
    {
        setLoop (c.start, c.end);
        EXPECT_EQ (enabled (ids::moveLoopLeftAtEnd), c.left) << c.start;
        EXPECT_EQ (enabled (ids::moveLoopBarLeft), c.left) << c.start;
        EXPECT_EQ (enabled (ids::moveLoopRightAtEnd), c.right) << c.end;
        EXPECT_EQ (enabled (ids::moveLoopBarRight), c.right) << c.end;
        EXPECT_TRUE (enabled (ids::zoomToFitLoop));
        EXPECT_TRUE (ticked (ids::toggleLoop));
    }
}

// Note markers alone enable the command, even with no song audio.
TEST_F (MainComponentTest, ZoomToFitNotesNeedsOnlyNoteMarkers)
{
    transport().playState = PlayState::NoSource;
    EXPECT_FALSE (enabled (ids::zoomToFitNotes));
    app().m_notesModel.SetTree (markers (IDs::Markers, { 1.0f, 5.0f }, 10.0f), nullptr);
    EXPECT_TRUE (enabled (ids::zoomToFitNotes));
}

// tidySections is enabled at rest. Running algorithms disable section deletion and computing
// sections disables sub-section tidying, but tidyChords stays allowed in both cases.
TEST_F (MainComponentTest, EditingRulesFollowTheAnalysisFlags)
{
    EXPECT_TRUE (enabled (ids::tidySections));
    Analyzers::algorithmsIdle = false;
    EXPECT_FALSE (enabled (ids::deleteAllSubSections));
    Analyzers::algorithmsIdle = true;
    Analyzers::computingSections = true;
    EXPECT_FALSE (enabled (ids::tidySubSections));
    EXPECT_TRUE (enabled (ids::tidyChords)); // the chord rows only need audio
}

// Undo is disabled before a document exists and while its undo manager is empty. Its name is "Undo
// " followed by the transaction description.
TEST_F (MainComponentTest, UndoAndRedoAreNamedAfterTheirTransactions)
{
    EXPECT_FALSE (enabled (ids::undo));
    auto& document = openSong();
    EXPECT_EQ (infoOf (ids::undo).shortName, "Undo ");
    EXPECT_FALSE (enabled (ids::undo));

    // A bar drag names its own step.
    std::array<int, 2> selection { 2, 2 };
    document.m_undoManager.beginNewTransaction();
    app().m_beatsModel.RepositionSelectedBeats (selection, &document.m_undoManager, true, 4.3f);
    EXPECT_EQ (infoOf (ids::undo).shortName, "Undo Change bar timings");
    EXPECT_TRUE (enabled (ids::undo));

    EXPECT_TRUE (run (ids::undo));
    EXPECT_FLOAT_EQ ((*app().m_beatsModel.GetBeatTimings())[2].time, 4.0f);
    EXPECT_EQ (infoOf (ids::redo).shortName, "Redo Change bar timings");
    EXPECT_TRUE (run (ids::redo));
    EXPECT_FLOAT_EQ ((*app().m_beatsModel.GetBeatTimings())[2].time, 4.3f);

    // Cut, copy and paste reaching the main component are taken and do nothing.
    EXPECT_TRUE (run (ids::paste));
}

//==============================================================================
TEST_F (MainComponentTest, SongCommandsNeedAnOpenSongWhileViewAndPlaylistCommandsDoNot)
{
    // Before openSong, toggleLoop, dockSidePanel and undo return false and leave looping off,
    // while view and playlist commands are still handled.
    EXPECT_FALSE (run (ids::toggleLoop));
    EXPECT_FALSE (run (ids::dockSidePanel));
    EXPECT_FALSE (run (ids::undo));
    EXPECT_FALSE (transport().isLooping.get());

    EXPECT_TRUE (run (ids::sidePanel));
    EXPECT_TRUE (run (ids::showPitches));
    EXPECT_TRUE (run (ids::playNextSong));

    openSong();
    EXPECT_TRUE (run (ids::toggleLoop));
    EXPECT_TRUE (transport().isLooping.get());
    EXPECT_FALSE (run (0x7777)); // an id of nobody passes on along the chain
}

// With setStateInvocation, the keyDown flag gives the target state: true twice stays on and false
// turns looping off. A plain run then flips it.
TEST_F (MainComponentTest, SetStateInvocationSetsTogglesInsteadOfFlipping)
{
    openSong();
    run (ids::toggleLoop, ids::setStateInvocation, true);
    EXPECT_TRUE (transport().isLooping.get());
    run (ids::toggleLoop, ids::setStateInvocation, true);
    EXPECT_TRUE (transport().isLooping.get());
    run (ids::toggleLoop, ids::setStateInvocation, false);
    EXPECT_FALSE (transport().isLooping.get());
    run (ids::toggleLoop);
    EXPECT_TRUE (transport().isLooping.get());
}

// The setting lives in the app settings tree: the command writes it there, and writing the tree
// directly changes what main reports.
TEST_F (MainComponentTest, TheNotesKeysSettingIsMirroredBothWays)
{
    openSong();
    EXPECT_TRUE (main->getAsdKeysControlNotes());
    EXPECT_TRUE (ticked (ids::asdKeysNavigateNotes));
    run (ids::asdKeysNavigateNotes);
    EXPECT_FALSE (main->getAsdKeysControlNotes());
    EXPECT_FALSE ((bool) app().m_settings->m_appSettings.getProperty (IDs::ASD_KeysControlNotes));

    app().m_settings->m_appSettings.setProperty (IDs::ASD_KeysControlNotes, true, nullptr);
    EXPECT_TRUE (main->getAsdKeysControlNotes());
}

// SetSpeed clamps 3.0 to 2.0. At 100 BPM, a 5 BPM step down from 1.0 gives 95 / 100 = 0.95, and
// stepping up returns to 1.0.
TEST_F (MainComponentTest, SpeedCommandsClampAndStepByTempo)
{
    openSong();
    auto& dsp = app().m_dspModel;
    dsp.SetSpeed (3.0f);
    EXPECT_FLOAT_EQ (dsp.speed.get(), 2.0f);

    run (ids::speed75);
    EXPECT_FLOAT_EQ (dsp.speed.get(), 0.75f);

    run (ids::speed100);
    app().m_beatsModel.SetBpmValue (100.0f, nullptr);
    run (ids::speedDown5Bpm);
    EXPECT_NEAR (dsp.speed.get(), 0.95f, 1e-6f);
    run (ids::speedUp5Bpm);
    EXPECT_FLOAT_EQ (dsp.speed.get(), 1.0f);

    // An unknown tempo changes nothing (never a speed that is not a number).
    run (ids::speed50);
    // With the tempo set to 0, the 1 BPM step leaves the speed at the 0.5 set just before.
    app().m_beatsModel.SetBpmValue (0.0f, nullptr);
    run (ids::speedUp1Bpm);
    EXPECT_FLOAT_EQ (dsp.speed.get(), 0.5f);
}

// Deleting all sub-sections takes four sub-section markers down to one child and leaves the three
// sections alone. The undo manager records it under its own description.
TEST_F (MainComponentTest, DeleteAllTouchesOnlyItsOwnSectionLevel)
{
    auto& document = openSong();
    auto& sections = app().m_sectionsModel;
    auto main3 = markers (IDs::SectionTimings, { 0.0f, 3.0f, 7.0f }, 10.0f);
    auto sub4 = markers (IDs::SubSectionTimings, { 0.0f, 2.0f, 5.0f, 8.0f }, 10.0f);
    sections.SetSectionTimings (main3, nullptr);
    sections.SetSubSectionTimings (sub4, nullptr);

    run (ids::deleteAllSubSections);
    EXPECT_EQ (sections.m_subSectionTimings.getNumChildren(), 1);
    EXPECT_EQ (sections.m_sectionTimings.getNumChildren(), 3);
    EXPECT_EQ (document.m_undoManager.getUndoDescription(), "delete all sub-section markers");
}

//==============================================================================
TEST_F (MainComponentTest, SimplifyChordsDialogEndsByItsLevelChange)
{
    openSong();
    auto settings = app().m_settings->m_appSettings;
    const auto setPrevious = [&] (int level, bool bass)
    {
        settings.setProperty (IDs::SimplifyChords, level, nullptr);
        settings.setProperty (IDs::SimplifyChordsShowBass, bass, nullptr);
    };

    // Cancelled: nothing is stored.
    setPrevious (1, true);
    // A result of 0 cancels, so the stored level 1 and the bass flag stay as they were, and no
    // question is asked.
    main->simplifyChordsDialogFinished (0, (Chords::SimplifyChordsTo) 3, false);
    EXPECT_EQ ((int) settings.getProperty (IDs::SimplifyChords), 1);
    EXPECT_TRUE ((bool) settings.getProperty (IDs::SimplifyChordsShowBass));
    EXPECT_TRUE (prompts.questions().empty());

    // Coarser: at once, no question.
    setPrevious (3, true);
    // Going from 3 to 1 is coarser, so it is stored and applied to the chords model at once.
    main->simplifyChordsDialogFinished (1, (Chords::SimplifyChordsTo) 1, true);
    EXPECT_EQ ((int) settings.getProperty (IDs::SimplifyChords), 1);
    EXPECT_EQ (app().m_chordsModel.GetSimplifyTo(), 1);
    EXPECT_TRUE (prompts.questions().empty());

    // Finer: asks first.
    setPrevious (1, true);
    // answerWith scripts the reply to the next question. Going from 1 to 3 asks first, and the
    // level is stored even though the reply is Cancel.
    prompts.answerWith ("Cancel");
    main->simplifyChordsDialogFinished (1, (Chords::SimplifyChordsTo) 3, true);
    ASSERT_EQ (prompts.questions().size(), 1u);
    EXPECT_EQ (prompts.questions().back().title, "Simplify Chords");
    EXPECT_EQ ((int) settings.getProperty (IDs::SimplifyChords), 3);

    // The bass switched on always asks.
    setPrevious (2, false);
    prompts.answerWith ("Cancel");
    // Switching the bass from off to on asks even though the level stays at 2.
    main->simplifyChordsDialogFinished (1, (Chords::SimplifyChordsTo) 2, true);
    EXPECT_EQ (prompts.questions().size(), 2u);
    // No question arrived without a scripted answer.
    EXPECT_EQ (prompts.unexpectedQuestions(), 0);
}

// writeLyricFile is static, so no fixture is needed. The lone \n becomes \r\n, the existing \r\n
// is kept and the old content is replaced. The first byte is checked so that no byte order mark
// comes before the text.
TEST (MainComponentLyricExport, WritesCrLfWithoutByteOrderMarkAndReportsAFailedWrite)
{
    const auto folder = testsupport::freshOutputFolder ("MainComponentLyricExport");
    const auto file = folder.getChildFile ("song.lrc");
    file.replaceWithText ("old");

    ASSERT_TRUE (MainComponent::writeLyricFile (file, juce::String::fromUTF8 ("[00:01.00]\xc3\xa9t\xc3\xa9\n[00:02.00]b\r\nc")).wasOk());
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("[00:01.00]\xc3\xa9t\xc3\xa9\r\n[00:02.00]b\r\nc"));
    EXPECT_NE ((unsigned char) bytes[0], 0xef);

    // A target that cannot be written is reported, and nothing else is touched.
    const auto blocked = folder.getChildFile ("missing").getChildFile ("song.lrc");
    // A file inside a folder that does not exist is reported as failed, and the file is not
    // created.
    EXPECT_TRUE (MainComponent::writeLyricFile (blocked, "x").failed());
    EXPECT_FALSE (blocked.exists());
}

//==============================================================================
TEST_F (MainComponentTest, BarArithmeticFollowsTheBarLines)
{
    // Bar lines lie at 0, 2, 4 and 6. barStartAt gives the last line at or before x, and the first
    // line for x below 0. nextBarStartAfter gives the line after that, staying at 6 past the last
    // line. barTime gives -1 for a bar beyond the list and 0 for an empty list.
    BeatTimings list { { 0.0f, 0, 1, 0 }, { 2.0f, 1, 1, 0 }, { 4.0f, 2, 1, 0 }, { 6.0f, 3, 1, 0 } };
    struct Case { double x; float start, next; };
    for (auto c : { Case { 0.0, 0.0f, 2.0f }, Case { 1.0, 0.0f, 2.0f }, Case { 2.0, 2.0f, 4.0f },
                    Case { 3.99, 2.0f, 4.0f }, Case { 7.0, 6.0f, 6.0f }, Case { -1.0, 0.0f, 2.0f } })
    {
        EXPECT_FLOAT_EQ (MainComponent::barStartAt (list, c.x), c.start) << c.x;
        EXPECT_FLOAT_EQ (MainComponent::nextBarStartAfter (list, c.x), c.next) << c.x;
    }
    EXPECT_FLOAT_EQ (MainComponent::barTime (list, 2), 4.0f);
    EXPECT_FLOAT_EQ (MainComponent::barTime (list, 9), -1.0f);
    EXPECT_FLOAT_EQ (MainComponent::barTime ({}, 1), 0.0f);
}

TEST_F (MainComponentTest, BarAndBeatStepsMoveThePlayheadAndTheLastPlayFrom)
{
    openSong();
    struct Case { juce::CommandID id; double from; bool playing; double to; };
    // Each step also sets lastPlayheadStartTime to the new position. Beats fall every 0.5 s in
    // these 2 s bars, so a beat step from 1.0 lands on 1.5 or 0.5.
    const Case cases[] = {
        { ids::previousBar, 4.2, true, 2.0 },   // 0.2 s into a bar while playing: the bar before
        { ids::previousBar, 4.2, false, 4.0 },  // stopped: the bar's own start
        { ids::nextBar, 4.2, false, 6.0 },
        { ids::nextBar, 4.0, false, 6.0 },
        { ids::nextBeat, 1.0, false, 1.5 },
        { ids::previousBeat, 1.0, false, 0.5 },
        { ids::gotoEnd, 3.0, false, 10.0 },
    };

    for (const auto& c : cases)
    {
        transport().playState = c.playing ? PlayState::Playing : PlayState::Stopped;
        transport().SetPlayheadTime (false, c.from);
        run (c.id);
        EXPECT_NEAR (transport().playheadTime.get(), c.to, 1e-4) << juce::String::toHexString (c.id) << " from " << c.from;
        EXPECT_NEAR (transport().lastPlayheadStartTime.get(), c.to, 1e-4);
    }
    transport().playState = PlayState::Stopped;

    // Without bar lines the bar steps do nothing.
    useBars ({});
    // With no bar lines, both a bar step and a beat step leave the playhead at 3.0.
    transport().SetPlayheadTime (false, 3.0);
    run (ids::nextBar);
    run (ids::previousBeat);
    EXPECT_DOUBLE_EQ (transport().playheadTime.get(), 3.0);
}

// From 5.0 inside a 4 to 8 loop, the first press stops at the loop start, and a second press from
// there goes to 0.
TEST_F (MainComponentTest, GotoBeginningGoesToTheLoopStartFirstThenToZero)
{
    openSong();
    setLoop (4.0f, 8.0f);
    transport().SetPlayheadTime (false, 5.0);
    run (ids::gotoStart);
    EXPECT_DOUBLE_EQ (transport().playheadTime.get(), 4.0);
    run (ids::gotoStart);
    EXPECT_DOUBLE_EQ (transport().playheadTime.get(), 0.0);
}

// Each case starts from 2 to 6 and moves one edge by a whole bar (2 s) outward or inward. The
// outer region follows the inner one, and lastPlayheadStartTime becomes the new start.
TEST_F (MainComponentTest, BarLoopEdgesMoveByWholeBarsAndNeverBelowATenthOfASecond)
{
    openSong();
    struct Case { juce::CommandID id; float start, end; };
    const Case cases[] = {
        { ids::expandLoopStartToPreviousBar, 0.0f, 6.0f },
        { ids::reduceLoopStartToNextBar, 4.0f, 6.0f },
        { ids::expandLoopEndToNextBar, 2.0f, 8.0f },
        { ids::reduceLoopEndToPreviousBar, 2.0f, 4.0f },
    };
    for (const auto& c : cases)
    {
        setLoop (2.0f, 6.0f);
        run (c.id);
        EXPECT_EQ (inner(), juce::Range<float> (c.start, c.end)) << juce::String::toHexString (c.id);
        EXPECT_EQ (transport().loopRegion.get(), inner());
        EXPECT_DOUBLE_EQ (transport().lastPlayheadStartTime.get(), c.start);
    }

    // One bar left: narrowing it further would leave nothing.
    setLoop (2.0f, 4.0f);
    run (ids::reduceLoopEndToPreviousBar);
    EXPECT_EQ (inner(), juce::Range<float> (2.0f, 4.0f));
}

// Sections start at 0, 3 and 7 and notes at 1 and 5, with the song ending at 10. For example,
// expanding the end from 7 reaches 10, and reducing the start from 1 reaches the section at 3.
// Expanding the start from 0.5, with no earlier note, reaches 0.
TEST_F (MainComponentTest, SectionAndNoteEdgesMoveToTheirNeighbours)
{
    openSong();
    auto sectionTimings = markers (IDs::SectionTimings, { 0.0f, 3.0f, 7.0f }, 10.0f);
    app().m_sectionsModel.SetSectionTimings (sectionTimings, nullptr);
    app().m_notesModel.SetTree (markers (IDs::Markers, { 1.0f, 5.0f }, 10.0f), nullptr);

    struct Case { juce::CommandID id; float fromStart, fromEnd, start, end; };
    const Case cases[] = {
        { ids::expandLoopEndToNextSection, 3.0f, 7.0f, 3.0f, 10.0f },
        { ids::expandLoopStartToPreviousSection, 3.0f, 7.0f, 0.0f, 7.0f },
        { ids::reduceLoopStartToNextSection, 1.0f, 9.0f, 3.0f, 9.0f },
        { ids::reduceLoopEndToPreviousSection, 0.5f, 2.0f, 0.5f, 2.0f }, // would collapse onto 0: unchanged
        { ids::expandLoopStartToPreviousNote, 5.0f, 6.0f, 1.0f, 6.0f },
        { ids::expandLoopStartToPreviousNote, 0.5f, 6.0f, 0.0f, 6.0f },
        { ids::expandLoopEndToNextNote, 2.0f, 5.0f, 2.0f, 10.0f },
        { ids::reduceLoopEndToPreviousNote, 0.5f, 6.0f, 0.5f, 5.0f },
    };
    for (const auto& c : cases)
    {
        setLoop (c.fromStart, c.fromEnd);
        run (c.id);
        EXPECT_EQ (inner(), juce::Range<float> (c.start, c.end)) << juce::String::toHexString (c.id) << " " << c.fromStart;
    }

    // Without note markers a note edge makes an empty loop at the playhead.
    app().m_notesModel.SetTree (juce::ValueTree (IDs::Markers), nullptr);
    setLoop (2.0f, 6.0f);
    transport().SetPlayheadTime (false, 3.0);
    run (ids::reduceLoopStartToNextNote);
    EXPECT_EQ (inner(), juce::Range<float> (3.0f, 3.0f));
}

// At 5.0, loopBar loops the bar from 4 to 6; a second press in the same bar turns looping off
// instead of looping again.
TEST_F (MainComponentTest, LoopBarTwiceInOneBarTurnsLoopingOff)
{
    openSong();
    transport().SetLooping (false);
    transport().SetPlayheadTime (false, 5.0);
    run (ids::loopBar);
    EXPECT_TRUE (transport().isLooping.get());
    EXPECT_EQ (inner(), juce::Range<float> (4.0f, 6.0f));
    run (ids::loopBar);
    EXPECT_FALSE (transport().isLooping.get());
}

// From 2.5, the loop starts at the bar line at 2 and runs four bars to 10. From 8.5, only the line
// at 10 lies ahead, so the loop is 8 to 10.
TEST_F (MainComponentTest, ToggleLoopMakesFourBarsWhenThereIsNoLoop)
{
    openSong();
    transport().SetLoopRegion (nullptr, 0.0f, 0.0f);
    transport().SetPlayheadTime (false, 2.5);
    run (ids::toggleLoop);
    EXPECT_TRUE (transport().isLooping.get());
    EXPECT_EQ (inner(), juce::Range<float> (2.0f, 10.0f));

    // Near the end the loop runs to the last bar line rather than collapsing.
    transport().SetLooping (false);
    transport().SetLoopRegion (nullptr, 0.0f, 0.0f);
    transport().SetPlayheadTime (false, 8.5);
    run (ids::toggleLoop);
    EXPECT_EQ (inner(), juce::Range<float> (8.0f, 10.0f));
}

TEST_F (MainComponentTest, ZoomToFitShowsTheRangeWithAMarginAndIgnoresAnEmptyOne)
{
    openSong();
    auto& view = app().m_viewAreaModel;
    view.totalRange = juce::Range<double> (0.0, 10.0);
    view.SetVisibleRange (nullptr, { 0.0, 10.0 });

    transport().SetLoopRegion (nullptr, 3.0f, 3.0f);
    main->getZoomToFitRange (ids::zoomToFitLoop, 0.0);
    EXPECT_EQ (view.visibleRange.get(), juce::Range<double> (0.0, 10.0));

    transport().SetLoopRegion (nullptr, 2.0f, 6.0f);
    main->getZoomToFitRange (ids::zoomToFitLoop, 0.0);
    EXPECT_NEAR (view.visibleRange.get().getStart(), 1.9, 1e-6);
    EXPECT_NEAR (view.visibleRange.get().getEnd(), 6.1, 1e-6);
}

// With NoSource the toggle does nothing. From Stopped it plays and records 3.0 as the start time,
// and a second press stops it.
TEST_F (MainComponentTest, PlayToggleFollowsThePlayState)
{
    openSong();
    transport().playState = PlayState::NoSource;
    run (ids::playResume);
    EXPECT_EQ (transport().playState.get(), PlayState::NoSource);

    transport().playState = PlayState::Stopped;
    transport().SetPlayheadTime (false, 3.0);
    run (ids::playResume);
    EXPECT_EQ (transport().playState.get(), PlayState::Playing);
    EXPECT_DOUBLE_EQ (transport().lastPlayheadStartTime.get(), 3.0);
    run (ids::playResume);
    EXPECT_EQ (transport().playState.get(), PlayState::Stopped);

    // Play from last returns to where playback started and keeps that time.
    transport().SetPlayheadTime (false, 7.0);
    run (ids::playFromLast);
    EXPECT_DOUBLE_EQ (transport().playheadTime.get(), 3.0);
    EXPECT_DOUBLE_EQ (transport().lastPlayheadStartTime.get(), 3.0);
    EXPECT_EQ (transport().playState.get(), PlayState::Playing);
    // Stopped again so that playback does not carry on into TearDown.
    transport().SetPlayState (PlayState::Stopped);
}

// One count-in bar with one subdivision, and the playhead at 5.1, within the bar that starts at
// 4.0. The six ticks are the four of the count-in bar plus the beats at 4.0 and 4.5 before the
// playhead.
TEST_F (MainComponentTest, CountInCountsTheBarsAndTheBeatsBeforeThePlayhead)
{
    openSong();
    auto& metronome = app().m_metronomeModel;
    metronome.setCountInEnabled (true);
    metronome.setCountInBars (1);
    metronome.setSubdivisions (1);
    metronome.setEnabled (true);

    // The third beat of a 4/4 bar of 2 s: beats every 0.5 s from 4.0.
    transport().SetPlayheadTime (false, 5.1);
    run (ids::startPlaying);

    auto* countIn = main->getCountInComponent();
    ASSERT_NE (countIn, nullptr);
    EXPECT_EQ (countIn->getRemainingTicks(), 6);
    EXPECT_TRUE (metronome.m_countInRunning);
    EXPECT_FALSE (metronome.isEnabled()); // off while counting, back when the count-in ends
    // Playback has not started yet: the transport stays stopped with the playhead just before the
    // beat at 5.0, and play is disabled while counting.
    EXPECT_EQ (transport().playState.get(), PlayState::Stopped);
    EXPECT_NEAR (transport().playheadTime.get(), 5.0001 - 0.005, 1e-4);
    EXPECT_FALSE (enabled (ids::playResume));

    testsupport::saveSnapshot (*main, "MainComponent_countIn");
}

TEST_F (MainComponentTest, CountInIsSkippedWithoutATempo)
{
    openSong();
    app().m_metronomeModel.setCountInEnabled (true);
    useBars ({ 0.0f }); // one line: no bar, no tempo
    // With no tempo, startPlaying plays at once and no count-in component is made.
    run (ids::startPlaying);
    EXPECT_EQ (main->getCountInComponent(), nullptr);
    EXPECT_EQ (transport().playState.get(), PlayState::Playing);
    transport().SetPlayState (PlayState::Stopped);
}

//==============================================================================
TEST_F (MainComponentTest, WorkspaceCommandsStayAvailableWithoutSongAudio)
{
    ASSERT_NE (main->getWorkspace(), nullptr);
    ASSERT_NE (main->getWorkArea(), nullptr);
    transport().playState = PlayState::NoSource;

    // Workspace, view, speed and playlist commands do not depend on song audio.
    for (auto id : { ids::sidePanel, ids::dockSidePanel, ids::bottomPanel, ids::sectionTrack, ids::lyricTrack,
                     ids::showWaveform, ids::showStems, ids::minimumScrolling, ids::noScrolling, ids::speed50,
                     ids::speedUp1Bpm, ids::toggleRandomPlay, ids::showPlaylist })
        EXPECT_TRUE (enabled (id)) << juce::String::toHexString (id);

    // The song-sheet viewer is never shown here, so its zoom stays refused.
    transport().playState = PlayState::Stopped;
    EXPECT_FALSE (enabled (ids::firstSongSheetZoom));
    EXPECT_TRUE (ticked (ids::showWaveform));
    EXPECT_FALSE (ticked (ids::showStems));

    // While the phrase trainer drives the speed over a loop, manual speeds are refused.
    app().m_phraseTrainerModel.setEnabled (true);
    // The phrase trainer together with looping refuses manual speeds; switching looping off alone
    // allows them again.
    setLoop (2.0f, 6.0f);
    EXPECT_FALSE (enabled (ids::speed50));
    transport().SetLooping (false);
    EXPECT_TRUE (enabled (ids::speed50));
    app().m_phraseTrainerModel.setEnabled (false);
}

TEST_F (MainComponentTest, PanelCommandsToggleAndSetTheWorkspace)
{
    auto& workspace = *main->getWorkspace();

    // bottomPanel flips the panel. With setStateInvocation and false it stays hidden, and the next
    // plain run shows it.
    workspace.setBottomPanelVisible (true);
    run (ids::bottomPanel);
    EXPECT_FALSE (workspace.isBottomPanelVisible.get());
    EXPECT_FALSE (ticked (ids::bottomPanel));
    run (ids::bottomPanel, ids::setStateInvocation, false);
    EXPECT_FALSE (workspace.isBottomPanelVisible.get());
    run (ids::bottomPanel);
    EXPECT_TRUE (workspace.isBottomPanelVisible.get());

    // dockSidePanel is refused until a song is open, so the song is opened before the docking
    // checks.
    openSong();
    workspace.setSidePanelDocked (true);
    run (ids::dockSidePanel, ids::setStateInvocation, false);
    EXPECT_FALSE (workspace.isSidePanelDocked.get());
    EXPECT_FALSE (ticked (ids::sidePanel));
    run (ids::dockSidePanel);
    EXPECT_TRUE (workspace.isSidePanelDocked.get());

    // Docked, the side-panel toggle floats the side bar away; floating, it slides it in and out.
    run (ids::sidePanel);
    EXPECT_FALSE (workspace.isSidePanelDocked.get());
    run (ids::sidePanel);
    EXPECT_TRUE (workspace.slidingPanel.isPanelShowing());
    run (ids::sidePanel);
    EXPECT_FALSE (workspace.slidingPanel.isPanelShowing());

    // showPlaylist selects side-bar tab 1 and slides the panel in.
    run (ids::showPlaylist);
    EXPECT_EQ (workspace.sideBar.getCurrentTabIndex(), 1);
    EXPECT_TRUE (workspace.slidingPanel.isPanelShowing());

    // Analyzers and tools each select a tab of the bottom panel, tools being tab 0.
    run (ids::showAnalyzersPanel);
    EXPECT_EQ (workspace.mainPanels.getBottomPanel().getCurrentTabName(), "Analyzers");
    run (ids::showToolsPanel);
    EXPECT_EQ (workspace.mainPanels.getBottomPanel().getCurrentTabIndex(), 0);
}

TEST_F (MainComponentTest, LaneTogglesFlipOrSetTheLane)
{
    auto& area = *main->getWorkArea();
    area.setTrackVisible (WaveformWorkArea::chordTrack, true);
    EXPECT_TRUE (ticked (ids::chordTrack));

    // A set-state of true on a visible lane keeps it visible. A plain run hides it and removes the
    // tick.
    run (ids::chordTrack, ids::setStateInvocation, true);
    EXPECT_TRUE (area.getChordTrack()->isVisible());
    run (ids::chordTrack);
    EXPECT_FALSE (area.getChordTrack()->isVisible());
    EXPECT_FALSE (ticked (ids::chordTrack));
    run (ids::chordTrack, ids::setStateInvocation, false);
    EXPECT_FALSE (area.getChordTrack()->isVisible());
    run (ids::chordTrack, ids::setStateInvocation, true);
    EXPECT_TRUE (area.getChordTrack()->isVisible());
}

TEST_F (MainComponentTest, ContinuousScrollingAdvisesOnceAndNeverWithOpenGL)
{
    openSong();
    auto settings = app().m_settings->m_appSettings;
    settings.setProperty (IDs::UseOpenGL, true, nullptr);
    // With UseOpenGL on, continuous scrolling (type 2) is chosen and no notice is given.
    run (ids::continuousScrolling);
    EXPECT_EQ ((int) app().m_viewAreaModel.autoScrollType.get(), 2);
    EXPECT_TRUE (ticked (ids::continuousScrolling));
    EXPECT_TRUE (prompts.notices().empty());

    settings.setProperty (IDs::UseOpenGL, false, nullptr);
    run (ids::noScrolling);
    EXPECT_EQ ((int) app().m_viewAreaModel.autoScrollType.get(), 0);
    run (ids::continuousScrolling);
    run (ids::minimumScrolling);
    run (ids::continuousScrolling);
    // Without OpenGL, continuous scrolling is chosen twice with another mode in between, and only
    // one notice appears.
    ASSERT_EQ (prompts.notices().size(), 1u);
    EXPECT_EQ (prompts.notices()[0].title, "Continous Scrolling Performance");
    EXPECT_EQ ((int) app().m_viewAreaModel.autoScrollType.get(), 2);
}

TEST_F (MainComponentTest, ChordSettingTogglesAcceptTheSetStateInvocation)
{
    openSong();
    auto settings = app().m_settings->m_appSettings;
    settings.setProperty (IDs::AutoPlayChords, false, nullptr);
    run (ids::autoPlayChords);
    EXPECT_TRUE ((bool) settings.getProperty (IDs::AutoPlayChords));
    EXPECT_TRUE (ticked (ids::autoPlayChords));
    run (ids::autoPlayChords, ids::setStateInvocation, true);
    EXPECT_TRUE ((bool) settings.getProperty (IDs::AutoPlayChords));
    run (ids::autoPlayChords, ids::setStateInvocation, false);
    EXPECT_FALSE ((bool) settings.getProperty (IDs::AutoPlayChords));

    settings.removeProperty (IDs::ClickPlaysChords, nullptr);
    // With no stored ClickPlaysChords property the command counts as on, so the first toggle
    // stores false.
    EXPECT_TRUE (ticked (ids::clickPlaysChords)); // on by default
    run (ids::clickPlaysChords);
    EXPECT_FALSE ((bool) settings.getProperty (IDs::ClickPlaysChords));

    // Choosing roman notation ticks it and unticks traditional notation.
    run (ids::romanNotation);
    EXPECT_TRUE (ticked (ids::romanNotation));
    EXPECT_FALSE (ticked (ids::traditionalNotation));
}

TEST_F (MainComponentTest, CombinedNoteCommandsFollowTheNotesKeysSetting)
{
    openSong();
    // Sub-sections start at 0, 2.5 and 6.5 and notes at 1 and 5. From 2.0, the combined command
    // goes to the next note at 5.0 while the notes setting is on, and to the next sub-section at
    // 2.5 once it is off.
    auto sub = markers (IDs::SubSectionTimings, { 0.0f, 2.5f, 6.5f }, 10.0f);
    app().m_sectionsModel.SetSubSectionTimings (sub, nullptr);
    app().m_notesModel.SetTree (markers (IDs::Markers, { 1.0f, 5.0f }, 10.0f), nullptr);

    // The re-dispatch goes through the command chain asynchronously.
    transport().SetPlayheadTime (false, 2.0);
    run (ids::nextNoteOrSubSection);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return transport().playheadTime.get() == 5.0; }));

    run (ids::asdKeysNavigateNotes);
    transport().SetPlayheadTime (false, 2.0);
    run (ids::nextNoteOrSubSection);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return transport().playheadTime.get() == 2.5; }));
}

TEST_F (MainComponentTest, TheWaveAndMixerItemsFollowTheViewerMode)
{
    auto& bar = main->getControlBar();
    auto* wave = bar.findItem (ControlBarItemFactory::waveformViewId);
    auto* mixer = bar.findItem (ControlBarItemFactory::mixerViewId);
    ASSERT_NE (wave, nullptr);
    ASSERT_NE (mixer, nullptr);
    auto& area = *main->getWorkArea();
    main->setSize (1280, 300);

    // The work area was built before the main component held it; the bar shows its mode all the same.
    EXPECT_TRUE (wave->getToggleState());
    EXPECT_FALSE (mixer->getToggleState());

    // Mode 1 ticks mixer and unticks wave, and wave stays enabled.
    area.setMainViewerDisplaying (1);
    EXPECT_FALSE (wave->getToggleState());
    EXPECT_TRUE (mixer->getToggleState());
    EXPECT_TRUE (wave->isEnabled());

    // A song made of external stems has no waveform: the stems stay and "wave" is disabled.
    auto& song = openSong();
    song.bindSongTree();
    song.externalStem = true;
    // With externalStem set, a request for mode 0 is refused, so the viewer stays at mode 1 and
    // wave is disabled.
    area.setMainViewerDisplaying (0);
    EXPECT_EQ (area.getMainViewerDisplaying(), 1);
    EXPECT_TRUE (mixer->getToggleState());
    EXPECT_FALSE (wave->getToggleState());
    EXPECT_FALSE (wave->isEnabled());
    EXPECT_TRUE (testsupport::saveSnapshot (bar, "ControlBar_StemsOnly").existsAsFile());

    // Asking for the mode already shown enables "wave" again.
    area.setMainViewerDisplaying (1);
    EXPECT_TRUE (wave->isEnabled());

    song.externalStem = false;
    area.setMainViewerDisplaying (3); // read as 0
    EXPECT_TRUE (wave->getToggleState());
    EXPECT_FALSE (mixer->getToggleState());
}

TEST_F (MainComponentTest, ShowsTheControlBarAboveTheWorkspaceInAWindow)
{
    juce::DocumentWindow window ("Main", juce::Colours::black, 0);
    window.setContentNonOwned (main.get(), true);
    window.setVisible (true);
    // The control bar takes the top 80 pixels at full width, and the workspace fills the rest.
    EXPECT_EQ (main->getControlBar().getBounds(), juce::Rectangle<int> (0, 0, main->getWidth(), 80));
    EXPECT_EQ (main->getWorkspace()->getBounds(), juce::Rectangle<int> (0, 80, main->getWidth(), main->getHeight() - 80));

    const auto file = testsupport::saveSnapshot (*main, "MainComponent");
    EXPECT_TRUE (file.existsAsFile());
    // The content is set non-owned, so it is cleared before the window is destroyed, leaving main
    // to the fixture.
    window.clearContentComponent();
}

TEST_F (MainComponentTest, DefaultKeysReachTheirCommandsThroughTheKeyMappings)
{
    auto& manager = app().m_commandManager;
    // Registering main's commands brings their default keys from the table into the key mappings.
    manager.registerAllCommandsForTarget (main.get());
    auto& mappings = *manager.getKeyMappings();

    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    struct Case { K key; juce::CommandID id; };
    const Case cases[] = {
        { K (K::spaceKey), ids::playResume },
        { K ('e'), ids::nextSection },
        { K ('E', M::shiftModifier, 0), ids::expandLoopEndToNextSection },
        { K ('e', M::ctrlModifier | M::shiftModifier, 0), ids::reduceLoopStartToNextSection },
        { K ('z', M::commandModifier, 0), ids::undo },
        { K (K::numberPad5), ids::speed50 },
        { K ('2', M::altModifier, 0), ids::continuousScrolling },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mappings.findCommandForKeyPress (c.key), c.id) << c.key.getTextDescription();

    // No default key press belongs to two commands.
    std::vector<std::pair<K, juce::CommandID>> all;
    // Each default key of each row is compared with every key collected so far, then added, so any
    // pair is checked exactly once.
    for (const auto& row : MainCommandTable::getRows())
        for (const auto& key : row.keys)
        {
            for (const auto& [other, id] : all)
                EXPECT_FALSE (other == key) << key.getTextDescription() << " of " << row.name;
            all.emplace_back (key, row.id);
        }
}
