#include "ui/settings/ColorEditorComponentInListBox.h"

#include "ui/look/MarkerColorSwatchPicker.h"

namespace
{
// Preview, sliders and colour square; each popup switches to the compact swatch picker first.
constexpr int rowPickerFlags = 26;
} // namespace

ColorEditorComponentInListBox::ColorEditorComponentInListBox (std::shared_ptr<MarkerLabelSet> labelSet)
    : ColorEditorComponent (juce::Value(), juce::Colour (defaultColour), true,
                            std::make_unique<MarkerColorSwatchPicker> (std::move (labelSet), rowPickerFlags))
{
    // In a list the popup always starts as the compact swatch picker.
    compactOnOpen = true;
}

void ColorEditorComponentInListBox::passOn (const juce::MouseEvent& e,
                                            void (juce::Component::*handler) (const juce::MouseEvent&))
{
    if (auto* parent = getParentComponent())
        (parent->*handler) (e.getEventRelativeTo (parent));
}

void ColorEditorComponentInListBox::mouseMove (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseMove); }
void ColorEditorComponentInListBox::mouseEnter (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseEnter); }
void ColorEditorComponentInListBox::mouseExit (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseExit); }
void ColorEditorComponentInListBox::mouseUp (const juce::MouseEvent& e) { passOn (e, &juce::Component::mouseUp); }

void ColorEditorComponentInListBox::mouseDown (const juce::MouseEvent& e)
{
    // The row (which may open the list's menu) first, then the popup of the colour field.
    const juce::Component::SafePointer<ColorEditorComponentInListBox> safe (this);
    passOn (e, &juce::Component::mouseDown);

    if (safe != nullptr)
        ColorEditorComponent::mouseDown (e);
}
