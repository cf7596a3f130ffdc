#pragma once

#include <juce_data_structures/juce_data_structures.h>

class AppSettings;
class AudioEngine;
class ChordsDataModel;
class DspDataModel;
class KeyTrainerDataModel;
class MetronomeDataModel;
class PhraseTrainerDataModel;
class PianoBarDataModel;
class StemsDataModel;
class TransportModel;
class ViewAreaDataModel;

/** Copies a song's own values into the application-level models that keep trees of their own for the
    whole run (view area, metronome, piano bar, stems, sound settings, transport and the two trainers),
    when the song becomes the current one. A missing song tree or property gives the model's default;
    values a damaged file could make unusable are held within their ranges. Message thread only.
*/
namespace PerSongSettings
{
/** The view settings that do not belong to a song. */
struct ViewSettings
{
    int autoScroll = 1;
    int zoomRefPoint = 3;
    int mouseWheelAction = 1;
    double playheadConstant = 0.5;
    juce::String jumpScrollZone;

    /** From the application's settings; the defaults without them. */
    static ViewSettings fromAppSettings (const AppSettings* settings);
};

void restoreViewArea (ViewAreaDataModel& view, const juce::ValueTree& songWaveView, const ViewSettings& settings);
void restoreMetronome (MetronomeDataModel& metronome, const juce::ValueTree& songMetronome);
void restorePianoBar (PianoBarDataModel& pianoBar, const juce::ValueTree& songKeyboard);

/** The song's pitch factor, any not finite or non-positive one counting as no shift, then follows the
    chords model's transposes (may be null). */
void restoreDsp (DspDataModel& dsp, const juce::ValueTree& songDspData, ChordsDataModel* chords);

/** Also starts hearing the engine (may be null), once per run. The song's "playState" is reset to 0. */
void restoreTransport (TransportModel& transport, juce::ValueTree songTransport, AudioEngine* engine);

void restorePhraseTrainer (PhraseTrainerDataModel& trainer, const juce::ValueTree& songTrainers);

/** Checks the stored sequence against the song's key that the trainer heard from the chords model,
    so this follows the chords' binding. */
void restoreKeyTrainer (KeyTrainerDataModel& trainer, const juce::ValueTree& songKeyTrainer);
} // namespace PerSongSettings
