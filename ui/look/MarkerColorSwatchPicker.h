#pragma once

#include "models/MarkerLabelSet.h"
#include "ui/look/ColorPicker.h"

#include <memory>

/** A colour picker whose swatches are the entries of a label-colour scheme, rebuilt whenever the
    scheme changes; setting a swatch recolours the entry. Keeps the scheme alive. */
class MarkerColorSwatchPicker : public ColorPicker,
                                private MarkerLabelSet::Listener
{
public:
    MarkerColorSwatchPicker (std::shared_ptr<MarkerLabelSet> labelSet, int flags);
    ~MarkerColorSwatchPicker() override;

    int getNumSwatches() const override;
    juce::Colour getSwatchColour (int index) const override;
    void setSwatchColour (int index, const juce::Colour& newColour) override;
    juce::String getSwatchTooltip (int index) const override;

private:
    void labelSetChanged (juce::ValueTree&) override;

    std::shared_ptr<MarkerLabelSet> labelSet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerColorSwatchPicker)
};
