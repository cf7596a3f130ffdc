/*
 * Tests the bar lane, its bar-line drawer and the loop-region bar editor. Covered are the static
 * helpers that pick label and ruler steps and format times, the layout and paint results, strip
 * drags that make loops, grid-editing gestures and their undo steps, menu and command states,
 * beats-file export, and snapshots in two themes. The Lane fixture builds a scoped app with bars
 * every 2 s and a 1000 px lane showing 0..10 s, so a second is 100 px and a bar is 200 px. Its
 * helpers build mouse events aimed at the lane and read bar times back from the beats model.
 */
#include "jobs/Analyzers.h"
#include "models/Identifiers.h"
#include "models/TimeSignatureDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/tracks/BarEditorInLoopRegion.h"
#include "ui/tracks/BarLineDrawer.h"
#include "ui/tracks/BarTrack.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Mods = juce::ModifierKeys;

// Builds count bar entries spaced `seconds` apart, so entry i starts at i * seconds. For example,
// (2, 3) gives times 0, 2 and 4.
std::shared_ptr<BeatTimings> barsEvery (float seconds, int count)
{
    auto list = std::make_shared<BeatTimings>();
    for (int i = 0; i < count; ++i)
        list->push_back ({ (float) i * seconds, i, 1, 0 });
    return list;
}

// Each tuple becomes one Marker child holding its start time, signature text and bar number. The
// children are appended without an undo manager, so setting up a test leaves no undo step behind.
juce::ValueTree signatures (std::initializer_list<std::tuple<double, const char*, int>> markers)
{
    juce::ValueTree tree (IDs::TimeSigs);
    for (const auto& [start, text, bar] : markers)
        tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::markerText, text }, { IDs::barNumber, bar } }), nullptr);
    return tree;
}

/** A 100 s song with 4/4 bars every 2 s; the bar lane is 1000 x 40 px and shows 0..10 s (100 px a second). */
struct Lane
{
    // The song length, bar list and snapping are set before the lane is built. Snapping is None,
    // so a gesture lands exactly where the pointer ends: 450 px is 4.5 s. The undo manager is
    // attached before any edit, so every edit a test makes is recorded on `undo`.
    Lane()
    {
        app.m_audioModel.audioLength = 100.0;
        beats.SetAudioLength (100.0);
        beats.SetBeatTimings (barsEvery (2.0f, 51), true, nullptr, true);
        beats.SetSnapping (SnappingValue::None, nullptr);
        app.m_viewAreaModel.totalRange = juce::Range<double> (0.0, 100.0);
        app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 10.0 });
        lane = std::make_unique<BarTrack> (app.m_viewAreaModel, app.m_transportModel, beats);
        lane->m_undoManager = &undo;
        lane->setBounds (0, 0, 1000, 40);
    }

    // Builds a one-click mouse event at (x, y) with zero pressure and orientation. The lane is
    // both the event component and the originator, so the lane's handlers see positions in their
    // own coordinates.
    juce::MouseEvent event (float x, float y, Mods mods = Mods::leftButtonModifier)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 lane.get(), lane.get(), juce::Time(), { x, y }, juce::Time(), 1, false };
    }

    /** Press, drag and release in the lane's lower part (below the strip). */
    void gesture (float from, float to, Mods mods, float y = 30.0f)
    {
        // The move comes first, so the lane sees the pointer and modifiers before the press. Down
        // and drag carry the left button. Up carries only `mods`, so the button counts as
        // released. The default y of 30 lies below the strip, whose bottom is 20 px.
        lane->mouseMove (event (from, y, mods));
        lane->mouseDown (event (from, y, mods.withFlags (Mods::leftButtonModifier)));
        lane->mouseDrag (event (to, y, mods.withFlags (Mods::leftButtonModifier)));
        lane->mouseUp (event (to, y, mods));
    }

    // Reads the first `count` entries of the current bar list, which must hold at least that many.
    std::vector<float> barTimes (int count) const
    {
        std::vector<float> times;
        for (int i = 0; i < count; ++i)
            times.push_back ((*beats.GetBeatTimings())[(size_t) i].time);
        return times;
    }

    // Members are destroyed in reverse order, so the lane goes first and the undo manager and app
    // go last. Anything the lane refers to therefore outlives it.
    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    BeatsDataModel& beats = app.m_beatsModel;
    juce::UndoManager undo;
    std::unique_ptr<BarTrack> lane;
};
} // namespace

