/*
 * Tests TransportModel as owned by a ScopedApp, where the audio model and the beats model both get
 * the song length. The playhead, loop regions, play state and looper settings live in the model's
 * tree and are announced to listeners. RecordingListener turns every callback into a line of text
 * so that whole call sequences can be compared. Device changes arrive through
 * OnAudioDeviceChanged: a loss is applied later on the message loop, and a returning device
 * restores the earlier play state. Loop moves go through SetLoopRegionSnapped and MoveLoopRegion,
 * which read bar lines, note markers and sections from the app's other models.
 */
#include "models/TransportModel.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"

#include "support/ScopedApp.h"
#include "support/StandInDevice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
using testsupport::StandInDevice;
using testsupport::ScopedApp;
using PlayState = TransportModel::PlayState;

// Records each callback as a name and a value, so that playheadTimeChanged (5) becomes playhead:5
// and a test can check the whole log with one expectation.
struct RecordingListener : TransportModel::Listener
{
    void transportTreeLoaded (juce::ValueTree tree) override { log.add ("loaded:" + tree.getType().toString()); }
    void playheadTimeChanged (double t) override { log.add ("playhead:" + juce::String (t)); }
    void playheadJumped (double t) override { log.add ("jumped:" + juce::String (t)); }
    void lastPlayheadStartTimeChanged (double t) override { log.add ("start:" + juce::String (t)); }
    void playStateChanged (PlayState s) override { log.add ("state:" + juce::String ((int) s)); }
    void loopInnerRegionChanged (juce::Range<float> r) override { log.add ("inner:" + text (r)); }
    void loopRegionChanged (juce::Range<float> r) override { log.add ("outer:" + text (r)); }
    void loopingChanged (bool on) override { log.add (juce::String ("looping:") + (on ? "on" : "off")); }
    void selectedRangeChanged (juce::Range<float> r) override { log.add ("selected:" + text (r)); }
    void looperNumRepeatsChanged (int n) override { log.add ("repeats:" + juce::String (n)); }
    void loopModeChanged (TransportModel::LoopMode m) override { log.add ("mode:" + juce::String ((int) m)); }
    void looperCurrentLoopChanged (int n) override { log.add ("current:" + juce::String (n)); }
    void onLoopEndReached() override { log.add ("loopEnd"); }

    static juce::String text (juce::Range<float> r) { return juce::String (r.getStart()) + ".." + juce::String (r.getEnd()); }

    juce::StringArray log;
};

// Builds count bar lines spaced seconds apart from 0 and numbered from 0, so barsEvery (2.0f, 11)
// ends at 20 s.
std::shared_ptr<BeatTimings> barsEvery (float seconds, int count)
{
    auto list = std::make_shared<BeatTimings>();

    for (int i = 0; i < count; ++i)
        list->push_back ({ (float) i * seconds, i, 1, 0 });

    return list;
}
} // namespace

/** The application's transport, with a song of `songLength` seconds in both the audio and the beats model. */
class Transport : public ::testing::Test
{
protected:
    // Each test starts with a 200-second song.
    void SetUp() override { setSongLength (200.0); }
    void TearDown() override { transport.removeListener (&listener); }

    void setSongLength (double seconds)
    {
        // The length is set in the audio model and in the beats model so both read the same song.
        scoped.app->m_audioModel.audioLength = seconds;
        scoped.app->m_beatsModel.SetAudioLength (seconds);
    }

    /** A device is open and the player has a source. */
    void openDevice()
    {
        // The query reads playerHasSource each time it is asked. A test can flip the flag and
        // report the device again to get NoSource.
        transport.SetPlaybackSourceQuery ([this] { return playerHasSource; });
        transport.OnAudioDeviceChanged (&device);
    }

    ScopedApp scoped;
    TransportModel& transport = scoped.app->m_transportModel;
    RecordingListener listener;
    StandInDevice device;
    bool playerHasSource = true;
};

