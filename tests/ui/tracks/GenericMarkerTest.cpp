/*
 * Tests the generic marker and the marker lane that owns one marker object per Marker child of a
 * ValueTree. The first tests drive a lone marker directly: hit zones, where its label sits, its
 * fill and text colours, and how a copy relates to its source. The later tests check that the
 * lane's objects follow inserts, removals, moves, undo and tree replacement. They also check
 * layout from times to pixels, with and without a view area. The Lane fixture maps 0..10 s onto
 * 1000 px, so expected x values are seconds times 100. The last test saves snapshots of a filled
 * lane and an empty lane in a dark theme and a light theme.
 */
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/tracks/MarkerTrack.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Sets all four properties without undo; the text defaults to empty and the colour to an opaque
// hex string, which callers may override.
juce::ValueTree makeMarker (double start, double end, const juce::String& text = {}, const juce::String& colour = "ff3366cc")
{
    juce::ValueTree marker (IDs::Marker);
    marker.setProperty (IDs::startTime, start, nullptr);
    marker.setProperty (IDs::endTime, end, nullptr);
    marker.setProperty (IDs::markerText, text, nullptr);
    marker.setProperty (IDs::markerColor, colour, nullptr);
    return marker;
}

/** A lane 1000 px wide showing 0..10 s: 100 px per second. */
struct Lane
{
    Lane()
    {
        // Children appended to markers after this point are picked up by the lane, as the insert
        // test shows, so the fixture can start with an empty tree.
        lane.setSize (1000, 40);
        lane.setMarkersTree (markers);
    }

    // Reads through the lane's marker objects, not the tree, so it shows what the lane has built;
    // a child of another type gets no object and so no entry.
    juce::StringArray texts() const
    {
        juce::StringArray result;
        for (int i = 0; i < lane.getNumMarkers(); ++i)
            result.add (lane.getMarker (i).getText());
        return result;
    }

    // Declared before lane, so undo and the tree are built before it and destroyed after it; the
    // lane is given a pointer to undo.
    juce::UndoManager undo;
    juce::ValueTree markers { IDs::Markers };
    MarkerTrack lane { &undo };
};
} // namespace

TEST (GenericMarker, HitZonesFollowTheEdgeWidth)
{
    // At width 10 from x 100, pixels 100 to 105 hit the start edge and 106 on hit the end edge,
    // with 110 already outside. At width 12, pixel 106 falls in a body between the edges. Width 3
    // still splits into both edges, and width 0 hits nothing.
    struct Case { float width; int px; int zone; };
    GenericMarker marker (makeMarker (0, 0), nullptr);
    marker.x = 100.0f;
    marker.y = 0.0f;
    marker.height = 40.0f;

    for (auto c : { Case { 10, 100, MarkerHit::startEdge }, Case { 10, 105, MarkerHit::startEdge }, Case { 10, 106, MarkerHit::endEdge },
                    Case { 10, 110, MarkerHit::none }, Case { 10, 99, MarkerHit::none },
                    Case { 11, 105, MarkerHit::startEdge }, Case { 11, 106, MarkerHit::endEdge },
                    Case { 12, 106, MarkerHit::body }, Case { 12, 107, MarkerHit::endEdge },
                    Case { 3, 101, MarkerHit::startEdge }, Case { 3, 102, MarkerHit::endEdge },
                    Case { 0, 100, MarkerHit::none }, Case { 50, 120, MarkerHit::body } })
    {
        marker.width = c.width;
        const auto hit = marker.hitTest ({ c.px, 10 });
        EXPECT_EQ (hit.zone, c.zone) << "width " << c.width << " at " << c.px;
        // A hit names the marker only when some zone was hit; none always comes with a null
        // marker.
        EXPECT_EQ (hit.marker, c.zone == MarkerHit::none ? nullptr : &marker);
    }

    marker.width = 50.0f;
    // y 40 is y plus height, so the bottom edge counts as outside.
    EXPECT_EQ (marker.hitTest ({ 120, 40 }).zone, MarkerHit::none); // below the marker
    marker.visible = false;
    EXPECT_EQ (marker.hitTest ({ 120, 10 }).zone, MarkerHit::none);
}

