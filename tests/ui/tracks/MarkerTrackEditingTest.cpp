/*
 * Drives MarkerTrack editing through synthetic mouse events, key presses and direct calls, then
 * checks the marker ValueTree, the lane's selection and the UndoManager. The Lane fixture fills a
 * marker tree without undo, points the lane at a view showing 0..10 s of a 100 s song over 1000
 * px, attaches the tree together with its own UndoManager and lays the markers out. Its helpers
 * click or drag at pixel positions and read back texts, start times and selected indices. Each
 * test builds a fresh Lane, so undo history and selection never carry over from one test to the
 * next.
 */
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/tracks/BarTrack.h"
#include "ui/tracks/MarkerTrack.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Mods = juce::ModifierKeys;

// Every marker gets the same colour; callers append it with a null undo manager, so building a
// fixture leaves nothing to undo.
juce::ValueTree makeMarker (double start, double end, const juce::String& text)
{
    return juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, text },
                                           { IDs::markerColor, "ff6fa8dc" } });
}

/** A lane 1000 px wide showing 0..10 s of a 100 s song (100 px a second). */
struct Lane
{
    // The tree is filled before setMarkerTree, so the lane receives all markers at once; the
    // contiguous test relies on this to expect its repaired load with no undo step.
    explicit Lane (bool contiguous, std::initializer_list<std::tuple<double, double, const char*>> markers)
    {
        for (const auto& [start, end, text] : markers)
            tree.appendChild (makeMarker (start, end, text), nullptr);

        view.totalRange = juce::Range<double> (0.0, 100.0);
        // 1000 px over 10 s gives 100 px a second, so x = 250 is 2.5 s and a 4 px drag is 0.04 s.
        view.SetVisibleRange (nullptr, { 0.0, 10.0 });
        lane.setContiguous (contiguous);
        lane.setName ("Test");
        lane.setViewArea (&view);
        lane.setBounds (0, 0, 1000, 30);
        lane.setMarkerTree (tree, &undo);
        lane.layoutMarkers (true, true);
    }

    // The event lies at y = 10 inside the 30 px lane; a negative downX means the press happened
    // where the event is, which is what a single click needs, while drag passes its starting x so
    // the lane sees the real drag distance.
    juce::MouseEvent event (float x, Mods mods, float downX = -1.0f)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &lane, &lane, juce::Time(), { downX < 0 ? x : downX, 10.0f }, juce::Time(), 1, false };
    }

    void click (float x, Mods mods = {})
    {
        // The press carries the left button flag but the release carries only the caller's keys,
        // as a real button-up would.
        lane.mouseDown (event (x, mods.withFlags (Mods::leftButtonModifier)));
        lane.mouseUp (event (x, mods));
    }

    // Two drag events, one at the midpoint and one at the target, both report the press at from;
    // drag (150, 154) thus sends 152 and then 154, a total of 4 px.
    void drag (float from, float to, Mods mods = {})
    {
        const auto held = mods.withFlags (Mods::leftButtonModifier);
        lane.mouseDown (event (from, held));
        lane.mouseDrag (event ((from + to) / 2, held, from));
        lane.mouseDrag (event (to, held, from));
        lane.mouseUp (event (to, mods, from));
    }

    juce::StringArray texts() const
    {
        juce::StringArray result;
        for (const auto& child : tree)
            result.add (child[IDs::markerText].toString());
        return result;
    }

    std::vector<float> starts() const
    {
        std::vector<float> result;
        for (const auto& child : tree)
            result.push_back ((float) (double) child[IDs::startTime]);
        return result;
    }

    std::vector<int> selected() const
    {
        std::vector<int> result;
        // Selection is read from the lane's own marker objects, so indices follow the lane's order
        // rather than the tree's.
        for (int i = 0; i < lane.getNumMarkers(); ++i)
            if (lane.getMarker (i).selected)
                result.push_back (i);
        return result;
    }

    // Members are built in declaration order, so the app exists before the lane, and the undo
    // manager exists before the lane receives its address; the lane, declared last, is destroyed
    // first.
    testsupport::ScopedApp scoped;
    ViewAreaDataModel view;
    juce::UndoManager undo;
    juce::ValueTree tree { IDs::Markers };
    MarkerTrack lane { &undo };
};
} // namespace

