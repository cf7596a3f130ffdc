#pragma once

#include "models/MedianCutQuantiser.h"
#include <juce_graphics/juce_graphics.h>

/** Colours made from cover pictures. Pure functions of the picture; any thread. */
namespace CoverPalette
{
/** The picture's pixels, row by row (or, with edgeColumns > 0, only that many leftmost columns, column
    by column): every pixel of an RGB picture; of an ARGB picture those whose alpha reaches the
    threshold, freed from premultiplication; of a single-channel picture those whose value reaches it,
    as grey. */
std::vector<MedianCutQuantiser::Rgb> collectPixels (const juce::Image& image, int alphaThreshold, int edgeColumns = 0);

/** Luminance of the colour's RGB values over 255, without gamma correction. */
float luminance (juce::Colour c);
bool isDark (juce::Colour c);
bool isNearWhite (juce::Colour c);
bool isNearBlack (juce::Colour c);
} // namespace CoverPalette