// Narrower bars get sparser labels. Bars of 44 or 30 px are labelled every bar, 29 px every 2nd, 8
// px every 4th and 100/30 px every 16th. A width of 0 falls back to 1.
TEST (BarTrack, LabelStepsAndRulers)
{
    struct Step { double barPx; int step; };
    for (auto c : { Step { 100.0 / 30.0, 16 }, Step { 44, 1 }, Step { 30, 1 }, Step { 29, 2 }, Step { 8, 4 }, Step { 0, 1 } })
        EXPECT_EQ (BarTrack::labelStepForBarWidth (c.barPx), c.step) << c.barPx;

    struct Ruler { double length; int width; double minutes, seconds; };
    // Each case gives a visible length in seconds, the lane width in pixels, and the expected
    // minutes and seconds ruler steps. For example, 10 s over 1000 px steps by 1 on both rulers.
    for (auto c : { Ruler { 5.0, 40, 10.0, 8.0 }, Ruler { 10.0, 1000, 1.0, 1.0 }, Ruler { 600.0, 1000, 100.0, 32.0 } })
    {
        EXPECT_DOUBLE_EQ (BarTrack::minutesRulerStep (c.length, c.width), c.minutes) << c.length;
        EXPECT_DOUBLE_EQ (BarTrack::secondsRulerStep (c.length, c.width), c.seconds) << c.length;
    }

    EXPECT_EQ (BarTrack::minutesText (43.0), "0:43");
    EXPECT_EQ (BarTrack::minutesText (70.0), "1:10");
    // 3599.9 s shows as 59:59, not 60:00, so the fraction is dropped rather than rounded.
    EXPECT_EQ (BarTrack::minutesText (3599.9), "59:59");
}

TEST (BarTrack, LayoutPaintPublishesTheLabelStep)
{
    Lane f;
    // Layout puts the text one pixel below the 20 px strip and gives the loop marker the full
    // width, from y 2 to y 25.
    EXPECT_EQ (f.lane->m_textTop, 21);
    EXPECT_EQ (f.lane->m_stripBottom, 20);
    EXPECT_EQ (f.lane->m_loopMarker.getBounds(), juce::Rectangle<int> (0, 2, 1000, 23));

    // 60 s over 100 px makes each 2 s bar 100 / 60 * 2 = 3.33 px wide, which is the 100/30 px case
    // that labels every 16th bar.
    f.app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 60.0 });
    f.lane->setSize (100, 40);
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    juce::Graphics g (image);
    f.lane->paint (g);
    EXPECT_EQ (f.lane->m_labelStep, 16);
    EXPECT_EQ (f.lane->m_firstLabelledBar, 0); // the bar at time 0: never stepped past

    // With 37..97 s visible, the first visible bar starts at 36 s (bar 18). The lane reports bar
    // 17 as its first labelled bar.
    f.app.m_viewAreaModel.SetVisibleRange (nullptr, { 37.0, 97.0 }); // starts in bar 18: labels from bar 17
    f.lane->paint (g);
    EXPECT_EQ (f.lane->m_firstLabelledBar, 17);
}

