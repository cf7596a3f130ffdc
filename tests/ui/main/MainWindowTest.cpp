/*
 * Exercises MainWindow inside a ScopedApp: its save commands, the timer-driven switch from a
 * pending song document to the current one, quitting with save questions and modal dialogs, file
 * drops, and the per-frame copy of playback time into TransportModel. The Window fixture replaces
 * the application's prompt service with a ScriptedPromptService, so every question is answered
 * from a script and every notice is recorded. It also turns quitApplication into a counter.
 * EditDocument only queues a document and the window's timer activates it later, so most tests
 * pump messages until m_pendingDocument clears. The last tests build a player through an audio
 * fixture to check end-of-song handling, the workspace hand-off and teardown order.
 */
#include "ui/main/MainWindow.h"
#include "ui/main/MainComponent.h"
#include "ui/workspace/WorkspaceComponent.h"

#include "document/SongDocument.h"
#include "models/Identifiers.h"

#include "audio/AudioAppFixture.h"
#include "support/LogCapture.h"
#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace
{
/** The application's models and a main window of its own; its quit only counts. */
struct Window
{
    // The script is installed before the window is created, so the window's first prompts already
    // reach it. The quit action is replaced by a counter, so tests see whether a quit happened and
    // how often.
    Window()
    {
        app.m_alerts = &alerts;
        app.createMainWindow();
        window().quitApplication = [this] { ++quits; };
    }

    ~Window()
    {
        // The song's own prompts point at the script, which goes first.
        app.m_stemsModel.m_saving = false;
        if (auto* w = app.getMainWindow())
            w->stopTimer();
        app.m_songDocument.reset();
        app.m_alerts = &app.m_prompts;
    }

    MainWindow& window() const { return *app.getMainWindow(); }

    // Writes the file at once, replacing any earlier one; the default XML is an empty SongData
    // root.
    juce::File writeSong (const juce::String& name, const juce::String& xml = "<SongData/>")
    {
        const auto file = folder.getChildFile (name + ".song");
        file.replaceWithText (xml);
        return file;
    }

    std::shared_ptr<SongDocument> document (const juce::File& file) const
    {
        // Each call wraps the file in a new SongDocument on the application's audio model; the
        // tests read nothing from it before the window switches to it.
        return std::make_shared<SongDocument> (app.m_audioModel, file, 0);
    }

    /** Waits for the loading timer to finish its switch; a song that activates asks for its missing audio. */
    bool waitForSwitch (bool activates = true)
    {
        // The answer is queued before pumping because an activated song asks for its missing audio
        // during the switch, and "Cancel" declines. A song that fails to load asks nothing, so
        // callers pass false.
        if (activates)
            alerts.answerWith ("Cancel");
        // Returns false if the pending document is not cleared within pumpMessagesUntil's wait.
        return testsupport::pumpMessagesUntil ([this] { return window().m_pendingDocument == nullptr; });
    }

    testsupport::ScopedApp scoped;
    // A reference into scoped's application, so scoped must be declared first.
    TheApp& app = *scoped.app;
    ScriptedPromptService alerts;
    juce::File folder = testsupport::freshOutputFolder ("Songs");
    int quits = 0;
};
} // namespace

TEST (MainWindow, OpensOnTheDisplayAndDrawsSomething)
{
    juce::ApplicationCommandManager commands;
    MainWindow window ("Quavero 5", commands, nullptr);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return window.isOnDesktop() && window.isShowing(); }));
    EXPECT_EQ (window.getName(), "Quavero 5");
    // The window itself does not take keyboard focus.
    EXPECT_FALSE (window.getWantsKeyboardFocus());

    auto* content = window.getContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (window.m_mainComponent, nullptr) << "without a player the content is the app's mark";
    testsupport::saveSnapshot (*content, "MainWindow");

    // Samples every fourth pixel in both directions; more than two distinct colours is taken to
    // mean the content drew something.
    const auto image = content->createComponentSnapshot (content->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 2u) << "the window is blank";
}

