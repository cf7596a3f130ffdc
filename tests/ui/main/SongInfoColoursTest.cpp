/*
 * Tests the static helpers of SongInfoColours: the fallback palette chosen from a background's
 * perceived brightness, the brightness and contrast functions behind it, and duration text.
 */
#include "ui/main/SongInfoColours.h"

#include <gtest/gtest.h>

TEST (SongInfoColours, FallbackTextIsBlackOnLightAndWhiteOnDarkBackgrounds)
{
    struct Case { juce::uint32 background, title, soft; };
    for (auto c : { Case { 0xffe0e0e0, 0xcc000000, 0xff484848 },   // light: black, soft grey 72
                    Case { 0xff808080, 0xcc000000, 0xff484848 },   // perceived 0.5 counts as light
                    Case { 0xff303030, 0xccffffff, 0xffb6b6b6 },   // dark: white, soft grey 182
                    Case { 0xff0000ff, 0xccffffff, 0xffffffff } }) // a full channel keeps white
    {
        // The background slot keeps the input; the title is black or white at alpha 0xcc, while
        // album, artist and detail share one soft colour, album at alpha 0xcc and the others at
        // 0x99.
        const auto colours = SongInfoColours::fallbackColours (juce::Colour (c.background));
        const auto soft = juce::Colour (c.soft);
        EXPECT_EQ (colours[SongInfoColours::background].getARGB(), c.background);
        EXPECT_EQ (colours[SongInfoColours::title].getARGB(), c.title) << juce::String::toHexString (c.background);
        EXPECT_EQ (colours[SongInfoColours::album], soft.withAlpha ((juce::uint8) 0xcc)) << juce::String::toHexString (c.background);
        EXPECT_EQ (colours[SongInfoColours::artist], soft.withAlpha ((juce::uint8) 0x99));
        EXPECT_EQ (colours[SongInfoColours::detail], soft.withAlpha ((juce::uint8) 0x99));
    }
}

TEST (SongInfoColours, PerceivedBrightnessWeighsGreenMost)
{
    EXPECT_NEAR (SongInfoColours::perceivedBrightness (juce::Colours::white), 1.0f, 1e-5f);
    // Pure green yields the square root of 0.691, so green carries weight 0.691 in the squared
    // sum; that is enough to take black text, while pure red takes white.
    EXPECT_NEAR (SongInfoColours::perceivedBrightness (juce::Colour (0xff00ff00)), std::sqrt (0.691f), 1e-5f);
    EXPECT_EQ (SongInfoColours::contrastColour (juce::Colour (0xff00ff00)), juce::Colours::black);
    EXPECT_EQ (SongInfoColours::contrastColour (juce::Colour (0xffff0000)), juce::Colours::white);
}

TEST (SongInfoColours, DurationsKeepTheirHours)
{
    struct Case { double seconds; const char* text; };
    // Negative input is shown by its magnitude, 59.9996 rounds up to a whole minute, and from 3600
    // s on hours appear, with the minutes then padded to two digits.
    for (auto c : { Case { 0.0, "0:00" }, Case { 61.4, "1:01" }, Case { 59.9996, "1:00" }, Case { -61.4, "1:01" },
                    Case { 3599.0, "59:59" }, Case { 3600.0, "1:00:00" }, Case { 61 * 60 + 5.0, "1:01:05" },
                    Case { 10 * 3600 + 2.0, "10:00:02" } })
        EXPECT_EQ (SongInfoColours::durationText (c.seconds), c.text) << c.seconds;
}