TEST (BarTrack, StripDragMakesALoopOnlyWhenLongEnough)
{
    struct Case { float to; bool escape; bool loops; };
    // A press at 200 px (2 s) in the strip, at y 5, is dragged to a case's end point. A drag of 29
    // px makes no loop and 30 px does. Escape after the press cancels even a 200 px drag.
    for (auto c : { Case { 229, false, false }, Case { 230, false, true }, Case { 400, true, false } })
    {
        Lane f;
        f.lane->mouseDown (f.event (200, 5));
        if (c.escape)
            f.lane->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        f.lane->mouseDrag (f.event (c.to, 5));
        f.lane->mouseUp (f.event (c.to, 5, {}));

        EXPECT_EQ (f.app.m_transportModel.isLooping.get(), c.loops) << c.to;
        if (c.loops)
        {
            // The loop runs from the pressed point to the release point: 230 px gives 2.0..2.3 s.
            EXPECT_EQ (f.app.m_transportModel.loopRegion.get(), juce::Range<float> (2.0f, c.to / 100.0f));
        }
        // A strip drag never leaves a selection behind, whether it makes a loop or not.
        EXPECT_TRUE (f.app.m_transportModel.selectedRange.get().isEmpty());
    }
}

TEST (BarTrack, GridModesEditBarsAsOneUndoStep)
{
    Lane f;
    // Choosing the edit-bar-times menu item switches the lane into its bar-editing mode.
    f.lane->popupMenuResult (BarTrack::editBarTimesItem);
    ASSERT_TRUE (f.lane->m_editBarTimes);

    // No modifier: the whole grid moves.
    f.gesture (400, 450, {});
    // A drag from 400 to 450 px is 0.5 s, so every bar moves by 0.5 s.
    EXPECT_EQ (f.barTimes (4), (std::vector<float> { 0.5f, 2.5f, 4.5f, 6.5f }));
    EXPECT_EQ (f.undo.getUndoDescription(), "Change bar timings");
    ASSERT_TRUE (f.undo.undo());
    EXPECT_EQ (f.barTimes (4), (std::vector<float> { 0, 2, 4, 6 }));

    // Shift: only the grabbed bar line.
    f.gesture (400, 450, Mods::shiftModifier);
    // Shift moves only the line grabbed at 400 px (4 s). Its neighbours stay put.
    EXPECT_EQ (f.barTimes (4), (std::vector<float> { 0, 2, 4.5f, 6 }));
    ASSERT_TRUE (f.undo.undo());

    // Ctrl is the context click; Alt moves the grabbed line and all later ones.
    f.gesture (400, 450, Mods::altModifier);
    // Alt moves the grabbed line at 4 s and every later line by 0.5 s. Earlier lines stay put.
    EXPECT_EQ (f.barTimes (4), (std::vector<float> { 0, 2, 4.5f, 6.5f }));
    ASSERT_TRUE (f.undo.undo());

    // Fixed BPM: a quarter of the pointer's motion, one step.
    f.lane->popupMenuResult (BarTrack::editFixedBpmItem);
    ASSERT_TRUE (f.lane->m_editFixedBpm);
    EXPECT_FALSE (f.lane->m_editBarTimes);
    f.gesture (400, 500, {});
    EXPECT_EQ (f.undo.getUndoDescription(), "Change Fixed BPM");
    // A 100 px drag moves the line at 4 s by 25 px, to 4.25 s. Two bars now span 4.25 s, so each
    // bar is 2.125 s, and 4 beats in 2.125 s is about 113 BPM.
    EXPECT_NEAR (f.barTimes (3)[2], 4.25f, 0.02f); // the line at 4 s follows 25 px: 4/4 at 113 BPM
    ASSERT_TRUE (f.undo.undo());
    EXPECT_EQ (f.barTimes (4), (std::vector<float> { 0, 2, 4, 6 }));
    // Nothing is left to undo, so each gesture above added exactly one undo step.
    EXPECT_FALSE (f.undo.canUndo());
}

