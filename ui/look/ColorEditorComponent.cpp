/*
 * Shows a colour stored as hex text in a juce::Value and edits it in a call-out popup.
 * ColorEditorComponent paints the swatch and text and, on a click, opens a PopupColorPicker around
 * a picker that it owns and only lends to the popup. The popup turns picker changes into Value
 * writes and Value changes into picker updates, and the same-colour check stops that round trip
 * from feeding itself. Both classes hold SafePointers to each other's side, and the popup hands
 * its picker back before it is destroyed.
 */
#include "ui/look/ColorEditorComponent.h"

#include "ui/look/AppLookAndFeel.h"

namespace
{
juce::String toColourText (juce::Colour c)
{
    // toHexString drops leading zeros, so 0x00FF0000 gives "ff0000", padded here to "00FF0000".
    return juce::String::toHexString ((int) c.getARGB()).toUpperCase().paddedLeft ('0', 8);
}
} // namespace

ColorEditorComponent::ColorEditorComponent (const juce::Value& v, juce::Colour defaultCol, bool reset,
                                            std::unique_ptr<ColorPicker> p)
    : value (v), defaultColour (defaultCol), showResetButton (reset), picker (std::move (p))
{
    jassert (picker != nullptr);
    // Cached so that valueChanged repaints only when the colour actually shown changes.
    lastColour = readColour (value, defaultColour);
    value.addListener (this);
}

ColorEditorComponent::~ColorEditorComponent()
{
    value.removeListener (this);

    // The popup must not outlive us holding our picker: take the picker out of it and close it.
    if (picker != nullptr && picker->getParentComponent() != nullptr)
        picker->getParentComponent()->removeChildComponent (picker.get());

    if (auto* box = callOutBox.getComponent())
        box->dismiss();
}

juce::Colour ColorEditorComponent::readColour (const juce::Value& v, juce::Colour defaultCol)
{
    const auto text = v.toString();
    // Empty text means the default colour; any other text is read as 32-bit ARGB hex.
    return text.isEmpty() ? defaultCol : juce::Colour ((juce::uint32) text.getHexValue32());
}

void ColorEditorComponent::setDefaultColour (juce::Colour colour)
{
    defaultColour = colour;
    lastColour = readColour (value, defaultColour);
    repaint();
}

void ColorEditorComponent::valueChanged (juce::Value&)
{
    const auto c = readColour (value, defaultColour);
    if (c != lastColour)
    {
        lastColour = c;
        repaint();
    }
}

void ColorEditorComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isDisabledInChain (*this) || e.mods.isPopupMenu())
        return;

    showPopupIfNotActive();
}

void ColorEditorComponent::showPopupIfNotActive()
{
    if (popupActive)
        return;

    // Set before the deferred call, so further clicks made before it runs do not queue a second
    // popup.
    popupActive = true;
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ColorEditorComponent> (this)]
    {
        if (safe != nullptr)
            safe->showPopup();
    });
}

void ColorEditorComponent::showPopup()
{
    popupActive = true;

    if (compactOnOpen)
        picker->ShowComponents (0xE0);

    auto popup = std::make_unique<PopupColorPicker> (value, defaultColour, showResetButton, *picker);
    const juce::Component::SafePointer<ColorEditorComponent> safe (this);

    // Runs from the popup's destructor and clears the flag so the next click can open a new popup.
    popup->onDismissed = [safe]
    {
        if (safe != nullptr)
        {
            safe->popupActive = false;
            safe->callOutBox = nullptr;
        }
    };
    popup->onSwatchChosenClose = [safe]
    {
        // Several swatch choices before the close runs end up closing the popup only once, because
        // the flag is cleared by the first.
        if (safe == nullptr || ! safe->popupActive)
            return;

        safe->popupActive = false;
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr)
                safe->hidePopup();
        });
    };

    // The call-out box takes ownership of the popup and points at this component's screen area.
    callOutBox = &juce::CallOutBox::launchAsynchronously (std::move (popup), getScreenBounds(), nullptr);
}

void ColorEditorComponent::hidePopup()
{
    if (auto* box = callOutBox.getComponent())
        box->dismiss();
}

void ColorEditorComponent::paint (juce::Graphics& g)
{
    if (isDisabledInChain (*this))
    {
        g.fillAll (juce::Colour (0xFF555555));
        return;
    }

    const auto c = readColour (value, defaultColour);
    // The checkerboard shows through a translucent colour, so the alpha can be seen.
    g.fillCheckerBoard (getLocalBounds().toFloat(), 10.0f, 10.0f,
                        juce::Colour (0xFFDDDDDD).overlaidWith (c), juce::Colours::white.overlaidWith (c));

    g.setColour (ColorPicker::contrastingTextColour (c));
    g.setFont (juce::Font ((float) getHeight() * 0.6f, juce::Font::bold));
    g.drawFittedText (toColourText (c), 2, 1, juce::jmax (0, getWidth() - 4), juce::jmax (0, getHeight() - 2),
                      juce::Justification::centred, 1);
}

