#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The colour scheme of a cover picture: a background and four text colours that read well on it
    (background, primary, secondary, detail, extra). The background is the first colour of the left
    edge that is neither near white nor near black; the text colours are the picture's most significant
    colours that contrast with it and differ from each other, else the default text colour (black on a
    light background, white on a dark one), detail and extra then at alpha 0x99. Colours come from a
    median-cut quantiser. Pure; safe on any thread for a software image. */
std::array<juce::Colour, 5> getImagePalette (const juce::Image& image);
