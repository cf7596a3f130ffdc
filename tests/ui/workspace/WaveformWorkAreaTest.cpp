/*
 * Tests the work area that stacks marker lanes with a header column on their left, above the
 * waveform view, its scrollbar and an overlay. The lanes are bars, sections, sub-sections and
 * chords, plus optional time signature, notes and lyric lanes. The tests cover the pixel layout
 * and its scaling, lane visibility stored in a layout tree, viewer modes, busy lanes, zoom and
 * zoom-to-fit commands, scroll drags, loop handle hovering and playhead clicks. They also cover
 * which lane is active and receives the command manager's lane commands, and the time signature
 * editor. Each test builds an Area fixture on the application's models for a 100 s song showing
 * 0..20 s. Tests that leave a press without a release put the follow suspend count and command
 * target back by hand.
 */
#include "models/Identifiers.h"
#include "ui/main/FloatingToolWindow.h"
#include "ui/main/TimeAndOverviewItem.h"
#include "ui/tracks/TimeSigEditor.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/tracks/LaneScaleFactor.h"
#include "ui/workspace/WaveformWorkArea.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Sets the lane scale factor for one test and puts the old one back. */
struct ScopedLaneScale
{
    // Saves the global lane scale factor on construction and restores it in the destructor, so a
    // scaled test does not change the lane heights later tests expect.
    explicit ScopedLaneScale (float factor) : saved (getLaneScaleFactor()) { setLaneScaleFactor (factor); }
    ~ScopedLaneScale() { setLaneScaleFactor (saved); }
    float saved;
};

/** A work area of a 100 s song showing 0..20 s, with the application's models. */
struct Area
{
    // The models get their song length and snapping before the work area is built. The layout tree
    // is where the area stores lane visibility and the viewer mode.
    Area (int width = 1100, int height = 400)
    {
        app.m_audioModel.audioLength = 100.0;
        app.m_beatsModel.SetAudioLength (100.0);
        app.m_beatsModel.SetSnapping (SnappingValue::None, nullptr);
        app.m_viewAreaModel.totalRange = juce::Range<double> (0.0, 100.0);
        app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 20.0 });
        area = std::make_unique<WaveformWorkArea> (layout, &app.m_viewAreaModel, &app.m_transportModel, &app.m_audioThumbnailModel,
                                                   &app.m_beatsModel, &app.m_audioModel, &app.m_stemsModel);
        area->setSize (width, height);
    }

    /** A mouse event on the component at its local position, pressed there unless given. */
    juce::MouseEvent event (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods,
                            std::optional<juce::Point<float>> pressedAt = {}) const
    {
        // Both time stamps are the current time. The press position defaults to the event
        // position, and the event counts as dragged only when a separate press position is given.
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, pressedAt.value_or (at), now, 1, pressedAt.has_value());
    }

    /** 50 px a second in a 1000 px wide area, a bar every two seconds and the snapping. */
    void showBarsEveryTwoSeconds (SnappingValue snapping)
    {
        // A 1000 px area leaves 1000 - 2 - 100 = 898 px for the lanes, so showing 898 / 50 = 17.96
        // s gives exactly 50 px a second.
        app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 898.0 / 50.0 });
        auto list = std::make_shared<BeatTimings>();
        // Fifty entries two seconds apart, from 0 to 98 s.
        for (int i = 0; i < 50; ++i)
            list->push_back ({ 2.0f * (float) i, i, 1, 0 });
        app.m_beatsModel.SetBeatTimings (list, true, nullptr, true);
        app.m_beatsModel.SetSnapping (snapping, nullptr);
    }

    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    juce::ValueTree layout { "Layout" };
    std::unique_ptr<WaveformWorkArea> area;
};

// The left button alone, used for plain presses.
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

/** A reference lane as an analysis command holds it. */
struct ReferenceLane : ExtraMarkerTrack
{
    // The work area reaches the reference lane's component through getTrack, which here is the
    // owned marker lane.
    juce::Component* getTrack() override { return lane.get(); }
    std::unique_ptr<MarkerTrack> lane;
};
} // namespace

TEST (WaveformWorkArea, DefaultLanesStackAboveTheViewAndScrollbar)
{
    Area f (600, 300);
    auto& a = *f.area;

    EXPECT_EQ (a.getName(), "WaveformWorkArea");
    EXPECT_TRUE (a.isOpaque());
    EXPECT_TRUE (a.getSectionTrack()->isVisible());
    EXPECT_TRUE (a.getChordTrack()->isVisible());
    // The sub-section lane and its header start hidden.
    EXPECT_FALSE (a.getSubSectionTrack()->isVisible());
    EXPECT_FALSE (a.getHeaderFor (a.getSubSectionTrack())->isVisible());

    // At 600 × 300 there is a 1 px border and a 100 px header column, leaving 600 - 2 - 100 = 498
    // px of lane width. Lanes of 35, 30 and 40 px start at y = 1, so the view starts at 106. The
    // 10 px scrollbar is inset 2 px on each side with 2 px below it, and the overlay covers the
    // lanes and the view down to y = 285.
    EXPECT_EQ (a.getHeaderColumnArea(), juce::Rectangle<int> (1, 1, 100, 298));
    EXPECT_EQ (a.getBarTrack()->getBounds(), juce::Rectangle<int> (101, 1, 498, 35));
    EXPECT_EQ (a.getSectionTrack()->getBounds(), juce::Rectangle<int> (101, 36, 498, 30));
    EXPECT_EQ (a.getChordTrack()->getBounds(), juce::Rectangle<int> (101, 66, 498, 40));
    EXPECT_EQ (a.getHeaderFor (a.getChordTrack())->getBounds(), juce::Rectangle<int> (1, 66, 100, 40));
    EXPECT_EQ (a.getWaveformView()->getBounds(), juce::Rectangle<int> (101, 106, 498, 179));
    EXPECT_EQ (a.getScrollbar()->getBounds(), juce::Rectangle<int> (103, 287, 494, 10));
    EXPECT_EQ (a.getOverlay()->getBounds(), juce::Rectangle<int> (101, 1, 498, 284));
    EXPECT_EQ (a.getAudioHeader()->getBounds(), juce::Rectangle<int> (1, 106, 100, 193));
    EXPECT_TRUE (a.getOverlay()->isAlwaysOnTop());
    // The bar lane is the area's first child.
    EXPECT_EQ (a.getChildComponent (0), a.getBarTrack());

    // The lanes share the work area's lanes for their menus.
    EXPECT_EQ (a.getChordTrack()->getWorkAreaLanes().sections, a.getSectionTrack());
    EXPECT_EQ (a.getSectionTrack()->getWorkAreaLanes().subSections, a.getSubSectionTrack());
}