// Markers cover 0..80, 100..180, 200..280 and 300..380 px, so x = 250 hits C (index 2), 350 hits
// D, 50 hits A, 150 hits B and 700 hits nothing; A is preselected in every case.
TEST (MarkerTrackEditing, SelectionFollowsTheModifierKeys)
{
    struct Case { const char* what; int preselect; float x; Mods mods; std::vector<int> expected; };
    const Case cases[] = {
        { "plain click keeps only the clicked marker", 0, 250, {}, { 2 } },
        { "shift with a current marker selects the range", 0, 350, Mods::shiftModifier, { 0, 1, 2, 3 } },
        { "shift on a selected marker deselects it", 0, 50, Mods::shiftModifier, {} },
        { "ctrl toggles", 0, 150, Mods::ctrlModifier, { 0, 1 } },
        { "shift with alt changes nothing", 0, 250, Mods (Mods::shiftModifier | Mods::altModifier), { 0 } },
        { "a click on empty space clears", 0, 700, {}, {} },
    };

    for (const auto& c : cases)
    {
        Lane f (false, { { 0, 0.8, "A" }, { 1, 1.8, "B" }, { 2, 2.8, "C" }, { 3, 3.8, "D" } });
        f.lane.selectMarker (&f.lane.getMarker (c.preselect));
        f.click (c.x, c.mods);
        EXPECT_EQ (f.selected(), c.expected) << c.what;
        // However the selection changes, the undo manager ends with no open transaction and
        // nothing to undo.
        EXPECT_TRUE (f.undo.getNumActionsInCurrentTransaction() == 0 && ! f.undo.canUndo()) << c.what;
    }
}

// In a free lane A spans 100..200 px and B spans 400..500 px, so each drag starting at 150 grabs
// A's body.
TEST (MarkerTrackEditing, FreeLaneDragStartsPastThreePixelsAndIsOneUndoStep)
{
    Lane f (false, { { 1, 2, "A" }, { 4, 5, "B" } });

    f.drag (150, 153); // 3 px: only the selection changes
    EXPECT_EQ (f.starts(), (std::vector<float> { 1, 4 }));
    EXPECT_FALSE (f.undo.canUndo());

    f.drag (150, 154); // 4 px: moves
    // Four pixels is 0.04 s, and start and end move together: 1 becomes 1.04 and 2 becomes 2.04.
    EXPECT_NEAR (f.starts()[0], 1.04f, 1e-4);
    EXPECT_NEAR ((float) (double) f.tree.getChild (0)[IDs::endTime], 2.04f, 1e-4);
    EXPECT_EQ (f.undo.getUndoDescription(), "Move Marker");

    // A now starts at 104 px; moving to 0 would shift it by 1.5 s to a negative start, so it is
    // clamped at 0, and the two undos then reverse the two moves one at a time.
    f.drag (150, 0); // stops at 0 s
    EXPECT_EQ (f.starts()[0], 0.0f);
    ASSERT_TRUE (f.undo.undo());
    EXPECT_NEAR (f.starts()[0], 1.04f, 1e-4);
    ASSERT_TRUE (f.undo.undo());
    EXPECT_EQ (f.starts(), (std::vector<float> { 1, 4 }));
}