TEST (MainWindow, FollowsTheOpenGLSettingAtOnce)
{
    juce::ApplicationCommandManager commands;
    MainWindow window ("Quavero 5", commands, nullptr);
    window.setVisible (false); // never drawn, so no GL context is made on the test display

    juce::ValueTree settings ("AppSettings");
    // followSettings listens to the tree, so each property change below switches OpenGL
    // immediately. An absent UseOpenGL counts as off, and an unrelated property leaves the state
    // as it is.
    window.followSettings (settings);
    EXPECT_FALSE (window.isUsingOpenGL());

    settings.setProperty ("UseOpenGL", true, nullptr);
    EXPECT_TRUE (window.isUsingOpenGL());
    settings.setProperty ("Other", true, nullptr);
    EXPECT_TRUE (window.isUsingOpenGL());
    settings.setProperty ("UseOpenGL", false, nullptr);
    EXPECT_FALSE (window.isUsingOpenGL());
}

TEST (MainWindow, TheSaveCommandsAreDescribedAndFollowTheSong)
{
    Window f;
    auto& w = f.window();

    juce::Array<juce::CommandID> ids;
    w.getAllCommands (ids);
    // Only the two save commands belong to the window.
    EXPECT_EQ (ids, (juce::Array<juce::CommandID> { 0x100003, 0x100004 }));

    juce::ApplicationCommandInfo save (0), copy (0);
    w.getCommandInfo (0x100003, save);
    w.getCommandInfo (0x100004, copy);
    EXPECT_EQ (save.shortName, "Save");
    EXPECT_EQ (save.description, "Saves the current song to its file");
    EXPECT_EQ (save.categoryName, "General");
    EXPECT_EQ (save.defaultKeypresses, (juce::Array<juce::KeyPress> { juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0) }));
    EXPECT_EQ (copy.shortName, "Save Copy To...");
    EXPECT_EQ (copy.description, "Saves the current song to a new location");
    EXPECT_TRUE (copy.defaultKeypresses.isEmpty());
    // Save is disabled while the window has no current document.
    EXPECT_TRUE ((save.flags & juce::ApplicationCommandInfo::isDisabled) != 0) << "no song is current";
    EXPECT_NE (f.app.m_commandManager.getCommandForID (0x100003), nullptr) << "registered with the command manager";
    EXPECT_EQ (w.getNextCommandTarget(), nullptr) << "a top-level window passes on to the application";

    // Without a song both commands are taken and do nothing; other ids are not the window's.
    EXPECT_TRUE (w.perform (juce::ApplicationCommandTarget::InvocationInfo (0x100003)));
    EXPECT_TRUE (w.perform (juce::ApplicationCommandTarget::InvocationInfo (0x100004)));
    // 0x100005 is not in the window's list, so perform returns false and the command would pass to
    // the next target.
    EXPECT_FALSE (w.perform (juce::ApplicationCommandTarget::InvocationInfo (0x100005)));

    // Once a document is current after the switch, Save is enabled.
    ASSERT_TRUE (w.EditDocument (f.document (f.writeSong ("Tune"))));
    ASSERT_TRUE (f.waitForSwitch());
    juce::ApplicationCommandInfo enabled (0);
    w.getCommandInfo (0x100003, enabled);
    EXPECT_TRUE ((enabled.flags & juce::ApplicationCommandInfo::isDisabled) == 0);
}

TEST (MainWindow, APlainSaveThatCannotWriteIsReported)
{
    Window f;
    auto& w = f.window();

    // The song's folder is a plain file, so nothing can be written below it.
    const auto blocker = f.folder.getChildFile ("blocker");
    blocker.replaceWithText ("not a folder");
    auto document = f.document (f.writeSong ("Tune"));
    ASSERT_TRUE (w.EditDocument (document));
    ASSERT_TRUE (f.waitForSwitch());
    ASSERT_EQ (w.m_currentDocument, document);

    // Pointing the document at a path below blocker and marking it changed makes the save both
    // needed and impossible.
    document->setFile (blocker.getChildFile ("Tune.song"));
    document->setChangedFlag (true);
    const auto before = f.alerts.notices().size();
    // perform still returns true; the failure shows only as one notice, and the document stays
    // marked as changed.
    EXPECT_TRUE (w.perform (juce::ApplicationCommandTarget::InvocationInfo (0x100003)));

    ASSERT_EQ (f.alerts.notices().size(), before + 1);
    EXPECT_EQ (f.alerts.notices().back().title, "Save failed!");
    EXPECT_EQ (f.alerts.notices().back().message, "Couldn't save the file:\n" + blocker.getChildFile ("Tune.song").getFullPathName());
    EXPECT_TRUE (document->hasChangedSinceSaved());

    // A save that works says nothing.
    document->setFile (f.folder.getChildFile ("Tune.song"));
    EXPECT_TRUE (w.perform (juce::ApplicationCommandTarget::InvocationInfo (0x100003)));
    // The notice count stays at before + 1 and the changed flag clears.
    EXPECT_EQ (f.alerts.notices().size(), before + 1);
    EXPECT_FALSE (document->hasChangedSinceSaved());
}