TEST (WaveformWorkArea, LaneHeightsFollowTheScaleRoundingHalvesToEven)
{
    ScopedLaneScale scale (1.5f);
    Area f (600, 400);
    auto& a = *f.area;
    a.setTrackVisible (WaveformWorkArea::subSectionTrack, true);

    // At a scale of 1.5 the lanes would be 52.5, 45, 37.5 and 60 px. Rounding half to even turns
    // 52.5 into 52 and 37.5 into 38, and each lane starts where the previous one ends.
    EXPECT_EQ (a.getBarTrack()->getHeight(), 52);        // 52.5
    EXPECT_EQ (a.getSectionTrack()->getHeight(), 45);
    EXPECT_EQ (a.getSubSectionTrack()->getHeight(), 38); // 37.5
    EXPECT_EQ (a.getChordTrack()->getHeight(), 60);
    EXPECT_EQ (a.getChordTrack()->getY(), 1 + 52 + 45 + 38);
    EXPECT_EQ (a.getWaveformView()->getY(), 1 + 52 + 45 + 38 + 60);
    EXPECT_EQ (a.getHeaderFor (a.getSubSectionTrack())->getBounds(), juce::Rectangle<int> (1, 98, 100, 38));
}

TEST (WaveformWorkArea, NarrowOrShortAreasNeverOverlap)
{
    Area f (80, 60);
    auto& a = *f.area;
    // At 80 px wide the border leaves 78 px, all taken by the header column, so the lanes get no
    // width.
    EXPECT_EQ (a.getHeaderColumnArea().getWidth(), 78);
    EXPECT_EQ (a.getBarTrack()->getWidth(), 0);

    a.setSize (600, 60); // 58 px: bar lane 35, sections 23, the rest nothing
    EXPECT_EQ (a.getBarTrack()->getHeight(), 35);
    EXPECT_EQ (a.getSectionTrack()->getHeight(), 23);
    EXPECT_EQ (a.getChordTrack()->getHeight(), 0);
    EXPECT_EQ (a.getWaveformView()->getHeight(), 0);
    EXPECT_EQ (a.getScrollbar()->getHeight(), 0);
    // The chord lane sits at 1 + 35 + 23 = 59 with no height, so nothing below overlaps the lanes
    // above.
    EXPECT_EQ (a.getChordTrack()->getY(), 59);
}

TEST (WaveformWorkArea, LaneVisibilityIsStoredAndTypeFourHasNoLane)
{
    Area f;
    auto& a = *f.area;
    const auto before = f.layout.createCopy();

    // Type 4 names no lane, so the call changes nothing, not even the layout tree.
    a.setTrackVisible (4, true);
    EXPECT_TRUE (f.layout.isEquivalentTo (before));

    // Hiding sections writes false to the layout tree and moves the chord lane up to 1 + 35 = 36.
    a.setTrackVisible (WaveformWorkArea::sectionTrack, false);
    EXPECT_FALSE (a.getSectionTrack()->isVisible());
    EXPECT_FALSE (a.getHeaderFor (a.getSectionTrack())->isVisible());
    EXPECT_FALSE ((bool) f.layout["IsSectionTrackVisible"]);
    EXPECT_EQ (a.getChordTrack()->getY(), 36);

    // A second work area on the same settings starts with the stored choice.
    WaveformWorkArea second (f.layout, &f.app.m_viewAreaModel, &f.app.m_transportModel, &f.app.m_audioThumbnailModel,
                             &f.app.m_beatsModel, &f.app.m_audioModel, &f.app.m_stemsModel);
    EXPECT_FALSE (second.getSectionTrack()->isVisible());
}

TEST (WaveformWorkArea, MainViewerModesAreMappedAndAlwaysStored)
{
    Area f;
    auto& a = *f.area;
    // No song mix is loaded: the waveform is refused while mode 0 would be stored.
    EXPECT_EQ (a.getMainViewerDisplaying(), 0);

    // Mode 2 is read as 1, and the mapped value is what gets stored.
    a.setMainViewerDisplaying (2);
    EXPECT_EQ (a.getMainViewerDisplaying(), 1);
    EXPECT_EQ ((int) f.layout[IDs::MainViewerDisplaying], 1);

    a.setMainViewerDisplaying (3); // read as 0, refused without a mix
    EXPECT_EQ (a.getMainViewerDisplaying(), 1);
    // The area still reports mode 1, yet the waveform is no longer allowed.
    EXPECT_FALSE (a.isWaveformAllowed());

    // After the property is removed, setting the same mode again still writes it back.
    f.layout.removeProperty (IDs::MainViewerDisplaying, nullptr);
    a.setMainViewerDisplaying (1); // unchanged, still written
    EXPECT_EQ ((int) f.layout[IDs::MainViewerDisplaying], 1);
    EXPECT_TRUE (a.isWaveformAllowed());
    EXPECT_TRUE (a.getWaveformView()->isVisible());

    struct Case { bool hasMix; int stored; bool noExternalStems; bool allowed; };
    // All six cases fit one rule. The waveform is allowed only when there are no external stems
    // and either a song mix exists or mode 1 is stored.
    for (const auto& c : { Case { true, 0, true, true }, Case { true, 0, false, false }, Case { false, 0, true, false },
                           Case { false, 1, true, true }, Case { false, 1, false, false }, Case { true, 1, false, false } })
        EXPECT_EQ (WaveformWorkArea::allowsWaveform (c.hasMix, c.stored, c.noExternalStems), c.allowed)
            << c.hasMix << " " << c.stored << " " << c.noExternalStems;
}

TEST (WaveformWorkArea, BusyAnalysesDisableTheirLaneGroups)
{
    Area f;
    auto& a = *f.area;
    const auto states = [&a]
    {
        std::vector<bool> s;
        for (auto* c : { (juce::Component*) a.getBarTrack(), (juce::Component*) a.getSectionTrack(),
                         (juce::Component*) a.getSubSectionTrack(), (juce::Component*) a.getChordTrack() })
            s.push_back (c->isEnabled() && a.getHeaderFor (c)->isEnabled());
        s.push_back (a.getAudioHeader()->isEnabled() && a.getWaveformView()->isEnabled());
        return s;
    };

    // With only the second of the first four flags set, the chord group alone is disabled. With
    // the first and third set, the bar, section and sub-section groups are disabled. The audio
    // group stays enabled in every pattern.
    a.setTracksBusy (true, true, true, true, false);
    EXPECT_EQ (states(), (std::vector<bool> { false, false, false, false, true }));
    a.setTracksBusy (false, true, false, false, true);
    EXPECT_EQ (states(), (std::vector<bool> { true, true, true, false, true }));
    a.setTracksBusy (true, false, true, false, true);
    EXPECT_EQ (states(), (std::vector<bool> { false, false, false, true, true }));
    a.setTracksBusy (false, false, false, false, true);
    EXPECT_EQ (states(), (std::vector<bool> (5, true)));
}