TEST (GenericMarker, LabelSlidesIntoViewAndHidesWhenTooLittleShows)
{
    GenericMarker marker (makeMarker (0, 0), nullptr);
    marker.x = 100.0f;
    marker.width = 300.0f;
    marker.textWidth = 40;
    marker.textJustification = 0;

    // Worked: x 100, width 300, label 40 wide; right-justified gives 400 - 3 - 40 = 357, mirroring
    // the 3 px inset on the left.
    EXPECT_EQ (marker.getTextLeft (1000, 0.0f), 103.0f);      // left-justified: x + 3
    marker.textJustification = 1;
    EXPECT_EQ (marker.getTextLeft (1000, 0.0f), 229.0f);      // centred in the inner area
    marker.textJustification = 2;
    EXPECT_EQ (marker.getTextLeft (1000, 0.0f), 357.0f);      // right-justified

    marker.textJustification = 0;
    // Once the view start passes the label, the label sits 1 px inside the view. At 393 too little
    // of the 400 px end remains, and no position is returned.
    EXPECT_EQ (marker.getTextLeft (1000, 250.0f), 251.0f);    // scrolled: 1 px inside the view
    EXPECT_EQ (marker.getTextLeft (1000, 392.0f), 393.0f);    // 6 px of the marker still show
    EXPECT_FALSE (marker.getTextLeft (1000, 393.0f).has_value());
    marker.textJustification = 1;
    // Worked: a 250 px lane puts the label's right end at 249, so its left is 249 - 40 = 209; at
    // 50 px it would be 9, so it is clamped to 102.
    EXPECT_EQ (marker.getTextLeft (250, 0.0f), 209.0f);       // lane end: pulled left so the label ends 1 px inside
    EXPECT_EQ (marker.getTextLeft (50, 0.0f), 102.0f);        // but not left of x + 2
    marker.textJustification = 0;

    marker.keepTextInView = false;
    // With keepTextInView off, scrolling no longer moves the label from x + 3.
    EXPECT_EQ (marker.getTextLeft (1000, 250.0f), 103.0f);

    marker.width = 4.0f;
    // A 4 px marker is too narrow for any label.
    EXPECT_FALSE (marker.getTextLeft (1000, 0.0f).has_value());

    // A label wider than its marker keeps its left edge inside the marker.
    marker.width = 20.0f;
    marker.textJustification = 1;
    // A 40 px label centred in a 20 px marker would start left of x, so it is placed at x + 1.
    EXPECT_EQ (marker.getTextLeft (1000, 0.0f), 101.0f);
}

TEST (GenericMarker, FillAndTextColours)
{
    GenericMarker marker (makeMarker (0, 0, {}, "ff8ca0b4"), nullptr);
    marker.opacity = 0.5f;
    // Opacity 0.5 gives alpha 0x80. beingMoved lowers it to 0x4c, reorderSource also swaps the RGB
    // for 647280, and moveRefused is fully transparent.
    EXPECT_EQ (marker.getFillColour(), juce::Colour (0x808ca0b4));
    marker.drawState = GenericMarker::beingMoved;
    EXPECT_EQ (marker.getFillColour(), juce::Colour (0x4c8ca0b4));
    marker.drawState = GenericMarker::reorderSource;
    EXPECT_EQ (marker.getFillColour(), juce::Colour (0x4c647280));
    marker.drawState = GenericMarker::moveRefused;
    EXPECT_EQ (marker.getFillColour().getAlpha(), 0);

    // Light backgrounds get black text and dark ones white; a nearly transparent colour is judged
    // as seen over white, so it gets black.
    EXPECT_EQ (GenericMarker::getTextColourFor (juce::Colour (0xffffff00)), juce::Colours::black);
    EXPECT_EQ (GenericMarker::getTextColourFor (juce::Colour (0xff202060)), juce::Colours::white);
    EXPECT_EQ (GenericMarker::getTextColourFor (juce::Colour (0x10000000)), juce::Colours::black); // faint over white

    // Absent properties read as their defaults; the drag copy has a tree of its own.
    GenericMarker bare (juce::ValueTree (IDs::Marker), nullptr);
    // Properties absent from the tree read as defaults: a white colour and an end time of 0.
    EXPECT_EQ (bare.markerColor.get(), juce::Colours::white);
    EXPECT_EQ (bare.endTime.get(), 0.0f);
    marker.selected = true;
    // The copy starts unselected and owns a parentless tree; writing its start time leaves the
    // source's unchanged.
    GenericMarker copy (marker);
    EXPECT_FALSE (copy.selected);
    EXPECT_FALSE (copy.state.getParent().isValid());
    copy.startTime = 5.0f;
    EXPECT_EQ (marker.startTime.get(), 0.0f);
}

