/*
 * Lays out the piano bar. The keyboard takes its key range's full width, centred horizontally
 * inside a 2-pixel frame, and the options button sits beside its top right corner and opens the
 * MIDI keyboard options in a popup menu. The component listens to the piano-bar model from
 * construction to destruction.
 */
#include "ui/practice/PianoBarHorizontal.h"

#include "ui/look/AppLookAndFeel.h"
#include "ui/practice/MidiKeyboardOptionsComponent.h"

#include <cmath>

PianoBarHorizontal::PianoBarHorizontal (PianoBarDataModel& pianoBar)
    : keyboard (pianoBar.getKeyboardState()),
      model (pianoBar)
{
    setName ("PianoBarHorizontal");
    addAndMakeVisible (keyboard);

    optionsButton.setTooltip ("Edit options for the midi keyboard");
    optionsButton.onClick = [this] { showOptions(); };
    addAndMakeVisible (optionsButton);

    model.addListener (this);
}

PianoBarHorizontal::~PianoBarHorizontal()
{
    model.removeListener (this);
}

void PianoBarHorizontal::showOptions()
{
    juce::PopupMenu menu;
    // Id -1 and no callback: the custom component acts on the model itself, and the menu owns the
    // component.
    menu.addCustomItem (-1, std::make_unique<MidiKeyboardOptionsComponent> (model), nullptr);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}

void PianoBarHorizontal::resized()
{
    // The width is rounded up so the last key is not clipped. For a bar 1004 wide and k = 900, x =
    // (1000 - 900) / 2 = 50; a keyboard wider than the bar gets a negative x and is cut on both
    // sides.
    const auto k = (int) std::ceil (keyboard.getRangeWidth());
    keyboard.setBounds ((juce::jmax (0, getWidth() - 4) - k) / 2, 2, k, juce::jmax (0, getHeight() - 4));
    optionsButton.setBounds (keyboard.getRight() + 2, keyboard.getY() - 2, 20, 16);
}

void PianoBarHorizontal::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface1ColourId));
}