TEST (WaveformWorkArea, ZoomAsksTheViewForAFractionOfTheSong)
{
    Area f;
    auto& a = *f.area;
    // 10 s of a 100 s song is a fraction of 0.1. Zooming in takes it to 0.08, and fitting shows
    // the whole song.
    f.app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 10.0 });
    a.zoomIn();
    EXPECT_NEAR (a.getWaveformView()->m_zoomFraction, 0.08, 1e-9);
    a.zoomToFit();
    EXPECT_NEAR (a.getWaveformView()->m_zoomFraction, 1.0, 1e-9);
}

TEST (WaveformWorkArea, ShiftCtrlDragScrollsTowardsTheSongStart)
{
    // The view is 20 s from 30 s, pressed at x = 500 of 1000 px. Dragging to 600 moves a tenth of
    // the width, so the start goes 2 s earlier to 28 s. Dragging to 400 moves it 2 s later. A
    // width of 0 leaves the start alone.
    EXPECT_DOUBLE_EQ (WaveformWorkArea::scrollDragStart (30.0, 20.0, 500, 600, 1000), 28.0);
    EXPECT_DOUBLE_EQ (WaveformWorkArea::scrollDragStart (30.0, 20.0, 500, 400, 1000), 32.0);
    EXPECT_DOUBLE_EQ (WaveformWorkArea::scrollDragStart (30.0, 20.0, 500, 600, 0), 30.0);

    Area f (1000, 400);
    auto& a = *f.area;
    f.app.m_viewAreaModel.SetVisibleRange (nullptr, { 30.0, 50.0 });
    auto& view = *a.getWaveformView();
    const juce::ModifierKeys shiftCtrlLeft (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                            | juce::ModifierKeys::leftButtonModifier);

    // Shift+Ctrl with the left button on the view starts a scroll drag in the work area. After the
    // release the drag has ended and the follow suspend count is back at 0.
    a.mouseDown (f.event (view, { 200.0f, 50.0f }, shiftCtrlLeft));
    EXPECT_TRUE (a.isScrollDragging());
    a.mouseDrag (f.event (view, { 300.0f, 50.0f }, shiftCtrlLeft, juce::Point<float> (200.0f, 50.0f)));
    EXPECT_NEAR (f.app.m_viewAreaModel.visibleRange.get().getStart(), 28.0, 1e-9);
    a.mouseUp (f.event (view, { 300.0f, 50.0f }, shiftCtrlLeft, juce::Point<float> (200.0f, 50.0f)));
    EXPECT_FALSE (a.isScrollDragging());
    EXPECT_EQ (f.app.m_viewAreaModel.m_followSuspendCount, 0);

    // The middle button alone does not scroll.
    a.mouseDown (f.event (view, { 200.0f, 50.0f }, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier)));
    EXPECT_FALSE (a.isScrollDragging());
}

TEST (WaveformWorkArea, LoopEdgesAreHoveredWithinTwoPixels)
{
    Area f (1000, 400); // overlay 898 px wide showing 0..20 s
    auto& a = *f.area;
    auto& transport = f.app.m_transportModel;
    f.app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 898.0 / 50.0 }); // 50 px a second
    // The loop runs from 2 s (100 px) to 12 s (600 px), and its inner part ends at 10 s (500 px).
    transport.loopRegion = juce::Range<float> (2.0f, 12.0f);
    transport.loopInnerRegion = juce::Range<float> (2.0f, 10.0f);
    transport.isLooping = true;
    auto& overlay = *a.getOverlay();
    auto& loop = a.getBarTrack()->m_loopMarker;

    struct Case { float x; BaseMarker* handle; };
    // Handles are hit within 2 px. At 100 the loop start and inner start coincide and the inner
    // start is reported; 102 still hits it and 103 misses. 598 hits the loop end at 600, 498 hits
    // the inner end at 500, and 497 and 300 hit nothing.
    for (const auto& c : { Case { 100.0f, &loop.m_innerStart }, Case { 102.0f, &loop.m_innerStart }, Case { 103.0f, nullptr },
                           Case { 598.0f, &loop.m_loopEnd }, Case { 498.0f, &loop.m_innerEnd }, Case { 497.0f, nullptr }, Case { 300.0f, nullptr } })
    {
        a.mouseMove (f.event (overlay, { c.x, 100.0f }, {}));
        EXPECT_EQ (a.getHoveredLoopHandle(), c.handle) << c.x;
    }

    a.mouseMove (f.event (overlay, { 100.0f, 5.0f }, {})); // over the upper half of the bar lane
    EXPECT_EQ (a.getHoveredLoopHandle(), nullptr);

    // With looping off no handle is reported, even on an edge.
    transport.isLooping = false;
    a.mouseMove (f.event (overlay, { 100.0f, 100.0f }, {}));
    EXPECT_EQ (a.getHoveredLoopHandle(), nullptr);
}