TEST (MarkerTrackObjects, FollowInsertRemoveReorderAndUndo)
{
    // Keeps an application instance alive for the whole test.
    testsupport::ScopedApp scoped;
    Lane f;
    f.markers.appendChild (makeMarker (0, 1, "A"), nullptr);
    f.markers.appendChild (makeMarker (1, 2, "C"), nullptr);
    // A child of another type is ignored by the lane; it is removed again at index 2 below with no
    // effect.
    f.markers.appendChild (juce::ValueTree ("Other"), nullptr);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "A", "C" }));

    f.undo.beginNewTransaction();
    // Added at index 1 inside an undo transaction, so the lane inserts the object at the same
    // index and the step can be undone later.
    f.markers.addChild (makeMarker (0.5, 1, "B"), 1, &f.undo);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "A", "B", "C" })); // in the middle, not at the end
    EXPECT_FALSE (f.lane.getMarker (1).selected);

    f.markers.moveChild (0, 2, nullptr);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "B", "C", "A" }));

    // Selecting B also makes it the current marker; the removal below must clear both.
    f.lane.selectMarker (&f.lane.getMarker (0));
    f.undo.beginNewTransaction();
    f.markers.removeChild (0, &f.undo);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "C", "A" }));
    EXPECT_TRUE (f.lane.getSelection().isEmpty()); // a removed marker leaves the selection
    EXPECT_EQ (f.lane.getCurrentMarker(), nullptr);

    f.markers.removeChild (2, nullptr); // no object was made for it
    EXPECT_EQ (f.texts(), juce::StringArray ({ "C", "A" }));

    // Only the undoable removal is reverted: B returns at the front, while the move and the Other
    // removal, done without undo, stay.
    ASSERT_TRUE (f.undo.undo());
    EXPECT_EQ (f.texts(), juce::StringArray ({ "B", "C", "A" }));
    EXPECT_TRUE (f.lane.getMarker (0).selected); // a restored marker comes back selected
    EXPECT_EQ (f.lane.getSelection().size(), 1);

    // A new tree replaces every object and clears the selection.
    juce::ValueTree other (IDs::Markers);
    other.appendChild (makeMarker (3, 4, "Z"), nullptr);
    // After the switch the old tree is no longer watched, so appending to it leaves the count at
    // 1.
    f.lane.setMarkersTree (other);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "Z" }));
    EXPECT_TRUE (f.lane.getSelection().isEmpty());
    f.markers.appendChild (makeMarker (5, 6, "old"), nullptr);
    EXPECT_EQ (f.lane.getNumMarkers(), 1);
}