TEST (MainWindow, SongsSwitchThroughTheTimer)
{
    Window f;
    auto& w = f.window();
    // Captures log output so that the refusal and loading messages can be counted.
    testsupport::LogCapture log;

    auto first = f.document (f.writeSong ("First Tune"));
    ASSERT_TRUE (w.EditDocument (first));
    EXPECT_EQ (w.m_pendingDocument, first);
    EXPECT_EQ (w.m_currentDocument, nullptr) << "nothing is loaded before the timer runs";
    EXPECT_TRUE (w.isTimerRunning());

    // A second song while the first is pending is refused; the first still loads.
    auto refused = f.document (f.writeSong ("Refused"));
    // The refusal returns false and writes exactly one log line; the pending first song is
    // unaffected.
    EXPECT_FALSE (w.EditDocument (refused));
    EXPECT_EQ (log.count ("\nEditDocument  called but waiting on another doc to load----------"), 1);
    ASSERT_TRUE (f.waitForSwitch());
    EXPECT_EQ (w.m_currentDocument, first);
    // After the switch, the window's current document and the application's m_songDocument are the
    // same object. The song is active, the title gains the file's name, and its tree gets a
    // Workspace child holding a Layout.
    EXPECT_EQ (f.app.m_songDocument, first) << "the application reads the same song";
    EXPECT_TRUE (first->m_isActive);
    EXPECT_EQ (w.getName(), "Quavero 5 - First Tune");
    EXPECT_TRUE (first->m_songTree.getChildWithName (IDs::Workspace).getChildWithName (IDs::Layout).isValid());
    EXPECT_TRUE (log.count ("Loading Song: '" + first->getFile().getFullPathName() + "'") == 1);

    // The save question: "Cancel" keeps everything, "Discard changes" lets the next song in.
    struct Case { const char* answer; bool switches; };
    // Each round marks the current song changed, so EditDocument asks the closing question before
    // it queues anything.
    for (auto c : { Case { "Cancel", false }, Case { "Discard changes", true } })
    {
        auto next = f.document (f.writeSong ("Second Tune"));
        first->setChangedFlag (true);
        f.alerts.answerWith (c.answer);
        // The answer decides at once. "Discard changes" returns true, queues next and marks first
        // as closing; "Cancel" returns false and queues nothing.
        EXPECT_EQ (w.EditDocument (next), c.switches) << c.answer;
        EXPECT_EQ (f.alerts.questions().back().title, "Closing document...");
        EXPECT_EQ (w.m_currentDocument, first) << "the current song stays until the timer replaces it";
        EXPECT_EQ (first->m_isClosing, c.switches) << c.answer;
        EXPECT_EQ (w.m_pendingDocument, c.switches ? next : nullptr) << c.answer;
        if (! c.switches)
            continue;

        // Only when the timer runs is first deactivated and replaced.
        ASSERT_TRUE (f.waitForSwitch());
        EXPECT_EQ (w.m_currentDocument, next);
        EXPECT_FALSE (first->m_isActive) << "the old song was deactivated";
        EXPECT_EQ (w.getName(), "Quavero 5 - Second Tune");
    }

    // The title follows the song's name.
    w.m_currentDocument->songName = "Renamed";
    EXPECT_EQ (w.getName(), "Quavero 5 - Second Tune") << "the title is the document's";
}

TEST (MainWindow, ASaveThatWorksLetsTheNextSongInAndNewSongsReadNoFile)
{
    Window f;
    auto& w = f.window();

    auto first = f.document (f.writeSong ("Kept"));
    ASSERT_TRUE (w.EditDocument (first));
    ASSERT_TRUE (f.waitForSwitch());
    // The changed name and the changed flag make the switch ask whether to save.
    first->m_songTree.setProperty (IDs::songName, "Kept with a change", nullptr);
    first->setChangedFlag (true);

    // A new song that was never written: activated without reading anything.
    auto fresh = f.document (f.folder.getChildFile ("Never written.song"));
    // m_isNewSong marks the document as never written, so the switch activates it without reading
    // the missing file.
    fresh->m_isNewSong = true;
    // "Save" writes the current song inside EditDocument, before the switch, as the checks just
    // after show.
    f.alerts.answerWith ("Save");
    ASSERT_TRUE (w.EditDocument (fresh));
    EXPECT_FALSE (first->hasChangedSinceSaved());
    EXPECT_TRUE (first->getFile().loadFileAsString().contains ("Kept with a change")) << "saved before the switch";
    ASSERT_TRUE (f.waitForSwitch());
    EXPECT_EQ (w.m_currentDocument, fresh);
    // Activation does not create the new song's file.
    EXPECT_FALSE (fresh->getFile().exists());
}

