/*
 * Draws a loop edge handle as a pointed tab filled in its colour with a thin black outline. Its
 * name is kept as the component name, and a double click toggles the loop.
 */
#include "ui/tracks/LoopPointMarker.h"

LoopPointMarker::LoopPointMarker (const juce::String& name, juce::Colour colour,
                                  MouseFunction onMouseDown, MouseFunction onMouseDrag, MouseFunction onMouseUp)
    : BaseMarker (std::move (onMouseDown), std::move (onMouseDrag), std::move (onMouseUp)),
      m_colour (colour)
{
    setName (name);
}

void LoopPointMarker::mouseDoubleClick (const juce::MouseEvent&)
{
    invokeToggleLoop();
}

void LoopPointMarker::paint (juce::Graphics& g)
{
    g.setColour (m_colour);
    g.fillPath (m_shape);
    g.setColour (juce::Colour (0xff000000));
    g.strokePath (m_shape, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void LoopPointMarker::createShape (juce::Path& shape, juce::Rectangle<float> b)
{
    shape.clear();
    // The tab has a flat top inset one pixel from each side. Its sides drop to 6 pixels above the
    // bottom and meet at a point at the bottom centre. For 14 × 40 bounds, the top runs from 1 to
    // 13, the sides end at 34, and the point is at (7, 40).
    shape.startNewSubPath (b.getX() + 1.0f, b.getY());
    shape.lineTo (b.getRight() - 1.0f, b.getY());
    shape.lineTo (b.getRight() - 1.0f, b.getBottom() - 6.0f);
    shape.lineTo (b.getX() + b.getWidth() / 2.0f, b.getBottom());
    shape.lineTo (b.getX() + 1.0f, b.getBottom() - 6.0f);
    shape.closeSubPath();
}
