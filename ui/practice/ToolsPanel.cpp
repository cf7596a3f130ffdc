#include "ui/practice/ToolsPanel.h"

ToolsPanel::ToolsPanel (DspDataModel& dspModel, MetronomeDataModel& metronomeModel, TransportModel& transportModel,
                        PhraseTrainerDataModel& phraseTrainerModel, KeyTrainerDataModel& keyTrainerModel, ChordsDataModel& chordsModel)
    : dsp (dspModel), metronome (metronomeModel), transport (transportModel), phraseTrainer (phraseTrainerModel),
      keyTrainer (keyTrainerModel), chords (chordsModel)
{
    setName ("ToolsPanel");
}

void ToolsPanel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (0x2340000));
}
