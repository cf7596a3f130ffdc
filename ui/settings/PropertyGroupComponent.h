#pragma once

#include "ui/settings/InfoButton.h"
#include "ui/settings/PropertyListBuilder.h"

/** A titled group of settings rows that owns its rows and gives every row with a help text (its
    tooltip) a help button. It paints its background and title; its owner lays out the title, the
    rows and the buttons. Message thread only. */
class PropertyGroupComponent : public juce::Component
{
public:
    PropertyGroupComponent() = default;

    /** Replaces every row (and help button) with the builder's rows, in order. */
    void setProperties (PropertyListBuilder&& builder);

    const juce::OwnedArray<juce::PropertyComponent>& getRows() const noexcept { return rows; }
    const juce::OwnedArray<InfoButton>& getInfoButtons() const noexcept { return infoButtons; }

    /** The help button of a row, or null when the row has no help text. */
    InfoButton* findInfoButton (const juce::PropertyComponent* row) const noexcept;

    void paint (juce::Graphics& g) override;

    /** The heading's text with its font, colour, spacing and justification, set by the owner. */
    juce::AttributedString title;
    /** The heading laid out for the current width, rebuilt by the owner's layout. */
    juce::TextLayout titleLayout;

private:
    juce::OwnedArray<juce::PropertyComponent> rows;
    juce::OwnedArray<InfoButton> infoButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyGroupComponent)
};
