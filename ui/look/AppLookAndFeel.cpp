#include "ui/look/AppLookAndFeel.h"

AppLookAndFeel::AppLookAndFeel (AppTheme* theme)
    : m_theme (theme)
{
}

juce::Colour AppLookAndFeel::getThemeColour (const juce::String& name) const
{
    auto& theme = m_theme != nullptr ? *m_theme : m_builtInTheme;
    return juce::Colour::fromString (theme.getColourValue (name).toString());
}

std::vector<juce::Colour> makeRandomColourVariations (juce::Colour base)
{
    std::vector<juce::Colour> colours;
    juce::Random random;

    for (int attempt = 0; colours.size() < 16 && attempt < 1000; ++attempt)
    {
        const auto hue = std::fmod (base.getHue() + (random.nextFloat() - 0.5f) * 0.5f + 1.0f, 1.0f);
        const auto saturation = juce::jlimit (0.2f, 1.0f, base.getSaturation() + (random.nextFloat() - 0.5f) * 0.4f);
        const auto brightness = juce::jlimit (0.4f, 1.0f, base.getBrightness() + (random.nextFloat() - 0.5f) * 0.4f);
        const auto colour = juce::Colour (hue, saturation, brightness, 1.0f);

        if (std::find (colours.begin(), colours.end(), colour) == colours.end())
            colours.push_back (colour);
    }

    return colours;
}

juce::Colour lightenForWaveform (juce::Colour colour)
{
    const auto lighten = [] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((float) (255 - c) * 0.71428573f)); };
    return juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()), colour.getAlpha());
}

juce::Colour washWithWhite (juce::Colour colour)
{
    const auto wash = [] (juce::uint8 c) { return (juce::uint8) (255 + (((int) c - 255) * 153 >> 8)); };
    return juce::Colour (wash (colour.getRed()), wash (colour.getGreen()), wash (colour.getBlue()), (juce::uint8) 255);
}

void makeWaveformColourPalette (const AppLookAndFeel& lookAndFeel, bool shouldWash, std::vector<juce::Colour>& colours)
{
    colours.clear();

    for (auto c : makeRandomColourVariations (lightenForWaveform (lookAndFeel.getThemeColour ("Audio Waveform"))))
        colours.push_back (shouldWash ? washWithWhite (c) : c);
}
