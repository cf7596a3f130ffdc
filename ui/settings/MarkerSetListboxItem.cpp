/*
 * One list row that edits a label entry in place: bindToRow points the text and colour cells at
 * that entry's name and color properties, and resized splits the row between them.
 */
#include "ui/settings/MarkerSetListboxItem.h"

#include "models/Identifiers.h"
#include "ui/settings/MarkerSetListboxData.h"

MarkerSetListboxItem::MarkerSetListboxItem (ExtListbox& owner, MarkerSetListboxData& content, int row)
    : ExtListboxItem (owner, content, row, 0),
      m_labelSet (content.m_labelSet),
      m_colourCell (std::make_unique<ColorEditorComponentInListBox> (m_labelSet))
{
    bindToRow (row);
    addAndMakeVisible (m_label);
    addAndMakeVisible (*m_colourCell);
}

MarkerSetListboxItem::~MarkerSetListboxItem() = default;

void MarkerSetListboxItem::bindToRow (int row)
{
    // Past the last child, getChild gives an invalid tree and both cells are detached.
    auto entry = m_content.m_rows.getChild (row);

    // Re-binding to the same entry would only swap the values' sources.
    if (m_bound && entry == m_boundEntry)
        return;
    // m_bound makes the first call bind even when the entry is invalid and so equals the default
    // m_boundEntry.
    m_bound = true;
    m_boundEntry = entry;

    if (entry.isValid())
    {
        m_label.getTextValue().referTo (entry.getPropertyAsValue (IDs::name, nullptr));
        m_colourCell->getValue().referTo (entry.getPropertyAsValue (IDs::color, nullptr));
    }
    else
    {
        m_label.getTextValue().referTo (juce::Value());
        m_colourCell->getValue().referTo (juce::Value());
    }
}

void MarkerSetListboxItem::resized()
{
    ExtListboxItem::resized();

    const int w = getWidth();
    const int h = getHeight();
    const int half = w / 2;
    m_label.setBounds (0, 0, half, h);
    // At 200 by 24 the label takes x 0 to 100 and the colour cell sits at x 102, y 2, sized 96 by
    // 20.
    m_colourCell->setBounds (half + 2, 2, juce::jmax (0, w - half - 4), juce::jmax (0, h - 4));
}
