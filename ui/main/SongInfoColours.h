#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The display colours, cover placeholder and duration text shared by the views that show a song's
    information record (the side bar's song panel and the file browser's preview). Pure functions. */
namespace SongInfoColours
{
/** The five display colours, in the record's order. */
enum Index { background = 0, title, album, artist, detail };

/** Perceived brightness 0...1: sqrt (0.241 r² + 0.691 g² + 0.068 b²) of the channels over 255. */
float perceivedBrightness (juce::Colour colour) noexcept;

/** Opaque black on a background whose perceived brightness is at least 0.5, else opaque white. */
juce::Colour contrastColour (juce::Colour background) noexcept;

/** The colours of a song without a cover picture, on the given theme background. */
std::array<juce::Colour, 5> fallbackColours (juce::Colour background) noexcept;

/** Outlines the rectangle and writes "No Cover" in it, in the background's contrast colour, faintly. */
void drawCoverPlaceholder (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour background);

/** "m:ss", or "h:mm:ss" from an hour on; the sign of the duration is dropped. */
juce::String durationText (double seconds);
} // namespace SongInfoColours
