/*
 * Tests the loop overlay. Its handles edit two ranges in the transport model: an inner loop and an
 * outer loop region. Dragging a handle moves the ranges by rules that link the two, and snapping
 * to bars can round the result. Handles are laid out in pixels from the current ranges. An info
 * text is built from looper, phrase-trainer and key-trainer state. The Overlay fixture sets the
 * app's models so 1 s is 100 px and bars fall every 2 s. Tests drive a handle by calling
 * markerPressed and then markerDragged with made-up mouse events.
 */
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/tracks/LoopPointsMarker.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Range = juce::Range<float>;

// Makes count entries spaced seconds apart from 0; 51 entries at 2 s reach exactly 100 s, the song
// length.
std::shared_ptr<BeatTimings> barsEvery (float seconds, int count)
{
    auto list = std::make_shared<BeatTimings>();
    for (int i = 0; i < count; ++i)
        list->push_back ({ (float) i * seconds, i, 1, 0 });
    return list;
}

/** A 100 s song with bars every 2 s, shown 0..10 s over 1000 px (100 px a second), and the overlay. */
struct Overlay
{
    Overlay()
    {
        app.m_audioModel.audioLength = 100.0;
        app.m_beatsModel.SetAudioLength (100.0);
        app.m_beatsModel.SetBeatTimings (barsEvery (2.0f, 51), true, nullptr, true);
        // Snapping starts off, so dragged times are the raw pixel divided by 100 unless a test
        // turns it on.
        app.m_beatsModel.SetSnapping (SnappingValue::None, nullptr);
        app.m_viewAreaModel.totalRange = juce::Range<double> (0.0, 100.0);
        app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 10.0 });
        overlay.setBounds (0, 0, 1000, 24);
    }

    // Sets the outer region before the inner one; the asserts confirm both were stored unchanged,
    // so each case starts from the exact ranges it gives.
    void setLoops (Range inner, Range loop)
    {
        transport.SetLoopRegion (nullptr, loop.getStart(), loop.getEnd());
        transport.SetLoopInnerRegion (inner, nullptr);
        ASSERT_EQ (transport.loopInnerRegion.get(), inner);
        ASSERT_EQ (transport.loopRegion.get(), loop);
    }

    // Builds a left-button event at (x, 5) with the overlay as both component and originator, so x
    // is in overlay pixels.
    juce::MouseEvent event (float x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, 5.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &overlay, &overlay, juce::Time(), { x, 5.0f }, juce::Time(), 1, false };
    }

    // One press and one drag event, with no release; passing snap as false stands for Shift held,
    // as the snapping test shows.
    void drag (BaseMarker& handle, float pressX, float toX, bool snap = true)
    {
        overlay.markerPressed (handle, event (pressX));
        overlay.markerDragged (handle, event (toX), snap);
    }

    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    TransportModel& transport = app.m_transportModel;
    LoopPointsMarker overlay { transport, app.m_beatsModel, juce::Colours::orange, juce::Colours::brown,
                               app.m_viewAreaModel, app.m_phraseTrainerModel, app.m_keyTrainerModel };
};
} // namespace

