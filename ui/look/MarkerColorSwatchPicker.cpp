/*
 * Feeds the colour picker's swatches from a shared label-colour scheme. The count, colours and
 * tooltips are read from the scheme's tree on demand, and a swatch edit is written back into it.
 * The picker listens to the scheme from construction to destruction, and each change notice drops
 * the built swatches and lays them out again.
 */
#include "ui/look/MarkerColorSwatchPicker.h"

MarkerColorSwatchPicker::MarkerColorSwatchPicker (std::shared_ptr<MarkerLabelSet> set, int pickerFlags)
    : ColorPicker (pickerFlags), labelSet (std::move (set))
{
    if (labelSet != nullptr)
        labelSet->addListener (this);

    // The constructor's layout ran before the scheme was known.
    resized();
}

MarkerColorSwatchPicker::~MarkerColorSwatchPicker()
{
    if (labelSet != nullptr)
        labelSet->removeListener (this);
}

int MarkerColorSwatchPicker::getNumSwatches() const
{
    // Zero swatches when there is no scheme or its tree is invalid; otherwise one per child entry.
    return labelSet != nullptr && labelSet->GetTree().isValid() ? labelSet->GetTree().getNumChildren() : 0;
}

juce::Colour MarkerColorSwatchPicker::getSwatchColour (int index) const
{
    return labelSet != nullptr ? MarkerLabelSet::GetColourAt (labelSet->GetTree(), index) : juce::Colour();
}

void MarkerColorSwatchPicker::setSwatchColour (int index, const juce::Colour& newColour)
{
    if (labelSet != nullptr)
        MarkerLabelSet::SetColourAt (labelSet->GetTree(), index, newColour);
}

juce::String MarkerColorSwatchPicker::getSwatchTooltip (int index) const
{
    if (labelSet == nullptr)
        return {};

    juce::String name, colourText;
    MarkerLabelSet::GetEntryForMatching (labelSet->GetTree(), index, name, colourText);
    return name;
}

void MarkerColorSwatchPicker::labelSetChanged (juce::ValueTree&)
{
    clearSwatches();
    resized();
}
