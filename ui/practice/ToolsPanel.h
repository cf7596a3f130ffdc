#pragma once

#include "models/DspDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MetronomeDataModel;
class TransportModel;
class PhraseTrainerDataModel;
class KeyTrainerDataModel;
class ChordsDataModel;

/** The bottom panel's practice page. It keeps the models its tools work on; the tools themselves are
    added to it by the practice pages as they are built. */
class ToolsPanel : public juce::Component
{
public:
    ToolsPanel (DspDataModel& dsp, MetronomeDataModel& metronome, TransportModel& transport,
                PhraseTrainerDataModel& phraseTrainer, KeyTrainerDataModel& keyTrainer, ChordsDataModel& chords);

    void paint (juce::Graphics& g) override;

    DspDataModel& dsp;
    MetronomeDataModel& metronome;
    TransportModel& transport;
    PhraseTrainerDataModel& phraseTrainer;
    KeyTrainerDataModel& keyTrainer;
    ChordsDataModel& chords;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolsPanel)
};
