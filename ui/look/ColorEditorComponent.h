#pragma once

#include "ui/look/ColorPicker.h"

#include <memory>

/** A field that shows a colour held as text in a value and, when clicked, opens a popup picker
    next to it that writes every change straight back into the value. An empty value stands for
    the default colour. The editor owns its picker and lends it to each popup. Message thread only.
*/
class ColorEditorComponent : public juce::Component,
                             private juce::Value::Listener
{
public:
    ColorEditorComponent (const juce::Value& value, juce::Colour defaultColour, bool showResetButton,
                          std::unique_ptr<ColorPicker> picker);
    /** Dismisses an open popup first: the popup holds only weak references to the editor and its picker. */
    ~ColorEditorComponent() override;

    /** When set, every opening starts with the compact swatch picker. */
    bool compactOnOpen = false;

    void showPopupIfNotActive();
    void showPopup();
    void hidePopup();

    bool isPopupActive() const noexcept { return popupActive; }
    juce::CallOutBox* getCallOutBox() const { return callOutBox.getComponent(); }
    ColorPicker& getPicker() { return *picker; }
    juce::Value& getValue() { return value; }
    /** The colour an empty value stands for. */
    void setDefaultColour (juce::Colour colour);

    /** The colour a value's text stands for: the default when empty, else hex ARGB. */
    static juce::Colour readColour (const juce::Value& value, juce::Colour defaultColour);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void valueChanged (juce::Value&) override;

    juce::Value value;
    juce::Colour lastColour { 0x00000000 };
    juce::Colour defaultColour;
    bool showResetButton;
    std::unique_ptr<ColorPicker> picker;
    bool popupActive = false;
    juce::Component::SafePointer<juce::CallOutBox> callOutBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorEditorComponent)
};

//==============================================================================
/** The content of a colour editor's call-out box: the borrowed picker (and a reset button), bound
    to the editor's value in both directions. It keeps the picker only by a weak reference. */
class PopupColorPicker : public juce::Component,
                         private juce::ChangeListener,
                         private juce::Value::Listener
{
public:
    PopupColorPicker (const juce::Value& value, juce::Colour defaultColour, bool showResetButton, ColorPicker& picker);
    ~PopupColorPicker() override;

    std::function<void()> onDismissed;
    std::function<void()> onSwatchChosenClose;

    /** The popup size for the picker's flags. */
    static juce::Rectangle<int> sizeFor (const ColorPicker& picker);

    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    juce::TextButton& getResetButton() { return resetButton; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueChanged (juce::Value&) override;
    void writeColour (juce::Colour c);

    juce::Component::SafePointer<ColorPicker> picker;
    juce::TextButton resetButton { "Reset to Default" };
    juce::Value value;
    juce::Colour defaultColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupColorPicker)
};
