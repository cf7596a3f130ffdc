#pragma once

#include "ui/look/ColorEditorComponent.h"

/** A property-panel row holding a colour editor bound to a value. */
class ColourPropertyComponent : public juce::PropertyComponent
{
public:
    ColourPropertyComponent (const juce::String& name, const juce::Value& value, juce::Colour defaultColour,
                             std::unique_ptr<ColorPicker> picker);

    void refresh() override {}
    void resized() override;

    ColorEditorComponent& getEditor() { return editor; }

private:
    ColorEditorComponent editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPropertyComponent)
};