//==============================================================================
TEST_F (Transport, PlayheadIsClampedToTheSongButTheJumpKeepsTheAskedTime)
{
    struct Case { double songLength, time, playhead, jumpedTo; };

    // A song length of 0 sets no upper limit, so 500 stays. With 120, the playhead stops at 120
    // while playheadJumpedToTime keeps the asked 500. A negative time becomes 0 in both.
    for (auto c : { Case { 0, 500, 500, 500 }, Case { 120, 500, 120, 500 }, Case { 120, 60.5, 60.5, 60.5 },
                    Case { 120, -3, 0, 0 }, Case { 0, -3, 0, 0 } })
    {
        setSongLength (c.songLength);
        transport.SetPlayheadTime (false, c.time);
        EXPECT_EQ (transport.playheadTime.get(), c.playhead) << c.songLength << " " << c.time;
        EXPECT_EQ (transport.playheadJumpedToTime.get(), c.jumpedTo) << c.songLength << " " << c.time;
        EXPECT_EQ ((double) transport.GetTree()[IDs::playheadTime], c.playhead);
    }

    // Calls with false leave lastPlayheadStartTime at 0. A call with true takes the asked 700,
    // even though the playhead is clamped to 120.
    EXPECT_EQ (transport.lastPlayheadStartTime.get(), 0.0);
    setSongLength (120.0);
    transport.SetPlayheadTime (true, 700.0);
    EXPECT_EQ (transport.lastPlayheadStartTime.get(), 700.0) << "the start is where playback was asked to start";
}

TEST_F (Transport, RepeatedJumpIsAnnouncedAgain)
{
    transport.addListener (&listener);

    transport.SetPlayheadTime (false, 5.0);
    // The first move announces the new time once and the jump twice.
    EXPECT_EQ (listener.log, juce::StringArray ({ "playhead:5", "jumped:5", "jumped:5" }));

    listener.log.clear();
    // The same time again leaves the playhead unchanged, yet the jump is still announced.
    transport.SetPlayheadTime (false, 5.0);
    EXPECT_EQ (listener.log, juce::StringArray ({ "jumped:5" }));

    listener.log.clear();
    // Asking for a start adds the start callback after the jump.
    transport.SetPlayheadTime (true, 5.0);
    EXPECT_EQ (listener.log, juce::StringArray ({ "jumped:5", "start:5" }));
}

TEST_F (Transport, PlayheadPastTheLoopIsIgnoredOnlyWhileALoopPlays)
{
    openDevice();
    // Both regions span 10..20 and looping is on, so only playing decides whether a playhead
    // outside them is accepted.
    transport.SetLoopRegion (nullptr, 10.0f, 20.0f);
    transport.SetLoopInnerRegion ({ 10.0f, 20.0f }, nullptr);
    transport.SetLooping (true);
    transport.SetPlayheadTime (false, 12.0);

    transport.SetPlayState (PlayState::Playing);
    // While a loop plays, 25 lies outside 10..20 and is ignored, by the jump time as well.
    transport.SetPlayheadTime (false, 25.0);
    EXPECT_EQ (transport.playheadTime.get(), 12.0);
    EXPECT_EQ (transport.playheadJumpedToTime.get(), 12.0);

    transport.SetPlayheadTime (false, 15.0);
    EXPECT_EQ (transport.playheadTime.get(), 15.0) << "inside the loop it moves";

    transport.SetPlayState (PlayState::Stopped);
    // A stopped transport, or one playing without looping, lets the playhead leave the loop.
    transport.SetPlayheadTime (false, 25.0);
    EXPECT_EQ (transport.playheadTime.get(), 25.0);

    transport.SetLooping (false);
    transport.SetPlayState (PlayState::Playing);
    transport.SetPlayheadTime (false, 30.0);
    EXPECT_EQ (transport.playheadTime.get(), 30.0);
}

//==============================================================================
TEST_F (Transport, PlayStateFollowsTheDevice)
{
    // Before any device is reported the state stays NoDevice, whatever is asked.
    transport.SetPlayState (PlayState::Playing);
    EXPECT_EQ (transport.playState.get(), PlayState::NoDevice) << "no device has been reported";

    openDevice();
    EXPECT_EQ (transport.playState.get(), PlayState::Stopped) << "a device arrived and the player has a source";
    transport.SetPlayState (PlayState::Playing);
    EXPECT_EQ (transport.playState.get(), PlayState::Playing);

    // The source query is read again on the next device report, which now gives NoSource.
    playerHasSource = false;
    transport.OnAudioDeviceChanged (&device);
    EXPECT_EQ (transport.playState.get(), PlayState::NoSource);
}