TEST (WaveformWorkArea, ClicksMoveThePlayheadWithTheSnapRules)
{
    Area f (1000, 400);
    auto& a = *f.area;
    auto& transport = f.app.m_transportModel;
    // Gives 50 px a second, bars every 2 s and automatic snapping, with the transport stopped
    // before the clicks.
    f.showBarsEveryTwoSeconds (SnappingValue::Auto);
    transport.playState = TransportModel::PlayState::Stopped;
    auto& view = *a.getWaveformView();
    const auto h = (float) view.getHeight();

    // x = 130 px is 2.6 s: a snapped click lands on a grid line, an unsnapped one stays.
    a.mouseDown (f.event (view, { 130.0f, 10.0f }, left));
    a.mouseUp (f.event (view, { 130.0f, 10.0f }, left));
    EXPECT_NEAR (transport.playheadTime.get(), 2.6, 1e-6);

    // In the lower quarter the same x is snapped to the grid, so the playhead ends away from 2.6
    // s.
    a.mouseDown (f.event (view, { 130.0f, h - 2.0f }, left)); // lower quarter
    a.mouseUp (f.event (view, { 130.0f, h - 2.0f }, left));
    EXPECT_GT (std::abs (transport.playheadTime.get() - 2.6), 1e-3);

    const auto before = transport.playheadTime.get();
    // A Ctrl press in the lower quarter leaves the playhead where it was.
    a.mouseDown (f.event (view, { 400.0f, h - 2.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                                          | juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (transport.playheadTime.get(), before);

    EXPECT_EQ (f.app.m_viewAreaModel.m_followSuspendCount, 1); // the Ctrl press is still down
    // The count is reset by hand because the Ctrl press was never released.
    f.app.m_viewAreaModel.m_followSuspendCount = 0;
}

TEST (WaveformWorkArea, PressingALaneKeepsOnlyItsSelectionAndEscapeClearsAll)
{
    Area f;
    auto& a = *f.area;
    juce::ValueTree chords (IDs::Chords);
    juce::ValueTree sections (IDs::SectionTimings);
    for (auto* tree : { &chords, &sections })
        tree->appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 0.0 }, { IDs::endTime, 50.0 }, { IDs::markerText, "A" } }),
                           nullptr);
    a.getChordTrack()->setMarkerTree (chords, nullptr);
    a.getSectionTrack()->setMarkerTree (sections, nullptr);
    // Selects the lane's first and only marker.
    const auto selectFirst = [] (MarkerTrack* lane) { lane->selectMarker (&lane->getMarker (0)); };

    selectFirst (a.getChordTrack());
    selectFirst (a.getSectionTrack());
    // Pressing the chord lane makes it active and clears the selection in the other lanes, here
    // the section lane's.
    a.mouseDown (f.event (*a.getChordTrack(), { 5.0f, 5.0f }, left));
    EXPECT_EQ (a.getActiveTrack(), a.getChordTrack());
    EXPECT_EQ (a.getChordTrack()->getSelection().size(), 1);
    EXPECT_EQ (a.getSectionTrack()->getSelection().size(), 0);

    selectFirst (a.getSectionTrack());
    a.mouseDown (f.event (*a.getChordTrack(), { 5.0f, 5.0f }, left)); // the same lane again: nothing changes
    EXPECT_EQ (a.getSectionTrack()->getSelection().size(), 1);

    // Escape with Shift is not handled and clears nothing. Plain Escape clears the selection in
    // every lane and is reported as handled.
    EXPECT_FALSE (a.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (a.getSectionTrack()->getSelection().size(), 1);
    EXPECT_TRUE (a.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (a.getSectionTrack()->getSelection().size(), 0);
    EXPECT_EQ (a.getChordTrack()->getSelection().size(), 0);

    // Reporting the active lane as deleted drops it as the active lane.
    a.trackDeleted (a.getChordTrack());
    EXPECT_EQ (a.getActiveTrack(), nullptr);
    // The presses above had no releases, so the follow suspend count is reset by hand.
    f.app.m_viewAreaModel.m_followSuspendCount = 0;
}

TEST (WaveformWorkArea, TimeSigNotesAndLyricLanesStackWhenShownAndTakeNoRoomWhenHidden)
{
    Area f (600, 400);
    auto& a = *f.area;
    ASSERT_NE (a.getTimeSigTrack(), nullptr);
    // Each new lane has its own lane name and header name.
    EXPECT_EQ (a.getTimeSigTrack()->getLaneName(), "Time Signature");
    EXPECT_EQ (a.getNotesTrack()->getLaneName(), "Note");
    EXPECT_EQ (a.getLyricTrack()->getLaneName(), "Lyrics");
    EXPECT_EQ (a.getHeaderFor (a.getTimeSigTrack())->getName(), "Time Sig.");
    EXPECT_EQ (a.getHeaderFor (a.getNotesTrack())->getName(), "Notes");
    EXPECT_EQ (a.getHeaderFor (a.getLyricTrack())->getName(), "Lyric");
    // The notes lane reaches the section lane through the work area, like the chord lane.
    EXPECT_EQ (a.getNotesTrack()->getWorkAreaLanes().sections, a.getSectionTrack());

    // Hidden by default: the view starts right under the chord lane.
    for (auto* lane : { (juce::Component*) a.getTimeSigTrack(), (juce::Component*) a.getNotesTrack(),
                        (juce::Component*) a.getLyricTrack() })
    {
        EXPECT_FALSE (lane->isVisible());
        EXPECT_FALSE (a.getHeaderFor (lane)->isVisible());
    }
    // Hidden lanes take no height, so the view starts under bars, sections and chords at 1 + 35 +
    // 30 + 40 = 106.
    EXPECT_EQ (a.getWaveformView()->getY(), 1 + 35 + 30 + 40);

    for (auto type : { WaveformWorkArea::timeSigTrack, WaveformWorkArea::notesTrack, WaveformWorkArea::lyricTrack })
        a.setTrackVisible (type, true);
    // Showing each lane writes its own visibility property into the layout tree.
    EXPECT_TRUE ((bool) f.layout["IsTimeSignatureTrackVisible"]);
    EXPECT_TRUE ((bool) f.layout["IsNoteTrackVisible"]);
    EXPECT_TRUE ((bool) f.layout["IsLyricTrackVisible"]);

    // Once shown, the stack runs bars at 1, time signatures at 36 (25 px), sections at 61, chords
    // at 91, notes at 131, lyrics at 155 (40 px) and the view at 195.
    EXPECT_EQ (a.getTimeSigTrack()->getBounds(), juce::Rectangle<int> (101, 36, 498, 25));
    EXPECT_EQ (a.getSectionTrack()->getY(), 61);
    EXPECT_EQ (a.getChordTrack()->getY(), 91);
    EXPECT_EQ (a.getNotesTrack()->getBounds(), juce::Rectangle<int> (101, 131, 498, 24)); // one line: 16 + 8
    EXPECT_EQ (a.getLyricTrack()->getBounds(), juce::Rectangle<int> (101, 155, 498, 40));
    EXPECT_EQ (a.getHeaderFor (a.getLyricTrack())->getBounds(), juce::Rectangle<int> (1, 155, 100, 40));
    EXPECT_EQ (a.getWaveformView()->getY(), 195);

    // A song's notes tree with a three-line note makes the lane taller through the notes model.
    juce::ValueTree notes (IDs::Markers);
    notes.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 1.0 }, { IDs::endTime, 2.0 },
                                                       { IDs::markerText, "Verse\nsoft\nlouder" } }),
                       nullptr);
    juce::UndoManager undo;
    // Giving the notes model a tree hands both the tree and its undo manager to the notes lane.
    // The three-line note makes the lane 3 × 16 + 8 = 56 px tall and pushes the lyric lane down to
    // 187.
    f.app.m_notesModel.SetTree (notes, &undo);
    EXPECT_EQ (a.getNotesTrack()->getMarkersTree(), notes);
    EXPECT_EQ (a.getNotesTrack()->getUndoManager(), &undo);
    EXPECT_EQ (a.getNotesTrack()->getHeight(), 3 * 16 + 8);
    EXPECT_EQ (a.getLyricTrack()->getY(), 131 + 56);

    juce::ValueTree lyrics (IDs::Lyric);
    // The lyric lane likewise takes its tree from the lyric model.
    f.app.m_lyricModel.SetTree (lyrics, &undo);
    EXPECT_EQ (a.getLyricTrack()->getMarkersTree(), lyrics);

    // Hiding them again gives their room back.
    for (auto type : { WaveformWorkArea::timeSigTrack, WaveformWorkArea::notesTrack, WaveformWorkArea::lyricTrack })
        a.setTrackVisible (type, false);
    // Hidden again, the time signature lane's 25 px are given back, and sections return to y = 36.
    EXPECT_EQ (a.getSectionTrack()->getY(), 36);
    EXPECT_EQ (a.getWaveformView()->getY(), 1 + 35 + 30 + 40);

    juce::ValueTree noLyrics (IDs::Lyric);
    // Both models get empty trees again so later tests start without these markers.
    f.app.m_lyricModel.SetTree (noLyrics, nullptr);
    f.app.m_notesModel.SetTree (juce::ValueTree (IDs::Markers), nullptr);
}

