/*
 * Copies one song's stored values into models that live for the whole run. Each restore function
 * reads a property from the song's subtree through readSongValue, which gives the fallback when
 * the tree or the property is missing. It writes the value through the model's cached value with
 * copySongValue, and clamps values that must stay within a range. A cached value writes nothing
 * when the value is unchanged, so most restore functions end with renotify, which sends every
 * property of the model's own tree to its valueTreePropertyChanged so the model hears its whole
 * new state.
 */
#include "document/PerSongSettings.h"

#include "audio/AudioEngine.h"
#include "document/AppSettings.h"
#include "document/KeyTrainerDataModel.h"
#include "document/MetronomeDataModel.h"
#include "document/PhraseTrainerDataModel.h"
#include "document/PianoBarDataModel.h"
#include "models/ChordsDataModel.h"
#include "models/DspDataModel.h"
#include "models/Identifiers.h"
#include "models/TransportModel.h"
#include "models/VariantConverters.h"
#include "models/ViewAreaDataModel.h"


namespace
{
/** A song's value as the cached value's type; the default when the tree or the property is missing. */
template <typename Type>
Type readSongValue (const juce::ValueTree& tree, const juce::Identifier& property, Type fallback)
{
    // An invalid tree stands for a song without that section: every value then takes its fallback,
    // as does a property the song never stored.
    if (! tree.isValid() || ! tree.hasProperty (property))
        return fallback;

    const auto& value = tree[property];

    // Numbers are written as doubles; a float value is narrowed from one.
    if constexpr (std::is_same_v<Type, float>)
        return static_cast<float> (static_cast<double> (value));
    else
        return juce::VariantConverter<Type>::fromVar (value);
}

/** Copies one property with the cached value's own rules: a value it already holds writes nothing. */
template <typename Type>
Type copySongValue (juce::CachedValue<Type>& target, const juce::ValueTree& tree, const juce::Identifier& property, Type fallback)
{
    // Returns the value read, not the target's, so a caller can use what the song held even when
    // the write changed nothing.
    const auto value = readSongValue (tree, property, fallback);
    target = value;
    return value;
}

/** The same, held within low..high. */
template <typename Type>
Type copySongValue (juce::CachedValue<Type>& target, const juce::ValueTree& tree, const juce::Identifier& property, Type fallback,
                    Type low, Type high)
{
    // The clamp comes before the write, so an out-of-range stored value never reaches the model;
    // e.g. a stored 20 with limits -12..12 is written as 12.
    const auto value = juce::jlimit (low, high, readSongValue (tree, property, fallback));
    target = value;
    return value;
}

/** Lets a model hear its whole new state, property by property in its tree's order. */
template <typename Model>
void renotify (Model& model, juce::ValueTree tree)
{
    // Names are collected before any notice goes out, so a handler that adds or removes properties
    // cannot shift the loop's indices; each property present at the start is sent once.
    juce::Array<juce::Identifier> properties;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        properties.add (tree.getPropertyName (i));

    for (const auto& property : properties)
        model.valueTreePropertyChanged (tree, property);
}

// Only an exact 0..0 range, the value a missing property gives, counts as empty; 0..5 or 3..3 do
// not.
bool isEmptyRange (juce::Range<double> range) { return range.getStart() == 0.0 && range.getEnd() == 0.0; }
bool isEmptyRange (juce::Range<float> range) { return range.getStart() == 0.0f && range.getEnd() == 0.0f; }
} // namespace