TEST_F (Transport, AMoveOnReleaseIsForgottenWhenWhatItActsOnChanges)
{
    openDevice();
    transport.SetLoopInnerRegion ({ 10.0f, 20.0f }, nullptr);
    transport.SetLoopRegion (nullptr, 8.0f, 22.0f);

    // Each of these clears a pending move on release: setting or assigning the play state, turning
    // looping off, changing the inner loop, moving the loop and a device report.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "play state", [this] { transport.SetPlayState (PlayState::Stopped); } },
        { "play state assigned", [this] { transport.playState = PlayState::Playing; } },
        { "looping", [this] { transport.SetLooping (false); } },
        { "inner loop", [this] { transport.SetLoopInnerRegion ({ 11.0f, 20.0f }, nullptr); } },
        { "loop moved", [this] { transport.SetLoopRegionSnapped (false, 30.0f, -1.0f); } },
        { "device", [this] { transport.OnAudioDeviceChanged (&device); } },
    };

    for (const auto& [what, change] : changes)
    {
        transport.SetMoveOnRelease (true);
        change();
        EXPECT_FALSE (transport.GetMoveOnRelease()) << what;
    }

    // Moving the playhead or the outer loop alone keeps it.
    transport.SetMoveOnRelease (true);
    transport.SetPlayheadTime (false, 3.0);
    transport.SetLoopRegion (nullptr, 5.0f, 25.0f);
    EXPECT_TRUE (transport.GetMoveOnRelease());
    transport.SetMoveOnRelease (false);
}

TEST_F (Transport, LosingTheDeviceIsPostedAndItsReturnRestoresThePlayState)
{
    for (auto before : { PlayState::Playing, PlayState::Stopped })
    {
        openDevice();
        transport.SetPlayState (before);

        // hasAudioDevice turns false at once. The play state becomes NoDevice only when the posted
        // message is handled.
        transport.OnAudioDeviceChanged (nullptr);
        EXPECT_FALSE (transport.hasAudioDevice());
        EXPECT_EQ (transport.playState.get(), before) << "the state changes on the message loop";
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return transport.playState.get() == PlayState::NoDevice; }));

        // While there is no device, a request to play is ignored.
        transport.SetPlayState (PlayState::Playing);
        EXPECT_EQ (transport.playState.get(), PlayState::NoDevice);

        // The returning device restores the state from before the loss, Playing or Stopped.
        transport.OnAudioDeviceChanged (&device);
        EXPECT_EQ (transport.playState.get(), before) << (int) before;
    }
}

TEST_F (Transport, DeviceLossFromTheDeviceThreadReachesTheMessageThread)
{
    openDevice();
    transport.SetPlayState (PlayState::Playing);

    // The loss is reported from another thread, which is joined before pumping, so only the
    // message loop carries it to the play state.
    std::thread deviceThread ([this] { transport.OnAudioDeviceChanged (nullptr); });
    deviceThread.join();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return transport.playState.get() == PlayState::NoDevice; }));

    transport.OnAudioDeviceChanged (&device);
    EXPECT_EQ (transport.playState.get(), PlayState::Playing);
}

TEST_F (Transport, ADeviceBackBeforeTheLossArrivesKeepsPlaying)
{
    openDevice();
    transport.SetPlayState (PlayState::Playing);

    // The device is back before the posted loss is handled. After pumping it still has a device
    // and keeps playing.
    transport.OnAudioDeviceChanged (nullptr);
    transport.OnAudioDeviceChanged (&device);
    testsupport::pumpMessagesFor (50);

    EXPECT_TRUE (transport.hasAudioDevice());
    EXPECT_EQ (transport.playState.get(), PlayState::Playing);
}