// After the contiguous load the markers are sorted by start and each end is pulled to the next
// start: A's 1.5 becomes 2.0 and B's 3 becomes 3.5.
TEST (MarkerTrackEditing, ContiguousLoadIsRepairedAndBoundariesDrag)
{
    Lane f (true, { { 2, 3, "B" }, { 0, 1.5, "A" }, { 3.5, 6, "C" } }); // out of order, a gap and an overlap
    EXPECT_EQ (f.texts(), juce::StringArray ({ "A", "B", "C" }));
    EXPECT_EQ ((double) f.tree.getChild (0)[IDs::endTime], 2.0);
    EXPECT_EQ ((double) f.tree.getChild (1)[IDs::endTime], 3.5);
    EXPECT_FALSE (f.undo.canUndo());

    // x = 200 is 2.0 s, where A ends and B begins, so the hit names both neighbours.
    const auto boundary = f.lane.findMarkerAt ({ 200, 10 });
    EXPECT_EQ (boundary.zone, MarkerHit::boundary);
    EXPECT_EQ (boundary.marker, &f.lane.getMarker (0));
    EXPECT_EQ (boundary.second, &f.lane.getMarker (1));
    EXPECT_EQ (f.lane.findMarkerAt ({ 2, 10 }).zone, MarkerHit::none); // the start of the first marker
    // 597 px is 5.97 s, near the end of the last marker, where no boundary is reported.
    EXPECT_EQ (f.lane.findMarkerAt ({ 597, 10 }).zone, MarkerHit::none);

    // Dragging the shared boundary moves A's end and B's start together, here by 60 px, to 2.6 s.
    f.drag (200, 260);
    EXPECT_NEAR ((double) f.tree.getChild (0)[IDs::endTime], 2.6, 1e-4);
    EXPECT_NEAR ((double) f.tree.getChild (1)[IDs::startTime], 2.6, 1e-4);

    // The pointer goes to 9 s, but B's start stops short of C's start at 3.5 by the lane's snap
    // tolerance; two undos bring it back to 2.0.
    f.drag (260, 900); // kept one tolerance (3 px) short of the next boundary
    EXPECT_NEAR ((double) f.tree.getChild (1)[IDs::startTime], 3.5 - f.lane.getSnapTolerance(), 1e-4);
    ASSERT_TRUE (f.undo.undo());
    ASSERT_TRUE (f.undo.undo());
    EXPECT_EQ ((double) f.tree.getChild (1)[IDs::startTime], 2.0);
}

// A covers 0..200 px and C covers 300..600 px; dropping A's body at 450 px puts it after C.
TEST (MarkerTrackEditing, ReorderDragIsOneUndoStep)
{
    Lane f (true, { { 0, 2, "A" }, { 2, 3, "B" }, { 3, 6, "C" }, { 6, 8, "D" } });
    f.drag (100, 450); // the body of A onto C
    EXPECT_EQ (f.texts(), juce::StringArray ({ "B", "C", "A", "D" }));
    // Durations are kept and the markers are packed again from 0: B (1 s) from 0, C (3 s) from 1,
    // A (2 s) from 4; D keeps 6..8.
    EXPECT_EQ (f.starts(), (std::vector<float> { 0, 1, 4, 6 }));
    EXPECT_EQ ((double) f.tree.getChild (3)[IDs::endTime], 8.0);
    EXPECT_EQ (f.undo.getUndoDescription(), "Move Marker");

    ASSERT_TRUE (f.undo.undo());
    EXPECT_EQ (f.texts(), juce::StringArray ({ "A", "B", "C", "D" }));
    EXPECT_EQ (f.starts(), (std::vector<float> { 0, 2, 3, 6 }));
    EXPECT_FALSE (f.undo.canUndo());
}

// Ctrl+Alt on a selected run of a contiguous lane drags the whole run while its outer neighbours
// absorb the change.
TEST (MarkerTrackEditing, RippleMovesARunAndNeverStartsFromTheFirstMarkerAlone)
{
    const Mods ctrlAlt (Mods::ctrlModifier | Mods::altModifier);
    {
        Lane f (true, { { 0, 2, "A" }, { 2, 3, "B" }, { 3, 4, "C" }, { 4, 8, "D" } });
        f.lane.selectMarker (&f.lane.getMarker (1));
        f.lane.selectMarker (&f.lane.getMarker (2));
        // The run B..C starts at 2 s and the pointer ends at 300 px (3 s): the run moves 1 s to
        // 3..5, A stretches to end at 3 and D shrinks to 5..8.
        f.drag (250, 300, ctrlAlt); // the run's start follows the pointer; its neighbours stretch and shrink
        EXPECT_EQ (f.starts(), (std::vector<float> { 0, 3, 4, 5 }));
        EXPECT_EQ ((double) f.tree.getChild (0)[IDs::endTime], 3.0);
        EXPECT_EQ ((double) f.tree.getChild (3)[IDs::endTime], 8.0);
        ASSERT_TRUE (f.undo.undo());
        EXPECT_EQ (f.starts(), (std::vector<float> { 0, 2, 3, 4 }));
    }
    {
        // With only the first marker selected the ripple has no left neighbour to stretch, so the
        // starts stay unchanged.
        Lane f (true, { { 0, 2, "A" }, { 2, 3, "B" }, { 3, 4, "C" } });
        f.lane.selectMarker (&f.lane.getMarker (0));
        f.drag (100, 150, ctrlAlt);
        EXPECT_EQ (f.starts(), (std::vector<float> { 0, 2, 3 }));
    }
}

