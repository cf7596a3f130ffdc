#include "models/CoverPalette.h"

namespace CoverPalette
{
namespace
{
MedianCutQuantiser::Rgb unpremultiplied (const juce::PixelARGB& p)
{
    const int a = p.getAlpha();
    const auto channel = [a] (int c) { return (uint8_t) (a < 255 ? std::min (255, c * 255 / a) : c); };
    return { channel (p.getRed()), channel (p.getGreen()), channel (p.getBlue()) };
}

float unit (juce::uint8 v) { return (float) v / 255.0f; }
} // namespace

std::vector<MedianCutQuantiser::Rgb> collectPixels (const juce::Image& image, int alphaThreshold, int edgeColumns)
{
    std::vector<MedianCutQuantiser::Rgb> pixels;

    if (! image.isValid())
        return pixels;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto take = [&] (int x, int y)
    {
        const auto* p = data.getPixelPointer (x, y);

        switch (image.getFormat())
        {
            case juce::Image::RGB:
            {
                const auto* rgb = reinterpret_cast<const juce::PixelRGB*> (p);
                pixels.push_back ({ rgb->getRed(), rgb->getGreen(), rgb->getBlue() });
                break;
            }
            case juce::Image::ARGB:
            {
                const auto* argb = reinterpret_cast<const juce::PixelARGB*> (p);
                if (argb->getAlpha() >= alphaThreshold)
                    pixels.push_back (unpremultiplied (*argb));
                break;
            }
            case juce::Image::SingleChannel:
                if (*p >= alphaThreshold)
                    pixels.push_back ({ *p, *p, *p });
                break;
            case juce::Image::UnknownFormat:
            default:
                break;
        }
    };

    if (edgeColumns > 0)
    {
        for (int x = 0; x < std::min (edgeColumns, data.width); ++x)
            for (int y = 0; y < data.height; ++y)
                take (x, y);
    }
    else
    {
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                take (x, y);
    }

    return pixels;
}

float luminance (juce::Colour c)
{
    return 0.2126f * unit (c.getRed()) + 0.7152f * unit (c.getGreen()) + 0.0722f * unit (c.getBlue());
}

bool isDark (juce::Colour c) { return luminance (c) < 0.35f; }

bool isNearWhite (juce::Colour c)
{
    return unit (c.getRed()) > 0.91f && unit (c.getGreen()) > 0.91f && unit (c.getBlue()) > 0.91f;
}

bool isNearBlack (juce::Colour c)
{
    return unit (c.getRed()) < 0.09f && unit (c.getGreen()) < 0.09f && unit (c.getBlue()) < 0.09f;
}
} // namespace CoverPalette

namespace
{
using namespace CoverPalette;

juce::Colour toColour (const MedianCutQuantiser::Rgb& rgb) { return juce::Colour (rgb[0], rgb[1], rgb[2]); }

bool contrasts (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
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
    return (differs (a.getRed(), b.getRed()) || differs (a.getGreen(), b.getGreen()) || differs (a.getBlue(), b.getBlue()))
        && ! (isGrey (a) && isGrey (b));
}
} // namespace

CoverColourScheme getImagePalette (const juce::Image& image)
{
    CoverColourScheme scheme { juce::Colours::white, juce::Colours::black, {}, {}, {} };

    if (! image.isValid())
        return scheme;

    // The background comes from the left edge, where a title rarely is.
    const auto edge = MedianCutQuantiser::quantise (collectPixels (image, 128, 3), 4);
    auto background = juce::Colours::black;

    if (! edge.empty())
    {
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
    scheme = { background, defaultText, defaultText, defaultText, defaultText };

    std::vector<juce::Colour> candidates;
    for (const auto& rgb : MedianCutQuantiser::quantise (collectPixels (image, 128), 10))
    {
        const auto colour = toColour (rgb);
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

    if (found.size() > 0) scheme.primaryColour = found[0];
    if (found.size() > 1) scheme.secondaryColour = found[1];
    scheme.detailColour = found.size() > 2 ? found[2] : scheme.primaryColour.withAlpha ((juce::uint8) 0x99);
    scheme.extraColour = found.size() > 3 ? found[3] : scheme.secondaryColour.withAlpha ((juce::uint8) 0x99);
    return scheme;
}
