/*
 * Exercises the view area model owned by the test application. It covers how the model clamps and
 * announces the visible range inside the song's total range, and how it keeps the visible length
 * and the zoom factor (visible length over total length). It also covers following the playhead in
 * jump and continuous auto-scroll, scrolling by command, and passing each tree property to its
 * listener callback. The fixture fixes a 100 s song with the first 20 s visible. A recording
 * listener turns each callback into a text entry, so whole sequences of notifications can be
 * compared in order.
 */
#include "models/ViewAreaDataModel.h"

#include "app/TheApp.h"
#include "models/Identifiers.h"
#include "support/ScopedApp.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::ScopedApp;
using Range = juce::Range<double>;
using AutoScrollType = ViewAreaDataModel::AutoScrollType;

// Writes each callback as 'name:value' into log, with enum values as their integer and ranges as
// start..end.
struct RecordingListener : ViewAreaDataModel::Listener
{
    void totalRangeChanged (Range r) override { log.add ("total:" + text (r)); }
    void visibleRangeChanged (Range r) override { log.add ("visible:" + text (r)); }
    void visibleLengthChanged (double length) override { log.add ("length:" + juce::String (length)); }
    void autoScrollTypeChanged (AutoScrollType type) override { log.add ("scroll:" + juce::String ((int) type)); }
    void mouseWheelActionChanged (ViewAreaDataModel::MouseWheelAction a) override { log.add ("wheel:" + juce::String ((int) a)); }
    void zoomRefPointChanged (ViewAreaDataModel::ZoomRefPoint p) override { log.add ("zoomRef:" + juce::String ((int) p)); }
    void jumpScrollZoneChanged (Range r) override { log.add ("zone:" + text (r)); }
    void playheadConstantChanged (float f) override { log.add ("constant:" + juce::String (f)); }

    static juce::String text (Range r) { return juce::String (r.getStart()) + ".." + juce::String (r.getEnd()); }

    juce::StringArray log;
};
} // namespace

/** The application's view area over a song of 100 s showing 20 s from the start. */
class ViewArea : public ::testing::Test
{
protected:
    // Uses SetVisibleRange rather than a plain assignment, so the visible length becomes 20 along
    // with the range; later tests rely on both.
    void SetUp() override
    {
        view.totalRange = Range (0.0, 100.0);
        view.SetVisibleRange (nullptr, { 0.0, 20.0 });
    }

    // Detaches the recording listener, which is destroyed with the fixture while the model belongs
    // to the app held by scoped.
    void TearDown() override { view.removeListener (&listener); }

    ScopedApp scoped;
    // Declared after scoped, so the app already exists when these references are bound.
    ViewAreaDataModel& view = scoped.app->m_viewAreaModel;
    TransportModel& transport = scoped.app->m_transportModel;
    RecordingListener listener;
};

//==============================================================================
TEST_F (ViewArea, StartsUnzoomedWithTheDefaults)
{
    // A model built on its own, outside the app, shows the starting values. These are a tiny
    // visible length, zoom factor 1, and jump scrolling with a zone from 10 % to 90 % of the view.
    // The playhead constant starts at the middle and the mouse wheel is set to zoom.
    ViewAreaDataModel fresh;
    EXPECT_EQ (fresh.GetTree().getType(), IDs::WaveView);
    EXPECT_EQ (fresh.m_visibleLength, 0.0001);
    EXPECT_EQ (fresh.m_zoomFactor, 1.0);
    EXPECT_EQ (fresh.autoScrollType.get(), AutoScrollType::Jump);
    EXPECT_EQ (fresh.zoomRefPoint.get(), ViewAreaDataModel::ZoomRefPoint::ViewStart);
    EXPECT_EQ (fresh.jumpScrollZone.get(), Range (0.1, 0.9));
    EXPECT_EQ (fresh.playheadConstant.get(), 0.5f);
    EXPECT_EQ (fresh.mouseWheelAction.get(), ViewAreaDataModel::MouseWheelAction::Zoom);
    EXPECT_EQ (fresh.m_followSuspendCount, 0);
}

TEST_F (ViewArea, ScrollingKeepsTheVisibleLengthInsideTheSong)
{
    struct Case { double start, visibleStart, visibleEnd; };

    // With 20 s visible in 100 s, a start of 90 is pulled back to 80 so the view ends at 100, and
    // -5 becomes 0. The zoom factor stays 20 / 100 = 0.2.
    for (auto c : { Case { 90, 80, 100 }, Case { -5, 0, 20 }, Case { 30, 30, 50 }, Case { 80, 80, 100 } })
    {
        view.SetVisibleStart (c.start);
        EXPECT_EQ (view.visibleRange.get(), Range (c.visibleStart, c.visibleEnd)) << c.start;
        EXPECT_EQ (view.m_visibleLength, 20.0);
        EXPECT_EQ (view.m_zoomFactor, 0.2);
    }
}

