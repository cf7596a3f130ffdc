#pragma once

#include "ui/main/MainCommandIDs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A draggable handle whose outline is a path (also its hit area) and whose mouse events go to three
    functions given at construction. Message thread only.
*/
class BaseMarker : public juce::Component
{
public:
    using MouseFunction = std::function<void (BaseMarker&, const juce::MouseEvent&)>;

    BaseMarker (MouseFunction onMouseDown, MouseFunction onMouseDrag, MouseFunction onMouseUp);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void resized() override;

    /** Builds the handle's outline for the given bounds. */
    virtual void createShape (juce::Path& shape, juce::Rectangle<float> bounds) = 0;

    const juce::Path& getShape() const noexcept { return m_shape; }

    /** The Toggle Loop command, invoked by a double-click on a loop handle. */
    static constexpr juce::CommandID toggleLoopCommand = MainCommandIDs::toggleLoop;

protected:
    /** True when this handle and all its ancestors are enabled. */
    bool isEnabledWithAncestors() const;
    void invokeToggleLoop() const;

    juce::Path m_shape;

private:
    MouseFunction m_onMouseDown, m_onMouseDrag, m_onMouseUp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseMarker)
};
