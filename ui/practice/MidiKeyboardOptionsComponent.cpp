/*
 * Builds the piano bar's options item for a popup menu. Its volume slider and controller toggle
 * are bound to the piano-bar model's cached properties through Values that fall back to the
 * model's defaults. The input device button runs the audio-settings command and then closes the
 * menu. computeLayout places the four controls top to bottom inside a 10-pixel margin, and resized
 * only applies its result.
 */
#include "ui/practice/MidiKeyboardOptionsComponent.h"

#include "app/TheApp.h"
#include "document/PianoBarDataModel.h"
#include "ui/look/AppLookAndFeel.h"

namespace
{
/** A tree property as a Value that reads as the model's default while the tree does not hold it (a
    plain property Value would read as void, i.e. 0), without writing the default into the tree. */
class PropertyWithDefault : public juce::Value::ValueSource,
                            private juce::ValueTree::Listener
{
public:
    PropertyWithDefault (juce::ValueTree treeToUse, const juce::Identifier& propertyName, juce::var defaultToUse)
        : tree (std::move (treeToUse)), property (propertyName), fallback (std::move (defaultToUse))
    {
        // The tree handle is kept as a member, so the listener stays on that same tree until the
        // destructor removes it.
        tree.addListener (this);
    }

    ~PropertyWithDefault() override { tree.removeListener (this); }

    // getProperty with a fallback leaves the tree untouched while the property is absent.
    juce::var getValue() const override { return tree.getProperty (property, fallback); }
    // No undo manager is used. After the first write the tree holds the value, and the fallback no
    // longer applies.
    void setValue (const juce::var& newValue) override { tree.setProperty (property, newValue, nullptr); }

private:
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& changedProperty) override
    {
        // ValueTree listeners also hear changes in child trees, so both the tree and the property
        // are checked.
        if (changed == tree && changedProperty == property)
            sendChangeMessage (true);
    }

    juce::ValueTree tree;
    juce::Identifier property;
    juce::var fallback;
};

template <typename Type>
juce::Value propertyWithDefault (juce::CachedValue<Type>& cached)
{
    // The default goes through the same VariantConverter the CachedValue uses, so the fallback
    // reads in the same form as a stored value.
    return juce::Value (new PropertyWithDefault (cached.getValueTree(), cached.getPropertyID(),
                                                 juce::VariantConverter<Type>::toVar (cached.getDefault())));
}
} // namespace

MidiKeyboardOptionsComponent::MidiKeyboardOptionsComponent (PianoBarDataModel& pianoBar)
    : juce::PopupMenu::CustomComponent (false),
      model (pianoBar)
{
    addAndMakeVisible (volumeLabel);

    volume.setRange (0.0, 1.0, 0.01);
    // referTo makes the slider read the model property and write it when moved.
    volume.getValueObject().referTo (propertyWithDefault (model.m_volume));
    volume.setTooltip ("Change the volume of sounds when keyboard is played");
    addAndMakeVisible (volume);

    useController.getToggleStateValue().referTo (propertyWithDefault (model.m_useExtController));
    addAndMakeVisible (useController);

    inputDevice.setTooltip ("Select Midi Input device to use");
    inputDevice.onClick = [this]
    {
        // Without an app instance the command is skipped, but the menu still closes.
        if (auto* app = TheApp::getApp())
            app->m_commandManager.invokeDirectly (audioSettingsCommand, true);
        // Dismisses the popup as if its item had been chosen.
        triggerMenuItem();
    };
    addAndMakeVisible (inputDevice);
}

void MidiKeyboardOptionsComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 240;
    idealHeight = 118;
}

MidiKeyboardOptionsComponent::Layout MidiKeyboardOptionsComponent::computeLayout (int width, int height)
{
    // rest is the height left after 10-pixel margins at top and bottom. take hands out rows until
    // rest runs out, so in a short popup the later rows get height 0 instead of a negative height.
    // At the ideal 240 x 118, rest is 98: label and slider at y 16 with height 24, toggle at y 56
    // with height 24, button at y 88 with only 20 of its 24.
    auto rest = juce::jmax (0, height - 20);
    // d is the width inside the side margins, or 0 when the width is 20 or less. For a width of
    // 240 it is 220: a 60-wide label and a 160-wide slider.
    const auto d = width > 20 ? width - 20 : 0;
    const auto take = [&rest] (int wanted)
    {
        const auto got = juce::jmin (wanted, rest);
        rest -= got;
        return got;
    };

    Layout layout;
    auto y = 10 + take (6);
    const auto labelWidth = juce::jmin (60, d);
    const auto row1 = take (24);
    layout.label = { 10, y, labelWidth, row1 };
    layout.volume = { 10 + labelWidth, y, d - labelWidth, row1 };
    y += row1;
    y += take (6);
    y += take (10);
    const auto row2 = take (24);
    layout.toggle = { 10, y, d, row2 };
    y += row2;
    y += take (8);
    layout.button = { 10, y, d, take (24) };
    return layout;
}

void MidiKeyboardOptionsComponent::resized()
{
    const auto layout = computeLayout (getWidth(), getHeight());
    volumeLabel.setBounds (layout.label);
    volume.setBounds (layout.volume);
    useController.setBounds (layout.toggle);
    inputDevice.setBounds (layout.button);
}

void MidiKeyboardOptionsComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::onPrimaryColourId));
}