TEST (LoopOverlay, DragRules)
{
    Overlay f;
    // The order must match the handles array built in the loop, which is indexed by these values.
    enum Handle { innerStart, innerEnd, loopStart, loopEnd, innerSpan, startSpan };
    struct Case { const char* what; Handle handle; Range inner, loop; float pressX, toX; bool snap; Range wantInner, wantLoop; };

    // Worked: dragging the inner start from 200 to 350 px moves it from 2 s to 3.5 s, and the loop
    // start follows by the same 1.5 s, from 1 to 2.5. Dragging the loop end from 600 to 300 px
    // sets it to 3 s and pulls the inner end from 4 down to 3.
    const Case cases[] = {
        { "inner start moves the loop start along", innerStart, { 2, 4 }, { 1, 6 }, 200, 350, true, { 3.5f, 4 }, { 2.5f, 6 } },
        { "inner start stops at the end's pixel", innerStart, { 2, 4 }, { 1, 6 }, 200, 390, true, { 3.9f, 4 }, { 2.9f, 6 } },
        { "linked inner start takes the loop start", innerStart, { 1, 4 }, { 1, 6 }, 105, 150, true, { 1.5f, 4 }, { 1.5f, 6 } },
        { "inner end moves the loop end along", innerEnd, { 2, 4 }, { 1, 6 }, 400, 450, true, { 2, 4.5f }, { 1, 6.5f } },
        { "loop start pushes the inner start", loopStart, { 2, 4 }, { 1, 6 }, 100, 300, true, { 3, 4 }, { 3, 6 } },
        { "loop start leftwards leaves the inner loop", loopStart, { 2, 4 }, { 1, 6 }, 100, 50, true, { 2, 4 }, { 0.5f, 6 } },
        { "loop start never below zero", loopStart, { 2, 4 }, { 1, 6 }, 100, -300, true, { 2, 4 }, { 0, 6 } },
        { "loop end pulls the inner end", loopEnd, { 2, 4 }, { 1, 6 }, 600, 300, true, { 2, 3 }, { 1, 3 } },
        { "inner span moves the whole loop", innerSpan, { 2, 4 }, { 1, 6 }, 300, 500, true, { 4, 6 }, { 3, 8 } },
        { "an outer span moves nothing", startSpan, { 2, 4 }, { 1, 6 }, 150, 500, true, { 2, 4 }, { 1, 6 } },
    };

    for (const auto& c : cases)
    {
        f.setLoops (c.inner, c.loop);
        // Rebuilt each pass; entries follow the Handle enum order.
        BaseMarker* handles[] = { &f.overlay.m_innerStart, &f.overlay.m_innerEnd, &f.overlay.m_loopStart,
                                  &f.overlay.m_loopEnd, &f.overlay.m_innerSpan, &f.overlay.m_startSpan };
        f.drag (*handles[c.handle], c.pressX, c.toX, c.snap);

        const auto inner = f.transport.loopInnerRegion.get(), loop = f.transport.loopRegion.get();
        // Compared within 1e-4 because times come from float pixel division.
        EXPECT_NEAR (inner.getStart(), c.wantInner.getStart(), 1e-4) << c.what;
        EXPECT_NEAR (inner.getEnd(), c.wantInner.getEnd(), 1e-4) << c.what;
        EXPECT_NEAR (loop.getStart(), c.wantLoop.getStart(), 1e-4) << c.what;
        EXPECT_NEAR (loop.getEnd(), c.wantLoop.getEnd(), 1e-4) << c.what;
    }
}

TEST (LoopOverlay, SnappingShiftAndButtons)
{
    Overlay f;
    // With bar snapping the bars fall on even seconds.
    f.app.m_beatsModel.SetSnapping (SnappingValue::Bar, nullptr);

    f.setLoops ({ 2, 4 }, { 2, 8 });
    // 530 px is 5.3 s, which snaps to the bar at 6 s.
    f.drag (f.overlay.m_innerEnd, 400, 530);
    EXPECT_EQ (f.transport.loopInnerRegion.get(), Range (2, 6)); // snapped to the bar at 6 s

    f.setLoops ({ 2, 4 }, { 2, 8 });
    f.drag (f.overlay.m_innerEnd, 400, 530, false);                // Shift held
    EXPECT_NEAR (f.transport.loopInnerRegion.get().getEnd(), 5.3f, 1e-4);

    // The right button neither presses nor drags; a left release applies the drag where it ends.
    f.setLoops ({ 2, 4 }, { 1, 8 });
    f.app.m_beatsModel.SetSnapping (SnappingValue::None, nullptr);
    // Right-button press and drag must both be ignored, leaving the region at 1..8.
    f.overlay.markerPressed (f.overlay.m_loopEnd, f.event (800, juce::ModifierKeys::rightButtonModifier));
    f.overlay.markerDragged (f.overlay.m_loopEnd, f.event (700, juce::ModifierKeys::rightButtonModifier), true);
    EXPECT_EQ (f.transport.loopRegion.get(), Range (1, 8));

    f.overlay.markerPressed (f.overlay.m_loopEnd, f.event (800));
    // The release goes to the handle itself, converted into its coordinates; 700 px sets the loop
    // end to 7 s.
    f.overlay.m_loopEnd.mouseUp (f.event (700).getEventRelativeTo (&f.overlay.m_loopEnd));
    EXPECT_EQ (f.transport.loopRegion.get(), Range (1, 7));
}