TEST (MarkerTrackEditing, AddAndRemoveFollowTheSpanRules)
{
    {
        Lane f (true, { { 0, 4, "A" }, { 4, 8, "B" } });
        // At 1.0 s, inside A (0..4), the new marker takes 1..4 and A is cut back to 0..1; the undo
        // text uses the lane's name "Test".
        f.lane.addMarker (-1, -1, nullptr, 1.0f); // inside A: splits it
        EXPECT_EQ (f.starts(), (std::vector<float> { 0, 1, 4 }));
        EXPECT_EQ ((double) f.tree.getChild (0)[IDs::endTime], 1.0);
        EXPECT_EQ ((double) f.tree.getChild (1)[IDs::endTime], 4.0);
        EXPECT_EQ (f.undo.getUndoDescription(), "add Test marker");

        f.lane.removeMarker (&f.lane.getMarker (0)); // the first: the next takes its span
        EXPECT_EQ (f.starts(), (std::vector<float> { 0, 4 }));
        f.lane.removeMarker (&f.lane.getMarker (1)); // any other: the previous takes it
        EXPECT_EQ ((double) f.tree.getChild (0)[IDs::endTime], 8.0);

        // Deleting everything leaves a single marker stretched to the view's 100 s total range.
        f.lane.deleteAllMarkers();
        ASSERT_EQ (f.tree.getNumChildren(), 1);
        EXPECT_EQ (f.tree.getChild (0)[IDs::markerText].toString(), "A");
        EXPECT_EQ ((double) f.tree.getChild (0)[IDs::endTime], 100.0);
    }
    {
        Lane f (false, { { 1, 2, "A" } });
        // In a free lane a new marker is 30 px long, which at 100 px a second ends at 5.3 s, and
        // it becomes the selection.
        f.lane.addMarker (-1, -1, nullptr, 5.0f); // free: 30 px long
        EXPECT_EQ (f.starts(), (std::vector<float> { 1, 5 }));
        EXPECT_NEAR ((double) f.tree.getChild (1)[IDs::endTime], 5.3, 1e-6);
        EXPECT_EQ (f.selected(), (std::vector<int> { 1 }));
        ASSERT_TRUE (f.undo.undo());
        EXPECT_EQ (f.tree.getNumChildren(), 1);

        EXPECT_TRUE (f.lane.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey))); // nothing selected: still consumed
        EXPECT_EQ (f.tree.getNumChildren(), 1);
    }
}

// While the gauge is shown it is a child of the disabled lane; hiding it detaches it and enables
// the lane again.
TEST (MarkerTrackEditing, LaneComesBackAfterTheAnalysisGauge)
{
    Lane f (false, {});
    auto gauge = std::make_shared<GuiAttachment>();
    f.lane.showGauge (gauge);
    EXPECT_FALSE (f.lane.isEnabled());
    EXPECT_EQ (gauge->getParentComponent(), &f.lane);
    f.lane.hideGauge (gauge);
    EXPECT_TRUE (f.lane.isEnabled());
    EXPECT_EQ (gauge->getParentComponent(), nullptr);
}

