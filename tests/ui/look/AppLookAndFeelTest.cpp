/*
 * Checks AppLookAndFeel's default and derived colours, its theme overrides, fonts and drawn
 * shapes, random colour palettes, progress bar drawing and tooltip layout. Most tests build their
 * own look-and-feel and compare ARGB values or probe pixels of images drawn in memory. Derived
 * expectations are computed with the same JUCE colour calls, so they follow JUCE's arithmetic
 * exactly.
 */
#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using LnF = AppLookAndFeel;

// Theme colours are held in an array indexed from surface0ColourId, so an id becomes an index by
// subtracting it; every other entry keeps its default.
std::array<juce::uint32, LnF::numThemeColours> defaultsWith (int id, juce::uint32 argb)
{
    auto colours = LnF::getDefaultThemeColours();
    colours[(size_t) (id - LnF::surface0ColourId)] = argb;
    return colours;
}

juce::Image drawProgress (juce::ProgressBar& bar, double progress)
{
    // The image starts cleared to transparent, so every pixel read afterwards comes from the bar's
    // drawing.
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    juce::Graphics g (image);
    drawLinearProgressBar (g, bar, bar.getWidth(), bar.getHeight(), progress, {});
    return image;
}
} // namespace

TEST (AppLookAndFeel, DefaultAndDerivedColours)
{
    LnF lnf;
    struct Case { int id; juce::uint32 argb; };
    // Each case pairs a colour id with the ARGB it must resolve to; ids with an added offset
    // address entries following a named id. A failing case prints its id in hex.
    const Case cases[] = {
        { LnF::surface0ColourId, 0xFF121212 }, { LnF::onControlColourId, 0x99FFFFFF },
        { LnF::groupTitleColourId, 0x80CEAF5A }, { LnF::onControlBarColourId, 0xFFCEAF5A },
        { LnF::menuSurfaceColourId, 0xFF1B1B1B }, { LnF::tooltipSurfaceColourId, 0xFF1B1B1B },
        { LnF::playheadColourId, 0xD9FF0000 }, { LnF::barLineColourId, 0xCCB0E0E6 },
        { LnF::waveOverlayShadeColourId, 0x66484848 }, { LnF::loopRegionDarkColourId, 0xFFC4A500 },
        { LnF::overviewWaveformColourId, 0xFF018786 }, { LnF::timeDisplaySeparatorColourId, 0xFFA0BBFF },
        { LnF::chordLaneColourId, 0xFF121212 }, { LnF::notesLaneColourId + 2, 0xFF224863 },
        { LnF::timeSigLaneColourId + 1, 0xFFF2F3EB },
        { juce::TextButton::buttonColourId, 0x66CEAF5A }, { juce::PopupMenu::highlightedBackgroundColourId, 0xBFCEAF5A },
        { juce::Slider::thumbColourId, juce::Colour (0xFFCEAF5A).brighter (0.2f).getARGB() },
        { juce::Slider::backgroundColourId, juce::Colour (0xFF1B1B1B).darker (0.4f).getARGB() },
        { juce::ToggleButton::textColourId, 0xDEFFFFFF }, { juce::AlertWindow::textColourId, 0xFFCEAF5A },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, 0xFF363640 },
        { juce::TreeView::selectedItemBackgroundColourId, 0x4CCEAF5A }, { 0x1000440, 0x4CCEAF5A },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lnf.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    // Theme colours can also be found by display name; an unknown name gives fully transparent
    // black.
    EXPECT_EQ (lnf.getThemeColour ("Outline").getARGB(), 0x80CEAF5Au);
    EXPECT_EQ (lnf.getThemeColour ("No such colour").getARGB(), 0u);
    EXPECT_EQ (LnF::getThemeColourId ("Bar Line Color"), 0x2340019);
}

TEST (AppLookAndFeel, TransparentControlPrimaryHidesThumbsButKeepsReplacedAlphas)
{
    LnF lnf;
    // Control primary is made fully transparent. Thumb and progress colours take its alpha and
    // vanish, while colours that carry an alpha of their own combine that alpha with the new RGB:
    // 0x66 and 0xBF stay, and 11AA22 replaces CEAF5A.
    const auto colours = defaultsWith (LnF::controlPrimaryColourId, 0x0011AA22);
    lnf.setThemeColours (colours.data());

    EXPECT_EQ (lnf.findColour (juce::ScrollBar::thumbColourId).getAlpha(), 0);
    EXPECT_EQ (lnf.findColour (juce::ProgressBar::foregroundColourId).getAlpha(), 0);
    EXPECT_EQ (lnf.findColour (juce::Slider::thumbColourId).getAlpha(), 0);
    EXPECT_EQ (lnf.findColour (juce::TextButton::buttonColourId).getARGB(), 0x6611AA22u);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xBF11AA22u);

    // A null array returns every theme colour to its default.
    lnf.setThemeColours (nullptr);
    EXPECT_EQ (lnf.findColour (LnF::controlPrimaryColourId).getARGB(), 0xFFCEAF5Au);
}

