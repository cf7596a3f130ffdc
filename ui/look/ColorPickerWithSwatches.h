#pragma once

#include "ui/look/ColorPicker.h"

/** A colour picker whose swatches are the application's swatch colour list (kept by the settings). */
class ColorPickerWithSwatches : public ColorPicker
{
public:
    using ColorPicker::ColorPicker;

    int getNumSwatches() const override;
    juce::Colour getSwatchColour (int index) const override;
    /** Replaces entry index when it exists, else appends; a negative index is ignored. */
    void setSwatchColour (int index, const juce::Colour& newColour) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorPickerWithSwatches)
};
