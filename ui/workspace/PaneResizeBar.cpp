/*
 * A splitter bar that draws itself through the look-and-feel's stretchable-layout resizer bar,
 * follows the mouse along one axis while dragged, and reports press, drag and release to its
 * listeners. On each drag step it moves first, so listeners read its new position.
 */
#include "ui/workspace/PaneResizeBar.h"

namespace bvnt
{
PaneResizeBar::PaneResizeBar (int isVertical)
    : m_isVertical (isVertical)
{
    setName ("PaneResizeBar");
    setRepaintsOnMouseActivity (true);
}

void PaneResizeBar::paint (juce::Graphics& g)
{
    // Drawn as dragging only while some mouse source drags and the button is down on this bar or a
    // child of it.
    const auto dragging = juce::Desktop::getInstance().getNumDraggingMouseSources() > 0 && isMouseButtonDown (true);
    getLookAndFeel().drawStretchableLayoutResizerBar (g, getWidth(), getHeight(), isVerticalBar(), isMouseOver (true), dragging);
}

void PaneResizeBar::mouseDown (const juce::MouseEvent& e)
{
    m_boundsAtDown = getBounds();
    m_listeners.call ([this, &e] (Listener& l) { l.resizeBarEvent (this, pressed, e); });
}

void PaneResizeBar::mouseDrag (const juce::MouseEvent& e)
{
    if (isVerticalBar())
        setTopLeftPosition (m_boundsAtDown.getX() + juce::roundToInt (e.position.x - e.mouseDownPosition.x), getY());
    else
        setTopLeftPosition (getX(), m_boundsAtDown.getY() + juce::roundToInt (e.position.y - e.mouseDownPosition.y));

    m_listeners.call ([this, &e] (Listener& l) { l.resizeBarEvent (this, dragged, e); });
}

void PaneResizeBar::mouseUp (const juce::MouseEvent& e)
{
    m_listeners.call ([this, &e] (Listener& l) { l.resizeBarEvent (this, released, e); });
}
} // namespace bvnt
