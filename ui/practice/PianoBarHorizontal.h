#pragma once

#include "document/PianoBarDataModel.h"
#include "ui/practice/QVMidiKeyboardComponent.h"
#include "ui/workspace/ContextMenuButton.h"

/** The on-screen piano under the work area: the 88-key keyboard at its full width, centred in a frame,
    with a button to its right that opens the keyboard options. What it plays and shows pressed is the
    piano-bar model's keyboard state. Message thread only. */
class PianoBarHorizontal : public juce::Component,
                           public PianoBarDataModel::Listener
{
public:
    explicit PianoBarHorizontal (PianoBarDataModel& model);
    ~PianoBarHorizontal() override;

    /** Opens the options popup at the options button. */
    void showOptions();

    void resized() override;
    void paint (juce::Graphics& g) override;

    QVMidiKeyboardComponent keyboard;
    ContextMenuButton optionsButton;

private:
    PianoBarDataModel& model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoBarHorizontal)
};
