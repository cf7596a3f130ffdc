/*
 * Draws one edge handle of the overview lens as a filled, outlined tab that brightens while the
 * mouse is over it. Gestures go to the three functions handed to BaseMarker. paint draws m_shape
 * and does not rebuild it.
 */
#include "ui/workspace/RegionPointMarker.h"

RegionPointMarker::RegionPointMarker (bool isLeftEdge, juce::Colour c, MouseFunction onDown, MouseFunction onDrag, MouseFunction onUp)
    : BaseMarker (std::move (onDown), std::move (onDrag), std::move (onUp)),
      isLeft (isLeftEdge),
      colour (c)
{
    // The width of 8 matches RegionMarker::margin, the lens's edge width.
    setSize (8, 100);
}

void RegionPointMarker::createShape (juce::Path& shape, juce::Rectangle<float> bounds)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto f = x + w - 3.0f;
    // A 2-pixel strip runs down the right of the bounds, with a tab reaching left over the middle:
    // for 8 x 100 at the origin, f is 5 and the tab's flat side runs at x 0 from y 24.7 to 75.3.
    const auto k = h / 6.0f;

    shape.clear();
    shape.startNewSubPath (f, y);
    shape.lineTo (f, y + k);
    shape.lineTo (x, y + k + w);
    shape.lineTo (x, y + h - (w + k));
    shape.lineTo (f, y + h - k);
    shape.lineTo (f, y + h - 1.0f);
    shape.lineTo (x + w - 1.0f, y + h - 1.0f);
    shape.lineTo (x + w - 1.0f, y);
    shape.closeSubPath();

    // This maps x to 2x + w - 1 - x, a mirror within the bounds: with x 0 and w 8 the strip moves
    // to 0..2 and the tab points right.
    if (! isLeft)
        shape.applyTransform (juce::AffineTransform (-1.0f, 0.0f, f + x + 2.0f, 0.0f, 1.0f, 0.0f));
}

void RegionPointMarker::paint (juce::Graphics& g)
{
    const auto fill = hovered ? colour.brighter (0.4f) : colour;
    g.setColour (fill);
    g.fillPath (m_shape);
    // When hovered the outline takes the fill colour, so only the unhovered tab shows a black
    // edge.
    g.setColour (hovered ? fill : juce::Colours::black);
    g.strokePath (m_shape, juce::PathStrokeType (0.25f));
}

void RegionPointMarker::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void RegionPointMarker::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void RegionPointMarker::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}
