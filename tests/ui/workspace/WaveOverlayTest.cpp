/*
 * Tests waveOverlay, which draws the playhead, the drag reference line, the last-start marker,
 * loop shading and the selection over the waveform. The fixture sets up a 100-s song showing
 * 20..30 s on a 1000-px overlay, which gives 100 px per second, and a 35-px BarTrack under whose
 * height the lines start. Tests change the transport, view and bar models, then check line bounds
 * and m_repaintedAreas, or paint into an image and read pixels. The overlay is destroyed before
 * the bar lane it was given.
 */
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/tracks/BarTrack.h"
#include "ui/tracks/LaneScaleFactor.h"
#include "ui/workspace/waveOverlay.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A 1000 × 200 overlay over a 100-s song showing 20..30 s, under a 35-px bar lane. */
struct Overlay
{
    // The total range is set before the visible range so that 20..30 s falls inside it.
    Overlay()
    {
        app.m_audioModel.audioLength = 100.0;
        app.m_beatsModel.SetAudioLength (100.0);
        app.m_viewAreaModel.totalRange = juce::Range<double> (0.0, 100.0);
        app.m_viewAreaModel.SetVisibleRange (nullptr, { 20.0, 30.0 });
        bars = std::make_unique<BarTrack> (app.m_viewAreaModel, app.m_transportModel, app.m_beatsModel);
        bars->setSize (1000, 35);
        overlay = std::make_unique<waveOverlay> (&app.m_viewAreaModel, &app.m_transportModel, bars.get());
        overlay->setSize (1000, 200);
    }

    // The overlay goes first because it holds a pointer to the bar lane.
    ~Overlay()
    {
        overlay = nullptr;
        bars = nullptr;
    }

    // Declared first so the app outlives bars and overlay.
    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    std::unique_ptr<BarTrack> bars;
    std::unique_ptr<waveOverlay> overlay;
};
} // namespace

TEST (WaveOverlay, LinesRunFromBelowTheBarLaneToAboveTheBottom)
{
    // Top is the bar height + 1 and the line height is what is left above the bottom pixel: 200 −
    // 36 − 1 = 163. A bar lane reporting 0 acts as a 35-px lane times the lane scale (52 at 1.5,
    // so top 53 and height 146). A 2-px overlay gives top 1 and height 0, never negative.
    struct Case { const char* what; int barHeight; float laneScale; int height; float top, lineHeight; };
    for (const auto& c : { Case { "bar lane 35 high", 35, 1.0f, 200, 36.0f, 163.0f },
                           Case { "bar lane reports 0", 0, 1.0f, 200, 36.0f, 163.0f },
                           Case { "bar lane reports 0, lanes scaled", 0, 1.5f, 200, 53.0f, 146.0f },
                           Case { "overlay 2 high", 35, 1.0f, 2, 1.0f, 0.0f } })
    {
        Overlay f;
        setLaneScaleFactor (c.laneScale);
        f.bars->setSize (1000, c.barHeight);
        f.overlay->setSize (1000, c.height);
        // Called directly because setSize with an unchanged size does not resize, and the lane
        // scale has changed; the scale goes back to 1.0 before the checks so each case starts the
        // same.
        f.overlay->resized();
        setLaneScaleFactor (1.0f);

        EXPECT_EQ (f.overlay->m_playheadLine.bounds.getY(), c.top) << c.what;
        EXPECT_EQ (f.overlay->m_playheadLine.bounds.getHeight(), c.lineHeight) << c.what;
        EXPECT_EQ (f.overlay->m_dragLine.bounds.getY(), c.top) << c.what;
        EXPECT_EQ (f.overlay->m_playheadLine.bounds.getWidth(), 2.0f) << c.what;
    }
}