TEST (AppLookAndFeel, FontAndShapeHelpers)
{
    // Heights of 0 and 13 give 12; 14 and 100 give 0.9 times the height (12.6 and 90); 112 and 500
    // are capped at 100.
    const std::pair<int, float> fonts[] = { { 0, 12.0f }, { 13, 12.0f }, { 14, 12.6f }, { 100, 90.0f }, { 112, 100.0f }, { 500, 100.0f } };
    for (const auto& [height, size] : fonts)
        EXPECT_NEAR (setMarkerTrackFont (height).getHeight(), size, 1.0e-4f) << height;

    EXPECT_EQ (makeDefaultUiFont().toString(), "Roboto; 13.0");
    EXPECT_EQ (makeCaptionFont().getHeight(), 16.0f);

    LnF lnf;
    // The button is created while the app's look-and-feel is the default, so it takes the app's
    // colours; the default is reset before lnf is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    std::unique_ptr<juce::DrawableButton> button (createDropDownArrowButton());
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    EXPECT_EQ (button->getName(), "dwn");
    EXPECT_EQ (button->getEdgeIndent(), 3);
    auto* image = dynamic_cast<juce::DrawablePath*> (button->getNormalImage());
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->getFill().colour.getARGB(), 0xDEFFFFFFu);
    // The path lies in a unit square: centred horizontally, reaching below 0.8, filled near its
    // bottom point and empty higher up.
    const auto bounds = image->getPath().getBounds();
    EXPECT_NEAR (bounds.getCentreX(), 0.5f, 0.01f);
    EXPECT_GT (bounds.getBottom(), 0.8f);       // the point lies at the bottom: a downward chevron
    EXPECT_TRUE (image->getPath().contains (0.5f, 0.78f));
    EXPECT_FALSE (image->getPath().contains (0.5f, 0.35f));

    EXPECT_TRUE (lnf.tempoThumbShape.getBounds() == juce::Rectangle<float> (0, 0, 14, 12));
    EXPECT_EQ (lnf.defaultSansTypeface->getName(), "Roboto");
    EXPECT_EQ (lnf.uiTypeface, lnf.defaultSansTypeface);
    EXPECT_EQ (lnf.condensedTypeface->getName(), "Roboto Condensed");
}

TEST (AppLookAndFeel, RandomColourVariationsAreSixteenDistinctColours)
{
    for (const auto base : { juce::Colours::white, juce::Colours::black, juce::Colour (0xFF018786) })
    {
        // For each of the three bases, the set of variations must hold 16 opaque colours with no
        // two equal.
        const auto colours = makeRandomColourVariations (base);
        ASSERT_EQ (colours.size(), 16u);
        std::set<juce::uint32> distinct;
        for (auto c : colours)
        {
            EXPECT_EQ (c.getAlpha(), 0xFF);
            distinct.insert (c.getARGB());
        }
        EXPECT_EQ (distinct.size(), 16u);
    }

    LnF lnf;
    std::vector<juce::Colour> palette;
    makeWaveformColourPalette (lnf, true, palette);
    ASSERT_EQ (palette.size(), 16u);
    // washWithWhite must equal black overlaid with white at alpha 0x66, and lightenForWaveform
    // must keep a half-transparent colour's alpha.
    EXPECT_EQ (washWithWhite (juce::Colours::black).getARGB(), juce::Colours::black.overlaidWith (juce::Colour (0x66FFFFFF)).getARGB());
    EXPECT_EQ (lightenForWaveform (juce::Colour (0x80000000)).getAlpha(), 0x80);
}

TEST (AppLookAndFeel, ProgressBarProbes)
{
    double value = 0.0;
    juce::ProgressBar bar (value);
    bar.setSize (100, 10);
    // Two distinct pure colours make every probed pixel classifiable as filled (red) or unfilled
    // (blue).
    bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colours::blue);
    bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::red);
    const auto red = juce::Colours::red.getARGB(), blue = juce::Colours::blue.getARGB();

    auto image = drawProgress (bar, 0.0);
    EXPECT_EQ (image.getPixelAt (50, 5).getARGB(), blue);
    EXPECT_EQ (image.getPixelAt (1, 5).getARGB(), blue);

    image = drawProgress (bar, 1.0);
    EXPECT_EQ (image.getPixelAt (50, 5).getARGB(), red);
    EXPECT_EQ (image.getPixelAt (98, 5).getARGB(), red);

    image = drawProgress (bar, 0.5);
    EXPECT_EQ (image.getPixelAt (25, 5).getARGB(), red);
    EXPECT_EQ (image.getPixelAt (75, 5).getARGB(), blue);

    // Progress outside 0..1 is drawn as stripes: of the 90 columns probed from x = 5 to 94, more
    // than 20 must be of each colour.
    for (const auto progress : { 1.5, -1.0 })
    {
        image = drawProgress (bar, progress);
        int reds = 0, blues = 0;
        for (int x = 5; x < 95; ++x)
        {
            const auto p = image.getPixelAt (x, 5).getARGB();
            reds += p == red;
            blues += p == blue;
        }
        EXPECT_GT (reds, 20) << progress;   // stripes, not a full or empty bar
        EXPECT_GT (blues, 20) << progress;
    }
}

TEST (AppLookAndFeel, TooltipLayoutKeepsBreaksOrBalancesLines)
{
    // An explicit line break is kept as a line of its own.
    const auto broken = layoutTooltipText ("first line\nsecond", juce::Colours::white);
    EXPECT_EQ (broken.getNumLines(), 2);

    juce::String longText;
    // Twelve repeats of "wordN and more " are too long for one line, so the layout must wrap
    // within 400 px and balance its lines, with the first and last widths differing by less than
    // half the first.
    for (int i = 0; i < 12; ++i)
        longText << "word" << i << " and more ";
    const auto balanced = layoutTooltipText (longText.trim(), juce::Colours::white);
    EXPECT_GE (balanced.getNumLines(), 2);
    EXPECT_LE (balanced.getWidth(), 400.0f);
    const auto first = balanced.getLine (0).getLineBoundsX(), last = balanced.getLine (balanced.getNumLines() - 1).getLineBoundsX();
    EXPECT_LT (std::abs (first.getLength() - last.getLength()), 0.5f * first.getLength()); // balanced, not a short tail

    EXPECT_EQ (mapChordSymbolText (juce::String::charToString ((juce::juce_wchar) 168) + "7"), juce::String::fromUTF8 ("\xe2\x99\xad" "7"));
}
