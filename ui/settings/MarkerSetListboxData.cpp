/*
 * Presents the children of a marker label set's tree as list rows, each drawn by a
 * MarkerSetListboxItem bound to one entry, and adds a context menu, new-label naming and colour
 * operations on the set. A menu choice goes from addPopupMenuItems to handlePopupMenuResult. That
 * either adds a label through the set and selects it in the editor's list, or deletes rows through
 * the base class, which can never remove the last one. The colour operations read the set's
 * colours, change each one and write the whole list back through SetColours.
 */
#include "ui/settings/MarkerSetListboxData.h"

#include "app/TheApp.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/settings/MarkerLabelSetEditor.h"
#include "ui/settings/MarkerSetListboxItem.h"

#include <climits>
#include <cstdlib>

namespace
{
const juce::String newLabelPrefix = "<color ";

// The running application's look-and-feel, otherwise the default one if it is an AppLookAndFeel;
// null when neither applies, which generateColors treats as nothing to do.
AppLookAndFeel* appLookAndFeel()
{
    if (auto* app = TheApp::getApp())
        return &app->m_lookAndFeel;
    return dynamic_cast<AppLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}
} // namespace

MarkerSetListboxData::MarkerSetListboxData (MarkerLabelSetEditor* editor, std::shared_ptr<MarkerLabelSet> labelSet)
    : m_editor (editor), m_labelSet (std::move (labelSet))
{
    jassert (m_labelSet != nullptr);
    // The rows are the label set's own tree, so the row count and entries follow the set as labels
    // are added or removed.
    m_rows = m_labelSet->GetTree();
    m_displayProperty = "uid";
}

juce::var MarkerSetListboxData::getDragSourceDescription (const juce::SparseSet<int>&)
{
    return "labelSet";
}

void MarkerSetListboxData::deleteSelectedRows (const juce::SparseSet<int>& selectedRows)
{
    // Copied so the kept first row can be taken out of the selection without altering the caller's
    // set.
    auto rows = selectedRows;

    // A scheme is never emptied from the list: its first entry survives "select all, delete".
    if (rows.size() == m_rows.getNumChildren())
        rows.removeRange ({ 0, 1 });

    ExtListboxContentData::deleteSelectedRows (rows);
}

ExtListboxItem* MarkerSetListboxData::createRowComponent (int row, ExtListbox& owner)
{
    return new MarkerSetListboxItem (owner, *this, row);
}

// Items are reused for other rows while scrolling, so the row index, the selection flag and the
// bound entry must all move to the new row.
ExtListboxItem* MarkerSetListboxData::updateRowComponent (ExtListboxItem* existing, int row, bool selected)
{
    existing->m_row = row;
    existing->m_selected = selected;

    if (auto* item = dynamic_cast<MarkerSetListboxItem*> (existing))
        item->bindToRow (row);

    return existing;
}

void MarkerSetListboxData::addPopupMenuItems (juce::PopupMenu& menu, const juce::SparseSet<int>& selectedRows)
{
    const auto span = selectionSpan (selectedRows);
    menu.addItem (1, "Add new...");
    // Disabled when nothing is selected or only one row remains, so the menu can never remove the
    // last label.
    menu.addItem (2, deleteItemText (span), canDelete (span));
}

bool MarkerSetListboxData::handlePopupMenuResult (int itemId, const juce::SparseSet<int>& selectedRows)
{
    switch (itemId)
    {
        case 1:
            // Inserts before the first selected row, or appends when nothing is selected.
            addNewLabel (selectedRows.isEmpty() ? -1 : selectedRows[0]);
            return true;
        case 2:
            // Checked again so this path keeps the menu's rule: no deletion with an empty
            // selection or a single remaining row.
            if (canDelete (selectionSpan (selectedRows)))
                deleteSelectedRows (selectedRows);
            return true;
        default:
            return false;
    }
}

//==============================================================================
int MarkerSetListboxData::selectionSpan (const juce::SparseSet<int>& selectedRows)
{
    const auto ranges = selectedRows.getNumRanges();
    // Range ends are exclusive: rows 2 and 5 form ranges [2,3) and [5,6), giving 6 - 2 = 4; a
    // single row gives 1 and an empty selection 0.
    return ranges == 0 ? 0 : selectedRows.getRange (ranges - 1).getEnd() - selectedRows.getRange (0).getStart();
}

