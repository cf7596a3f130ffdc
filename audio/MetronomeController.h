#pragma once

#include "document/MetronomeDataModel.h"
#include "models/BeatsDataModel.h"
#include "models/DspDataModel.h"
#include "models/TimeSignatureDataModel.h"

class DspCommunicator;
class MetronomeAudioSource;

/** Connects the click renderer to the models: it writes the metronome's settings into the source and
    sends the song's bar list and time signatures to it through the processor's commands.

    Message thread only. It registers with the four models it is given and leaves them in its
    destructor, so it must be destroyed before them, the source and the command link.
*/
class MetronomeController : public BeatsDataModel::Listener,
                            public DspDataModel::Listener,
                            public TimeSignatureDataModel::Listener,
                            public MetronomeDataModel::Listener
{
public:
    /** Pushes the model's volume, clicks per beat and click sounds, and the song's current bars and
        time signatures, at once. */
    MetronomeController (MetronomeAudioSource& source, MetronomeDataModel& metronomeModel, DspDataModel& dspModel,
                         BeatsDataModel& beatsModel, TimeSignatureDataModel& timeSigModel, DspCommunicator& commands);
    ~MetronomeController() override;

    //==============================================================================
    void beatTimingsChanged (std::shared_ptr<const BeatTimings> beats, bool isTransient, bool isRefreshOnly) override;
    void timeSignaturesChanged (const juce::ValueTree& timeSigsTree, juce::UndoManager* undoManager) override;
    void dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void metronomeRunningChanged (bool enabled, bool freeRunning) override;
    void metronomeTempoChanged (float bpm, float speed) override;
    void metronomeTimeSignatureChanged (int beatsPerBar, int beatUnit) override;
    void metronomeVolumeChanged (float volume) override;
    void metronomePanChanged (double pan) override;
    void beatSoundChanged (int slot, int sound) override;
    void subdivisionsChanged (int subdivisions) override;

    /** The left and right gains of a pan (clamped to -1..1): equal power, near-zero gains made 0. */
    static std::pair<float, float> panGains (double pan);

private:
    void postBars (std::shared_ptr<const BeatTimings> beats);
    void postTimeSignatures();

    MetronomeAudioSource& source;
    MetronomeDataModel& metronome;
    DspDataModel& dsp;
    BeatsDataModel& beatsModel;
    TimeSignatureDataModel& timeSignatures;
    DspCommunicator& commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeController)
};