TEST (WaveformWorkArea, TheDisplaysSignatureClickEditsTheSignatureInForce)
{
    Area f (600, 300);
    auto& a = *f.area;
    // The newly built area is the one getActive reports.
    ASSERT_EQ (WaveformWorkArea::getActive(), &a);
    auto& signatures = f.app.m_timeSignatureModel;
    // The editor's remembered bar count is set to 8 here and again at the end, so the test starts
    // and leaves it the same.
    TimeSigEditor::setLastNumBars (8);

    // Without signatures there is nothing to open.
    signatures.SetTree (juce::ValueTree (IDs::TimeSigs), nullptr);
    // With an empty signature tree no signature is in force at 5 s, so nothing opens.
    EXPECT_FALSE (a.editTimeSignatureAt (5.0));
    EXPECT_EQ (a.getTimeSigTrack()->getEditorWindow(), nullptr);

    juce::ValueTree tree (IDs::TimeSigs);
    // Two signatures: 4/4 from 0 s at bar 0, and 3/4 from 12 s at bar 6.
    for (const auto& [start, text, bar] : { std::tuple { 0.0, "4/4", 0 }, std::tuple { 12.0, "3/4", 6 } })
        tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, start + 0.5 },
                                                          { IDs::markerText, text }, { IDs::barNumber, bar } }),
                          nullptr);
    signatures.SetTree (tree, nullptr);
    ASSERT_EQ (a.getTimeSigTrack()->getNumMarkers(), 2);

    // The control bar's display opens it at its last playhead time.
    TimeAndOverviewItem display (f.app.m_beatsModel, f.app.m_transportModel, f.app.m_chordsModel, f.app.m_dspModel);
    // The display's button named "xOutlined" opens the editor for the signature in force at the
    // display's last time. At 13 s that is the 3/4 signature starting at 12 s, marker 1.
    display.updateForTime (13.0);
    juce::Button* button = nullptr;
    for (auto* child : display.getChildren())
        if (child->getName() == "xOutlined")
            button = dynamic_cast<juce::Button*> (child);
    ASSERT_NE (button, nullptr);
    button->onClick();

    auto* lane = a.getTimeSigTrack();
    ASSERT_NE (lane->getEditorWindow(), nullptr);
    ASSERT_EQ (lane->getSelection().size(), 1);
    EXPECT_EQ (lane->getSelection()[0], &lane->getMarker (1));

    lane->closeMarkerEditorWindow();
    // At 3 s the 4/4 signature is in force. The call reports that it opened the editor and selects
    // marker 0.
    EXPECT_TRUE (a.editTimeSignatureAt (3.0));
    ASSERT_EQ (lane->getSelection().size(), 1);
    EXPECT_EQ (lane->getSelection()[0], &lane->getMarker (0));
    lane->closeMarkerEditorWindow();
    EXPECT_EQ (lane->getEditorWindow(), nullptr);

    signatures.SetTree (juce::ValueTree (IDs::TimeSigs), nullptr);
    TimeSigEditor::setLastNumBars (8);
}

TEST (WaveformWorkArea, Snapshot)
{
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("WorkArea_OrangeGlow").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    // The destructor runs however the test exits, so the default look and feel is always reset.
    struct Restore { ~Restore() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); } } restore;

    Area f (900, 440);
    auto& a = *f.area;
    // Every optional lane is shown so the snapshot contains each lane kind.
    a.setTrackVisible (WaveformWorkArea::subSectionTrack, true);
    for (auto type : { WaveformWorkArea::timeSigTrack, WaveformWorkArea::notesTrack, WaveformWorkArea::lyricTrack })
        a.setTrackVisible (type, true);

    // Builds a marker with start, end, text and colour properties.
    const auto marker = [] (double start, double end, const juce::String& text, const juce::String& colour)
    {
        return juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, text },
                                               { IDs::markerColor, colour } });
    };
    juce::ValueTree signatures (IDs::TimeSigs);
    // setProperty returns the tree, so each signature gets its bar number in the same expression
    // before it is appended.
    signatures.appendChild (marker (0.0, 0.5, "4/4", "ff6fa8dc").setProperty (IDs::barNumber, 0, nullptr), nullptr);
    signatures.appendChild (marker (10.0, 10.5, "3/4", "ff6fa8dc").setProperty (IDs::barNumber, 5, nullptr), nullptr);
    f.app.m_timeSignatureModel.SetTree (signatures, nullptr);
    juce::ValueTree notes (IDs::Markers);
    // Notes are points in time, and the first one has two lines of text.
    notes.appendChild (marker (2.5, 2.5, "Intro\nquiet", "ffffd966"), nullptr);
    notes.appendChild (marker (12.0, 12.0, "Solo 2", "ffe06666"), nullptr);
    f.app.m_notesModel.SetTree (notes, nullptr);
    juce::ValueTree lyrics (IDs::Lyric);
    lyrics.appendChild (marker (1.0, 6.0, "first line of words", "ffd9ead3"), nullptr);
    lyrics.appendChild (marker (6.0, 9.0, "...", "ffd9ead3"), nullptr);
    lyrics.appendChild (marker (9.0, 15.0, "second line", "ff9fc5e8"), nullptr);
    f.app.m_lyricModel.SetTree (lyrics, nullptr);
    juce::ValueTree chords (IDs::Chords);
    const char* names[] = { "C", "Am7", "F", "G7" };
    // Four chords of 5 s each cover 0..20 s, the visible range.
    for (int i = 0; i < 4; ++i)
        chords.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 5.0 * i }, { IDs::endTime, 5.0 * (i + 1) },
                                                            { IDs::markerText, names[i] } }),
                            nullptr);
    a.getChordTrack()->setMarkerTree (chords, nullptr);
    f.app.m_transportModel.playheadTime = 7.5;

    // The area is put on the desktop and messages are pumped so it paints before the snapshot is
    // saved.
    a.addToDesktop (0);
    a.setVisible (true);
    testsupport::pumpMessagesFor (100);
    EXPECT_TRUE (testsupport::saveSnapshot (a, "WaveformWorkArea_Default").existsAsFile());
    a.removeFromDesktop();
}