TEST (MainWindow, ASongThatFailsToLoadLeavesNoSong)
{
    Window f;
    auto& w = f.window();

    // This file is never written, so loading it fails.
    auto broken = f.document (f.folder.getChildFile ("Missing.song"));
    ASSERT_TRUE (w.EditDocument (broken));
    // A failed song never asks for audio, so no answer is queued.
    ASSERT_TRUE (f.waitForSwitch (false));
    EXPECT_EQ (w.m_currentDocument, nullptr);
    EXPECT_EQ (f.app.m_songDocument, nullptr);
    // After the failure the window holds no song, the title carries no song name, and the last
    // notice names the file's path.
    EXPECT_EQ (w.getName(), "Quavero 5");
    ASSERT_FALSE (f.alerts.notices().empty());
    EXPECT_EQ (f.alerts.notices().back().title, "Failed to open file...");
    EXPECT_TRUE (f.alerts.notices().back().message.contains (broken->getFile().getFullPathName()));
}

TEST (MainWindow, OpeningAFileThatIsNoSongKeepsTheOpenSongAndReportsNothingOpened)
{
    Window f;
    auto& w = f.window();
    auto first = f.document (f.writeSong ("Still Open"));
    ASSERT_TRUE (w.EditDocument (first));
    ASSERT_TRUE (f.waitForSwitch());

    // Refused before the open song is asked to close: the caller (a playlist, say) learns at once.
    const auto foreign = f.writeSong ("Foreign", "<Playlist/>");
    // A file with a Playlist root is refused by openSongDocument before the window is involved.
    // The result is null, nothing is pending, the open song is neither closing nor deactivated,
    // and the notice ends with "Not a valid song file".
    EXPECT_EQ (f.app.openSongDocument (foreign, 0), nullptr);
    EXPECT_EQ (w.m_pendingDocument, nullptr);
    EXPECT_EQ (w.m_currentDocument, first);
    EXPECT_FALSE (first->m_isClosing);
    EXPECT_TRUE (first->m_isActive);
    ASSERT_FALSE (f.alerts.notices().empty());
    EXPECT_EQ (f.alerts.notices().back().title, "Failed to open file...");
    EXPECT_TRUE (f.alerts.notices().back().message.contains (foreign.getFullPathName()));
    EXPECT_TRUE (f.alerts.notices().back().message.endsWith ("Not a valid song file"));

    // A song is handed to the window and read when it switches.
    const auto next = f.app.openSongDocument (f.writeSong ("Next"), 0);
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (w.m_pendingDocument, next);
    ASSERT_TRUE (f.waitForSwitch());
    EXPECT_EQ (w.m_currentDocument, next);
}

TEST (MainWindow, WhileStemFilesAreSavedTheNextSongAndTheQuitWait)
{
    Window f;
    auto& w = f.window();
    // While m_saving is true, the window's timer keeps the song pending and a quit waits.
    f.app.m_stemsModel.m_saving = true;

    auto song = f.document (f.writeSong ("Waiting"));
    ASSERT_TRUE (w.EditDocument (song));
    // 350 ms spans several 100 ms timer ticks, so the song staying pending is not a matter of
    // timing.
    testsupport::pumpMessagesFor (350);
    EXPECT_EQ (w.m_pendingDocument, song) << "looked at again every 100 ms";
    EXPECT_TRUE (w.isTimerRunning());

    w.tryToQuit();
    // Quit is requested while saving; 600 ms later nothing has quit.
    testsupport::pumpMessagesFor (600);
    EXPECT_EQ (f.quits, 0);

    // Clearing the flag lets the next tick switch the song, after which the retried quit runs
    // once.
    f.app.m_stemsModel.m_saving = false;
    ASSERT_TRUE (f.waitForSwitch());
    EXPECT_EQ (w.m_currentDocument, song);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return f.quits == 1; })) << "the retry quits once saving ended";
}

