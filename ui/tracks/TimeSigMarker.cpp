/*
 * Draws and lays out a time-signature marker: updateBounds places the box at the lane x of its
 * start and, when texts are refreshed, sizes it to the shown text, which draw and hitTest then
 * read. The movable flag follows the tree's barNumber, set at construction and kept current on
 * each change to that property.
 */
#include "ui/tracks/TimeSigMarker.h"

#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/MarkerTrack.h"

#include <cmath>

TimeSigMarker::TimeSigMarker (const juce::ValueTree& markerTree, MarkerTrack* ownerLane)
    : GenericMarker (markerTree, ownerLane)
{
    outlineThickness = 1.0f;
    widthFromText = true;
    rounded = false;
    // The song's first signature holds bar 1 for good.
    movable = (int) markerTree[IDs::barNumber] != 0;
}

juce::String TimeSigMarker::displayText (const juce::String& text)
{
    // A bare numerator gets the quarter-note denominator: "3" shows as "3/4", while "6/8" is kept
    // as it is.
    return text.contains ("/") ? text : text + "/4";
}

void TimeSigMarker::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only the barNumber of this marker's own tree changes movability; every change still reaches
    // the base class.
    if (tree == state && property == IDs::barNumber)
        movable = (int) state[IDs::barNumber] != 0;

    GenericMarker::valueTreePropertyChanged (tree, property);
}

MarkerHit TimeSigMarker::hitTest (juce::Point<int> point)
{
    const auto px = (float) point.x, py = (float) point.y;

    // The box is half-open, so a point on the right or bottom edge misses. Any hit is the body,
    // because no edge zone is ever reported.
    if (px >= x && px < x + width && py >= y && py < y + height)
        return { this, MarkerHit::body, nullptr };

    return {};
}

void TimeSigMarker::draw (juce::Graphics& g, int, int colourId, float)
{
    if (! visible)
        return;

    const auto bounds = getBounds();
    const auto colour = markerColor.get();

    g.setColour (colour);
    g.fillRect (bounds);

    // A refused drop shows as a translucent red wash over the fill, beneath the outline and text.
    if (drawState == moveRefused)
    {
        g.setColour (juce::Colour (0xffff0000).withAlpha ((juce::uint8) 0x66));
        g.fillRect (bounds);
    }

    g.setColour (selected && owner != nullptr ? owner->findColour (colourId + 3) : colour);
    g.drawRect (bounds, 2.0f);

    if (owner != nullptr)
    {
        g.setColour (owner->findColour (AppLookAndFeel::timeSigLaneColourId + 4));
        g.setFont (owner->getMarkerFont ((int) getFontHeight()));
    }

    g.drawText (displayText (markerText.get()), bounds, juce::Justification::centred, true);
}

void TimeSigMarker::updateBounds (juce::Rectangle<int> laneArea, bool, bool texts)
{
    if (owner == nullptr)
        return;

    x = (float) owner->durationToWidth (juce::jmax (startTime.get(), 0.0f));
    y = (float) laneArea.getY();

    // Without a text refresh only the position moves; height and width keep their last values.
    if (! texts)
        return;

    height = (float) laneArea.getHeight();

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (owner->getMarkerFont ((int) getFontHeight()), displayText (markerText.get()), 0.0f, 0.0f);
    textWidth = (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());

    width = (float) (textWidth + 2);
    if (width < 3.0f)
        width = 2.0f;
}