TEST_F (Transport, LossPostedForAModelThatIsGoneIsDropped)
{
    // A new model in the same place would receive a loss posted for the old one by address.
    std::optional<TransportModel> slot;
    slot.emplace();
    slot->OnAudioDeviceChanged (nullptr);
    slot.reset();
    slot.emplace();
    testsupport::pumpMessagesFor (50);
    // After pumping, the new model still reads its own NoSource, so the loss posted for the old
    // one was not applied to it.
    EXPECT_EQ (slot->playState.get(), PlayState::NoSource);
}

//==============================================================================
TEST_F (Transport, LoopRegionsAreClampedToTheSong)
{
    struct Case { float start, end, storedStart, storedEnd; };

    // A reversed request collapses to an empty range at its start. Both ends are clamped to
    // 0..200, so -8..-2 becomes 0..0.
    for (auto c : { Case { 30, 10, 30, 30 }, Case { -5, 500, 0, 200 }, Case { 10, 20, 10, 20 }, Case { -8, -2, 0, 0 } })
    {
        transport.SetLoopInnerRegion ({ c.start, c.end }, nullptr);
        EXPECT_EQ (transport.loopInnerRegion.get(), juce::Range<float> (c.storedStart, c.storedEnd)) << c.start << ".." << c.end;
        // After a plain set, the m_last fields hold the stored range.
        EXPECT_EQ (transport.m_lastLoopInnerRegion, transport.loopInnerRegion.get());

        transport.SetLoopRegion (nullptr, c.start, c.end);
        EXPECT_EQ (transport.loopRegion.get(), juce::Range<float> (c.storedStart, c.storedEnd)) << c.start << ".." << c.end;
        EXPECT_EQ (transport.m_lastLoopRegion, transport.loopRegion.get());
    }
}

TEST_F (Transport, LoopHandlesAreUndoable)
{
    juce::UndoManager undo;
    // These are set without undo and are the values that the single undo must bring back.
    transport.SetLoopRegion (nullptr, 0.0f, 8.0f);
    transport.SetLoopInnerRegion ({ 2.0f, 6.0f }, nullptr);

    undo.beginNewTransaction();
    transport.SetLoopRegion (&undo, 4.0f, 12.0f);
    transport.SetLoopInnerRegion ({ 5.0f, 10.0f }, &undo);
    // One undo reverts both calls made in the transaction.
    ASSERT_TRUE (undo.undo());

    EXPECT_EQ (transport.loopRegion.get(), juce::Range<float> (0.0f, 8.0f));
    EXPECT_EQ (transport.loopInnerRegion.get(), juce::Range<float> (2.0f, 6.0f));
}

TEST_F (Transport, AnEmptyInnerLoopStopsALoopThatPlays)
{
    openDevice();
    transport.SetLoopInnerRegion ({ 10.0f, 20.0f }, nullptr);
    transport.SetLooping (true);
    transport.SetPlayState (PlayState::Playing);

    // An empty inner loop stops playback while looping and playing.
    transport.SetLoopInnerRegion ({ 15.0f, 15.0f }, nullptr);
    EXPECT_EQ (transport.playState.get(), PlayState::Stopped);

    transport.SetLooping (false);
    transport.SetPlayState (PlayState::Playing);
    transport.SetLoopInnerRegion ({ 16.0f, 16.0f }, nullptr);
    EXPECT_EQ (transport.playState.get(), PlayState::Playing) << "without looping nothing stops";

    transport.SetLooping (true);
    EXPECT_EQ (transport.playState.get(), PlayState::Stopped) << "looping an empty loop";

    transport.SetPlayState (PlayState::Playing);
    transport.SetLoopInnerRegion ({ 30.0f, 10.0f }, nullptr);
    EXPECT_EQ (transport.playState.get(), PlayState::Stopped) << "a reversed request is empty too";
}