TEST (MainWindow, QuitClosesDialogsFirstAndAsksToSave)
{
    Window f;
    auto& w = f.window();

    // No song: at once, also through the application's request.
    f.app.systemRequestedQuit();
    EXPECT_EQ (f.quits, 1);

    auto song = f.document (f.writeSong ("Open"));
    ASSERT_TRUE (w.EditDocument (song));
    ASSERT_TRUE (f.waitForSwitch());
    song->setChangedFlag (true);

    // "Cancel" answers the save question for the changed song, so the close button leaves the
    // program running and the song current.
    f.alerts.answerWith ("Cancel");
    w.closeButtonPressed();
    EXPECT_EQ (f.quits, 1) << "the user kept the program open";
    EXPECT_EQ (w.m_currentDocument, song);

    // Open dialogs are closed, earliest first, and the request is repeated later.
    juce::Component first, second;
    juce::Array<int> results;
    first.enterModalState (false, juce::ModalCallbackFunction::create ([&] (int r) { results.add (r); }));
    second.enterModalState (false, juce::ModalCallbackFunction::create ([&] (int r) { results.add (r); }));
    // tryToQuit ends both modal states right away and their callbacks later report 0, but quits
    // stays at 1 because the quit is retried only later.
    w.tryToQuit();
    EXPECT_EQ (f.quits, 1);
    EXPECT_FALSE (first.isCurrentlyModal (false));
    EXPECT_FALSE (second.isCurrentlyModal (false));
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return results.size() == 2; }));
    EXPECT_EQ (results, (juce::Array<int> { 0, 0 }));

    // The retry asks the save question again and quits on "Discard changes"; allAnswersUsed
    // confirms that every scripted answer was consumed.
    f.alerts.answerWith ("Discard changes");
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return f.quits == 2; })) << "the retry asks again and quits";
    EXPECT_TRUE (f.alerts.allAnswersUsed());
}

TEST (MainWindow, DroppedFilesOpenOnlyTheFirst)
{
    Window f;
    auto& w = f.window();

    const auto song = f.writeSong ("Dropped");
    const auto other = f.folder.getChildFile ("notes.pdf");
    other.replaceWithText ("x");

    f.alerts.answerWith ("OK");
    // Only the first dropped path counts: with notes.pdf first, the drop raises one "Invalid File
    // Dropped." question, answered OK, and queues nothing, even though songs follow.
    w.filesDropped ({ other.getFullPathName(), song.getFullPathName(), song.getFullPathName() }, 10, 10);
    ASSERT_EQ (f.alerts.questions().size(), 1u);
    EXPECT_EQ (f.alerts.questions()[0].title, "Invalid File Dropped.");
    EXPECT_EQ (w.m_pendingDocument, nullptr);

    // With the song first, it is queued through the normal switch and no new question appears; the
    // trailing pdf is ignored.
    w.filesDropped ({ song.getFullPathName(), other.getFullPathName() }, 10, 10);
    ASSERT_NE (w.m_pendingDocument, nullptr) << "a song goes through the window's switch";
    EXPECT_EQ (w.m_pendingDocument->getFile(), song);
    EXPECT_EQ (f.alerts.questions().size(), 1u);
    ASSERT_TRUE (f.waitForSwitch());
    EXPECT_EQ (w.m_currentDocument->getFile(), song);
    // isInterestedInFileDrag accepts any file list, so all checking happens in filesDropped.
    EXPECT_TRUE (w.isInterestedInFileDrag ({ "anything" }));
}

