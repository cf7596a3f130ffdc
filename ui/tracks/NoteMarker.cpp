/*
 * Lays out, hit-tests and paints a single note as a box with a tail, sized from its text.
 * updateBounds must run first. It sets the x, y, width and height that hitTest, makeOutline and
 * draw then read. The box grows to fit its widest text line. The tail is cut from the bottom of
 * the lane area. Vertical text placement depends on the lane tree's NotesNumTextLines count, so
 * notes with fewer lines sit centred among the lane's rows.
 */
#include "ui/tracks/NoteMarker.h"

#include "models/Identifiers.h"
#include "ui/tracks/LaneScaleFactor.h"
#include "ui/tracks/MarkerTrack.h"

#include <cmath>

namespace
{
// The tail takes this many pixels off the bottom of the lane height. The box keeps the rest.
constexpr float tailHeight = 6.0f;
// The box's lower edge runs back to this many pixels from the left edge. From there the tail
// slants down to the bottom-left corner.
constexpr float tailWidth = 8.0f;
constexpr float textInset = 3.0f;
} // namespace

NoteMarker::NoteMarker (const juce::ValueTree& markerTree, MarkerTrack* ownerLane)
    : GenericMarker (markerTree, ownerLane)
{
    outlineThickness = 2.0f;
    widthFromText = true;
    rounded = false;
}

NoteMarker::~NoteMarker() = default;

int NoteMarker::countLines (const juce::String& text)
{
    // Starts at 1, so empty text or text with no line feed counts as one line.
    int lines = 1;
    for (auto c : text)
        if (c == '\n')
            ++lines;
    return lines;
}

float NoteMarker::getFontHeight() const
{
    // The cast to int truncates. A lane scale of 1.3 gives 20.8, which becomes 20.
    return (float) (int) (16.0f * getLaneScaleFactor());
}

MarkerHit NoteMarker::hitTest (juce::Point<int> point)
{
    const auto px = (float) point.x, py = (float) point.y;

    // Bounds are half-open: a point exactly at x + width or y + height misses.
    if (! visible || px < x || px >= x + width || py < y || py >= y + height)
        return {};

    return { this, MarkerHit::body, nullptr };
}

void NoteMarker::updateBounds (juce::Rectangle<int> laneArea, bool, bool)
{
    if (owner == nullptr)
        return;

    // The start time is converted with durationToWidth, not timeToX.
    x = (float) owner->durationToWidth (startTime.get());
    y = (float) laneArea.getY();
    height = (float) laneArea.getHeight();

    const juce::Font font (getFontHeight());
    // The 6 px starting value is the padding alone, so empty text still yields a 6 px box and a
    // textWidth of 0.
    float widest = 6.0f;

    for (const auto& line : juce::StringArray::fromLines (getText()))
        widest = juce::jmax (widest, std::ceil (font.getStringWidthFloat (line)) + 6.0f);

    width = widest;
    textWidth = (int) widest - 6;
}

juce::Path NoteMarker::makeOutline() const
{
    // Clamped at zero so a lane shorter than the tail gives no negative box height.
    const auto boxHeight = juce::jmax (0.0f, height - tailHeight);
    juce::Path path;
    path.startNewSubPath (x, y);
    path.lineTo (x + width, y);
    path.lineTo (x + width, y + boxHeight);
    path.lineTo (x + tailWidth, y + boxHeight);
    path.lineTo (x, y + height);
    path.closeSubPath();
    return path;
}

void NoteMarker::draw (juce::Graphics& g, int, int colourId, float)
{
    if (! visible)
        return;

    // The stored colour as it is: a note being moved keeps its look.
    const auto fill = markerColor.get();
    const auto outline = makeOutline();
    g.setColour (fill);
    g.fillPath (outline);

    // The outline colour ID is offset from the lane's colour ID: +3 when selected, +2 otherwise.
    // Black is used if the look-and-feel has no such colour.
    const auto outlineId = colourId + (selected ? 3 : 2);
    const auto* lnf = owner != nullptr ? &owner->getTrackLookAndFeel() : nullptr;
    g.setColour (lnf != nullptr && lnf->isColourSpecified (outlineId) ? lnf->findColour (outlineId) : juce::Colours::black);
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered));

    const auto text = getText();
    const auto fontHeight = getFontHeight();
    const auto laneLines = owner != nullptr ? juce::jmax (1, (int) owner->getMarkersTree().getProperty (IDs::NotesNumTextLines, 1)) : 1;
    const auto lines = countLines (text);
    const auto boxHeight = juce::jmax (0.0f, height - tailHeight);
    // The note's lines sit in the middle of the lane's lines.
    const auto baseline = y + boxHeight * (float) (laneLines - lines) / (2.0f * (float) laneLines) - 1.0f + fontHeight;

    g.setColour (getTextColourFor (fill));
    g.setFont (juce::Font (fontHeight));
    g.drawMultiLineText (text, (int) (x + textInset), (int) baseline, (int) width, juce::Justification::left, -1.0f);
}