TEST (LoopOverlay, HandlePlacementAndStacking)
{
    Overlay f;
    f.setLoops ({ 2, 4 }, { 2, 6 });
    // Lays the handles out from the current ranges.
    f.overlay.resized();

    // The inner span covers 2..4 s, so x 200, width 200. The start span has no width because the
    // inner start equals the loop start, and the end span covers 4..6 s.
    EXPECT_EQ (f.overlay.m_innerSpan.getBounds(), juce::Rectangle<int> (200, 0, 200, 24));
    EXPECT_EQ (f.overlay.m_startSpan.getWidth(), 0);
    EXPECT_EQ (f.overlay.m_endSpan.getBounds(), juce::Rectangle<int> (400, 0, 200, 24));
    EXPECT_EQ (f.overlay.m_innerStart.getBoundsInParent().getCentreX(), 200); // centred half a pixel right of the time
    EXPECT_EQ (f.overlay.m_innerStart.getY(), 5);                              // on the loop start: the top belongs to it
    // 24 - 5 = 19: the handle fills the overlay below the 5 px taken by the loop-start handle.
    EXPECT_EQ (f.overlay.m_innerStart.getHeight(), 19);
    EXPECT_EQ (f.overlay.m_innerEnd.getY(), 0);
    // Given in the span's own coordinates: 1 px down and 16 px tall inside the 24 px overlay.
    EXPECT_EQ (f.overlay.m_innerSpan.getBody(), juce::Rectangle<float> (0, 1, 200, 16));

    // With zero width, spans collapse and handles are centred at x 0.
    f.overlay.setSize (0, 24);
    EXPECT_EQ (f.overlay.m_innerSpan.getWidth(), 0);
    EXPECT_EQ (f.overlay.m_loopEnd.getBoundsInParent().getCentreX(), 0);
}

