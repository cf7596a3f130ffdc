/*
 * Tests an arrow button by checking the arrow's area, shape and colour through static helpers and
 * a built button, then saves a snapshot of four buttons in a strip.
 */
#include "playlists/ArrowButton2.h"

#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (ArrowButton2, ArrowFillsTheSquareLeftOfTheLabel)
{
    using R = juce::Rectangle<float>;
    struct Case { int w, h; R area; };
    // The arrow square is based on the smaller side, inset 6 on each side. At 20x20 that gives 20
    // - 12 = 8, at 30x40 it gives 30 - 12 = 18, and at 10x10 it clamps to 0.
    for (auto c : { Case { 20, 20, { 6, 6, 8, 8 } }, Case { 80, 20, { 6, 6, 8, 8 } }, Case { 30, 40, { 6, 6, 18, 18 } },
                    Case { 10, 10, { 6, 6, 0, 0 } } })
        EXPECT_EQ (ArrowButton2::arrowArea (c.w, c.h), c.area) << c.w << "x" << c.h;

    // The component name stays empty while the text is used as the tooltip; 0.25 points the arrow
    // right.
    ArrowButton2 right ("Next", "Next", 0.25f);
    EXPECT_EQ (right.getName(), "");
    EXPECT_EQ (right.getTooltip(), "Next");
    EXPECT_FALSE (right.getWantsKeyboardFocus());
    // Pointing right: the tip is at the right, in the middle.
    const auto bounds = right.getArrow().getBounds();
    EXPECT_GT (bounds.getWidth(), 20.0f);
    // At 20x20 the right tip lies near the vertical middle (y 11), while a point at the same x
    // near the top (y 2) falls outside the arrow.
    EXPECT_TRUE (right.getArrow().contains (20.0f, 11.0f));
    EXPECT_FALSE (right.getArrow().contains (20.0f, 2.0f));
}

TEST (ArrowButton2, DisabledArrowIsADarkerGrey)
{
    const juce::Colour on (0xff3080c0);
    EXPECT_EQ (ArrowButton2::arrowColour (on, true), on);
    // Worked grey: (48 + 128 + 192) / 3 = 122.67, divided by 1.3 gives about 94.36, which
    // truncates to 94 for each channel.
    const auto grey = (juce::uint8) ((float) (0x30 + 0x80 + 0xc0) / 3.0f / 1.3f);
    EXPECT_EQ (ArrowButton2::arrowColour (on, false), juce::Colour (grey, grey, grey));
}

TEST (ArrowButton2, Snapshot)
{
    AppLookAndFeel lnf;
    juce::Component strip;
    strip.setLookAndFeel (&lnf);
    strip.setSize (320, 30);
    ArrowButton2 previous ("Previous", "Prev", 0.75f), next ("Next", "Next", 0.25f), down ("Down", "", 0.5f),
        off ("Off", "Off", 0.0f);
    // The buttons sit in a row 4 pixels apart. The one with no text is 22 wide and the rest are
    // 80, so x runs 0, 84, 168, 194.
    int x = 0;
    for (auto* b : { &previous, &next, &down, &off })
    {
        b->setBounds (x, 4, b == &down ? 22 : 80, 22);
        x += b->getWidth() + 4;
        strip.addAndMakeVisible (*b);
    }
    off.setEnabled (false);
    next.setToggleState (true, juce::dontSendNotification);
    testsupport::saveSnapshot (strip, "ArrowButton2");
    // The look object is local, so it is detached before it is destroyed.
    strip.setLookAndFeel (nullptr);
}