TEST (BarTrack, FixedBpmNeedsTwoBarsAndAddABarNeedsABarLine)
{
    Lane f;
    // A click 50 px after the bar line at 200 px may add a bar. A click 3 px after it may not.
    EXPECT_TRUE (f.lane->canAddBarAt (250));
    EXPECT_FALSE (f.lane->canAddBarAt (203));

    // The add-bar item works at the last mouse-down position, so the test sets that position
    // directly.
    f.lane->m_mouseDownPos = { 250, 30 };
    f.lane->popupMenuResult (BarTrack::addBarItem);
    // A new bar at 2.5 s is inserted between the lines at 2 s and 4 s, and the later lines stay
    // where they were.
    EXPECT_EQ (f.barTimes (4), (std::vector<float> { 0, 2, 2.5f, 4 }));
    EXPECT_EQ (f.undo.getUndoDescription(), "Insert bar");

    // With an empty bar list, adding a bar does nothing and fixed-BPM mode refuses to turn on.
    f.beats.SetBeatTimingsAsIs (std::make_shared<BeatTimings>(), true, nullptr, true);
    EXPECT_FALSE (f.lane->canAddBarAt (250));
    f.lane->popupMenuResult (BarTrack::addBarItem); // no bar entry: nothing happens
    EXPECT_TRUE (f.beats.GetBeatTimings()->empty());
    f.lane->popupMenuResult (BarTrack::editFixedBpmItem);
    EXPECT_FALSE (f.lane->m_editFixedBpm);
}

TEST (BarTrack, LaneComesBackAfterTheAnalysisGauge)
{
    Lane f;
    auto gauge = std::make_shared<GuiAttachment>();
    // While the analysis gauge is shown, it becomes a child of the lane and the lane is disabled.
    // Hiding the gauge undoes both.
    f.lane->showGauge (gauge);
    EXPECT_FALSE (f.lane->isEnabled());
    EXPECT_EQ (gauge->getParentComponent(), f.lane.get());
    f.lane->hideGauge (gauge);
    EXPECT_TRUE (f.lane->isEnabled());
    EXPECT_EQ (gauge->getParentComponent(), nullptr);
}

TEST (BarTrack, BeatsFileTextAndWriting)
{
    Lane f;
    // Three bars 2 s apart in 4/4 give beats 0.5 s apart. Each line is a time with three decimals,
    // a tab and the beat number within the bar; the count wraps to 1 at each bar line (2.000 s).
    f.beats.SetBeatTimings (barsEvery (2.0f, 3), true, nullptr, true);
    const auto text = BarTrack::makeBeatsFileText (f.beats);
    EXPECT_TRUE (text.startsWith ("0.500\t2\n1.000\t3\n1.500\t4\n2.000\t1\n")) << text;

    const auto folder = testsupport::freshOutputFolder ("BeatsExport");
    // `.beats` is added only when the name has no extension, so `song.txt` keeps its name.
    EXPECT_EQ (BarTrack::withBeatsExtension (folder.getChildFile ("song")).getFileName(), "song.beats");
    EXPECT_EQ (BarTrack::withBeatsExtension (folder.getChildFile ("song.txt")).getFileName(), "song.txt");

    const auto file = folder.getChildFile ("song.beats");
    ASSERT_TRUE (BarTrack::writeBeatsFile (f.beats, file).wasOk());
    EXPECT_EQ (file.loadFileAsString(), text);

    // A file that cannot be written is an error, not a silent success.
    const auto notAFolder = folder.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    // The target's parent is an ordinary file, so the write cannot succeed, and the returned
    // Result reports failure.
    EXPECT_TRUE (BarTrack::writeBeatsFile (f.beats, notAFolder.getChildFile ("song.beats")).failed());
}

