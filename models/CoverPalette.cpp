/*
 * Turns a JUCE image into RGB triples for the median-cut quantiser and tests colours for
 * brightness. collectPixels maps the bitmap read-only and converts each pixel according to the
 * image's format, keeping only pixels whose alpha or grey value reaches the threshold. The colour
 * tests all work on channel values scaled to 0..1 by unit.
 */
#include "models/CoverPalette.h"

namespace CoverPalette
{
namespace
{
MedianCutQuantiser::Rgb unpremultiplied (const juce::PixelARGB& p)
{
    const int a = p.getAlpha();
    // Premultiplied channels are scaled down by alpha, so dividing by it restores them: with alpha
    // 128, a stored red of 64 gives 64 * 255 / 128 = 127. The min stops rounding from passing 255.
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
        // The edge count is held to the image width, so a count larger than the width reads every
        // column.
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

// Pure red gives 0.2126, below 0.35, so it counts as dark.
bool isDark (juce::Colour c) { return luminance (c) < 0.35f; }

bool isNearWhite (juce::Colour c)
{
    // 0.91 * 255 is about 232, so each channel must be 233 or more.
    return unit (c.getRed()) > 0.91f && unit (c.getGreen()) > 0.91f && unit (c.getBlue()) > 0.91f;
}

bool isNearBlack (juce::Colour c)
{
    // 0.09 * 255 is about 22.95, so each channel must be 22 or less.
    return unit (c.getRed()) < 0.09f && unit (c.getGreen()) < 0.09f && unit (c.getBlue()) < 0.09f;
}
} // namespace CoverPalette