//==============================================================================
TEST_F (Transport, MovedLoopKeepsItsLengthAndStaysInsideTheSong)
{
    transport.SetLoopRegion (nullptr, 0.0f, 4.0f);
    transport.SetLoopInnerRegion ({ 0.0f, 4.0f }, nullptr);
    transport.SetPlayheadTime (false, 100.0);

    // An end of -1 keeps the loop's length of 4, so 199.9 asks for 199.9..203.9. The stored start
    // is held to 199.8 and the end is cut at 200, while m_lastLoopInnerRegion keeps the asked
    // range.
    transport.SetLoopRegionSnapped (false, 199.9f, -1.0f);
    EXPECT_EQ (transport.loopInnerRegion.get(), juce::Range<float> (199.8f, 200.0f));
    EXPECT_EQ (transport.loopRegion.get(), juce::Range<float> (199.8f, 200.0f));
    EXPECT_EQ (transport.m_lastLoopInnerRegion, juce::Range<float> (199.9f, 203.9f)) << "the asked placement is kept";
    EXPECT_EQ (transport.playheadTime.get(), (double) 199.8f) << "the playhead was outside the old loop";
    // The start time follows the moved playhead.
    EXPECT_EQ (transport.lastPlayheadStartTime.get(), (double) 199.8f);

    // The asked -3..1 is four seconds long. It is shifted to 0..4 rather than cut.
    transport.SetLoopRegionSnapped (false, -3.0f, 1.0f);
    EXPECT_EQ (transport.loopInnerRegion.get(), juce::Range<float> (0.0f, 4.0f)) << "moved to the start, length kept";
}

TEST_F (Transport, MovedLoopKeepsTheOuterMarginsAndThePlayheadInsideIt)
{
    // The outer region reaches 2 s past the inner on each side, and moves keep those margins.
    transport.SetLoopRegion (nullptr, 0.0f, 8.0f);
    transport.SetLoopInnerRegion ({ 2.0f, 6.0f }, nullptr);
    transport.SetPlayheadTime (false, 3.0);

    // The inner loop becomes 4..8 with its length kept, and the outer 2..10. The playhead at 3 is
    // in the old loop and inside the new outer region, so it stays, while lastPlayheadStartTime
    // becomes the outer start, 2.
    transport.SetLoopRegionSnapped (false, 4.0f, -1.0f);
    EXPECT_EQ (transport.loopInnerRegion.get(), juce::Range<float> (4.0f, 8.0f));
    EXPECT_EQ (transport.loopRegion.get(), juce::Range<float> (2.0f, 10.0f));
    EXPECT_EQ (transport.playheadTime.get(), 3.0) << "inside the old loop, and the new one reaches past it";
    EXPECT_EQ (transport.lastPlayheadStartTime.get(), 2.0);

    transport.SetLoopRegionSnapped (false, 50.0f, 60.0f);
    EXPECT_EQ (transport.playheadTime.get(), 3.0) << "a playhead inside the old loop plays on towards the new one";

    // At 30 the playhead is outside the old loop 4..8, so it jumps to the new outer start, 48.
    transport.SetPlayheadTime (false, 30.0);
    transport.SetLoopRegionSnapped (false, 50.0f, 60.0f);
    EXPECT_EQ (transport.loopInnerRegion.get(), juce::Range<float> (50.0f, 60.0f));
    EXPECT_EQ (transport.loopRegion.get(), juce::Range<float> (48.0f, 62.0f));
    EXPECT_EQ (transport.playheadTime.get(), 48.0);

    // The inner loop becomes 1..11, keeping its ten seconds. The outer start, 1 minus 2, stops at
    // 0, while the end keeps its 2 s margin at 13.
    transport.SetLoopRegionSnapped (false, 1.0f, -1.0f);
    EXPECT_EQ (transport.loopRegion.get(), juce::Range<float> (0.0f, 13.0f)) << "the outer start stops at the song's start";
}

TEST_F (Transport, SnappedLoopLandsOnTheGrid)
{
    auto& beats = scoped.app->m_beatsModel;
    setSongLength (19.0);
    // A 19-second song with bar lines every 2 s from 0 to 20, and snapping set to bars.
    beats.SetBeatTimings (barsEvery (2.0f, 11), true, nullptr, true);
    beats.SetSnapping (SnappingValue::Bar, nullptr);

    transport.SetLoopRegion (nullptr, 0.0f, 6.0f);
    transport.SetLoopInnerRegion ({ 2.0f, 4.0f }, nullptr);

    // 10.7 snaps to the bar line at 10, and the two-second inner length and the outer margins of 2
    // follow it.
    transport.SetLoopRegionSnapped (true, 10.7f, -1.0f);
    EXPECT_EQ (transport.loopInnerRegion.get(), juce::Range<float> (10.0f, 12.0f));
    EXPECT_EQ (transport.loopRegion.get(), juce::Range<float> (8.0f, 14.0f));

    // 17.9 snaps to 18. The inner end at 20 is cut to 19, and the outer end with it.
    transport.SetLoopRegionSnapped (true, 17.9f, -1.0f);
    EXPECT_EQ (transport.loopInnerRegion.get(), juce::Range<float> (18.0f, 19.0f)) << "cut at the song's end";
    EXPECT_EQ (transport.loopRegion.get(), juce::Range<float> (16.0f, 19.0f));
}