TEST (BarLineDrawer, LineListFollowsSnappingAndBarWidth)
{
    Lane f;
    juce::Component owner;
    owner.setSize (1000, 20);
    // The drawer takes the lane's label step and first labelled bar, which are set by hand below
    // instead of by painting.
    BarLineDrawer drawer (owner, f.lane.get(), f.app.m_viewAreaModel, f.app.m_transportModel, f.beats);
    f.lane->m_firstLabelledBar = 0;
    f.lane->m_labelStep = 1;

    // Collects the kinds of the lines between the first bar line and the next one.
    const auto kinds = [&] (int width)
    {
        std::vector<BarLineDrawer::Line::Kind> inner;
        const auto lines = drawer.collectLines (width);
        // The lines inside the first bar, after its bar line.
        for (size_t i = 1; i < lines.size() && lines[i].kind != BarLineDrawer::Line::bar; ++i)
            inner.push_back (lines[i].kind);
        return inner;
    };
    using K = BarLineDrawer::Line::Kind;

    f.beats.SetSnapping (SnappingValue::Sixteenth, nullptr);
    // The drawer keeps its own snapping value, set here alongside the model's.
    drawer.m_snapping = (int) SnappingValue::Sixteenth;
    // Bars of 200 px with sixteenth snapping give 16 parts and so 15 inner lines. Every 4th line
    // (index 3) is a beat line; the lines between beats are fine lines.
    auto sixteenths = kinds (1000); // bars 200 px: 16 parts
    ASSERT_EQ (sixteenths.size(), 15u);
    EXPECT_EQ (sixteenths[3], K::beat);
    EXPECT_EQ (sixteenths[0], K::fine);

    // 20 s over 1000 px halves the bars to 100 px. Sixteenths are then thinned to eighths, giving
    // 7 inner lines with a beat line every 2nd.
    f.app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 20.0 }); // bars 100 px: 8 parts
    auto eighths = kinds (1000);
    ASSERT_EQ (eighths.size(), 7u);
    EXPECT_EQ (eighths[1], K::beat);
    EXPECT_EQ (eighths[0], K::fine);

    f.beats.SetSnapping (SnappingValue::HalfNote, nullptr);
    drawer.m_snapping = (int) SnappingValue::HalfNote;
    const auto halves = drawer.collectLines (1000);
    // With half-note snapping at 50 px a second, the second line is a beat line one second in, at
    // 50.25 px.
    EXPECT_EQ (halves[1], (BarLineDrawer::Line { 50.25f, K::beat }));

    // A 3/4 signature with beat snapping gives two inner beat lines per bar. At 300 px for 20 s,
    // bars are only 30 px wide and get no inner lines.
    f.app.m_timeSignatureModel.SetTree (signatures ({ { 0.0, "3/4", 0 } }), nullptr);
    f.beats.SetSnapping (SnappingValue::Beat, nullptr);
    drawer.m_snapping = (int) SnappingValue::Beat;
    EXPECT_EQ (kinds (1000), (std::vector<K> { K::beat, K::beat }));
    EXPECT_TRUE (kinds (300).empty()); // bars of 30 px: too narrow for beat lines

    // Thinned bar lines draw every step-th bar and no sub-lines.
    f.lane->m_labelStep = 4;
    const auto thinned = drawer.collectLines (1000);
    ASSERT_GE (thinned.size(), 2u);
    // A label step of 4 draws every 4th bar line: 4 bars × 2 s × 50 px = 400 px apart.
    EXPECT_EQ (thinned[1].x - thinned[0].x, 400.0f);
}