TEST (MainWindow, EachFrameCopiesThePlaybackTimeIntoTheTransport)
{
    // Counts the loop-end callbacks that the transport sends to its listeners.
    struct LoopEnds : public TransportModel::Listener
    {
        void onLoopEndReached() override { ++count; }
        int count = 0;
    };

    // Each case gives the previous and new playhead times, the song length and the looping flag,
    // then the time expected in the transport and whether a loop end is reported.
    struct Case
    {
        const char* name;
        double previous, time, songLength;
        bool looping;
        double expected;
        bool loopEndReached;
    };

    // The loop region is 2..10 s.
    for (auto c : { Case { "forward", 1.0, 1.5, 100.0, false, 1.5, false },
                    Case { "beyond the song", 99.0, 120.0, 100.0, false, 100.0, false },
                    Case { "no song length", 0.0, -0.5, 0.0, false, -0.5, false },
                    Case { "before the start", 3.0, -0.5, 100.0, false, 0.0, false },
                    Case { "unchanged", 2.0, 2.0, 100.0, true, 2.0, false },
                    Case { "wrapped at the loop end", 9.95, 2.01, 100.0, true, 2.01, true },
                    Case { "back, far from the loop end", 5.0, 3.0, 100.0, true, 3.0, false },
                    Case { "back by less than a millisecond", 9.9, 9.8995, 100.0, true, 9.8995, false },
                    Case { "wrapped without looping", 9.95, 2.0, 100.0, false, 2.0, false } })
    {
        // Traced per case: 120 s against a 100 s song becomes 100. -0.5 is kept when the length is
        // 0 but becomes 0 when there is a length. A jump from 9.95 back to 2.01 while looping
        // counts as a wrap. 5.0 to 3.0 is too far from the loop end at 10 to count. 9.9 to 9.8995
        // moves back by half a millisecond and does not count. Without looping, the jump from 9.95
        // to 2.0 is no wrap.
        TransportModel transport;
        LoopEnds loopEnds;
        transport.addListener (&loopEnds);
        transport.loopRegion = juce::Range<float> (2.0f, 10.0f);
        transport.isLooping = c.looping;
        transport.playheadTime = c.previous;
        // playheadJumpedToTime starts at -1, so a reported wrap shows up as the new time written
        // there.
        transport.playheadJumpedToTime = -1.0;

        // transferPlayhead returns whether a loop end was reached; only then is the listener
        // called, once, and the jump time recorded.
        EXPECT_EQ (MainWindow::transferPlayhead (transport, c.time, c.songLength), c.loopEndReached) << c.name;
        EXPECT_DOUBLE_EQ (transport.playheadTime.get(), c.expected) << c.name;
        EXPECT_EQ (loopEnds.count, c.loopEndReached ? 1 : 0) << c.name;
        EXPECT_DOUBLE_EQ (transport.playheadJumpedToTime.get(), c.loopEndReached ? c.time : -1.0) << c.name;
        transport.removeListener (&loopEnds);
    }
}

TEST (MainWindow, TheEndOfTheSongIsFiveHundredSamplesBeforeItsLength)
{
    struct Case { juce::int64 position, length; bool looping, atEnd; };
    // Positions within 500 samples of the length count as the end: 43600 (44100 - 500) is at the
    // end, 43599 is not, and the length itself is. While looping even 50000 is not the end, and a
    // zero length is at its end at position 0.
    for (auto c : { Case { 43600, 44100, false, true }, Case { 43599, 44100, false, false }, Case { 44100, 44100, false, true },
                    Case { 50000, 44100, true, false }, Case { 0, 0, false, true } })
        EXPECT_EQ (MainWindow::isAtEndOfSong (c.position, c.length, c.looping), c.atEnd) << c.position << " " << c.looping;
}