TEST_F (Transport, SnappedLoopWithoutBarLinesStaysWhereItWasAsked)
{
    transport.SetLoopRegion (nullptr, 10.0f, 20.0f);
    transport.SetLoopInnerRegion ({ 10.0f, 20.0f }, nullptr);

    // No bar lines are set here, so a snapped move keeps the asked 30 with length 10. The outer
    // region matched the inner, so it has no margins.
    transport.SetLoopRegionSnapped (true, 30.0f, -1.0f);
    EXPECT_EQ (transport.loopInnerRegion.get(), juce::Range<float> (30.0f, 40.0f));
    EXPECT_EQ (transport.loopRegion.get(), juce::Range<float> (30.0f, 40.0f));
}

TEST_F (Transport, LoopOnASongShorterThanTheEndMarginStartsAtZero)
{
    setSongLength (0.1);
    // The asked 0.03 s loop starts at 0 on the 0.1 s song and keeps its length, and the outer
    // start is not placed below 0.
    transport.SetLoopRegionSnapped (false, 0.05f, 0.08f);
    EXPECT_EQ (transport.loopInnerRegion.get(), juce::Range<float> (0.0f, 0.03f));
    EXPECT_GE (transport.loopRegion.get().getStart(), 0.0f);
}

//==============================================================================
TEST_F (Transport, EveryPropertyReachesItsCallbackAndTheStepSizesNone)
{
    transport.addListener (&listener);

    // Each assignment fires its callback in order, with ByPercent logged as 4 and Stopped as 2.
    // LooperBeatsToMove and LooperPercentOfLoop log nothing.
    transport.selectedRange = { 1.0f, 2.0f };
    transport.isLooping = true;
    transport.LooperCurrentLoop = 3;
    transport.LooperNumRepeats = 4;
    transport.loopMode = TransportModel::LoopMode::ByPercent;
    transport.LooperBeatsToMove = 16;
    transport.LooperPercentOfLoop = 50;
    transport.playState = PlayState::Stopped;
    transport.lastPlayheadStartTime = 7.0;
    transport.NotifyLoopEndReached();
    transport.NotifyTransportTreeLoaded (juce::ValueTree (IDs::Transport));

    EXPECT_EQ (listener.log, juce::StringArray ({ "selected:1..2", "looping:on", "current:3", "repeats:4", "mode:4",
                                                  "state:2", "start:7", "loopEnd", "loaded:Transport" }));
    EXPECT_EQ (transport.LooperBeatsToMove.get(), 16);
    // selectedRange is stored in the tree as start|end text.
    EXPECT_EQ (transport.GetTree()[IDs::selectedRange].toString(), "1.000000|2.000000");

    listener.log.clear();
    // While m_ignoreTreeChanges is set, a direct tree edit reaches no listener.
    transport.m_ignoreTreeChanges = true;
    transport.GetTree().setProperty (IDs::isLooping, false, nullptr);
    transport.m_ignoreTreeChanges = false;
    EXPECT_TRUE (listener.log.isEmpty());

    // Calling the tree callback directly announces the value now in the tree, which is false from
    // the edit above.
    transport.valueTreePropertyChanged (transport.GetTree(), IDs::isLooping);
    EXPECT_EQ (listener.log, juce::StringArray ({ "looping:off" })) << "re-announcing reads the tree";
}