TEST (BarEditor, AppliesBarsOrTempoAndRefusesAcrossSignatures)
{
    Lane f;
    auto& transport = f.app.m_transportModel;
    transport.SetLoopRegion (nullptr, 10.0f, 20.0f);
    // The loop 10..20 s holds five 2 s bars, so asking for 5 bars leaves the bar at 12 s where it
    // was.
    ASSERT_TRUE (BarEditorInLoopRegion::applyToLoopRegion (transport, f.beats, &f.undo, true, 5, 0.0f));
    EXPECT_EQ (f.undo.getUndoDescription(), "Modify Bars in Loop Region");
    EXPECT_NEAR ((*f.beats.GetBeatTimings())[6].time, 12.0f, 1e-4);

    transport.SetLoopRegion (nullptr, 10.0f, 21.0f);
    // A fixed-tempo edit over 10..21 s adds a second undo step. Undoing both restores the original
    // grid, with bar 10 back at 20 s.
    ASSERT_TRUE (BarEditorInLoopRegion::applyToLoopRegion (transport, f.beats, &f.undo, false, 0, 120.0f));
    ASSERT_TRUE (f.undo.undo());
    ASSERT_TRUE (f.undo.undo());
    EXPECT_NEAR ((*f.beats.GetBeatTimings())[6].time, 12.0f, 1e-4);
    EXPECT_NEAR ((*f.beats.GetBeatTimings())[10].time, 20.0f, 1e-4);

    // A 3/4 signature starts at 12 s (bar 6). A loop across it is refused and the bar count stays
    // the same. A loop ending exactly at 12 s is accepted.
    f.app.m_timeSignatureModel.SetTree (signatures ({ { 0.0, "4/4", 0 }, { 12.0, "3/4", 6 } }), nullptr);
    const auto before = *f.beats.GetBeatTimings();
    transport.SetLoopRegion (nullptr, 10.0f, 14.0f);
    EXPECT_FALSE (BarEditorInLoopRegion::applyToLoopRegion (transport, f.beats, &f.undo, true, 5, 0.0f));
    EXPECT_EQ (f.beats.GetBeatTimings()->size(), before.size());
    transport.SetLoopRegion (nullptr, 8.0f, 12.0f); // ends on the next signature's start
    EXPECT_TRUE (BarEditorInLoopRegion::applyToLoopRegion (transport, f.beats, &f.undo, true, 2, 0.0f));

    // The editor's switches follow the sliders.
    BarEditorInLoopRegion editor (8, 120.0f, 120.0f);
    EXPECT_EQ (editor.m_okButton.getBounds(), juce::Rectangle<int> (95, 95, 70, 30));
    EXPECT_EQ (editor.m_cancelButton.getBounds(), juce::Rectangle<int> (175, 95, 70, 30));
    // Moving a slider turns on its own switch. Moving the BPM slider back to its starting value
    // leaves the fixed-BPM switch on.
    editor.m_bpmSlider.setValue (121.0, juce::sendNotificationSync);
    EXPECT_TRUE (editor.m_useFixedBpm.getToggleState());
    editor.m_bpmSlider.setValue (120.0, juce::sendNotificationSync);
    EXPECT_TRUE (editor.m_useFixedBpm.getToggleState());
    editor.m_barCountSlider.setValue (9.0, juce::sendNotificationSync);
    EXPECT_TRUE (editor.m_useBarCount.getToggleState());
}

TEST (BarTrack, DrawsInLightAndDarkThemes)
{
    // The loop is drawn once in a dark theme and once in a light theme. Each theme gets a fresh
    // themes folder, and the look-and-feel is the default while the lanes exist.
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        AppTheme theme;
        theme.setThemesFolder (testsupport::freshOutputFolder (juce::String ("BarLane_") + themeName).getChildFile ("themes"));
        AppLookAndFeel lnf;
        lnf.SetTheme (&theme);
        theme.loadThemeFile (themeName);
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

        {
            Lane f;
            auto& transport = f.app.m_transportModel;
            transport.SetLoopRegion (nullptr, 2.0f, 6.0f);
            transport.SetLoopInnerRegion ({ 2.5f, 5.0f }, nullptr);
            transport.SetLooping (true);
            transport.playheadTime = 3.3;
            f.app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.5, 10.5 });

            // With no known beats, the second lane draws its minutes ruler instead of bars.
            Lane ruler; // before any analysis: the minutes ruler
            ruler.lane->m_beatsKnown = 0;

            juce::Component holder;
            holder.setSize (1000, 90);
            holder.addAndMakeVisible (*f.lane);
            f.lane->setBounds (0, 0, 1000, 40);
            holder.addAndMakeVisible (*ruler.lane);
            ruler.lane->setBounds (0, 50, 1000, 40);
            // The holder goes on the desktop and messages are pumped, so both lanes paint before
            // the snapshot is taken.
            holder.addToDesktop (0);
            holder.setVisible (true);
            testsupport::pumpMessagesFor (50);

            const auto file = testsupport::saveSnapshot (holder, juce::String ("BarLane_") + juce::String (themeName).removeCharacters (" "));
            EXPECT_TRUE (file.existsAsFile());
            holder.removeFromDesktop();
        }

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

