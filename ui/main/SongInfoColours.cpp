#include "ui/main/SongInfoColours.h"

#include <cmath>

namespace SongInfoColours
{
float perceivedBrightness (juce::Colour colour) noexcept
{
    const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour contrastColour (juce::Colour background) noexcept
{
    return perceivedBrightness (background) >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

std::array<juce::Colour, 5> fallbackColours (juce::Colour background) noexcept
{
    const auto base = contrastColour (background);

    // The softer colour moves away from the background's side: a white base on a dark background
    // gets darker, a black base on a light one brighter.
    const auto soft = background.getBrightness() >= base.getBrightness() ? base.brighter (0.4f) : base.darker (0.4f);

    return { background, base.withAlpha ((juce::uint8) 0xcc), soft.withAlpha ((juce::uint8) 0xcc),
             soft.withAlpha ((juce::uint8) 0x99), soft.withAlpha ((juce::uint8) 0x99) };
}

void drawCoverPlaceholder (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour background)
{
    g.setColour (contrastColour (background).withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (area, 4.0f, 2.0f);
    g.setFont (juce::Font());
    g.drawText ("No Cover", area, juce::Justification::centred, false);
}

juce::String durationText (double seconds)
{
    const auto totalSeconds = std::llround (std::abs (seconds) * 1000.0) / 1000;
    const auto minutes = totalSeconds / 60, secondsInMinute = totalSeconds % 60;

    // Minutes are never wrapped: an hour or more shows its hours in front.
    if (minutes >= 60)
        return juce::String::formatted ("%d:%02d:%02d", (int) (minutes / 60), (int) (minutes % 60), (int) secondsInMinute);

    return juce::String::formatted ("%d:%02d", (int) minutes, (int) secondsInMinute);
}
} // namespace SongInfoColours