TEST (WaveformWorkArea, ZoomToFitShowsTheSpanWithAMarginOnEachSide)
{
    Area f;
    auto& a = *f.area;
    // The sub-section and notes lanes are shown for the cases that use their markers.
    a.setTrackVisible (WaveformWorkArea::subSectionTrack, true);
    a.setTrackVisible (WaveformWorkArea::notesTrack, true);

    const auto marker = [] (double start, double end) {
        return juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, "M" } });
    };
    juce::ValueTree sections (IDs::SectionTimings), subSections (IDs::SectionTimings), notes (IDs::Markers);
    sections.appendChild (marker (10.0, 30.0), nullptr);
    sections.appendChild (marker (30.0, 50.0), nullptr);
    subSections.appendChild (marker (30.0, 40.0), nullptr);
    notes.appendChild (marker (60.0, 80.0), nullptr);
    a.getSectionTrack()->setMarkerTree (sections, nullptr);
    a.getSubSectionTrack()->setMarkerTree (subSections, nullptr);
    a.getNotesTrack()->setMarkerTree (notes, nullptr);

    constexpr auto section = WaveformWorkArea::zoomToFitSectionCommand, note = WaveformWorkArea::zoomToFitNotesCommand,
                   loop = WaveformWorkArea::zoomToFitLoopCommand;
    // Each case zooms from this range, and cases with nothing to fit expect it back.
    const juce::Range<double> unchanged { 0.0, 20.0 };

    struct Case { juce::CommandID id; double time; juce::Range<float> loopRegion; bool subSectionActive; juce::Range<double> expected; };
    // The margin is 2.5 % of the span on each side. The 40 s loop gets 1 s (19..61), the 20 s note
    // and section get 0.5 s, and the 10 s sub-section gets 0.25 s (29.75..40.25). The 0..10 s loop
    // would start at -0.25 s, so the range shifts to 0..10.5. An empty loop, a time before the
    // first note or section, and the last case's other command ID change nothing.
    const Case cases[] = {
        { loop, 0.0, { 20.0f, 60.0f }, false, { 19.0, 61.0 } },
        { loop, 0.0, { 0.0f, 10.0f }, false, { 0.0, 10.5 } }, // the margin before the song start is moved inside
        { loop, 0.0, { 30.0f, 30.0f }, false, unchanged },
        { note, 70.0, {}, false, { 59.5, 80.5 } },
        { note, 5.0, {}, false, unchanged },                  // no note starts before it
        { section, 35.0, {}, false, { 29.5, 50.5 } },
        { section, 35.0, {}, true, { 29.75, 40.25 } },        // the active sub-section lane gives its marker
        { section, 5.0, {}, false, unchanged },
        { 0x300079, 35.0, {}, false, unchanged },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " at " << c.time);
        f.app.m_transportModel.loopRegion = c.loopRegion;
        // A right press makes the sub-section lane active when the case asks for it. Otherwise the
        // press lands on the view, no lane is active, and the section lane's marker is used.
        auto& pressed = c.subSectionActive ? (juce::Component&) *a.getSubSectionTrack() : (juce::Component&) *a.getWaveformView();
        a.mouseDown (f.event (pressed, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        a.mouseUp (f.event (pressed, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        // The range is set after the press so every case zooms from 0..20 s.
        f.app.m_viewAreaModel.SetVisibleRange (nullptr, unchanged);

        a.zoomToFitRange (c.id, c.time);
        const auto visible = f.app.m_viewAreaModel.visibleRange.get();
        EXPECT_NEAR (visible.getStart(), c.expected.getStart(), 1e-9);
        EXPECT_NEAR (visible.getEnd(), c.expected.getEnd(), 1e-9);
    }
}

TEST (WaveformWorkArea, LaneMenusZoomTheWorkAreaAtTheClickedTime)
{
    Area f;
    auto& a = *f.area;
    juce::ValueTree sections (IDs::SectionTimings);
    sections.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 10.0 }, { IDs::endTime, 30.0 }, { IDs::markerText, "A" } }),
                          nullptr);
    a.getSectionTrack()->setMarkerTree (sections, nullptr);
    f.app.m_transportModel.loopRegion = juce::Range<float> (40.0f, 80.0f);

    // 0..20 s over 998 px: the click at 15 s lies in the section.
    auto& lane = *a.getSectionTrack();
    // At 998 px for 20 s, x = 748.5 is 748.5 / 998 × 20 = 15 s, inside the 10..30 s section. The
    // menu command then fits the section with 0.5 s margins.
    lane.mouseDown (f.event (lane, { 748.5f, 10.0f }, left));
    lane.mouseUp (f.event (lane, { 748.5f, 10.0f }, left));
    lane.popupMenuResult (WaveformWorkArea::zoomToFitSectionCommand);
    EXPECT_EQ (f.app.m_viewAreaModel.visibleRange.get(), juce::Range<double> (9.5, 30.5));

    // The bar lane's loop command fits the 40..80 s loop with 1 s margins.
    a.getBarTrack()->popupMenuResult (BarTrack::zoomToFitLoopCommand);
    EXPECT_EQ (f.app.m_viewAreaModel.visibleRange.get(), juce::Range<double> (39.0, 81.0));
}

