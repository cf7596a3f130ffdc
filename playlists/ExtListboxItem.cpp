/*
 * Draws one row and routes its input. Painting layers the background, a selection or hover tint, a
 * separator line and a drop indicator, then lets the content paint the text area. Mouse events go
 * on to the parent so selection and dragging behave as in a plain list box. As a drop target, rows
 * dropped from a list of the same kind are moved above or below this row in one undo transaction
 * and then reselected.
 */
#include "playlists/ExtListboxItem.h"

#include "ui/look/AppLookAndFeel.h"

ExtListboxItem::ExtListboxItem (ExtListbox& owner, ExtListboxContentData& content, int row, int optionFlags)
    : m_optionFlags (optionFlags), m_row (row), m_owner (owner), m_content (content), m_menuButton ("Text")
{
    if ((m_optionFlags & menuButton) != 0)
    {
        m_menuButton.setButtonText ("...");
        addAndMakeVisible (m_menuButton);
        // The button selects its own row first, so the menu acts on that row alone. m_row is read
        // at click time, so it follows the row when the component is reused.
        m_menuButton.onClick = [this]
        {
            m_owner.selectRow (m_row);
            m_hover = false;
            m_owner.showPopupMenu();
        };
    }
}

void ExtListboxItem::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    // A non-zero m_customColour replaces the theme background and also turns off the hover tint
    // below. With colourStripOnly set, only a 4-pixel strip on the left is coloured.
    const auto background = m_customColour != 0 ? juce::Colour (m_customColour)
                                                 : findColour (AppLookAndFeel::surface2ColourId);
    g.setColour (background);
    if ((m_optionFlags & colourStripOnly) != 0)
        g.fillRect (0, 0, 4, h);
    else
        g.fillRect (0, 0, w, h);

    const auto highlight = findColour (juce::DirectoryContentsDisplayComponent::highlightColourId).withAlpha ((juce::uint8) 0xff);
    if (m_selected)
    {
        if ((m_optionFlags & fillSelected) != 0)
        {
            g.setColour (highlight.withAlpha ((juce::uint8) 0x4c));
            g.fillRect (0, 0, w, h);
        }
        g.setColour (highlight.withAlpha ((juce::uint8) 0xb2));
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 1.0f);
    }
    else if (m_hover && m_customColour == 0)
    {
        g.setColour (highlight.withAlpha ((juce::uint8) 0x33));
        g.fillRect (0, 0, w, h);
    }

    // Unselected rows get a 1-pixel line along their bottom edge that separates them from the next
    // row.
    if (! m_selected && w > 0)
    {
        g.setColour (findColour (AppLookAndFeel::surface1ColourId));
        g.fillRect (0, h - 1, w, 1);
    }

    if (m_dropBelow || m_dropAbove)
    {
        g.setColour (m_content.getDropIndicatorColour());
        g.fillRect (0, m_dropBelow ? h - 1 : 0, w, 1);
    }

    // The content paints only the area to the left of the menu button. Without the button flag it
    // gets the full width.
    const int buttonWidth = (m_optionFlags & menuButton) != 0 ? m_menuButton.getWidth() : 0;
    m_content.paintRow (m_row, g, { 0, 0, w - buttonWidth, h }, this);
}

void ExtListboxItem::resized()
{
    // The button is hidden on rows narrower than m_menuButtonMinimumWidth. It sits centred in a
    // 30-pixel strip on the right, at most 28 by 24 pixels.
    m_menuButton.setVisible ((m_optionFlags & menuButton) != 0 && getWidth() >= m_menuButtonMinimumWidth);
    const auto strip = getLocalBounds().removeFromRight (30);
    m_menuButton.setBounds (strip.withSizeKeepingCentre (juce::jmin (28, strip.getWidth()), juce::jmin (24, strip.getHeight())));
}

void ExtListboxItem::passOn (const juce::MouseEvent& e, void (juce::Component::*handler) (const juce::MouseEvent&))
{
    // Each event is re-expressed in the parent's coordinates, so the list's handlers see positions
    // as if the row were not there.
    if (auto* parent = getParentComponent())
        (parent->*handler) (e.getEventRelativeTo (parent));
}

void ExtListboxItem::mouseEnter (const juce::MouseEvent& e)
{
    m_hover = true;
    repaint();
    passOn (e, &juce::Component::mouseEnter);
}

void ExtListboxItem::mouseExit (const juce::MouseEvent& e)
{
    m_hover = false;
    repaint();
    passOn (e, &juce::Component::mouseExit);
}

void ExtListboxItem::mouseDown (const juce::MouseEvent& e)
{
    m_hover = false;
    passOn (e, &juce::Component::mouseDown);
    if (e.mods.isPopupMenu())
    {
        m_hover = false;
        m_owner.showPopupMenu();
    }
}