TEST (MarkerTrackObjects, LayoutHitTestAndViewArea)
{
    Lane f;
    f.markers.appendChild (makeMarker (1, 2, "one"), nullptr);
    f.markers.appendChild (makeMarker (3, 2.5, "backwards"), nullptr);
    // Layout turns times into bounds at 100 px per second: 1..2 s gives x 100, width 100, and the
    // label width is measured.
    f.lane.layoutMarkers (true, true);

    auto& first = f.lane.getMarker (0);
    EXPECT_EQ (first.getBounds(), juce::Rectangle<float> (100, 0, 100, 40));
    EXPECT_GT (first.textWidth, 0);
    EXPECT_EQ (f.lane.getMarker (1).getBounds(), juce::Rectangle<float> (250, 0, 0, 40)); // end before start: width 0 at its end

    // Pixel 150 lies in the body of the 100..200 marker; 250 is the zero-width marker, which hits
    // nothing, as in the width-0 hit case.
    EXPECT_EQ (f.lane.findMarkerAt ({ 150, 10 }).marker, &first);
    EXPECT_EQ (f.lane.findMarkerAt ({ 150, 10 }).zone, MarkerHit::body);
    EXPECT_EQ (f.lane.findMarkerAt ({ 250, 10 }).zone, MarkerHit::none);

    ViewAreaDataModel view;
    view.totalRange = juce::Range<double> (0.0, 20.0);
    view.SetVisibleRange (nullptr, { 0.5, 5.5 }); // 200 px per second, shifted by 100 px
    f.lane.setViewArea (&view);
    // Worked: 1 s is 0.5 s past the view start, and 0.5 × 200 = 100 px; xToTime is the inverse.
    EXPECT_DOUBLE_EQ (f.lane.timeToX (1.0), 100.0);
    EXPECT_DOUBLE_EQ (f.lane.xToTime (100), 1.0);
    EXPECT_DOUBLE_EQ (f.lane.durationToWidth (1.0), 200.0);
    EXPECT_EQ (f.lane.findMarkerAt ({ 150, 10 }).marker, &first);
    EXPECT_EQ (f.lane.getMarker (0).getBounds(), juce::Rectangle<float> (200, 0, 200, 40));
    f.lane.setViewArea (nullptr);

    // The end is changed straight in the tree; the next findMarkerAt lays out again, and with the
    // view detached 0.5 s becomes 50 px.
    first.state.setProperty (IDs::endTime, 1.5, nullptr);
    f.lane.findMarkerAt ({ 0, 0 });
    EXPECT_EQ (f.lane.getMarker (0).width, 50.0f);
}

TEST (MarkerTrackObjects, DrawsMarkersInLightAndDarkThemes)
{
    // Renders once in a dark theme and once in a light theme; each theme reads its files from its
    // own fresh output folder.
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        AppTheme theme;
        theme.setThemesFolder (testsupport::freshOutputFolder (juce::String ("Lanes_") + themeName).getChildFile ("themes"));
        AppLookAndFeel lnf;
        lnf.SetTheme (&theme);
        theme.loadThemeFile (themeName);

        Lane f;
        f.lane.setLookAndFeel (&lnf);
        f.markers.appendChild (makeMarker (0.2, 1.6, "Intro", "ff6fa8dc"), nullptr);
        f.markers.appendChild (makeMarker (1.6, 4.0, "Verse 1", "fff6b26b"), nullptr);
        // 4.0..4.03 s is 3 px wide, below the 4 px that already showed no label.
        f.markers.appendChild (makeMarker (4.0, 4.03, "x", "ff93c47d"), nullptr);
        f.markers.appendChild (makeMarker (4.5, 7.0, "Chorus with a long name", "ff20124d"), nullptr);
        // Ends at 12 s, past the 10 s view edge, to show how a marker cut by the view is drawn.
        f.markers.appendChild (makeMarker (7.0, 12.0, "Outro runs past the view", "ffffe599"), nullptr);
        f.lane.getMarker (3).rounded = false;
        f.lane.selectMarker (&f.lane.getMarker (1));

        juce::Component holder;
        holder.setSize (1000, 100);
        holder.addAndMakeVisible (f.lane);
        f.lane.setBounds (0, 10, 1000, 36);
        // A lane with no markers tree, drawn below the filled one for comparison.
        MarkerTrack empty;
        empty.setLookAndFeel (&lnf);
        holder.addAndMakeVisible (empty);
        empty.setBounds (0, 56, 1000, 36);
        holder.addToDesktop (0);
        holder.setVisible (true);
        // Lets queued messages run before the snapshot is taken.
        testsupport::pumpMessagesFor (50);

        const auto file = testsupport::saveSnapshot (holder, juce::String ("MarkerLane_") + juce::String (themeName).removeCharacters (" "));
        EXPECT_TRUE (file.existsAsFile());
        holder.removeFromDesktop();
        // Both lanes drop the look and feel before the loop's locals are destroyed.
        f.lane.setLookAndFeel (nullptr);
        empty.setLookAndFeel (nullptr);
    }
}