TEST (BarTrack, MenuStatesAndCommands)
{
    Lane f;
    f.app.m_timeSignatureModel.SetTree (signatures ({ { 0.0, "4/4", 0 } }), nullptr);

    // Maps every item ID in the context menu built for pointer x to whether the item is enabled.
    // Items with ID 0 are skipped.
    const auto states = [&] (int x)
    {
        std::map<int, bool> enabled;
        for (juce::PopupMenu::MenuItemIterator it (f.lane->buildContextMenu (x)); it.next();)
            if (it.getItem().itemID != 0)
                enabled[it.getItem().itemID] = it.getItem().isEnabled;
        return enabled;
    };

    auto menu = states (250);
    EXPECT_TRUE (menu[BarTrack::addBarItem]);
    EXPECT_FALSE (menu[BarTrack::modifyBarsItem]); // not looping
    EXPECT_TRUE (menu[BarTrack::editFixedBpmItem]);
    EXPECT_FALSE (menu[BarTrack::zoomToFitLoopCommand]);
    // At 202 px, 2 px from the bar line at 200 px, no bar may be added.
    EXPECT_FALSE (states (202)[BarTrack::addBarItem]); // 2 px from a bar line

    // `algorithmsIdle` is a static flag shared by every test. It is set back to true before the
    // remaining checks.
    Analyzers::algorithmsIdle = false;
    menu = states (250);
    EXPECT_FALSE (menu[BarTrack::editBarTimesItem]);
    EXPECT_FALSE (menu[BarTrack::saveBeatsItem]);
    juce::ApplicationCommandInfo info (BarTrack::doubleBpmCommand);
    f.lane->getCommandInfo (BarTrack::doubleBpmCommand, info);
    EXPECT_TRUE ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0); // not while analysis runs
    Analyzers::algorithmsIdle = true;

    info = juce::ApplicationCommandInfo (BarTrack::doubleBpmCommand);
    f.lane->getCommandInfo (BarTrack::doubleBpmCommand, info);
    EXPECT_EQ (info.shortName, "Double BPM");
    // Double BPM is disabled exactly when the average tempo is 150 BPM or more.
    EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0, f.beats.GetAvgBpm() >= 150.0f);

    const auto before = f.beats.GetBeatTimings()->size();
    // Doubling adds bar entries, and the undo step is named after the command. An unknown command
    // ID is not handled, so `perform` returns false.
    ASSERT_TRUE (f.lane->perform (juce::ApplicationCommandTarget::InvocationInfo (BarTrack::doubleBpmCommand)));
    EXPECT_GT (f.beats.GetBeatTimings()->size(), before);
    EXPECT_EQ (f.undo.getUndoDescription(), "Double BPM"); // the command's own name
    ASSERT_TRUE (f.lane->perform (juce::ApplicationCommandTarget::InvocationInfo (BarTrack::halveBpmCommand)));
    EXPECT_EQ (f.undo.getUndoDescription(), "Halve BPM");
    EXPECT_FALSE (f.lane->perform (juce::ApplicationCommandTarget::InvocationInfo (0x123)));
}