//==============================================================================
PopupColorPicker::PopupColorPicker (const juce::Value& v, juce::Colour defaultCol, bool showReset, ColorPicker& p)
    : picker (&p), value (v), defaultColour (defaultCol)
{
    addAndMakeVisible (p);
    p.setName ("Colour");
    // Listening first: a colour the picker has to make opaque is written back at once.
    p.addChangeListener (this);
    // Sets the picker from the stored text, or from the default when the text is empty.
    p.setCurrentColour (ColorEditorComponent::readColour (value, defaultColour));
    p.onSwatchChosen = [safe = juce::Component::SafePointer<PopupColorPicker> (this)] (ColorPicker&)
    {
        if (safe != nullptr && safe->onSwatchChosenClose)
            safe->onSwatchChosenClose();
    };

    if (showReset)
    {
        addAndMakeVisible (resetButton);
        resetButton.onClick = [this]
        {
            // writeColour stores the default as an empty var here, because the reset button is
            // showing.
            writeColour (defaultColour);
            if (picker != nullptr)
                picker->setCurrentColour (defaultColour);
        };
    }

    value.addListener (this);
    const auto size = sizeFor (p);
    // The reset strip comes below the picker.
    setSize (size.getWidth(), size.getHeight() + (showReset ? 30 : 0));
}

PopupColorPicker::~PopupColorPicker()
{
    if (auto* p = picker.getComponent())
    {
        p->removeChangeListener (this);
        p->onSwatchChosen = nullptr;
        removeChildComponent (p);
    }

    if (onDismissed)
        onDismissed();

    value.removeListener (this);
}

juce::Rectangle<int> PopupColorPicker::sizeFor (const ColorPicker& p)
{
    const auto e = p.getEdgeGap();
    const auto f = p.getFlags();

    // Any of the larger parts needs the fixed 300 by 400 size.
    if ((f & (ColorPicker::showColourAtTop | ColorPicker::showSliders | ColorPicker::showColourspace)) != 0)
        return { 300, 400 };

    if ((f & ColorPicker::showSwatches) == 0)
        return { 300, 2 * e + 300 };

    const auto n = p.getNumSwatches();
    // Rows of eight swatches at 22 pixels each: with 27 swatches and an edge gap of 5 that is 22 ×
    // 4 + 5 = 93, so the height is 10 + 93 = 103 without the custom-colour button.
    const auto swatches = n > 0 ? 22 * ((n + 7) / 8) + e : 0;
    const auto button = (f & ColorPicker::showCustomColourButton) != 0 ? e + 24 : 0;
    return { 300, 2 * e + swatches + button };
}

void PopupColorPicker::resized()
{
    auto* p = picker.getComponent();
    if (p == nullptr)
        return;

    if (resetButton.isVisible())
    {
        p->setBounds (0, 0, getWidth(), getHeight() - 30);
        resetButton.changeWidthToFitText (22);
        resetButton.setTopLeftPosition (10, getHeight() - 26);
    }
    else
    {
        p->setBounds (getLocalBounds());
    }
}

void PopupColorPicker::childBoundsChanged (juce::Component* child)
{
    // "Custom Color..." grows the picker; the popup (and its call-out box) follow.
    if (child != nullptr && child == picker.getComponent())
        setSize (child->getWidth(), child->getHeight() + (resetButton.isVisible() ? 30 : 0));
}

void PopupColorPicker::writeColour (juce::Colour c)
{
    // With a reset button, the default is stored as empty text, which readColour maps back to the
    // default.
    if (c == defaultColour && resetButton.isVisible())
        value = juce::var();
    else
        value = toColourText (c);
}

void PopupColorPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* p = picker.getComponent();
    if (p == nullptr)
        return;

    auto c = p->getCurrentColour();
    // With the alpha channel hidden, the colour is made opaque before it is stored.
    if ((p->getFlags() & ColorPicker::showAlphaChannel) == 0)
        c = c.withAlpha ((juce::uint8) 0xFF);

    // Skipping an unchanged colour ends the loop in which writing the Value resets the picker,
    // which broadcasts a change again.
    if (c.getARGB() == ColorEditorComponent::readColour (value, defaultColour).getARGB())
        return;

    writeColour (c);
}

void PopupColorPicker::valueChanged (juce::Value&)
{
    // Outside changes to the Value, such as a revert, move the picker to the new colour.
    if (auto* p = picker.getComponent())
        p->setCurrentColour (ColorEditorComponent::readColour (value, defaultColour));
}
