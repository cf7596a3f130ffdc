#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bvnt
{
/** A splitter between two panes: a thin bar that follows the mouse along one axis and tells its
    listeners when it is pressed, dragged and released. Its owner gives it its cursor.
    Message thread only.
*/
class PaneResizeBar : public juce::Component
{
public:
    enum Phase { pressed = 0, dragged = 1, released = 2 };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void resizeBarEvent (juce::Component* bar, int phase, const juce::MouseEvent& e) = 0;
    };

    /** isVertical 1: a vertical bar that moves left and right; otherwise a horizontal bar that moves up and down. */
    explicit PaneResizeBar (int isVertical);

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }
    bool isVerticalBar() const noexcept { return m_isVertical == 1; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    int m_isVertical;
    juce::Rectangle<int> m_boundsAtDown;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaneResizeBar)
};
} // namespace bvnt