TEST (WaveformWorkArea, LanesHandTheirWheelAndPinchToTheView)
{
    Area f;
    auto& a = *f.area;
    f.app.m_viewAreaModel.zoomRefPoint = ViewAreaDataModel::ZoomRefPoint::Mouse;
    f.app.m_viewAreaModel.mouseWheelAction = ViewAreaDataModel::MouseWheelAction::Zoom;
    const juce::Range<double> start { 0.0, 20.0 };

    struct Case { const char* lane; bool pinch; bool viewEnabled; juce::Range<double> expected; };
    // The pointer at x = 499 of 998 px is at 10 s. A wheel dy of 0.5 scales the 20 s length by 1 -
    // 0.25 = 0.75 to 15 s, and a pinch of 2 halves it to 10 s, both around 10 s. When the view is
    // disabled, the lanes pass nothing on and the range stays.
    const Case cases[] = {
        { "bars", false, true, { 2.5, 17.5 } }, // wheel 0.5 up: 15 s around the mouse at 10 s
        { "bars", true, true, { 5.0, 15.0 } },  // pinch x2: 10 s around it
        { "sections", false, true, { 2.5, 17.5 } },
        { "chords", true, true, { 5.0, 15.0 } },
        { "bars", false, false, start },
        { "sections", true, false, start },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.lane << (c.pinch ? " pinch" : " wheel") << (c.viewEnabled ? "" : " disabled"));
        f.app.m_viewAreaModel.SetVisibleRange (nullptr, start);
        a.getWaveformView()->setEnabled (c.viewEnabled);
        juce::Component& lane = juce::String (c.lane) == "bars"       ? (juce::Component&) *a.getBarTrack()
                              : juce::String (c.lane) == "sections" ? (juce::Component&) *a.getSectionTrack()
                                                                     : (juce::Component&) *a.getChordTrack();

        // Wheel and pinch go straight to the lane, not to the work area.
        const auto e = f.event (lane, { 499.0f, 10.0f }, {});
        if (c.pinch)
            lane.mouseMagnify (e, 2.0f);
        else
            lane.mouseWheelMove (e, juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false });

        const auto visible = f.app.m_viewAreaModel.visibleRange.get();
        EXPECT_NEAR (visible.getStart(), c.expected.getStart(), 1e-6);
        EXPECT_NEAR (visible.getEnd(), c.expected.getEnd(), 1e-6);
    }
}

TEST (WaveformWorkArea, ADestroyedLaneIsNoLongerTheActiveOne)
{
    Area f;
    auto& a = *f.area;
    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE (kind == 0 ? "bar lane" : "marker lane");
        // Each lane is made outside the work area and owned here, so destroying it shows whether
        // the area forgets it.
        std::unique_ptr<TrackBaseComponent> lane;
        if (kind == 0)
            lane = std::make_unique<BarTrack> (f.app.m_viewAreaModel, f.app.m_transportModel, f.app.m_beatsModel);
        else
            lane = std::make_unique<MarkerTrack> (juce::ValueTree (IDs::SectionTimings), "Section", &f.app.m_viewAreaModel,
                                                  &f.app.m_beatsModel, MarkerTrack::makeGenericMarker, 0x231000e, "section", true);
        lane->setSize (200, 30);
        // A right press and release makes the lane active even though the area never added it as a
        // child.
        a.mouseDown (f.event (*lane, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        a.mouseUp (f.event (*lane, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        ASSERT_EQ (a.getActiveTrack(), lane.get());

        lane.reset();
        EXPECT_EQ (a.getActiveTrack(), nullptr);
    }
}

TEST (WaveformWorkArea, AHiddenLaneStopsTakingTheLaneCommands)
{
    Area f;
    auto& a = *f.area;
    auto& commands = f.app.m_commandManager;
    using Target = juce::ApplicationCommandTarget*;

    struct Case
    {
        int type;
        MarkerTrack* lane;
        const juce::Identifier& treeType;
    };
    // The chord lane and the section lane go through the same steps.
    for (const auto& c : { Case { WaveformWorkArea::chordTrack, a.getChordTrack(), IDs::Chords },
                           Case { WaveformWorkArea::sectionTrack, a.getSectionTrack(), IDs::SectionTimings } })
    {
        SCOPED_TRACE (c.type);
        juce::ValueTree tree (c.treeType);
        tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 0.0 }, { IDs::endTime, 50.0 }, { IDs::markerText, "A" } }),
                          nullptr);
        auto& lane = *c.lane;
        lane.setMarkerTree (tree, nullptr);
        // The lane's commands are registered so that invoking them can reach it as the first
        // target.
        commands.registerAllCommandsForTarget (&lane);
        a.setTrackVisible (c.type, true);

        // The press makes the lane active and the command target. Copying the selected marker
        // leaves something on its clipboard for paste to use.
        a.mouseDown (f.event (lane, { 5.0f, 5.0f }, left));
        lane.selectMarker (&lane.getMarker (0));
        lane.copySelectedMarkers();
        ASSERT_EQ (commands.getFirstCommandTarget (0), (Target) &lane);

        // Hiding another lane leaves the pressed one the target.
        a.setTrackVisible (WaveformWorkArea::notesTrack, false);
        EXPECT_EQ (commands.getFirstCommandTarget (0), (Target) &lane);
        a.setTrackVisible (WaveformWorkArea::notesTrack, true);

        // Hiding the pressed lane clears the active lane and the target, so delete and paste both
        // fail and the tree keeps its one marker.
        a.setTrackVisible (c.type, false);
        EXPECT_EQ (a.getActiveTrack(), nullptr);
        EXPECT_NE (commands.getFirstCommandTarget (0), (Target) &lane);
        for (auto id : { juce::StandardApplicationCommandIDs::del, juce::StandardApplicationCommandIDs::paste })
        {
            EXPECT_FALSE (commands.invokeDirectly (id, false)) << id;
            EXPECT_EQ (tree.getNumChildren(), 1) << id;
        }

        // The lane is shown again and the commands cleared before the next case.
        a.setTrackVisible (c.type, true);
        commands.clearCommands();
    }

    // The first target and the follow suspend count are put back for later tests.
    commands.setFirstCommandTarget (nullptr);
    f.app.m_viewAreaModel.m_followSuspendCount = 0;
}