namespace PerSongSettings
{
ViewSettings ViewSettings::fromAppSettings (const AppSettings* settings)
{
    ViewSettings result;

    // A null settings pointer gives the struct's defaults unchanged.
    if (settings == nullptr)
        return result;

    result.autoScroll = settings->getAutoScroll();
    result.zoomRefPoint = settings->getZoomRefPt();
    result.mouseWheelAction = settings->getMouseWheelAction();

    // Without a properties file the playhead constant stays 0.5 and the jump-scroll zone text
    // stays empty.
    if (const auto* file = settings->m_propertiesFile.get())
    {
        result.playheadConstant = file->getDoubleValue (IDs::playheadConstant.toString(), 0.5);
        result.jumpScrollZone = file->getValue (IDs::jumpScrollZone.toString());
    }

    return result;
}

void restoreViewArea (ViewAreaDataModel& view, const juce::ValueTree& songWaveView, const ViewSettings& settings)
{
    using Range = juce::Range<double>;

    // Set while the song's values are copied, and cleared again just before renotify sends every
    // property.
    view.m_ignoreTreeChanges = true;
    // Any follow suspension left over from the previous song is dropped.
    view.m_followSuspendCount = 0;

    copySongValue (view.totalRange, songWaveView, IDs::totalRange, Range());
    const auto visible = copySongValue (view.visibleRange, songWaveView, IDs::visibleRange, Range());
    // The stored length stays positive: a song without a visible range gives 0..0 and so a length
    // of 0.0001.
    view.m_visibleLength = std::max (visible.getLength(), 0.0001);

    view.autoScrollType = static_cast<ViewAreaDataModel::AutoScrollType> (settings.autoScroll);
    view.zoomRefPoint = static_cast<ViewAreaDataModel::ZoomRefPoint> (settings.zoomRefPoint);
    // A damaged setting must not put the playhead outside the view.
    view.playheadConstant = std::isfinite (settings.playheadConstant)
                                ? static_cast<float> (juce::jlimit (0.0, 1.0, settings.playheadConstant))
                                : 0.5f;

    auto zone = TreeText::toRange (settings.jumpScrollZone);
    // A zone that reads as 0..0, which may be the case for empty text, becomes 0.1..0.9.
    if (isEmptyRange (zone))
        zone = { 0.1, 0.9 };
    view.jumpScrollZone = zone;
    view.mouseWheelAction = static_cast<ViewAreaDataModel::MouseWheelAction> (settings.mouseWheelAction);

    // Zoom is the visible share of the whole: total 0..200 with visible 50..100 gives 50 ÷ 200 =
    // 0.25. A total of zero length gives 1.0 instead of a division by zero.
    const auto totalWidth = view.totalRange.get().getLength();
    view.m_zoomFactor = totalWidth != 0.0 ? view.visibleRange.get().getLength() / totalWidth : 1.0;

    view.m_ignoreTreeChanges = false;
    // Sent after the flag is cleared; renotify walks the model's own tree, which now holds the
    // song's values.
    renotify (view, view.GetTree());
}

void restoreMetronome (MetronomeDataModel& metronome, const juce::ValueTree& songMetronome)
{
    copySongValue (metronome.m_enabled, songMetronome, IDs::MetronomeEnabled, false);
    copySongValue (metronome.m_autoOnPlay, songMetronome, IDs::MetronomeAutoOnPlay, false);
    copySongValue (metronome.m_volume, songMetronome, IDs::MetronomeVolume, 1.0f);
    copySongValue (metronome.m_pan, songMetronome, IDs::MetronomePan, 0.0);
    copySongValue (metronome.m_bpm, songMetronome, IDs::MetronomeBPM, 110.0f);

    // The count-in is not stored with a song: a newly restored song never has one running.
    metronome.m_countInRunning = false;
    renotify (metronome, metronome.GetTree());
}

// No renotify here: the piano bar listens to its own keyboard tree, so each value that changes
// reaches it through that notice, and an unchanged value needs none.
void restorePianoBar (PianoBarDataModel& pianoBar, const juce::ValueTree& songKeyboard)
{
    copySongValue (pianoBar.m_volume, songKeyboard, IDs::PB_Volume, 1.0f);
    copySongValue (pianoBar.m_pan, songKeyboard, IDs::PB_Pan, 0.0f);
    copySongValue (pianoBar.m_mute, songKeyboard, IDs::PB_Mute, false);
}

void restoreDsp (DspDataModel& dsp, const juce::ValueTree& songDspData, ChordsDataModel* chords)
{
    // Speed is copied as stored, with no range applied.
    copySongValue (dsp.speed, songDspData, IDs::speed, 1.0f);

    // A factor that is not a usable shift would reach the pitch arithmetic and the processor.
    dsp.pitch_scale = DspDataModel::toSanePitchFactor (readSongValue (songDspData, IDs::pitch_scale, 1.0f));

    copySongValue (dsp.tuning_semitones, songDspData, IDs::tuning_semitones, 0);
    copySongValue (dsp.tuning_cents, songDspData, IDs::tuning_cents, 0);
    copySongValue (dsp.tuning_octaves, songDspData, IDs::tuning_octaves, 0);
    copySongValue (dsp.songVolume, songDspData, IDs::songVolume, 1.0f);
    copySongValue (dsp.songMuted, songDspData, IDs::songMuted, false);
    copySongValue (dsp.masterVolume, songDspData, IDs::masterVolume, 1.0f);
    copySongValue (dsp.isoPan, songDspData, IDs::isoPan, 0.0f);
    copySongValue (dsp.isoEQ, songDspData, IDs::isoEQ, 0.0f);
    copySongValue (dsp.centreFrequencyHz, songDspData, IDs::centreFrequencyHz, 440.0);
    copySongValue (dsp.isoEnabled, songDspData, IDs::isoEnabled, false);

    // Runs last, so the chords model follows the tuning values just copied; without a chords model
    // only the DSP values change.
    if (chords != nullptr)
        chords->SyncTransposeWithDsp();
}

void restoreTransport (TransportModel& transport, juce::ValueTree songTransport, AudioEngine* engine)
{
    using Range = juce::Range<float>;

    // The song tree is a shared handle, so this reset reaches the song itself. The copy below
    // therefore always reads 0, and a song is never restored as playing.
    if (songTransport.isValid())
        songTransport.setProperty (IDs::playState, 0, nullptr);

    // Held while the values are copied, and cleared before the loops are recorded and the tree is
    // renotified.
    transport.m_ignoreTreeChanges = true;

    const auto playhead = copySongValue (transport.playheadTime, songTransport, IDs::playheadTime, 0.0);
    copySongValue (transport.lastPlayheadStartTime, songTransport, IDs::lastPlayheadStartTime, 0.0);
    copySongValue (transport.isLooping, songTransport, IDs::isLooping, false);
    copySongValue (transport.playState, songTransport, IDs::playState, TransportModel::PlayState (0));
    copySongValue (transport.loopMode, songTransport, IDs::loopMode, TransportModel::LoopMode (0));
    // Both loops are kept for the fill-ins below.
    const auto outer = copySongValue (transport.loopRegion, songTransport, IDs::loopRegion, Range());
    const auto inner = copySongValue (transport.loopInnerRegion, songTransport, IDs::loopInnerRegion, Range());
    copySongValue (transport.selectedRange, songTransport, IDs::selectedRange, Range());
    copySongValue (transport.LooperNumRepeats, songTransport, IDs::LooperNumRepeats, 0);
    copySongValue (transport.LooperBeatsToMove, songTransport, IDs::LooperBeatsToMove, 8);
    copySongValue (transport.LooperPercentOfLoop, songTransport, IDs::LooperPercentOfLoop, 100);
    copySongValue (transport.LooperCurrentLoop, songTransport, IDs::LooperCurrentLoop, 1);

    // A song that kept only one of the two loops has both.
    if (isEmptyRange (outer))
        transport.loopRegion = inner;

    transport.playheadJumpedToTime = static_cast<double> (static_cast<float> (playhead));

    // The outer loop is filled first. A song holding only an inner loop of 5..8 gets 5..8 for
    // both, and one holding only an outer 10..20 gets it as the inner loop too. With neither, both
    // stay 0..0.
    if (isEmptyRange (inner))
        transport.loopInnerRegion = transport.loopRegion.get();

    transport.m_ignoreTreeChanges = false;
    // The loops now in force are recorded as the model's last ones, after the flag is cleared.
    transport.m_lastLoopRegion = transport.loopRegion.get();
    transport.m_lastLoopInnerRegion = transport.loopInnerRegion.get();

    // The model hears the loaded tree before renotify sends each property.
    transport.NotifyTransportTreeLoaded (songTransport);
    renotify (transport, transport.GetTree());

    if (engine != nullptr)
        transport.RegisterWithAudioEngine (*engine);
}

void restorePhraseTrainer (PhraseTrainerDataModel& trainer, const juce::ValueTree& songTrainers)
{
    // While loading is set the trainer's tree handler returns at once, so none of the writes below
    // reach its listeners one by one.
    trainer.loading = true;
    // Switched off by a direct write rather than setEnabled, so the playback speed is not touched
    // here.
    if (trainer.m_enabled.get())
        trainer.m_enabled = false;

    const auto enabled = readSongValue (songTrainers, IDs::PhraseTrainerEnabled, false);
    // Tempos are held within 1..300 before setTempoRange clamps them to 1..2 × the song's tempo
    // and puts them in order; e.g. a stored 140 and 90 with a song at 100 BPM become start 90, end
    // 140.
    const auto start = juce::jlimit (1.0f, 300.0f, readSongValue (songTrainers, IDs::PhraseStartBpm, 1.0f));
    const auto end = juce::jlimit (1.0f, 300.0f, readSongValue (songTrainers, IDs::PhraseEndBpm, 1.0f));
    const auto increment = juce::jlimit (1.0f, 300.0f, readSongValue (songTrainers, IDs::PhraseIncBpm, 5.0f));
    const auto repeats = juce::jlimit (0, 100, readSongValue (songTrainers, IDs::PhraseNumRepeats, 3));
    const auto preTempo = juce::jlimit (0.15f, 2.0f, readSongValue (songTrainers, IDs::PhrasePreTempo, 1.0f));

    trainer.setTempoRange (start, end);
    trainer.m_incBpm = increment;
    // The repeat count is kept as a float in the tree.
    trainer.m_numRepeats = static_cast<float> (repeats);
    trainer.m_preTempo = preTempo;
    trainer.m_enabled = enabled;

    // Progress starts over: no tempo, no pass.
    trainer.currentTempo = 0.0;
    trainer.pass = 0;
    // Cleared before the listeners are told, so renotify's notices get past the handler and the
    // enabled state reaches phraseTrainerEnabledChanged.
    trainer.loading = false;

    trainer.callListeners ([&trainer] (PhraseTrainerDataModel::Listener& l) { l.phraseTrainerLoaded (trainer); });
    renotify (trainer, trainer.GetTree());
}

void restoreKeyTrainer (KeyTrainerDataModel& trainer, const juce::ValueTree& songKeyTrainer)
{
    trainer.resetRunningState (true);
    if (trainer.m_enabled.get())
        trainer.m_enabled = false;

    const auto enabled = readSongValue (songKeyTrainer, IDs::KeyTrainerEnabled, false);
    // Both repeat counts are held within 0..1000; a missing one gives 1.
    copySongValue (trainer.m_repeatKey, songKeyTrainer, IDs::KeyTrainerRepeatKey, 1, 0, 1000);
    copySongValue (trainer.m_repeatSequence, songKeyTrainer, IDs::KeyTrainerRepeatSequence, 1, 0, 1000);
    // The sequence is read but not written yet, because it may be replaced below before
    // setSequence takes it.
    auto sequence = readSongValue (songKeyTrainer, IDs::KeyTrainerSequence, juce::String());
    copySongValue (trainer.m_preSemitones, songKeyTrainer, IDs::KeyTrainerPreSemitones, 0, -12, 12);
    const auto predefined = copySongValue (trainer.m_predefinedSeq, songKeyTrainer, IDs::KeyTrainerPredefinedSeq, 1,
                                           0, 7);

    // A stored sequence that does not fit the song's key gives way to the chosen predefined order.
    const auto& key = trainer.getSongKey();
    // A song without a usable key (empty, "-" or unknown to keyNameToIndex) keeps its stored
    // sequence unchecked, even an empty one.
    if (key.isNotEmpty() && key != "-" && KeyTrainerDataModel::keyNameToIndex (key) != -1)
        if (sequence.isEmpty() || trainer.validateSequence (sequence, key).isNotEmpty())
            sequence = trainer.getPredefinedSequence (predefined, key);

    // The sequence goes in before the enabled flag, so the trainer is switched on with its final
    // order.
    trainer.setSequence (sequence);
    trainer.m_enabled = enabled;

    // Running state is reset both before and after the restore, and the key is applied once
    // everything is in place.
    trainer.resetRunningState (false);
    trainer.applyCurrentKey();
    renotify (trainer, trainer.GetTree());
}
} // namespace PerSongSettings
