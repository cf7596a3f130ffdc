#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The colour scheme of a picture, such as a cover: its most frequent colour as the background,
    then the next four most frequent, clearly different colours for text and accents (the last two
    with alpha 0x99). Colours are counted after quantising each channel to 16 levels. Pure; safe on
    any thread for a software image. */
std::array<juce::Colour, 5> getImagePalette (const juce::Image& image);
