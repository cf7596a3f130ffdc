#include "models/ImagePalette.h"

#include <algorithm>
#include <vector>

namespace
{
juce::Colour binColour (int bin)
{
    // The centre of the bin's range on each channel.
    const auto level = [] (int q) { return (juce::uint8) (q * 17); };
    return juce::Colour (level ((bin >> 8) & 15), level ((bin >> 4) & 15), level (bin & 15));
}

float distance (juce::Colour a, juce::Colour b)
{
    const auto dr = a.getFloatRed() - b.getFloatRed(), dg = a.getFloatGreen() - b.getFloatGreen(), db = a.getFloatBlue() - b.getFloatBlue();
    return std::sqrt (dr * dr + dg * dg + db * db);
}
} // namespace

std::array<juce::Colour, 5> getImagePalette (const juce::Image& image)
{
    std::array<juce::Colour, 5> palette;
    palette.fill (juce::Colour (0xff808080));

    if (! image.isValid())
        return palette;

    std::vector<int> counts (4096, 0);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            ++counts[(size_t) ((c.getRed() >> 4) << 8 | (c.getGreen() >> 4) << 4 | (c.getBlue() >> 4))];
        }

    std::vector<int> bins (counts.size());
    for (size_t i = 0; i < bins.size(); ++i)
        bins[i] = (int) i;
    std::stable_sort (bins.begin(), bins.end(), [&] (int a, int b) { return counts[(size_t) a] > counts[(size_t) b]; });

    // The dominant colour, then the most frequent ones that stand apart from those already taken;
    // a picture with fewer distinct colours falls back on black or white against the background.
    size_t taken = 0;
    for (int bin : bins)
    {
        if (counts[(size_t) bin] == 0 || taken == palette.size())
            break;

        const auto colour = binColour (bin);
        const bool distinct = std::all_of (palette.begin(), palette.begin() + (long) taken,
                                           [&] (juce::Colour c) { return distance (c, colour) > 0.25f; });
        if (taken == 0 || distinct)
            palette[taken++] = colour;
    }

    const auto contrast = palette[0].getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
    for (; taken < palette.size(); ++taken)
        palette[taken] = contrast;

    palette[3] = palette[3].withAlpha ((juce::uint8) 0x99);
    palette[4] = palette[4].withAlpha ((juce::uint8) 0x99);
    return palette;
}