TEST (MarkerTrackEditing, DrawsMarkersOverBarLinesInLightAndDarkThemes)
{
    // Each theme gets its own fresh themes folder, and the look and feel is made the default
    // before the lane is built so the lane and bar track paint with it.
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        AppTheme theme;
        theme.setThemesFolder (testsupport::freshOutputFolder (juce::String ("EditLane_") + themeName).getChildFile ("themes"));
        AppLookAndFeel lnf;
        lnf.SetTheme (&theme);
        theme.loadThemeFile (themeName);
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        {
            Lane f (true, { { 0, 2.4, "Intro" }, { 2.4, 5.1, "Verse" }, { 5.1, 8, "Chorus" }, { 8, 12, "Bridge" } });
            auto& app = *f.scoped.app;
            app.m_beatsModel.SetAudioLength (100.0);
            auto bars = std::make_shared<BeatTimings>();
            // 51 bars every 2 s cover 0..100 s, matching the audio length set above.
            for (int i = 0; i < 51; ++i)
                bars->push_back ({ 2.0f * (float) i, i, 1, 0 });
            app.m_beatsModel.SetBeatTimings (bars, true, nullptr, true);
            app.m_beatsModel.SetSnapping (SnappingValue::Beat, nullptr);
            BarTrack barTrack (f.view, app.m_transportModel, app.m_beatsModel);
            barTrack.setBounds (0, 0, 1000, 40);
            f.lane.setBarTrack (&barTrack, app.m_transportModel, app.m_beatsModel);
            f.lane.selectMarker (&f.lane.getMarker (1));

            juce::Component holder;
            holder.setSize (1000, 72);
            holder.addAndMakeVisible (barTrack);
            holder.addAndMakeVisible (f.lane);
            // The bar track takes the top 40 px and the lane sits below it, inside the 72 px
            // holder.
            f.lane.setBounds (0, 42, 1000, 30);
            holder.addToDesktop (0);
            holder.setVisible (true);
            testsupport::pumpMessagesFor (50);
            const auto file = testsupport::saveSnapshot (holder, juce::String ("EditLane_") + juce::String (themeName).removeCharacters (" "));
            EXPECT_TRUE (file.existsAsFile());
            holder.removeFromDesktop();
            // barTrack is declared after f inside this block and is destroyed first, so the lane
            // is detached from it before the block ends.
            f.lane.setBarTrack (nullptr, app.m_transportModel, app.m_beatsModel);
        }
        // The default look and feel is cleared while lnf is still alive, before it goes out of
        // scope.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

TEST (MarkerTrackEditing, TidyUpSnapsStartsAsOneStep)
{
    // B at 1.1 s and C at 2.95 s are the off-grid starts; A at 0 is left unselected.
    Lane f (false, { { 0, 0.5, "A" }, { 1.1, 1.5, "B" }, { 2.95, 3.5, "C" } });
    auto& beats = f.scoped.app->m_beatsModel;
    beats.SetAudioLength (100.0);
    auto bars = std::make_shared<BeatTimings>();
    for (int i = 0; i < 51; ++i)
        bars->push_back ({ 2.0f * (float) i, i, 1, 0 });
    beats.SetBeatTimings (bars, true, nullptr, true);
    f.lane.setSnapping (&beats);

    f.lane.selectMarker (&f.lane.getMarker (1));
    f.lane.selectMarker (&f.lane.getMarker (2));
    f.lane.tidyUpTimings ((int) SnappingValue::Beat, true); // beats every 0.5 s
    // Only selected starts move, B to 1 and C to 3, and a single undo restores C's 2.95.
    EXPECT_EQ (f.starts(), (std::vector<float> { 0, 1, 3 }));
    EXPECT_EQ (f.undo.getUndoDescription(), "Tidy up timings");
    ASSERT_TRUE (f.undo.undo());
    EXPECT_NEAR (f.starts()[2], 2.95f, 1e-5);
}

TEST (MarkerTrackEditing, BuiltLikeTheWorkAreaAndColouredByItsScheme)
{
    testsupport::ScopedApp scoped;
    ViewAreaDataModel view;
    view.totalRange = juce::Range<double> (0.0, 100.0);
    view.SetVisibleRange (nullptr, { 0.0, 10.0 });
    juce::ValueTree tree (IDs::Markers);
    tree.appendChild (makeMarker (4, 6, "late"), nullptr);
    tree.appendChild (makeMarker (0, 4, "early"), nullptr);

    // The markers are added latest first; the lane lists them by start, so marker 0 reads "early".
    MarkerTrack lane (tree, "Section", &view, &scoped.app->m_beatsModel, MarkerTrack::makeGenericMarker, 0x231000e, "section", true);
    lane.initialise();
    lane.setBounds (0, 0, 1000, 30);
    juce::UndoManager undo;
    lane.setMarkerTree (tree, &undo);
    ASSERT_EQ (lane.getNumMarkers(), 2);
    EXPECT_EQ (lane.getMarker (0).getText(), "early");
    EXPECT_EQ (lane.getMarkerKindName(), "section");

    juce::ValueTree scheme ("LabelSet");
    // The scheme has a default entry and a named one; the first argument of addMarker selects an
    // entry, 1 for "Chorus" and 0 for the default.
    scheme.appendChild (juce::ValueTree ("Label", { { IDs::name, "<default>" }, { IDs::color, "ff112233" } }), nullptr);
    scheme.appendChild (juce::ValueTree ("Label", { { IDs::name, "Chorus" }, { IDs::color, "ff445566" } }), nullptr);
    lane.setLabelSet (std::make_shared<MarkerLabelSet> (scheme));

    auto* chorus = lane.addMarker (1, -1, nullptr, 2.0f);
    ASSERT_NE (chorus, nullptr);
    // The named entry gives both its name and its colour to the new marker.
    EXPECT_EQ (chorus->getText(), "Chorus");
    EXPECT_EQ (chorus->state[IDs::markerColor].toString(), "ff445566");

    auto* plain = lane.addMarker (0, -1, nullptr, 5.0f); // the default entry gives only its colour
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->getText(), "late");
    EXPECT_EQ (plain->state[IDs::markerColor].toString(), "ff112233");
    // The undo text uses the lane's name, "Section".
    EXPECT_EQ (undo.getUndoDescription(), "add Section marker");
}

