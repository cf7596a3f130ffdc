/*
 * Builds a titled grid of toggle buttons from a list of names, with an optional full-width "none"
 * button above it, and reports clicks through onSelect. The constructor lays out all the buttons
 * at fixed positions with addButton, which makes each button listen to the group. It turns the
 * first button on and sizes the group around the grid. Exclusive groups share one radio-group id,
 * taken from a file-wide counter. buttonClicked filters clicks and passes on the clicked button's
 * component ID.
 */
#include "ui/settings/GroupToggleButtons.h"

namespace
{
// Every exclusive group gets a radio-group id of its own.
int nextRadioGroup = 4321;
} // namespace

GroupToggleButtons::GroupToggleButtons (const juce::String& title, const juce::StringArray& names, bool withNone,
                                        int buttonWidth, int columns, bool joined, bool exclusive)
    : juce::GroupComponent ("grp", title), m_exclusive (exclusive), m_joined (joined)
{
    setTextLabelPosition (juce::Justification::left);

    // The counter advances for every group, but only exclusive ones use the id; the others keep 0.
    if (m_exclusive)
        m_radioGroup = nextRadioGroup;
    ++nextRadioGroup;

    columns = juce::jmax (1, columns);
    const int gap = joined ? 0 : 4;
    // Three 60-pixel columns that are not joined give 3 × 60 + 2 × 4 = 188.
    const int rowWidth = columns * buttonWidth + gap * (columns - 1);

    int y0 = 30;
    if (withNone)
    {
        // The "none" button spans the whole row width at y 30, and the grid starts just below it
        // at 54 plus the gap (30 + 24 = 54).
        addButton ("none", { 10, 30, rowWidth, buttonHeight });
        m_buttons.getLast()->setComponentID ({});
        y0 = 54 + gap;
    }

    // This is a rounded-up division: 5 names in 2 columns give 3 rows.
    const int rows = (names.size() + columns - 1) / columns;
    for (int i = 0; i < rows; ++i)
    {
        for (int j = 0; j < columns; ++j)
        {
            const int entry = i * columns + j;
            // "x" leaves its grid cell empty but still takes the slot, so later names keep their
            // columns.
            if (entry >= names.size() || names[entry] == "x")
                continue;

            addButton (names[entry], { 10 + (buttonWidth + 2) * j, y0 + (gap + buttonHeight) * i, buttonWidth, buttonHeight });

            if (joined)
            {
                int edges = 0;
                if (j > 0)
                    edges |= juce::Button::ConnectedOnLeft;
                if (j < columns - 1)
                    edges |= juce::Button::ConnectedOnRight;
                // Inner buttons join on both sides, and the first and last columns join only
                // inward.
                m_buttons.getLast()->setConnectedEdges (edges);
            }
        }
    }

    if (! m_buttons.isEmpty())
        m_buttons.getFirst()->setToggleState (true, juce::dontSendNotification);

    // 5 names in 2 columns, not joined and with no "none" button, give 30 + 2 × 4 + 3 × 24 + 5 =
    // 115.
    setSize (rowWidth + 20, y0 + (rows - 1) * gap + buttonHeight * rows + 5);
}

GroupToggleButtons::~GroupToggleButtons()
{
    for (auto* button : m_buttons)
        button->removeListener (this);
}

void GroupToggleButtons::addButton (const juce::String& name, juce::Rectangle<int> bounds)
{
    auto* button = m_buttons.add (std::make_unique<juce::TextButton> (name));
    // The look-and-feel draws buttons of this name with their text as written, not in capitals.
    button->setName ("-noUp-");
    button->setComponentID (name);
    button->setClickingTogglesState (true);
    if (m_exclusive)
        button->setRadioGroupId (m_radioGroup);
    button->setBounds (bounds);
    button->addListener (this);
    addAndMakeVisible (button);
}

juce::TextButton* GroupToggleButtons::findButton (const juce::String& id) const
{
    // The search is linear and returns the first match, so of two equal names only the first is
    // ever found.
    for (auto* button : m_buttons)
        if (button->getComponentID() == id)
            return button;
    return nullptr;
}

void GroupToggleButtons::buttonClicked (juce::Button* button)
{
    // In an exclusive group, a button that is off after the click is not reported; without an
    // onSelect, nothing is.
    if (! onSelect || (m_exclusive && ! button->getToggleState()))
        return;

    onSelect (button->getComponentID());
}