TEST_F (Transport, SpacebarSettingIsKeptInTheApplicationSettings)
{
    // No settings object exists yet in this app.
    transport.SetSpacebarPlaysFromLast (true);
    EXPECT_TRUE (transport.m_spacebarPlaysFromLast) << "without settings only the flag changes";

    // Settings of their own, in a folder of the test's.
    juce::PropertiesFile::Options options;
    options.applicationName = "Settings";
    options.filenameSuffix = ".settings";
    // A fresh output folder keeps this settings file apart from any other.
    options.folderName = testsupport::freshOutputFolder ("TransportSpacebar").getFullPathName();
    auto& app = *scoped.app;
    app.m_settings = std::make_unique<AppSettings> (options);

    transport.SetSpacebarPlaysFromLast (false);
    EXPECT_FALSE (transport.m_spacebarPlaysFromLast);
    EXPECT_EQ (app.m_settings->m_appSettings[IDs::SpacebarPlaysFromLast], juce::var (false));

    transport.SetSpacebarPlaysFromLast (true);
    EXPECT_EQ (app.m_settings->m_appSettings[IDs::SpacebarPlaysFromLast], juce::var (true));

    transport.m_spacebarPlaysFromLast = false;
    // registerModels reads SpacebarPlaysFromLast from the settings back into the flag.
    app.registerModels();
    EXPECT_TRUE (transport.m_spacebarPlaysFromLast) << "start-up reads the setting";

    // getLoopModeText has text for ByBeats and gives an empty string for ByBar.
    EXPECT_EQ (TransportModel::getLoopModeText (TransportModel::LoopMode::ByBeats),
               "After Num Times, move the loop region by a number of beats");
    EXPECT_EQ (TransportModel::getLoopModeText (TransportModel::LoopMode::ByBar), juce::String());
}

TEST_F (Transport, RegisteringWithTheEngineTakesItsDevice)
{
    auto& app = *scoped.app;
    // A real AudioEngine is made. Whether it opens a device depends on the machine, so
    // hasAudioDevice is compared with its device manager.
    app.m_audioEngine = std::make_unique<AudioEngine>();

    transport.RegisterWithAudioEngine (*app.m_audioEngine);
    EXPECT_TRUE (transport.m_registeredWithAudioEngine);
    EXPECT_EQ (transport.hasAudioDevice(), app.m_audioEngine->getDeviceManager().getCurrentAudioDevice() != nullptr);
    // The loss is applied by a posted message, which may queue behind others on a busy machine.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return transport.playState.get() == PlayState::NoDevice; }))
        << "the engine has opened no device";
}

//==============================================================================
// Loop moves.

namespace
{
using LoopMode = TransportModel::LoopMode;

// Builds zero-length note markers, with start equal to end, at the given times.
juce::ValueTree notesAt (std::initializer_list<double> starts)
{
    juce::ValueTree markers (IDs::Markers);
    for (auto start : starts)
        markers.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, start } }), nullptr);
    return markers;
}
} // namespace

class LoopMoves : public Transport
{
protected:
    // Replaces the base set-up with a 40-second song and an outer loop that spans all of it.
    void SetUp() override
    {
        setSongLength (40.0);
        transport.SetLoopRegion (nullptr, 0.0f, 40.0f);
    }

    // Both ends are given, so the inner loop is placed exactly, without snapping.
    void setInnerLoop (float start, float end) { transport.SetLoopRegionSnapped (false, start, end); }
    juce::Range<float> inner() const { return transport.loopInnerRegion.get(); }
};

TEST_F (LoopMoves, ByPercentOfTheLoop)
{
    // At 100 percent the loop moves by its own length.
    transport.LooperPercentOfLoop = 100;
    scoped.app->m_beatsModel.SetSnapping (SnappingValue::None, nullptr);

    setInnerLoop (8.0f, 12.0f);
    // 8..12 is 4 s long, so forward gives 12..16 and back gives 4..8.
    EXPECT_TRUE (transport.MoveLoopRegion (true, (int) LoopMode::ByPercent));
    EXPECT_EQ (inner(), juce::Range<float> (12.0f, 16.0f));

    setInnerLoop (8.0f, 12.0f);
    EXPECT_TRUE (transport.MoveLoopRegion (false, (int) LoopMode::ByPercent));
    EXPECT_EQ (inner(), juce::Range<float> (4.0f, 8.0f));
}

