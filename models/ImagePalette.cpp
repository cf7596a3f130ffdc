/*
 * Builds a five-colour scheme from a cover image: a background from a quantised sample of the
 * image edge, then four text colours from the quantised whole image. Whole-image colours are kept
 * only if they fall on the other side of the dark/light divide from the background, contrast with
 * it and differ from earlier picks. Empty slots fall back to the default text colour or to faded
 * copies of the first two picks.
 */
#include "models/ImagePalette.h"

#include "models/CoverPalette.h"

#include <algorithm>

namespace
{
using namespace CoverPalette;

juce::Colour toColour (const MedianCutQuantiser::Rgb& rgb) { return juce::Colour (rgb[0], rgb[1], rgb[2]); }

bool contrasts (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    // Ratio of the lighter to the darker luminance, each offset by 0.05 so black never divides by
    // zero; luminances 0.5 and 0.2 give 0.55 / 0.25 = 2.2, above the 1.6 threshold.
    return (std::max (la, lb) + 0.05f) / (std::min (la, lb) + 0.05f) > 1.6f;
}

bool isGrey (juce::Colour c)
{
    const auto r = (float) c.getRed() / 255.0f, g = (float) c.getGreen() / 255.0f, b = (float) c.getBlue() / 255.0f;
    return std::abs (r - g) < 0.03f && std::abs (r - b) < 0.03f;
}

bool distinct (juce::Colour a, juce::Colour b)
{
    const auto differs = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((float) x - (float) y) / 255.0f > 0.25f; };
    // Some channel must differ by more than a quarter of its range, about 64 of 255 levels; two
    // greys never count as distinct, however far apart in brightness.
    return (differs (a.getRed(), b.getRed()) || differs (a.getGreen(), b.getGreen()) || differs (a.getBlue(), b.getBlue()))
        && ! (isGrey (a) && isGrey (b));
}
} // namespace

std::array<juce::Colour, 5> getImagePalette (const juce::Image& image)
{
    if (! image.isValid())
        return { juce::Colours::white, juce::Colours::black, {}, {}, {} };

    // The background comes from the left edge, where a title rarely is.
    const auto edge = MedianCutQuantiser::quantise (collectPixels (image, 128, 3), 4);
    auto background = juce::Colours::black;

    if (! edge.empty())
    {
        // If every edge colour is near white or near black, the first quantised one stays as the
        // background.
        background = toColour (edge.front());
        for (const auto& rgb : edge)
            if (const auto c = toColour (rgb); ! isNearWhite (c) && ! isNearBlack (c))
            {
                background = c;
                break;
            }
    }

    const auto backgroundIsDark = isDark (background);
    const auto defaultText = backgroundIsDark ? juce::Colours::white : juce::Colours::black;
    std::array<juce::Colour, 5> scheme { background, defaultText, defaultText, defaultText, defaultText };

    std::vector<juce::Colour> candidates;
    for (const auto& rgb : MedianCutQuantiser::quantise (collectPixels (image, 128), 10))
    {
        const auto colour = toColour (rgb);
        // The saturation floor only affects the darkness test; the unmodified colour is what gets
        // stored.
        const auto tested = colour.getSaturation() < 0.1f ? colour.withSaturation (0.1f) : colour;

        if (isDark (tested) != backgroundIsDark)
            candidates.push_back (colour);
    }

    // Each candidate can only fill the next empty slot, and must differ from the slots before it.
    std::vector<juce::Colour> found;
    for (const auto& c : candidates)
    {
        if (found.size() == 4)
            break;

        if (contrasts (c, background) && std::all_of (found.begin(), found.end(), [&] (juce::Colour f) { return distinct (c, f); }))
            found.push_back (c);
    }

    if (found.size() > 0) scheme[1] = found[0];
    if (found.size() > 1) scheme[2] = found[1];
    // A missing third or fourth pick reuses the primary or secondary at alpha 0x99; with no picks
    // at all, both come from the default text colour.
    scheme[3] = found.size() > 2 ? found[2] : scheme[1].withAlpha ((juce::uint8) 0x99);
    scheme[4] = found.size() > 3 ? found[3] : scheme[2].withAlpha ((juce::uint8) 0x99);
    return scheme;
}