TEST (MarkerTrackEditing, HoverCursorFollowsTheZoneAndTheModifierKeys)
{
    const Mods none, ctrlAlt (Mods::ctrlModifier | Mods::altModifier), alt (Mods::altModifier),
        shiftCtrl (Mods::shiftModifier | Mods::ctrlModifier);
    // An empty expected value means the ripple cursor, resolved by check through getRippleCursor.
    struct Case { float x; Mods mods; std::optional<juce::MouseCursor> expected; const char* what; }; // none: the ripple cursor

    const auto check = [] (Lane& f, std::initializer_list<Case> cases)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Each case only moves the mouse; the cursor is compared after mouseMove has chosen it
            // for that zone and those keys.
            f.lane.mouseMove (f.event (c.x, c.mods));
            EXPECT_TRUE (f.lane.getMouseCursor() == c.expected.value_or (f.lane.getRippleCursor()));
        }
    };

    {
        Lane f (true, { { 0, 2, "A" }, { 2, 4, "B" }, { 4, 8, "C" } });
        f.lane.selectMarker (&f.lane.getMarker (1));
        // At x = 200 (2 s) A meets B; x = 300 is inside the selected B, and x = 100 is inside the
        // unselected A.
        check (f, { { 200, none, juce::MouseCursor::LeftRightResizeCursor, "boundary" },
                    { 200, ctrlAlt, {}, "boundary, ctrl+alt" },
                    { 300, ctrlAlt, {}, "selected body, ctrl+alt" },
                    { 100, ctrlAlt, juce::MouseCursor::NormalCursor, "unselected body, ctrl+alt" },
                    { 300, none, juce::MouseCursor::NormalCursor, "body" },
                    { 300, alt, juce::MouseCursor::CopyingCursor, "alt" },
                    { 300, shiftCtrl, juce::MouseCursor::DraggingHandCursor, "shift+ctrl" } });
    }
    {
        Lane f (false, { { 1, 3, "A" }, { 5, 7, "B" } });
        f.lane.selectMarker (&f.lane.getMarker (0));
        // A spans 100..300 px: x = 100 is its start edge, 298 lies within a few pixels of its end,
        // 200 is its body and 400 falls in the gap before B.
        check (f, { { 100, none, juce::MouseCursor::LeftEdgeResizeCursor, "start edge" },
                    { 298, ctrlAlt, juce::MouseCursor::RightEdgeResizeCursor, "end edge: no ripple in a free lane" },
                    { 200, ctrlAlt, juce::MouseCursor::NormalCursor, "selected body: no ripple in a free lane" },
                    { 400, none, juce::MouseCursor::NormalCursor, "elsewhere" } });
    }
}
