/*
 * Forwards mouse presses, drags and releases to the three functions given at construction, but
 * only while the handle and its ancestors are enabled. The outline built by the subclass's
 * createShape on each resize is also the hit area, so clicks outside the path pass through.
 * invokeToggleLoop sends Toggle Loop through the application's command manager, and does nothing
 * when disabled or when there is no app.
 */
#include "ui/tracks/BaseMarker.h"

#include "app/TheApp.h"

BaseMarker::BaseMarker (MouseFunction onMouseDown, MouseFunction onMouseDrag, MouseFunction onMouseUp)
    : m_onMouseDown (std::move (onMouseDown)),
      m_onMouseDrag (std::move (onMouseDrag)),
      m_onMouseUp (std::move (onMouseUp))
{
    // The handlers below call these functions without checking them, so all three must be set.
    jassert (m_onMouseDown && m_onMouseDrag && m_onMouseUp);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

bool BaseMarker::isEnabledWithAncestors() const
{
    // Component::isEnabled already answers false when any ancestor is disabled.
    return isEnabled();
}

void BaseMarker::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabledWithAncestors())
        m_onMouseDown (*this, e);
}

void BaseMarker::mouseDrag (const juce::MouseEvent& e)
{
    if (isEnabledWithAncestors())
        m_onMouseDrag (*this, e);
}

void BaseMarker::mouseUp (const juce::MouseEvent& e)
{
    if (isEnabledWithAncestors())
        m_onMouseUp (*this, e);
}

bool BaseMarker::hitTest (int x, int y)
{
    return m_shape.contains ((float) x, (float) y);
}

void BaseMarker::resized()
{
    createShape (m_shape, getLocalBounds().toFloat());
}

void BaseMarker::invokeToggleLoop() const
{
    if (! isEnabledWithAncestors())
        return;

    if (auto* app = TheApp::getApp())
        app->m_commandManager.invokeDirectly (toggleLoopCommand, true);
}
