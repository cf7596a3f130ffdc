/*
 * Keeps the click source in step with four models on the message thread. The constructor registers
 * with them, writes volume, clicks per beat and click sounds straight into the source, and posts
 * the current time signatures and bars. Later, metronome setting changes go directly into the
 * source's atomics, while bar and time-signature changes are wrapped in DspCommands posted through
 * the command link. A speed change in the DSP model is copied into the metronome model.
 */
#include "audio/MetronomeController.h"

#include "audio/DspCommunicator.h"
#include "audio/MetronomeAudioSource.h"
#include "models/Identifiers.h"

#include <cmath>

MetronomeController::MetronomeController (MetronomeAudioSource& clickSource, MetronomeDataModel& metronomeModel,
                                          DspDataModel& dspModel, BeatsDataModel& beats,
                                          TimeSignatureDataModel& timeSigModel, DspCommunicator& commandLink)
    : source (clickSource),
      metronome (metronomeModel),
      dsp (dspModel),
      beatsModel (beats),
      timeSignatures (timeSigModel),
      commands (commandLink)
{
    beatsModel.addListener (this);
    dsp.addListener (this);
    timeSignatures.addListener (this);
    metronome.addListener (this);

    // Running state, tempo, time signature and pan are not written here. They reach the source
    // only through their listener methods.
    metronomeVolumeChanged (metronome.getVolume());
    subdivisionsChanged (metronome.getSubdivisions());
    for (auto slot : { MetronomeDataModel::firstBeatSlot, MetronomeDataModel::otherBeatsSlot, MetronomeDataModel::subdivisionSlot })
        beatSoundChanged (slot, metronome.getBeatSound (slot));

    postTimeSignatures();
    postBars (beatsModel.GetBeatTimings());
}

MetronomeController::~MetronomeController()
{
    // Unregisters in the reverse order of registration.
    metronome.removeListener (this);
    timeSignatures.removeListener (this);
    dsp.removeListener (this);
    beatsModel.removeListener (this);
}

//==============================================================================
void MetronomeController::beatTimingsChanged (std::shared_ptr<const BeatTimings> beats, bool, bool)
{
    postBars (std::move (beats));
}

void MetronomeController::timeSignaturesChanged (const juce::ValueTree&, juce::UndoManager*)
{
    postTimeSignatures();
}

void MetronomeController::dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only the speed property is forwarded, and the rest of the DSP model is ignored.
    if (property == IDs::speed)
        metronome.setSpeed ((float) tree.getProperty (property));
}

void MetronomeController::postBars (std::shared_ptr<const BeatTimings> beats)
{
    DspCommand::Ptr command = new DspCommand (DspCommand::setParameter, DspCommand::metronomeBeats);
    // The shared bar list travels in the command. The source swaps it in on the audio thread.
    command->beatTimings = std::move (beats);
    commands.PostCommand (command);
}

void MetronomeController::postTimeSignatures()
{
    DspCommand::Ptr command = new DspCommand (DspCommand::setParameter, DspCommand::metronomeTimeSignatures);
    // Gives the command its own heap copy, so the audio thread never reads the model's list.
    command->timeSignatures = std::make_unique<std::vector<TimeSignature>> (timeSignatures.GetTimeSignatures());
    commands.PostCommand (command);
}

//==============================================================================
void MetronomeController::metronomeRunningChanged (bool enabled, bool freeRunning)
{
    if (enabled && freeRunning)
    {
        // The free-running tempo is bpm times speed, e.g. 100 bpm at speed 0.8 gives 80.
        // restartBar makes the count start on a bar line.
        source.setTempo (metronome.getBpm() * metronome.getSpeed());
        source.setFreeRunning (true);
        source.restartBar();
    }
    else if (enabled)
    {
        source.setFreeRunning (false);
    }

    // Disabling leaves the free-running flag as it was and only silences the source.
    source.setActive (enabled);
}

void MetronomeController::metronomeTempoChanged (float bpm, float)
{
    // The speed argument is ignored, and the model's speed is read instead.
    source.setTempo (bpm * metronome.getSpeed());
}

void MetronomeController::metronomeTimeSignatureChanged (int beatsPerBar, int beatUnit)
{
    source.setTimeSignature (beatsPerBar, beatUnit);
}

void MetronomeController::metronomeVolumeChanged (float volume)
{
    // A non-finite volume falls back to 1, and any other value is clamped to 0..2.
    source.setVolume (std::isfinite (volume) ? juce::jlimit (0.0f, 2.0f, volume) : 1.0f);
}

std::pair<float, float> MetronomeController::panGains (double pan)
{
    if (! std::isfinite (pan))
        pan = 0.0;

    // Pan −1..1 maps to theta 0..π/2. Pan −1 gives (1, 0), pan 0 gives about (0.707, 0.707), and
    // pan +1 gives (0, 1).
    const auto theta = (juce::jlimit (-1.0, 1.0, pan) + 1.0) * juce::MathConstants<double>::pi / 4.0;
    // Makes the tiny cosine left at π/2 an exact zero.
    const auto gain = [] (double g) { return g < 0.0001 ? 0.0f : (float) g; };
    return { gain (std::cos (theta)), gain (std::sin (theta)) };
}

void MetronomeController::metronomePanChanged (double pan)
{
    const auto [left, right] = panGains (pan);
    source.setPanGains (left, right);
}

void MetronomeController::beatSoundChanged (int slot, int sound)
{
    // Unknown slots are ignored.
    switch (slot)
    {
        case MetronomeDataModel::firstBeatSlot:  source.setBarNote (sound); break;
        case MetronomeDataModel::otherBeatsSlot: source.setBeatNote (sound); break;
        case MetronomeDataModel::subdivisionSlot: source.setSubdivisionNote (sound); break;
        default: break;
    }
}

void MetronomeController::subdivisionsChanged (int subdivisions)
{
    source.setClicksPerBeat (subdivisions);
}