TEST_F (ViewArea, ZoomingMovesTheRangeInsideTheSong)
{
    struct Case { double start, end, visibleStart, visibleEnd; };

    // The requested length is kept and the range is shifted instead: 90..130 becomes 60..100 and
    // -10..30 becomes 0..40. A 160 s range, longer than the song, starts at 0. The zoom factor is
    // length over 100, e.g. 40 / 100 = 0.4.
    for (auto c : { Case { 90, 130, 60, 100 }, Case { -10, 30, 0, 40 }, Case { 10, 30, 10, 30 }, Case { -10, 150, 0, 160 } })
    {
        view.SetVisibleRange (nullptr, { c.start, c.end });
        EXPECT_EQ (view.visibleRange.get(), Range (c.visibleStart, c.visibleEnd)) << c.start << ".." << c.end;
        EXPECT_EQ (view.m_visibleLength, c.end - c.start);
        EXPECT_DOUBLE_EQ (view.m_zoomFactor, (c.end - c.start) / 100.0);
    }
}

TEST_F (ViewArea, ZoomingAnnouncesTheLengthBeforeTheRangeAndNothingWhenUnchanged)
{
    view.addListener (&listener);

    // The first call changes the length from 20 to 40, so the length callback comes before the
    // range. The second call keeps 40, so only the range is announced.
    view.SetVisibleRange (nullptr, { 10.0, 50.0 });
    EXPECT_EQ (listener.log, juce::StringArray ({ "length:40", "visible:10..50" }));

    listener.log.clear();
    view.SetVisibleRange (nullptr, { 30.0, 70.0 });
    EXPECT_EQ (listener.log, juce::StringArray ({ "visible:30..70" }));

    listener.log.clear();
    // Only the total range assignment is announced, since the requested visible range equals the
    // current one. The zoom factor is still recomputed as 40 / 200 = 0.2.
    view.totalRange = Range (0.0, 200.0);
    view.SetVisibleRange (nullptr, { 30.0, 70.0 });
    EXPECT_EQ (listener.log, juce::StringArray ({ "total:0..200" }));
    EXPECT_EQ (view.m_zoomFactor, 0.2) << "the zoom factor follows the new total all the same";
}

TEST_F (ViewArea, ZoomIsUndoable)
{
    // The visible range change is recorded in the transaction, so undo restores the 0..20 set in
    // SetUp.
    juce::UndoManager undo;
    undo.beginNewTransaction();
    view.SetVisibleRange (&undo, { 40.0, 60.0 });
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (view.visibleRange.get(), Range (0.0, 20.0));
}

TEST_F (ViewArea, WithoutAudioTheZoomFactorIsOne)
{
    // With no total range set, the zoom factor stays 1 whatever is asked, and the 10 s view cannot
    // move to 5.
    ViewAreaDataModel empty;
    empty.SetVisibleRange (nullptr, { 0.0, 10.0 });
    EXPECT_EQ (empty.m_zoomFactor, 1.0);
    empty.SetVisibleStart (5.0);
    EXPECT_EQ (empty.m_zoomFactor, 1.0);
    EXPECT_EQ (empty.visibleRange.get(), Range (0.0, 10.0)) << "a range longer than the song starts at 0";
}

TEST_F (ViewArea, AssigningTheVisibleRangeLeavesTheVisibleLength)
{
    view.addListener (&listener);
    // A plain assignment changes only the range and fires only its callback. The visible length
    // stays 20, so the next SetVisibleStart lays out 30..50 rather than a 60 s view.
    view.visibleRange = Range (10.0, 70.0);
    EXPECT_EQ (listener.log, juce::StringArray ({ "visible:10..70" }));
    EXPECT_EQ (view.m_visibleLength, 20.0);

    view.SetVisibleStart (30.0);
    EXPECT_EQ (view.visibleRange.get(), Range (30.0, 50.0));
}

//==============================================================================
TEST_F (ViewArea, JumpScrollWhilePlayingWaitsForTheEndOfTheZone)
{
    struct Case { double playhead, visibleStart, visibleEnd; };

    // The zone is 10 %..90 % of 20 s, i.e. 2 s..18 s into the view. While playing, the view stays
    // put until the playhead passes 18, then starts 2 s before it. So 18.5 gives 16.5..36.5, 50
    // gives 48..68, and 95 gives a start of 93, clamped to 80..100.
    for (auto c : { Case { 17, 0, 20 }, Case { 18, 0, 20 }, Case { 18.5, 16.5, 36.5 }, Case { 95, 80, 100 }, Case { 50, 48, 68 },
                    Case { 47, 45, 65 } })
    {
        view.FollowPlayhead (true, c.playhead);
        EXPECT_EQ (view.visibleRange.get(), Range (c.visibleStart, c.visibleEnd)) << c.playhead;

        // Each row starts again from 0..20.
        view.SetVisibleRange (nullptr, { 0.0, 20.0 });
    }
}

