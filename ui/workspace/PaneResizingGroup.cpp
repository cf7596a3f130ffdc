/*
 * Sizes and places panes and bars in a row or a column and reacts to the bars' drags. layOut takes
 * fixed sizes and gaps off the area, splits the rest among stretchable items by normalised weight,
 * then stacks every live item from the area's start. A bar's press records its neighbours' sizes,
 * each drag step resizes the two neighbours around the bar, and release rescales their weights so
 * the next layOut keeps the dragged split.
 */
#include "ui/workspace/PaneResizingGroup.h"

namespace bvnt
{
PaneResizingGroup::~PaneResizingGroup()
{
    clear();
}

void PaneResizingGroup::addItem (Item item)
{
    if (auto* bar = dynamic_cast<PaneResizeBar*> (item.component.getComponent()))
    {
        const auto known = std::any_of (m_items.begin(), m_items.end(),
                                        [bar] (const Item& i) { return i.component.getComponent() == bar; });
        if (! known)
            bar->addListener (this);
    }
    m_items.push_back (std::move (item));
}

void PaneResizingGroup::clear()
{
    for (auto& item : m_items)
        if (auto* bar = dynamic_cast<PaneResizeBar*> (item.component.getComponent()))
            bar->removeListener (this);
    m_items.clear();
}

void PaneResizingGroup::setSize (juce::Component& c, int size) const
{
    if (m_isVertical == 1)
        c.setSize (c.getWidth(), size);
    else
        c.setSize (size, c.getHeight());
}

void PaneResizingGroup::layOut (juce::Rectangle<int> area)
{
    m_area = area;
    const auto vertical = m_isVertical == 1;
    auto available = vertical ? area.getHeight() : area.getWidth();

    const auto isLive = [] (const Item& i) { return i.component != nullptr; };
    // An item's current size clamped to its limits, or its preferred value when that comes to 0,
    // as for a pane not yet sized.
    const auto sizeOrPreferred = [this] (const Item& i)
    {
        const auto size = juce::jlimit (i.minimum, i.maximum, sizeOf (*i.component));
        return size == 0 ? i.preferred : size;
    };

    int numLive = 0;
    for (const auto& item : m_items)
    {
        if (! isLive (item))
            continue;
        ++numLive;
        if (item.preferred >= 0)
            available -= sizeOrPreferred (item);
    }
    if (numLive >= 2)
        available -= m_gap * (numLive - 1);

    std::vector<Item*> stretchable;
    float weightSum = 0.0f;
    for (auto& item : m_items)
        if (isLive (item) && item.preferred < 0)
        {
            stretchable.push_back (&item);
            weightSum += item.weight;
        }
    // Weights are normalised in place, so after every layout the stored weights of the live
    // stretchable items sum to 1.
    if (weightSum > 0.0f)
        for (auto* item : stretchable)
            item->weight /= weightSum;

    // An item whose share breaks its limits keeps its size and the rest share the space again.
    const auto space = juce::jmax (available, 0);
    std::vector<int> shares;
    // Each pass either ends with every share in limits or drops one item. The last item takes the
    // clamped remainder, so it is never out of limits and the loop ends. Example: space 600 and
    // weights 0.5, 0.25, 0.25 give 300, 150 and 150; if the first has maximum 200 it drops out and
    // the others get 150 and 450.
    for (;;)
    {
        shares.clear();
        auto left = space;
        auto outOfLimits = stretchable.end();
        for (auto it = stretchable.begin(); it != stretchable.end(); ++it)
        {
            auto& item = **it;
            int share;
            if (std::next (it) == stretchable.end())
                share = juce::jlimit (item.minimum, item.maximum, left);
            else
                share = sizeOf (*item.component) > 0 ? juce::roundToInt (item.weight * (float) space)
                                                     : juce::roundToInt (0.01 * space * -item.preferred);

            if (share < item.minimum || share > item.maximum)
            {
                outOfLimits = it;
                break;
            }
            shares.push_back (share);
            left -= share;
        }

        if (outOfLimits == stretchable.end())
            break;
        stretchable.erase (outOfLimits);
    }

    for (size_t i = 0; i < stretchable.size(); ++i)
    {
        auto& c = *stretchable[i]->component;
        if (vertical)
            c.setSize (area.getWidth(), shares[i]);
        else
            c.setSize (shares[i], c.getHeight());
    }

    // Fixed items that need more than the area keep their sizes and run past its end.
    const auto length = (vertical ? area.getHeight() : area.getWidth()) + (available < 0 ? -available : 0);
    auto pos = 0;
    for (auto& item : m_items)
    {
        if (! isLive (item))
            continue;
        const auto size = juce::jlimit (item.minimum, item.maximum, sizeOf (*item.component) == 0 ? item.preferred
                                                                                                   : sizeOf (*item.component));
        if (vertical)
            item.component->setBounds (area.getX(), area.getY() + pos, area.getWidth(), size);
        else
            item.component->setBounds (area.getX() + pos, area.getY(), size, area.getHeight());
        pos += size;
        // The gap after an item is cut to what is left of the length, so no gap reaches past the
        // end: with length 100 and pos already 100 the last gap adds 0.
        pos += juce::jlimit (0, juce::jmax (0, length - pos), m_gap);
    }

    if (onLayoutChanged)
        onLayoutChanged();
}

void PaneResizingGroup::resizeBarEvent (juce::Component* bar, int phase, const juce::MouseEvent&)
{
    const auto found = std::find_if (m_items.begin(), m_items.end(),
                                     [bar] (const Item& i) { return i.component.getComponent() == bar; });
    if (found == m_items.end() || found == m_items.begin() || std::next (found) == m_items.end())
        return;

    auto& prev = *std::prev (found);
    auto& next = *std::next (found);
    if (prev.component == nullptr || next.component == nullptr)
        return;

    auto& p = *prev.component;
    auto& n = *next.component;

    if (phase == PaneResizeBar::pressed)
    {
        for (auto* item : { &prev, &next })
            if (item->preferred < 0)
                item->sizeAtPress = sizeOf (*item->component);
        return;
    }

    // v, the previous item's new size, is the distance from its start to the bar less one gap,
    // then held inside both neighbours' limits because their sizes keep the same sum. Example:
    // previous item at 0, gap 4, bar dragged to 204 gives v 200.
    auto v = juce::jlimit (prev.minimum, prev.maximum, posOf (*bar) - posOf (p) - m_gap);
    const auto total = sizeOf (p) + sizeOf (n);
    const auto nextSize = total - v;
    if (nextSize < next.minimum)
        v -= next.minimum - nextSize;
    else if (nextSize > next.maximum)
        v += nextSize - next.maximum;
    v = juce::jmax (0, v);

    // The next item's far end stays put, so it absorbs the change: with bar width 6 and the next
    // item ending at 600, it moves to 214 and is 386 wide. Setting the bar to barPos pulls it back
    // when a limit stopped v.
    const auto nextEnd = posOf (n) + sizeOf (n);
    const auto barPos = posOf (p) + m_gap + v;
    const auto nextPos = barPos + sizeOf (*bar) + m_gap;

    if (m_isVertical == 1)
    {
        p.setBounds (p.getX(), p.getY(), p.getWidth(), v);
        bar->setTopLeftPosition (bar->getX(), barPos);
        n.setBounds (n.getX(), nextPos, n.getWidth(), juce::jmax (0, nextEnd - nextPos));
    }
    else
    {
        p.setBounds (p.getX(), p.getY(), v, p.getHeight());
        bar->setTopLeftPosition (barPos, bar->getY());
        n.setBounds (nextPos, n.getY(), juce::jmax (0, nextEnd - nextPos), n.getHeight());
    }

    if (onLayoutChanged)
        onLayoutChanged();

    // Release scales each weight by how its neighbour's size changed: weight 0.5 with 300 pixels
    // at press and 200 now becomes about 0.333.
    if (phase == PaneResizeBar::released)
        for (auto* item : { &prev, &next })
            if (item->preferred < 0 && item->sizeAtPress > 0)
                item->weight = (float) sizeOf (*item->component) * item->weight / (float) item->sizeAtPress;
}
} // namespace bvnt