juce::String MarkerSetListboxData::nextLabelName (const std::vector<juce::String>& names)
{
    int highest = INT_MIN;

    for (const auto& name : names)
        if (name.startsWith (newLabelPrefix))
            highest = juce::jmax (highest, std::atoi (name.substring (newLabelPrefix.length()).toRawUTF8()));

    // With "<color 3>" and "<color 7>" present the result is "<color 8>"; with no prefixed name it
    // is "<color 1>".
    const int number = highest == INT_MIN ? 1 : highest + 1;
    return newLabelPrefix + juce::String (number) + ">";
}

void MarkerSetListboxData::addNewLabel (int row)
{
    // The new label is white; row -1 places it at the end.
    m_labelSet->SetLabel (nextLabelName (m_labelSet->GetLabelNames (true)), "0xFFFFFFFF", false, row);

    if (m_editor != nullptr)
    {
        auto& list = m_editor->getListBox();
        list.updateContent();
        // Selecting the new row makes the list scroll to it; for -1 that is the last row, counted
        // after updateContent so it includes the new label.
        list.selectRow (row >= 0 ? row : m_rows.getNumChildren() - 1);
    }
}

//==============================================================================
std::vector<juce::Colour> MarkerSetListboxData::goldenRatioColours (int count, double start)
{
    std::vector<juce::Colour> colours;
    auto x = start;

    for (int i = 0; i < count; ++i)
    {
        // Each step advances the hue by the golden-ratio fraction and wraps it into (0, 1]: from a
        // start of 0.5 the hues are 0.118034, 0.736068, 0.354102 and so on, so neighbouring
        // colours stay far apart.
        x += 0.618034;
        while (x > 1.0)
            x -= 1.0;
        colours.emplace_back ((float) x, 0.5f, 0.95f, (juce::uint8) 255);
    }

    return colours;
}

juce::Colour MarkerSetListboxData::strengthenPaleColour (juce::Colour c)
{
    const auto highest = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    const auto lowest = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());

    // Spread over the largest channel is the HSV saturation; colours at 0.5 or more are returned
    // as they are, while black (largest channel 0) always goes on to be strengthened.
    if (highest != 0 && (float) (highest - lowest) / (float) highest >= 0.5f)
        return c;

    c = c.withSaturation (juce::jmin (1.0f, c.getSaturation() * 1.4f));
    c = c.withBrightness (juce::jmin (1.0f, c.getBrightness() * 1.5f));
    // Overlaying white at alpha 102 of 255 moves the boosted colour about 40 % toward white.
    return c.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 102));
}

juce::Colour MarkerSetListboxData::subdued (juce::Colour c, float amount)
{
    // The amount's magnitude becomes an opacity clamped to 0..255: 0.4 gives white at 102, -0.2
    // black at 51, and 0 leaves the colour unchanged.
    const auto opacity = juce::jlimit (0, 255, juce::roundToInt (std::abs (amount) * 255.0f));
    const auto overlay = amount > 0.0f ? juce::Colours::white : juce::Colours::black;
    return c.overlaidWith (overlay.withAlpha ((juce::uint8) opacity));
}

void MarkerSetListboxData::generateColors (int mode)
{
    const auto count = (int) m_labelSet->GetColours().size();

    if (mode != 2)
    {
        // Modes other than 2 keep the set's colour count and start the hue circle at a random
        // point, std::rand scaled by 2^-30.
        m_labelSet->SetColours (goldenRatioColours (count, std::rand() * std::ldexp (1.0, -30)));
        return;
    }

    auto* lookAndFeel = appLookAndFeel();
    if (lookAndFeel == nullptr)
        return;

    auto palette = lookAndFeel->m_coverColours;

    // Filled once, when still empty, and before the cover check, so the waveform variations are
    // made even when there are no cover colours.
    if (lookAndFeel->m_waveformColours.empty())
        lookAndFeel->m_waveformColours = makeRandomColourVariations (
            lightenForWaveform (lookAndFeel->findColour (AppLookAndFeel::audioWaveformColourId)));

    // Without a cover there is nothing to take colours from.
    if (palette.empty())
        return;

    for (auto& c : palette)
        c = strengthenPaleColour (c);

    // The set takes the cover's colour count, not its previous one.
    m_labelSet->SetColours (palette);
}

void MarkerSetListboxData::multiplySaturation (float factor)
{
    // Both adjustments work on a copy of the colours and write the whole list back in one
    // SetColours call.
    auto colours = m_labelSet->GetColours();
    for (auto& c : colours)
        c = c.withMultipliedSaturation (factor);
    m_labelSet->SetColours (colours);
}

void MarkerSetListboxData::subdueColors (float amount)
{
    auto colours = m_labelSet->GetColours();
    for (auto& c : colours)
        c = subdued (c, amount);
    m_labelSet->SetColours (colours);
}
