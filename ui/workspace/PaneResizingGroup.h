#pragma once

#include "ui/workspace/PaneResizeBar.h"

#include <functional>
#include <vector>

namespace bvnt
{
/** Lays panes and splitter bars out in a row or a column and moves the border at a bar while it is
    dragged. Fixed items keep their size; stretchable ones share what is left by weight, and a released
    bar rescales its neighbours' weights so that the next layout keeps the user's choice.
    Message thread only.
*/
class PaneResizingGroup : public PaneResizeBar::Listener
{
public:
    struct Item
    {
        juce::Component::SafePointer<juce::Component> component; // an item whose component is gone is skipped
        int minimum = 0;
        int maximum = std::numeric_limits<int>::max();
        /** ≥ 0: fixed size in pixels; < 0: stretchable, −preferred is its share in percent until it has a size. */
        int preferred = -100;
        float weight = 1.0f;
        int sizeAtPress = 0;
    };

    /** isVertical 1: items stacked top to bottom and sized in height; otherwise left to right, sized in width. */
    explicit PaneResizingGroup (int isVertical, int gap = 0) : m_isVertical (isVertical), m_gap (gap) {}
    ~PaneResizingGroup() override;

    /** Appends the item; a bar among the items reports its drags to the group. */
    void addItem (Item item);
    /** Removes every item and stops hearing their bars. */
    void clear();

    void layOut (juce::Rectangle<int> area);
    void resizeBarEvent (juce::Component* bar, int phase, const juce::MouseEvent& e) override;

    const std::vector<Item>& getItems() const noexcept { return m_items; }
    juce::Rectangle<int> getArea() const noexcept { return m_area; }

    /** Called after every layout and every bar drag step; may be empty. */
    std::function<void()> onLayoutChanged;

private:
    int sizeOf (const juce::Component& c) const { return m_isVertical == 1 ? c.getHeight() : c.getWidth(); }
    int posOf (const juce::Component& c) const { return m_isVertical == 1 ? c.getY() : c.getX(); }
    void setSize (juce::Component& c, int size) const;

    std::vector<Item> m_items;
    juce::Rectangle<int> m_area;
    int m_isVertical;
    int m_gap;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaneResizingGroup)
};
} // namespace bvnt