TEST (LoopOverlay, InfoTextAndTempoSteps)
{
    // From 80 to 100 in steps of 5 counts 80, 85, 90, 95, 100. An increment of 0 still gives one
    // step, and 1..2000 at 0.002 gives 999, far fewer than the quotient.
    EXPECT_EQ (LoopPointsMarker::countTempoSteps (80, 100, 5), 5);
    EXPECT_EQ (LoopPointsMarker::countTempoSteps (100, 80, 5), 2);
    EXPECT_EQ (LoopPointsMarker::countTempoSteps (80, 80.5f, 5), 1);
    EXPECT_EQ (LoopPointsMarker::countTempoSteps (80, 100, 0), 1);
    EXPECT_EQ (LoopPointsMarker::countTempoSteps (80, 100, 7), 4);  // 80, 87, 94, 100
    EXPECT_EQ (LoopPointsMarker::countTempoSteps (1, 2000, 0.002f), 999);

    Overlay f;
    auto& t = f.transport;
    // With no looper repeats the label is empty and the gap is 6; once repeats are set, the label
    // appears and the gap drops to 2.
    f.overlay.updateInfoText();
    EXPECT_EQ (f.overlay.m_innerSpan.getLabel(), "");
    EXPECT_EQ (f.overlay.m_innerSpan.getGap(), 6);

    t.LooperNumRepeats = 4;
    t.LooperCurrentLoop = 1;
    f.overlay.updateInfoText();
    EXPECT_EQ (f.overlay.m_innerSpan.getLabel(), "L: 4");
    EXPECT_EQ (f.overlay.m_innerSpan.getGap(), 2);
    t.LooperCurrentLoop = 9;
    // With 4 repeats, loop 1 reads L: 4, and loop 9, beyond the repeats, reads L: 1.
    EXPECT_EQ (f.overlay.makeInfoText(), "L: 1"); // past the limit: never 0

    auto& phrase = f.app.m_phraseTrainerModel;
    phrase.m_enabled = true;
    phrase.m_startBpm = 80.0f;
    phrase.m_endBpm = 100.0f;
    phrase.m_incBpm = 5.0f;
    phrase.m_numRepeats = 3.0f;
    phrase.currentTempo = 90.0;
    phrase.songTempo = 120.0;
    phrase.pass = 1;
    t.LooperCurrentLoop = 1;
    // 90 is shown with its share of the song tempo, 90 / 120 = 75%, then the phrase repeats and
    // the looper count.
    EXPECT_EQ (f.overlay.makeInfoText(), "T: 90 (75%)    Rpt: 3    L: 4");
    phrase.m_numRepeats = 0.0f;
    EXPECT_EQ (f.overlay.makeInfoText(), "T: 90 (75%)    Rpt: -    L: 4");
    phrase.finished = true;
    // A finished phrase replaces the whole text.
    EXPECT_EQ (f.overlay.makeInfoText(), "Finished");
    phrase.m_enabled = false;

    auto& key = f.app.m_keyTrainerModel;
    key.m_enabled = true;
    key.m_sequence = "C G D A E B F# Db Ab Eb Bb F";
    // The key list is rebuilt after the sequence changes; the expected count is read back from the
    // model, not hard-coded.
    key.rebuildKeyList();
    key.keyIndex = 0;
    key.m_repeatKey = 2;
    key.keyRepeatCount = 1;
    key.m_repeatSequence = 0;
    const auto keys = (int) key.getKeys().size();
    // Key index 0 is shown as 1 of the list size, and Rpt shows m_repeatKey; a Seq part appears
    // only when m_repeatSequence is set.
    EXPECT_EQ (f.overlay.makeInfoText(), "Key: C (1/" + juce::String (keys) + ")    Rpt: 2");
    key.m_repeatSequence = 2;
    key.sequenceRepeatCount = 5;
    EXPECT_EQ (f.overlay.makeInfoText(), "Key: C (1/" + juce::String (keys) + ")    Rpt: 2    Seq: 1");
    key.m_enabled = false;
}

TEST (LoopOverlay, DrawsInLightAndDarkThemes)
{
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        Overlay f;
        AppTheme theme;
        theme.setThemesFolder (testsupport::freshOutputFolder (juce::String ("Loops_") + themeName).getChildFile ("themes"));
        AppLookAndFeel lnf;
        lnf.SetTheme (&theme);
        theme.loadThemeFile (themeName);

        // A second overlay in theme colours shares the fixture's transport, so setLoops below
        // changes what it draws; the fixture's own overlay is hidden.
        LoopPointsMarker overlay { f.transport, f.app.m_beatsModel, lnf.findColour (AppLookAndFeel::loopRegionColourId),
                                   lnf.findColour (AppLookAndFeel::loopRegionDarkColourId), f.app.m_viewAreaModel,
                                   f.app.m_phraseTrainerModel, f.app.m_keyTrainerModel };
        juce::Component holder;
        holder.setLookAndFeel (&lnf);
        holder.setSize (1000, 36);
        holder.addAndMakeVisible (overlay);
        overlay.setBounds (0, 5, 1000, 26);
        f.overlay.setVisible (false);

        f.setLoops ({ 1, 4.5f }, { 1, 6 }); // inner start on the loop start: stacked handles
        f.transport.LooperNumRepeats = 4;
        f.transport.LooperCurrentLoop = 2;
        // Fills the looper label before the snapshot.
        overlay.updateInfoText();

        holder.addToDesktop (0);
        holder.setVisible (true);
        testsupport::pumpMessagesFor (50);
        const auto file = testsupport::saveSnapshot (holder, juce::String ("LoopOverlay_") + juce::String (themeName).removeCharacters (" "));
        EXPECT_TRUE (file.existsAsFile());
        holder.removeFromDesktop();
        holder.setLookAndFeel (nullptr);
    }
}
