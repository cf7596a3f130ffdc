/*
 * Puts a colour editor without a reset button into a property-panel row 25 pixels high.
 */
#include "ui/look/ColourPropertyComponent.h"

ColourPropertyComponent::ColourPropertyComponent (const juce::String& name, const juce::Value& value,
                                                  juce::Colour defaultColour, std::unique_ptr<ColorPicker> picker)
    : juce::PropertyComponent (name, 25), editor (value, defaultColour, false, std::move (picker))
{
    addAndMakeVisible (editor);
}

void ColourPropertyComponent::resized()
{
    // The editor fills the content area the look and feel gives beside the row's name.
    editor.setBounds (getLookAndFeel().getPropertyComponentContentPosition (*this));
}
