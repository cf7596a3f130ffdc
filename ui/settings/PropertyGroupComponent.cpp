/*
 * Owns a settings group's rows and their help buttons: setProperties rebuilds both from a builder,
 * findInfoButton maps a row to its button, and paint draws the background and the title the owner
 * laid out.
 */
#include "ui/settings/PropertyGroupComponent.h"

#include "ui/look/AppLookAndFeel.h"

void PropertyGroupComponent::setProperties (PropertyListBuilder&& builder)
{
    // Children are detached before the owned arrays delete them, so no deleted row or button stays
    // a child.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    infoButtons.clear();
    rows.clear();

    for (auto& row : builder.release())
        rows.add (row.release());

    for (auto* row : rows)
    {
        addAndMakeVisible (row);

        // The row keeps its tooltip, so the same text also shows when the pointer rests on the row.
        if (const auto help = row->getTooltip(); help.isNotEmpty())
        {
            auto* button = infoButtons.add (new InfoButton (help));
            button->targetRow = row;
            addAndMakeVisible (button);
        }
    }
}

InfoButton* PropertyGroupComponent::findInfoButton (const juce::PropertyComponent* row) const noexcept
{
    for (auto* button : infoButtons)
        if (button->targetRow == row)
            return button;
    return nullptr;
}

void PropertyGroupComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface2ColourId));
    // The title is inset 20 px on each side and 10 px from the top; widths under 40 px give it
    // zero width.
    titleLayout.draw (g, { 20.0f, 10.0f, juce::jmax (0.0f, (float) getWidth() - 40.0f),
                           juce::jmax (0.0f, titleLayout.getHeight()) });
}