TEST (MainWindow, PlaybackReachingTheEndPausesRewindsAndTellsThePlayerOnce)
{
    audiotest::AudioApp fixture ("MainWindowEndOfSong");
    auto& app = *fixture.app;
    // The test takes an empty string as a successful device start.
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    app.initialisePlayer();
    audiotest::AudioApp::settle();
    auto& transport = app.m_transportModel;

    // The two transport commands, as the main component answers them.
    struct Transport : juce::ApplicationCommandTarget
    {
        explicit Transport (TransportModel& t) : transport (t) {}
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        // The two-argument add appends both ids.
        void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (0x300034, 0x300035); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { info.setInfo (juce::String (id), {}, "T", 0); }
        bool perform (const InvocationInfo& info) override
        {
            // Records each command in order, so the test can see that 0x300034 (stop) came before
            // 0x300035 (playhead to 0).
            performed.add (info.commandID);
            if (info.commandID == 0x300034)
                transport.SetPlayState (TransportModel::PlayState::Stopped);
            else
                transport.SetPlayheadTime (false, 0.0);
            return true;
        }
        TransportModel& transport;
        juce::Array<juce::CommandID> performed;
    } commands (transport);
    app.m_commandManager.registerAllCommandsForTarget (&commands);
    app.m_commandManager.setFirstCommandTarget (&commands);

    struct EndWatcher : SongAudioPlayer::Listener
    {
        void endOfSongReached() override { ++count; }
        int count = 0;
    } ends;
    app.m_player->addListener (&ends);

    // A one-second song, played from near its end.
    const int length = 44100;
    // One second of stereo at 44100 Hz, cleared to silence and marked as fully loaded.
    ReferenceCountedBuffer::Ptr buffer = new ReferenceCountedBuffer ("song", 44100.0, 2, length);
    buffer->audio.clear();
    buffer->numSamplesLoaded = length;
    auto song = std::make_shared<ProgressableMemoryAudioSource> (buffer, 44100.0);
    app.m_audioModel.SetAudioSource ("song.wav", song, false, AudioFileLoader::Finished);
    app.m_audioModel.audioLength = 1.0;
    app.m_player->SetAudioSource (false);

    app.createMainWindow();
    auto& window = *app.getMainWindow();
    window.quitApplication = [] {};
    ASSERT_NE (window.m_mainComponent, nullptr);
    // With a player, the window's content is the main component.
    EXPECT_EQ (window.getContentComponent(), static_cast<juce::Component*> (window.m_mainComponent));
    EXPECT_NE (app.m_commandManager.getCommandForID (0x100003), nullptr);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return window.isShowing(); }));
    testsupport::saveSnapshot (*window.getContentComponent(), "MainWindow_WithMainComponent");

    // Starting at 0.9 s leaves 4410 samples before the one-second end, and the end zone begins 500
    // samples earlier.
    transport.SetPlayheadTime (false, 0.9);
    transport.SetPlayState (TransportModel::PlayState::Playing);
    juce::AudioBuffer<float> out (2, 512);
    // Asks the player directly for 512-sample stereo blocks, without a running device.
    const auto pull = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            app.m_player->audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 512, {});
    };

    // Two blocks advance 1024 samples, from 39690 to about 40714, still short of 43600, so no end
    // is reached.
    pull (2);
    window.updatePlayback();
    EXPECT_GT (transport.playheadTime.get(), 0.9) << "the frame copied the playback time";
    EXPECT_TRUE (commands.performed.isEmpty());

    // Twenty blocks are 10240 samples, carrying the position past 44100.
    pull (20); // far past the end
    window.updatePlayback();
    // Reaching the end invokes both commands through the manager in this order, tells the player's
    // listeners once, and leaves the playhead at 0.
    EXPECT_EQ (commands.performed, (juce::Array<juce::CommandID> { 0x300034, 0x300035 }));
    EXPECT_EQ (ends.count, 1);
    EXPECT_EQ (transport.playheadTime.get(), 0.0);

    // A second frame after stopping does not report the end again.
    window.updatePlayback();
    EXPECT_EQ (ends.count, 1) << "once per arrival: playback has stopped";

    app.m_player->removeListener (&ends);
    app.m_commandManager.setFirstCommandTarget (nullptr);
    app.m_commandManager.clearCommands();
}

