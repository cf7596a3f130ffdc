#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PianoBarDataModel;

/** The piano bar's options, shown as the single item of a popup menu: the keyboard's volume, whether an
    external MIDI controller plays the piano, and a way to the MIDI input choice in the audio settings.
    The controls are bound to the model's properties both ways. Message thread only. */
class MidiKeyboardOptionsComponent : public juce::PopupMenu::CustomComponent
{
public:
    /** The command that opens the audio settings, where the MIDI input is chosen. */
    static constexpr juce::CommandID audioSettingsCommand = 0x200000;

    explicit MidiKeyboardOptionsComponent (PianoBarDataModel& model);

    struct Layout
    {
        juce::Rectangle<int> label, volume, toggle, button;
    };
    /** Where the controls go in a popup of the given size; nothing goes negative in a small one. */
    static Layout computeLayout (int width, int height);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::Label volumeLabel { "lbl", "Volume" };
    juce::Slider volume;
    juce::ToggleButton useController { "Play sounds with midi controller" };
    juce::TextButton inputDevice { "Midi Input Device..." };

private:
    PianoBarDataModel& model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboardOptionsComponent)
};