TEST_F (LoopMoves, ByBeatsOfTheBarAtTheLoop)
{
    scoped.app->m_beatsModel.SetBeatTimings (barsEvery (2.0f, 21), true, nullptr, true); // 4/4: beats of 0.5 s
    transport.LooperBeatsToMove = 8;
    setInnerLoop (4.0f, 6.0f);

    // 8 beats of 0.5 s make 4 s, which takes 4..6 to 8..10.
    EXPECT_TRUE (transport.MoveLoopRegion (true, (int) LoopMode::ByBeats));
    EXPECT_EQ (inner(), juce::Range<float> (8.0f, 10.0f));
}

TEST_F (LoopMoves, ByBeatsWithoutBarLinesStopsPlayback)
{
    openDevice();
    transport.SetPlayState (PlayState::Playing);
    setInnerLoop (4.0f, 6.0f);

    // With no bar lines a move by beats fails, stops playback and leaves the loop where it was.
    EXPECT_FALSE (transport.MoveLoopRegion (true, (int) LoopMode::ByBeats));
    EXPECT_EQ (transport.playState.get(), PlayState::Stopped);
    EXPECT_EQ (inner(), juce::Range<float> (4.0f, 6.0f));
}

TEST_F (LoopMoves, ToNoteMarkersEndsAtTheSongEnd)
{
    scoped.app->m_notesModel.SetTree (notesAt ({ 10.0, 20.0, 30.0 }), nullptr);
    setInnerLoop (12.0f, 14.0f);

    // From 12..14 the loop moves to the next marker, 20, and ends at the one after it, 30.
    EXPECT_TRUE (transport.MoveLoopRegion (true, (int) LoopMode::ToNoteMarker));
    EXPECT_EQ (inner(), juce::Range<float> (20.0f, 30.0f));

    setInnerLoop (35.0f, 38.0f); // after the last marker: from it to the song end, even backwards
    EXPECT_TRUE (transport.MoveLoopRegion (true, (int) LoopMode::ToNoteMarker));
    EXPECT_EQ (inner(), juce::Range<float> (30.0f, 40.0f));
    // Asked again from 30..40, the move reports false.
    EXPECT_FALSE (transport.MoveLoopRegion (true, (int) LoopMode::ToNoteMarker));
}

TEST_F (LoopMoves, ToSectionsOnlyWithSections)
{
    setInnerLoop (12.0f, 14.0f);
    // With no section timings the move fails.
    EXPECT_FALSE (transport.MoveLoopRegion (true, (int) LoopMode::ToSection));

    juce::ValueTree timings (IDs::SectionTimings);
    for (auto start : { 0.0, 10.0, 25.0 })
        timings.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, start } }), nullptr);
    scoped.app->m_sectionsModel.SetSectionTimings (timings, nullptr);

    // From 12..14 the next section starts at 25 and, as the last one, runs to the song end at 40.
    EXPECT_TRUE (transport.MoveLoopRegion (true, (int) LoopMode::ToSection));
    EXPECT_EQ (inner(), juce::Range<float> (25.0f, 40.0f));
    EXPECT_TRUE (transport.MoveLoopRegion (false, (int) LoopMode::ToSection)); // on a start: the section before
    EXPECT_EQ (inner(), juce::Range<float> (10.0f, 25.0f));
}

TEST_F (LoopMoves, ByOneBar)
{
    scoped.app->m_beatsModel.SetBeatTimings (barsEvery (2.0f, 21), true, nullptr, true);
    setInnerLoop (5.0f, 6.0f);

    // A forward move by a bar puts the start on the next bar line, 6, and keeps the one-second
    // length.
    EXPECT_TRUE (transport.MoveLoopRegion (true, (int) LoopMode::ByBar));
    EXPECT_EQ (inner(), juce::Range<float> (6.0f, 7.0f));
    EXPECT_TRUE (transport.MoveLoopRegion (false, (int) LoopMode::ByBar)); // on a bar line: the bar before
    EXPECT_EQ (inner(), juce::Range<float> (4.0f, 5.0f));
}
