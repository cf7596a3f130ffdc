/*
 * Backs the picker's swatches with the settings' list of ARGB values. When the application or its
 * settings is absent, there are no swatches and writes are dropped.
 */
#include "ui/look/ColorPickerWithSwatches.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"

namespace
{
juce::Array<juce::uint32>* swatchList()
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_settings != nullptr ? &app->m_settings->m_swatchColours : nullptr;
}
} // namespace

int ColorPickerWithSwatches::getNumSwatches() const
{
    const auto* list = swatchList();
    return list != nullptr ? list->size() : 0;
}

juce::Colour ColorPickerWithSwatches::getSwatchColour (int index) const
{
    const auto* list = swatchList();
    // An index out of range yields a default Colour, which is transparent black.
    return list != nullptr && juce::isPositiveAndBelow (index, list->size()) ? juce::Colour ((*list)[index]) : juce::Colour();
}

void ColorPickerWithSwatches::setSwatchColour (int index, const juce::Colour& newColour)
{
    auto* list = swatchList();
    if (list == nullptr || index < 0)
        return;

    // An index past the end appends at the end, not at that index.
    if (index < list->size())
        list->set (index, newColour.getARGB());
    else
        list->add (newColour.getARGB());
}