TEST (WaveOverlay, ThePlayheadRepaintsOnlyTheBandsItLeavesAndEnters)
{
    Overlay f;
    f.app.m_transportModel.playheadTime = 25.0;
    // 25 s × 100 px/s = 2500 in whole-song pixels; minus the view start 2000 gives 500 on screen.
    EXPECT_DOUBLE_EQ (f.overlay->m_playheadLine.position, 2500.0) << "whole-song pixels";
    EXPECT_DOUBLE_EQ (f.overlay->wholeSongX (25.0) - f.overlay->viewStartX(), 500.0);

    f.overlay->m_repaintedAreas.clear();
    // The same position asks for no repaint.
    f.overlay->movePlayheadLine (2500.0);
    EXPECT_TRUE (f.overlay->m_repaintedAreas.empty()) << "no move, no repaint";

    // 25.5 s puts the line at x 550; the old band (500 − 3) and the new one (550 − 3), 8 px wide,
    // are repainted from the bar lane's bottom at 35 down to 200.
    f.app.m_transportModel.playheadTime = 25.5;
    ASSERT_EQ (f.overlay->m_repaintedAreas.size(), (size_t) 2);
    EXPECT_EQ (f.overlay->m_repaintedAreas[0], juce::Rectangle<int> (497, 35, 8, 165));
    EXPECT_EQ (f.overlay->m_repaintedAreas[1], juce::Rectangle<int> (547, 35, 8, 165));

    // Off screen: nothing to repaint; scrolling moves the line and repaints everything.
    f.overlay->m_repaintedAreas.clear();
    // Both times lie past 30 s: the first move repaints only the band at 550 being left, the
    // second repaints nothing.
    f.app.m_transportModel.playheadTime = 60.0;
    f.app.m_transportModel.playheadTime = 61.0;
    EXPECT_EQ (f.overlay->m_repaintedAreas.size(), (size_t) 1) << "only the band left on screen";
    f.overlay->m_repaintedAreas.clear();
    // Scrolling to 55 s moves the on-screen line and repaints the whole overlay once.
    f.app.m_viewAreaModel.SetVisibleStart (55.0);
    ASSERT_EQ (f.overlay->m_repaintedAreas.size(), (size_t) 1) << "the line stays put in whole-song pixels";
    EXPECT_EQ (f.overlay->m_repaintedAreas.back(), f.overlay->getLocalBounds());

    // The last start marker: a 5-px strip around the old time and one around the new.
    f.overlay->m_repaintedAreas.clear();
    // The new mark at 56 s is at (56 − 55) × 100 = 100, so the 5-px strip starts at 98.
    f.overlay->lastPlayheadStartTimeChanged (56.0);
    ASSERT_EQ (f.overlay->m_repaintedAreas.size(), (size_t) 1) << "the old time (0 s) lies off screen";
    EXPECT_EQ (f.overlay->m_repaintedAreas[0], juce::Rectangle<int> (98, 0, 5, 200));
    EXPECT_EQ (f.overlay->m_lastStartTime, 56.0);

    // The drag reference line follows the bar lane, in overlay pixels.
    f.overlay->m_repaintedAreas.clear();
    // 57 s gives (57 − 55) × 100 = 200: the drag line is in overlay pixels, unlike the playhead.
    f.bars->setDragReferenceVisible (1);
    f.bars->setDragReferenceTime (57.0);
    EXPECT_TRUE (f.overlay->m_dragLine.visible);
    EXPECT_DOUBLE_EQ (f.overlay->m_dragLine.position, 200.0);

    // The looping flag repaints only when it changes.
    f.overlay->m_repaintedAreas.clear();
    // Passing the current value changes nothing.
    f.overlay->loopingChanged (f.overlay->m_showLoop);
    EXPECT_TRUE (f.overlay->m_repaintedAreas.empty());
}

TEST (WaveOverlay, DrawsSelectionLoopAndPlayhead)
{
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("WaveOverlay").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

    {
        Overlay f;
        f.overlay->sendLookAndFeelChange();
        // At 100 px/s the loop spans x 200..800 and the inner region 300..700.
        f.app.m_transportModel.loopRegion = juce::Range<float> (22.0f, 28.0f);
        f.app.m_transportModel.loopInnerRegion = juce::Range<float> (23.0f, 27.0f);
        f.overlay->loopingChanged (true);
        f.app.m_transportModel.selectedRange = juce::Range<float> (24.0f, 24.0f); // empty: not drawn
        f.app.m_transportModel.playheadTime = 25.0;
        f.overlay->lastPlayheadStartTimeChanged (21.0);

        // Painting into an image lets the test read pixels: at 25 s the 2-px playhead covers x 500
        // and 501 over its shadow, with the shadow at half alpha at 499 and 502 and nothing at
        // 503.
        juce::Image image (juce::Image::ARGB, 1000, 200, true);
        {
            juce::Graphics g (image);
            f.overlay->paintEntireComponent (g, false);
        }
        const auto playhead = lnf.findColour (AppLookAndFeel::playheadColourId);
        const auto shadow = juce::Colours::black.withAlpha ((juce::uint8) 0xb2);
        const auto near = [] (juce::Colour a, juce::Colour b)
        {
            return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
                && std::abs (a.getBlue() - b.getBlue()) <= 2 && std::abs (a.getAlpha() - b.getAlpha()) <= 2;
        };
        for (int x : { 500, 501 })
            EXPECT_TRUE (near (image.getPixelAt (x, 100), shadow.overlaidWith (playhead)))
                << x << " " << image.getPixelAt (x, 100).toString() << " " << playhead.toString();
        EXPECT_TRUE (near (image.getPixelAt (502, 100), shadow.withMultipliedAlpha (0.5f))) << "the shadow's right half pixel";
        EXPECT_TRUE (near (image.getPixelAt (499, 100), shadow.withMultipliedAlpha (0.5f))) << "the shadow's left half pixel";
        EXPECT_EQ (image.getPixelAt (503, 100).getAlpha(), 0);
        // x 400 is 24 s, where the empty selection lies.
        EXPECT_EQ (image.getPixelAt (400, 100).getAlpha(), 0) << "an empty selection draws nothing";
        EXPECT_GT (image.getPixelAt (100, 100).getAlpha(), 0) << "shade left of the loop";
        // y 20 lies inside the 35-px bar lane.
        EXPECT_EQ (image.getPixelAt (150, 20).getAlpha(), 0) << "nothing over the bar lane";
        // x 300 is 23 s, where the inner loop region starts.
        EXPECT_EQ (image.getPixelAt (300, 100), lnf.findColour (AppLookAndFeel::loopRegionColourId));

        // 28.5..29.5 s is x 850..950, so the snapshot shows a selection.
        f.app.m_transportModel.selectedRange = juce::Range<float> (28.5f, 29.5f);
        auto window = std::make_unique<juce::Component>();
        window->setSize (1000, 235);
        window->addAndMakeVisible (*f.bars);
        window->addAndMakeVisible (*f.overlay);
        // 235 px high, so the overlay covers the 35-px bar lane at the top of the window.
        f.overlay->setBounds (0, 0, 1000, 235);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (*window, "WaveOverlay_Loop").existsAsFile());
        window->removeFromDesktop();
        // Bars and overlay belong to the fixture, so they are detached before the window is
        // destroyed.
        window->removeAllChildren();
    }

    // Reset after the inner scope, once nothing that used the theme is left.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