TEST (WaveformWorkArea, ThePressedLaneTakesTheLaneCommandsAndAPressInsideALaneIsOneOnIt)
{
    Area f;
    auto& a = *f.area;
    auto& commands = f.app.m_commandManager;
    juce::ValueTree chords (IDs::Chords);
    juce::ValueTree sections (IDs::SectionTimings);
    for (auto* tree : { &chords, &sections })
        tree->appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 0.0 }, { IDs::endTime, 50.0 }, { IDs::markerText, "A" } }),
                           nullptr);
    auto& chordLane = *a.getChordTrack();
    auto& barLane = *a.getBarTrack();
    chordLane.setMarkerTree (chords, nullptr);
    a.getSectionTrack()->setMarkerTree (sections, nullptr);
    commands.registerAllCommandsForTarget (&chordLane);
    using Target = juce::ApplicationCommandTarget*;

    // The section lane is pressed first. The chord selection is then made and the chord lane
    // pressed, which keeps its own selection and takes the command target.
    a.mouseDown (f.event (*a.getSectionTrack(), { 5.0f, 5.0f }, left));
    ASSERT_EQ (a.getActiveTrack(), a.getSectionTrack());
    chordLane.selectMarker (&chordLane.getMarker (0));
    a.mouseDown (f.event (chordLane, { 5.0f, 5.0f }, left));
    EXPECT_EQ (a.getActiveTrack(), &chordLane);
    EXPECT_EQ (chordLane.getSelection().size(), 1);
    EXPECT_EQ (commands.getFirstCommandTarget (0), (Target) &chordLane);

    // Ctrl+C from the menu or the keys reaches the lane without its having the focus.
    juce::ApplicationCommandInfo info (juce::StandardApplicationCommandIDs::copy);
    // The command manager finds the chord lane for copy without keyboard focus, and invoking copy
    // puts the one selected marker on its clipboard.
    EXPECT_EQ (commands.getTargetForCommand (juce::StandardApplicationCommandIDs::copy, info), (Target) &chordLane);
    EXPECT_TRUE (commands.invokeDirectly (juce::StandardApplicationCommandIDs::copy, false));
    EXPECT_EQ (chordLane.getClipboard().getNumChildren(), 1);

    // A lane waiting for its analysis takes no edits from the keys either, as none from the mouse.
    a.setTracksBusy (false, true, false, false, true);
    for (auto id : { juce::StandardApplicationCommandIDs::del, juce::StandardApplicationCommandIDs::cut,
                     juce::StandardApplicationCommandIDs::paste })
        EXPECT_FALSE (commands.invokeDirectly (id, false)) << id;
    EXPECT_EQ (chords.getNumChildren(), 1);
    EXPECT_EQ (chordLane.getSelection().size(), 1);
    a.setTracksBusy (false, false, false, false, true);

    // A press on a loop handle inside the bar lane is a press on the bar lane.
    auto& handle = barLane.m_loopMarker.m_innerStart;
    ASSERT_TRUE (barLane.isParentOf (&handle));
    // The handle is a child of the bar lane, so a right press on it makes the bar lane active and
    // the target and clears the chord lane's selection.
    a.mouseDown (f.event (handle, { 1.0f, 1.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (a.getActiveTrack(), &barLane);
    EXPECT_EQ (commands.getFirstCommandTarget (0), (Target) &barLane);
    EXPECT_EQ (chordLane.getSelection().size(), 0);

    // A press outside every lane gives the lane commands back (to the main component, here none).
    a.mouseDown (f.event (*a.getWaveformView(), { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (a.getActiveTrack(), nullptr);
    EXPECT_NE (commands.getFirstCommandTarget (0), (Target) &barLane);

    // Nor does the command manager keep a reference lane that leaves.
    auto extra = std::make_shared<ReferenceLane>();
    extra->lane = std::make_unique<MarkerTrack> (juce::ValueTree (IDs::SectionTimings), "Section", &f.app.m_viewAreaModel,
                                                 &f.app.m_beatsModel, MarkerTrack::makeGenericMarker, 0x231000e, "section", true);
    // A reference lane added under a name becomes active and the target when pressed. Removing it
    // drops it as the target.
    a.addReferenceTrack (extra, "Reference");
    a.mouseDown (f.event (*extra->lane, { 5.0f, 5.0f }, left));
    ASSERT_EQ (commands.getFirstCommandTarget (0), (Target) extra->lane.get());
    a.removeReferenceTrack (extra.get());
    EXPECT_NE (commands.getFirstCommandTarget (0), (Target) extra->lane.get());

    commands.setFirstCommandTarget (nullptr);
    commands.clearCommands();
    f.app.m_viewAreaModel.m_followSuspendCount = 0;
}

TEST (WaveformWorkArea, AReleaseMovesThePlayheadUnsnappedOnlyWhenTheTransportAsks)
{
    Area f (1000, 400);
    auto& a = *f.area;
    auto& transport = f.app.m_transportModel;
    f.showBarsEveryTwoSeconds (SnappingValue::Bar);
    transport.playState = TransportModel::PlayState::Stopped;
    auto& view = *a.getWaveformView();
    const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

    struct Case { bool moveOnRelease; juce::ModifierKeys mods; double expected; };
    // Without move on release, the press snaps to the 2 s bar and the release does nothing. With
    // it, the release moves the playhead unsnapped to 3.3 s. With Ctrl held, neither the press nor
    // the release moves it from 0.5 s.
    for (const auto& c : { Case { false, left, 2.0 }, Case { true, left, 3.3 }, Case { true, ctrlLeft, 0.5 } })
    {
        SCOPED_TRACE (testing::Message() << c.moveOnRelease << " " << c.mods.getRawFlags());
        // Each case starts with the playhead at 0.5 s. At 50 px a second the press at 130 px is
        // 2.6 s and the release at 165 px is 3.3 s.
        transport.SetPlayheadTime (false, 0.5);
        transport.SetMoveOnRelease (c.moveOnRelease);
        // Pressed at 2.6 s (snapped to the bar at 2 s unless Ctrl is held), released at 3.3 s.
        a.mouseDown (f.event (view, { 130.0f, 10.0f }, c.mods));
        a.mouseUp (f.event (view, { 165.0f, 10.0f }, c.mods, juce::Point<float> (130.0f, 10.0f)));
        EXPECT_NEAR (transport.playheadTime.get(), c.expected, 1e-6);
    }

    transport.SetMoveOnRelease (false);
    f.app.m_viewAreaModel.m_followSuspendCount = 0;
}

TEST (WaveformWorkArea, ANewSongsAudioEndsFixedBpmEditingOfTheOldGrid)
{
    Area f;
    auto& bars = *f.area->getBarTrack();
    auto list = std::make_shared<BeatTimings>();
    for (int i = 0; i < 4; ++i)
        list->push_back ({ 2.0f * (float) i, i, 1, 0 });
    f.app.m_beatsModel.SetBeatTimings (list, true, nullptr, true);

    // The menu result switches the bar lane into fixed-BPM editing of the current grid.
    bars.popupMenuResult (BarTrack::editFixedBpmItem);
    ASSERT_TRUE (bars.m_editFixedBpm);

    // Setting a new audio file on the audio model ends that editing.
    f.app.m_audioModel.SetAudioSource ("next.wav", nullptr, false, AudioFileLoader::Finished);
    EXPECT_FALSE (bars.m_editFixedBpm);
}
