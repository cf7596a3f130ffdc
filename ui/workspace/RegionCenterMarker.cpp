/*
 * The lens's middle handle: it hands its mouse callbacks to BaseMarker, takes the mouse only in
 * its upper half, and draws two bars that thicken and brighten while the pointer is over that
 * half.
 */
#include "ui/workspace/RegionCenterMarker.h"

RegionCenterMarker::RegionCenterMarker (juce::Colour c, MouseFunction onDown, MouseFunction onDrag, MouseFunction onUp)
    : BaseMarker (std::move (onDown), std::move (onDrag), std::move (onUp)),
      colour (c)
{
    setSize (100, 100);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void RegionCenterMarker::createShape (juce::Path& shape, juce::Rectangle<float> bounds)
{
    shape.clear();
    // The half-pixel inset puts a one-pixel outline on pixel centres; sizes are held at 0 or more
    // for tiny bounds.
    shape.addRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                        juce::jmax (0.0f, bounds.getWidth() - 1.0f), juce::jmax (0.0f, bounds.getHeight() - 1.0f));
}

bool RegionCenterMarker::hitTest (int x, int y)
{
    return x >= 0 && x < getWidth() && y >= 0 && y < getHeight() / 2;
}

void RegionCenterMarker::paint (juce::Graphics& g)
{
    const int t = hovered ? 2 : 1;
    g.setColour (hovered ? colour.brighter (0.4f) : colour);
    g.fillRect (0, 0, getWidth(), t);
    // The lower bar stops one row above the bottom: at height 20 it fills row 18, or rows 17 and
    // 18 when hovered.
    g.fillRect (0, getHeight() - 1 - t, getWidth(), t);
}

void RegionCenterMarker::mouseMove (const juce::MouseEvent& e)
{
    const bool over = hitTest (e.x, e.y);
    if (over != hovered)
    {
        hovered = over;
        repaint();
    }
}

void RegionCenterMarker::mouseExit (const juce::MouseEvent&)
{
    if (hovered)
    {
        hovered = false;
        repaint();
    }
}

void RegionCenterMarker::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}