TEST (MainWindow, AnActivatedSongHandsItsWorkspaceTreeToThePanels)
{
    // The script outlives the application: the window's song keeps asking it until the window goes.
    ScriptedPromptService alerts;
    audiotest::AudioApp fixture ("MainWindowWorkspace");
    auto& app = *fixture.app;
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    app.initialisePlayer();
    audiotest::AudioApp::settle();
    app.m_alerts = &alerts;

    app.createMainWindow();
    auto& window = *app.getMainWindow();
    window.quitApplication = [] {};
    ASSERT_NE (window.m_mainComponent, nullptr);
    auto* workspace = window.m_mainComponent->getWorkspace();
    ASSERT_NE (workspace, nullptr);

    // The window shows the main menu, and the application's own commands are known with the window's.
    EXPECT_NE (window.getMenuBarComponent(), nullptr);
    EXPECT_NE (app.m_commandManager.getCommandForID (TheApp::aboutCommand), nullptr);

    // A song left with the mixer tab open and its note lane shown; its tree has no "Layout" yet.
    auto song = std::make_shared<SongDocument> (app.m_audioModel, testsupport::freshOutputFolder ("WorkspaceSong").getChildFile ("New.song"), 0);
    song->m_isNewSong = true;
    auto tree = song->m_songTree.getOrCreateChildWithName (IDs::Workspace, nullptr);
    tree.setProperty (IDs::BottomPanelActiveTab, 1, nullptr);
    tree.setProperty ("IsNoteTrackVisible", true, nullptr);

    alerts.answerWith ("Cancel");
    ASSERT_TRUE (window.EditDocument (song));
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return window.m_pendingDocument == nullptr; }));

    // After activation the workspace uses the song's own Workspace tree, adds Layout to it, and
    // applies the stored tab and note lane.
    EXPECT_EQ (workspace->getLayoutTree(), tree);
    EXPECT_TRUE (tree.getChildWithName (IDs::Layout).isValid());
    EXPECT_EQ (workspace->mainPanels.getBottomPanel().getCurrentTabIndex(), 1);
    ASSERT_NE (workspace->getWorkArea().getNotesTrack(), nullptr);
    EXPECT_TRUE (workspace->getWorkArea().getNotesTrack()->isVisible());
    // Its lanes wait for the song's beats and analyses, also once the work area as a whole opens with audio.
    workspace->getWorkArea().setEnabled (true);
    for (juce::Component* lane : std::initializer_list<juce::Component*> { workspace->getWorkArea().getBarTrack(),
                                                                          workspace->getWorkArea().getChordTrack(),
                                                                          workspace->getWorkArea().getLyricTrack() })
        EXPECT_FALSE (lane->isEnabled());

    // The application's metronome-options command reaches the practice tools under the work area.
    ASSERT_TRUE (app.showMetronomeOptions != nullptr);
    // The application's callback must be set by the time the window exists; calling it opens the
    // metronome's options window.
    app.showMetronomeOptions();
    EXPECT_NE (workspace->mainPanels.getBottomPanel().tools.getMetronome().getOptionsWindow(), nullptr);

    // A dropped LRC file fills the lyrics and shows their lane.
    auto& area = workspace->getWorkArea();
    ASSERT_NE (area.getLyricTrack(), nullptr);
    EXPECT_FALSE (area.getLyricTrack()->isVisible());
    const auto lrc = testsupport::freshOutputFolder ("WorkspaceLrc").getChildFile ("Song.lrc");
    lrc.replaceWithText ("[00:01.00]First line\n[00:02.00]Second line\n");
    // The new song was never read nor written, and its lyrics are its own all the same.
    app.openFiles (lrc);
    EXPECT_EQ (app.m_lyricModel.GetTree(), song->m_lyric);
    EXPECT_GE (song->m_songTree.getChildWithName (IDs::Lyric).getNumChildren(), 2);
    EXPECT_TRUE (area.getLyricTrack()->isVisible());

    // Downloaded lyrics show the lyric lane.
    area.setTrackVisible (WaveformWorkArea::lyricTrack, false);
    ASSERT_TRUE (app.m_lyricModel.m_showLyricLane != nullptr);
    app.m_lyricModel.m_showLyricLane();
    ASSERT_NE (workspace->getWorkArea().getLyricTrack(), nullptr);
    EXPECT_TRUE (workspace->getWorkArea().getLyricTrack()->isVisible());

    // Same teardown as the Window fixture: stop the switch timer, drop the song, and restore the
    // prompt service before alerts is destroyed.
    window.stopTimer();
    app.m_songDocument.reset();
    app.m_alerts = &app.m_prompts;
}

TEST (MainWindow, GoesBeforeTheAudioWhenTheApplicationIsDestroyed)
{
    // The workspace's lanes listen to the player: an application destroyed without shutting down must
    // still close its window while the player is there, not hand the lanes a player already gone.
    audiotest::AudioApp fixture ("MainWindowBeforeAudio");
    auto& app = *fixture.app;
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");
    app.initialisePlayer();
    app.createMainWindow();
    ASSERT_NE (app.getMainWindow(), nullptr);
    ASSERT_NE (app.getMainWindow()->m_mainComponent->getWorkArea()->getAudioHeader(), nullptr);

    struct Probe : juce::ComponentListener
    {
        explicit Probe (TheApp& a) : application (a) {}
        // When the window's deletion begins, records whether the application still holds its
        // player.
        void componentBeingDeleted (juce::Component&) override { playerThere = application.m_player != nullptr; }

        TheApp& application;
        std::optional<bool> playerThere;
    } probe (app);
    app.getMainWindow()->addComponentListener (&probe);

    // Destroys the application directly, without shutting down; the probe must have fired and seen
    // m_player still set.
    fixture.app.reset();
    ASSERT_TRUE (probe.playerThere.has_value());
    EXPECT_TRUE (*probe.playerThere);
}