void ExtListboxItem::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* viewport = m_owner.getViewport())
    {
        const auto* viewed = viewport->getViewedComponent();
        const int visible = juce::jmax (1, viewport->getViewHeight());
        // Speed grows with how much content is hidden: 10 × content height / visible height − 20.
        // For example, 2000 pixels viewed through 400 gives 30. Results below 6 become 5. The
        // value is also the edge distance, which is capped at 100.
        int speed = juce::roundToInt (10.0 * (viewed != nullptr ? viewed->getHeight() : 0) / visible - 20.0);
        if (speed < 6)
            speed = 5;
        const auto p = e.getEventRelativeTo (&m_owner).getPosition();
        viewport->autoScroll (p.x, p.y, juce::jmin (speed, 100), speed);
    }
    passOn (e, &juce::Component::mouseDrag);

    // Keeps drag events (and so auto-scrolling) coming while the mouse rests.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&m_owner))
        if (container->isDragAndDropActive())
            juce::Component::beginDragAutoRepeat (5);
}

void ExtListboxItem::mouseDoubleClick (const juce::MouseEvent& e)
{
    m_hover = false;
    passOn (e, &juce::Component::mouseDoubleClick);
}

void ExtListboxItem::mouseMove (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseMove); }
void ExtListboxItem::mouseUp (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseUp); }

void ExtListboxItem::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    if (auto* parent = getParentComponent())
        parent->mouseMagnify (e.getEventRelativeTo (parent), scale);
}

void ExtListboxItem::updateDropIndicators (int y)
{
    // A point above the row's midpoint means "insert above"; the midpoint and below mean "insert
    // below". Exactly one flag is set. For a 40-pixel row, y = 19 is above and y = 20 is below.
    m_dropAbove = y < getHeight() / 2;
    m_dropBelow = ! m_dropAbove;
    repaint();
}

void ExtListboxItem::itemDragEnter (const SourceDetails& details) { updateDropIndicators (details.localPosition.y); }
void ExtListboxItem::itemDragMove (const SourceDetails& details) { updateDropIndicators (details.localPosition.y); }

void ExtListboxItem::itemDragExit (const SourceDetails&)
{
    m_dropAbove = m_dropBelow = false;
    repaint();
}

void ExtListboxItem::itemDropped (const SourceDetails& details)
{
    auto* source = dynamic_cast<ExtListbox*> (details.sourceComponent.get());
    const auto selection = source != nullptr ? source->getSelectedRows() : juce::SparseSet<int>();
    // The drop is accepted only from an ExtListbox with a selection, and only if the carried
    // description equals that list's description for an empty selection, meaning the same kind of
    // rows.
    if (source != nullptr && ! selection.isEmpty() && details.description == source->getDragSourceDescription ({}))
    {
        auto& rows = m_content.m_rows;
        auto* undo = &m_content.m_undoManager;
        undo->beginNewTransaction ("move row(s)");

        const bool above = details.localPosition.y < getHeight() / 2;
        int t = m_row;
        int offset = 0;
        // The first moved child is kept so its new index can be found after every move, for
        // reselecting.
        const auto firstMoved = rows.getChild (selection[0]);

        // Rows move in selection order. Moving a row from above the target shifts later source
        // indices up (offset); moving one from below pushes the insertion point down (t). Example:
        // rows 0–5 with {1,2} dropped below row 4. Row 1 goes from index 1 to 4, then row 2, now
        // at index 1, goes to 4, giving 0,3,4,1,2,5.
        for (int r = 0; r < selection.getNumRanges(); ++r)
        {
            const auto range = selection.getRange (r);
            for (int k = range.getStart(); k < range.getEnd(); ++k)
            {
                const int from = k + offset;
                int target;
                // A row dropped on itself stays where it is, whichever half it lands on.
                if (above)
                    target = from >= t ? juce::jmax (t, 0) : juce::jmax (t - 1, 0);
                else
                    target = from > t ? (t < 0 ? 0 : t + 1) : juce::jmax (t, 0);
                rows.moveChild (from, target, undo);
                if (k < t)
                    --offset;
                else
                    ++t;
            }
        }

        // The new selection starts at the first moved row's index and spans as many rows as were
        // selected.
        const int first = rows.indexOf (firstMoved);
        const int last = first + selection.size() - 1;
        undo->beginNewTransaction();

        m_owner.deselectAllRows();
        m_owner.selectRangeOfRows (first, last);
        m_owner.updateContent();
        m_owner.repaint();
    }

    // The indicators are cleared whether or not the drop was accepted.
    m_dropAbove = m_dropBelow = false;
    repaint();
}