TEST_F (ViewArea, JumpScrollWhileStoppedKeepsThePlayheadInTheZone)
{
    view.SetVisibleStart (20.0);

    struct Case { double playhead, visibleStart, visibleEnd; };

    // From 20..40 (zone 22..38), a stopped playhead outside the zone moves the view just enough to
    // put it on the nearer zone edge. 21 gives start 19, and 5 gives 3. 36 lies inside 21..37 and
    // changes nothing, while 38.5 lies past 37 and moves the start to 20.5. Each row starts from
    // the view the previous row left.
    for (auto c : { Case { 21, 19, 39 }, Case { 36, 19, 39 }, Case { 38.5, 20.5, 40.5 }, Case { 5, 3, 23 } })
    {
        view.FollowPlayhead (false, c.playhead);
        EXPECT_EQ (view.visibleRange.get(), Range (c.visibleStart, c.visibleEnd)) << c.playhead;
    }
}

TEST_F (ViewArea, AVisibleLoopHoldsTheJumpScroll)
{
    // A loop region wholly inside the view keeps the view still, even past the zone end. Once the
    // loop reaches 25, beyond the view's end of 20, the jump happens as it would without a loop.
    transport.loopRegion = juce::Range<float> (5.0f, 15.0f);
    transport.isLooping = true;

    view.FollowPlayhead (true, 18.5);
    EXPECT_EQ (view.visibleRange.get(), Range (0.0, 20.0));

    transport.loopRegion = juce::Range<float> (5.0f, 25.0f);
    view.FollowPlayhead (true, 18.5);
    EXPECT_EQ (view.visibleRange.get(), Range (16.5, 36.5)) << "the loop reaches out of the view";
}

TEST_F (ViewArea, ContinuousScrollKeepsThePlayheadInPlace)
{
    view.autoScrollType = AutoScrollType::Continuous;
    // Continuous scrolling puts the playhead at playheadConstant of the view: 50 - 0.5 × 20 = 40.
    // With 0.25 and playhead 99, the start 94 is clamped to 80. With None, the view does not
    // follow at all.
    view.FollowPlayhead (true, 50.0);
    EXPECT_EQ (view.visibleRange.get(), Range (40.0, 60.0));

    view.playheadConstant = 0.25f;
    view.FollowPlayhead (false, 99.0);
    EXPECT_EQ (view.visibleRange.get(), Range (80.0, 100.0));

    view.autoScrollType = AutoScrollType::None;
    view.FollowPlayhead (true, 10.0);
    EXPECT_EQ (view.visibleRange.get(), Range (80.0, 100.0));
}

TEST_F (ViewArea, ScrollCommandsMoveByATenthExceptDuringContinuousPlayback)
{
    // Each command moves the view by a tenth of its 20 s length, i.e. 2 s. In continuous mode both
    // commands do nothing while playing, and work again once stopped.
    view.SetVisibleStart (10.0);
    view.ScrollForward();
    EXPECT_EQ (view.visibleRange.get(), Range (12.0, 32.0));
    view.ScrollBack();
    EXPECT_EQ (view.visibleRange.get(), Range (10.0, 30.0));

    view.autoScrollType = AutoScrollType::Continuous;
    transport.playState = TransportModel::PlayState::Playing;
    view.ScrollForward();
    view.ScrollBack();
    EXPECT_EQ (view.visibleRange.get(), Range (10.0, 30.0));

    transport.playState = TransportModel::PlayState::Stopped;
    view.ScrollBack();
    EXPECT_EQ (view.visibleRange.get(), Range (8.0, 28.0));
}

//==============================================================================
TEST_F (ViewArea, EveryPropertyReachesItsCallback)
{
    view.addListener (&listener);

    // Each assignment must produce exactly one callback, in the order made, with enums logged as
    // integers. The zone is stored in the tree as range text.
    view.autoScrollType = AutoScrollType::None;
    view.zoomRefPoint = ViewAreaDataModel::ZoomRefPoint::Mouse;
    view.jumpScrollZone = Range (0.2, 0.8);
    view.playheadConstant = 0.25f;
    view.mouseWheelAction = ViewAreaDataModel::MouseWheelAction::Scroll;
    view.totalRange = Range (0.0, 50.0);

    EXPECT_EQ (listener.log, juce::StringArray ({ "scroll:0", "zoomRef:3", "zone:0.2..0.8", "constant:0.25", "wheel:1",
                                                  "total:0..50" }));
    EXPECT_EQ (view.GetTree()[IDs::jumpScrollZone].toString(), "0.200000|0.800000");

    listener.log.clear();
    // While m_ignoreTreeChanges is set, a direct tree change gives no callback. Calling
    // valueTreePropertyChanged afterwards delivers it, and the cached value already reads the new
    // int as Continuous.
    view.m_ignoreTreeChanges = true;
    view.GetTree().setProperty (IDs::autoScrollType, 2, nullptr);
    view.m_ignoreTreeChanges = false;
    EXPECT_TRUE (listener.log.isEmpty());

    view.valueTreePropertyChanged (view.GetTree(), IDs::autoScrollType);
    EXPECT_EQ (listener.log, juce::StringArray ({ "scroll:2" }));
    EXPECT_EQ (view.autoScrollType.get(), AutoScrollType::Continuous);
}
