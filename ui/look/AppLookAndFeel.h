#pragma once

#include "ui/look/AppTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The application's look and feel: draws with the colours of the current theme, and holds the colours
    made from the open song's cover that the waveforms may use.

    So far it holds the theme colour lookup and the cover and waveform colour lists; the drawing joins
    it later. Message thread only.
*/
class AppLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Reads its colours from the theme (the built-in colours when none is given). */
    explicit AppLookAndFeel (AppTheme* theme = nullptr);

    void SetTheme (AppTheme* theme) noexcept { m_theme = theme; }

    /** A theme colour by its name ("Audio Waveform", "Surface 2"...). */
    juce::Colour getThemeColour (const juce::String& name) const;

    int m_waveformColourMode = 1; // 2 and 3: the waveform colours come from the cover colours
    std::vector<juce::Colour> m_coverColours;
    std::vector<juce::Colour> m_waveformColours;

private:
    AppTheme* m_theme;
    mutable AppTheme m_builtInTheme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppLookAndFeel)
};

/** 16 distinct, random, opaque colours around the base colour. */
std::vector<juce::Colour> makeRandomColourVariations (juce::Colour base);

/** Fills the list with variations of the theme's "Audio Waveform" colour, lightened, and with a white
    wash at alpha 0x66 when asked. */
void makeWaveformColourPalette (const AppLookAndFeel& lookAndFeel, bool washWithWhite, std::vector<juce::Colour>& colours);

/** A colour moved towards white: each channel c becomes 255 - (255 - c) * 5 / 7, alpha kept. */
juce::Colour lightenForWaveform (juce::Colour colour);

/** White at alpha 0x66 laid over an opaque colour: each channel c becomes 255 + (((c - 255) * 153) >> 8). */
juce::Colour washWithWhite (juce::Colour colour);
