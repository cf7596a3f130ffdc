/*
 * Keeps the mix panel's strips and the stems, song, metronome and piano bar models in step both
 * ways. Strip edits arrive as track*Changed with an index (-3 piano bar, -2 metronome, -1 song, 0
 * and up stems) and are written to the models; model listener callbacks write back to the strips.
 * The shared stem mixer arrives through onStemsMixerChanged and is dropped when the primary source
 * changes. Most callbacks act only while a panel is attached; attachPanel also subscribes to the
 * player and detachPanel unsubscribes.
 */
#include "stems/AudioStemController.h"

#include "app/TheApp.h"
#include "audio/MultiMixer.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"

namespace
{
// The constructor dereferences what Get returns, so each named model must be in the application's
// store before a controller is built.
DataModelStore& registry()
{
    return TheApp::getApp()->m_models;
}

/** Writes a value bound to a model's tree only when it changes or the tree lacks it; the cached
    value's own undo manager is used unless the caller says otherwise. */
template <typename Type>
void setBound (juce::CachedValue<Type>& value, Type v)
{
    // Skipping equal values spares listener calls and undo steps; a value the tree lacks is
    // written even when equal, so the tree then holds it.
    if (value.get() != v || value.isUsingDefault())
        value = v;
}

template <typename Type>
void setBoundWithoutUndo (juce::CachedValue<Type>& value, Type v)
{
    if (value.get() != v || value.isUsingDefault())
        value.setValue (v, nullptr);
}
} // namespace

AudioStemController::AudioStemController()
    : metronomeModel (*registry().Get<MetronomeDataModel> ("Metronome")),
      pianoBarModel (*registry().Get<PianoBarDataModel> ("PianoBar")),
      dspModel (*registry().Get<DspDataModel> ("Dsp")),
      stemsModel (*registry().Get<StemsDataModel> ("Stems"))
{
    stemsModel.addListener (this);
    dspModel.addListener (this);
    metronomeModel.addListener (this);
    pianoBarModel.addListener (this);
}

AudioStemController::~AudioStemController()
{
    // Detaching clears the panel's and mixer's pointers to this controller, which would otherwise
    // point at a destroyed object.
    if (mixPanel != nullptr)
        detachPanel (*mixPanel);

    pianoBarModel.removeListener (this);
    metronomeModel.removeListener (this);
    dspModel.removeListener (this);
    stemsModel.removeListener (this);
    stemMixer.reset();
}

void AudioStemController::attachPanel (MixPanel& panel)
{
    // The older panel stays alive: its strips must no longer write to the models, nor point here.
    if (mixPanel != nullptr)
        detachPanel (*mixPanel);

    mixPanel = &panel;
    // mixer stays null until the panel's state has been applied, so callbacks guarded on mixer
    // leave the strips alone in between.
    mixer = nullptr;

    // The backend is asked for names with 4; without a backend the panel keeps the names it
    // already had.
    if (auto* backend = stemsModel.m_separationProcessor.getBackend())
        panel.offeredStemNames = backend->getStemNames (4);

    // Without a player, applyPanelState reports at most state 1 and no playback source changes
    // arrive.
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_player != nullptr)
    {
        player = app->m_player.get();
        player->addListener (this);
    }

    panel.listener = this;
    applyPanelState();

    mixer = &panel.mixer;
    mixer->setEnabled (true);
    mixer->listener = this;

    // An existing stem mixer is shown at once; otherwise the strips wait for onStemsMixerChanged.
    if (stemMixer != nullptr)
        mixer->updateFromMultiMixer (stemMixer.get());
}

void AudioStemController::detachPanel (MixPanel& panel)
{
    // A panel other than the attached one is ignored, so detaching a stale panel does nothing.
    if (mixPanel != &panel)
        return;

    if (player != nullptr)
        player->removeListener (this);
    player = nullptr;

    // Listener pointers are cleared only while they still point here, leaving another controller's
    // registration in place.
    if (mixer != nullptr && mixer->listener == this)
        mixer->listener = nullptr;
    if (panel.listener == this)
        panel.listener = nullptr;

    mixPanel = nullptr;
    mixer = nullptr;
}

//==============================================================================
int AudioStemController::stemMixerTracks() const
{
    return stemMixer != nullptr ? stemMixer->getNumTracks() : 0;
}

void AudioStemController::trackVolumeChanged (int index, float volume)
{
    // Volumes are clamped to 0 to 2, except the metronome's, which is stored as given.
    if (index == -3)
        setBound (pianoBarModel.m_volume, juce::jlimit (0.0f, 2.0f, volume));
    else if (index == -2)
        setBound (metronomeModel.m_volume, volume);
    else if (index == -1)
        setBoundWithoutUndo (dspModel.songVolume, juce::jlimit (0.0f, 2.0f, volume));
    else if (index >= 0 && stemMixer == nullptr)
    {
        // Without a stem mixer, strip 0 stands for the song and writes the same song volume as
        // index -1.
        if (index == 0)
            setBoundWithoutUndo (registry().Get<DspDataModel> ("Dsp")->songVolume, juce::jlimit (0.0f, 2.0f, volume));
    }
    else if (index >= 0 && index < stemMixerTracks() && index < stemsModel.m_numStems)
    {
        // A stem's volume goes into its track tree without undo, and the stems listeners, this
        // controller among them, are told directly so the mixer gain follows.
        const auto v = juce::jlimit (0.0f, 2.0f, volume);
        stemsModel.getStemTrack (index).setProperty (IDs::StemVolume, (double) v, nullptr);
        stemsModel.callListeners ([index, v] (StemsDataModel::Listener& l) { l.onStemVolumeChanged (index, v); });
    }
}

void AudioStemController::trackPanChanged (int index, double pan)
{
    // Pans are clamped to -1 to 1, except the metronome's, which is stored as given.
    if (index == -3)
        setBound (pianoBarModel.m_pan, juce::jlimit (-1.0f, 1.0f, (float) pan));
    else if (index == -2)
        setBound (metronomeModel.m_pan, pan);
    else if (index == -1)
        setBoundWithoutUndo (dspModel.isoPan, juce::jlimit (-1.0f, 1.0f, (float) pan));
    else if (index >= 0 && stemMixer == nullptr)
    {
        if (index == 0)
            setBoundWithoutUndo (registry().Get<DspDataModel> ("Dsp")->isoPan, juce::jlimit (-1.0f, 1.0f, (float) pan));
    }
    else if (index >= 0 && index < stemMixerTracks() && index < stemsModel.m_numStems)
    {
        // Stored as given: the mix limits a pan to the stereo field itself.
        const auto p = (float) pan;
        stemsModel.getStemTrack (index).setProperty (IDs::StemPan, p, nullptr);
        stemsModel.callListeners ([index, p] (StemsDataModel::Listener& l) { l.onStemPanChanged (index, p); });
    }
}

void AudioStemController::trackMuteChanged (int index, bool mute)
{
    if (index == -3)
    {
        setBound (pianoBarModel.m_mute, mute);
        // The mute is kept both in the tree and in the model's muted flag, which is set with an
        // atomic store.
        pianoBarModel.muted.store (mute);
    }
    else if (index == -2)
        metronomeModel.setAutoOnPlay (! mute); // the strip's mute decides whether play starts the clicks
    else if (index == -1)
        setBoundWithoutUndo (dspModel.songMuted, mute);
    else if (index >= 0 && index < stemMixerTracks())
        stemsModel.setStemMute (index, mute, true);
}

void AudioStemController::trackSoloChanged (int index, bool solo)
{
    // Turning solo off on any stem strip clears solo for all stems by passing -1.
    if (index >= 0 && index < stemMixerTracks())
        stemsModel.setSoloTrack (solo ? index : -1);
}

//==============================================================================
void AudioStemController::generateStems (const std::vector<std::string>& stemNames, int)
{
    stemsModel.GenerateStems (stemNames);
}

void AudioStemController::saveStems()
{
    // Re-applied so that the panel's unsaved flag follows the save.
    stemsModel.saveCurrentStems();
    applyPanelState();
}

void AudioStemController::applyPanelState()
{
    if (mixPanel == nullptr)
        return;

    // States: 0 with no stem mixer in the model, 1 with one, 2 while the player uses stems; 3
    // marks external stems elsewhere.
    int state = 0;
    if (stemsModel.m_mixer != nullptr)
        state = (player != nullptr && player->isUsingStems()) ? 2 : 1;

    mixPanel->setStemsState (state, ! stemsModel.m_stemsSaved, stemsModel.countGeneratedStemFiles() > 0);
}

void AudioStemController::relayoutPanel()
{
    if (mixPanel != nullptr)
        mixPanel->resized();
}

//==============================================================================
void AudioStemController::primaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, bool externalStems)
{
    if (mixPanel == nullptr)
        return;

    // Dropping the mixer makes the stem callbacks do nothing until onStemsMixerChanged brings a
    // new one.
    stemMixer.reset();
    const auto files = stemsModel.countGeneratedStemFiles();

    if (! externalStems && source != nullptr)
    {
        // One strip per generated stem file, at least one: 0 files show 1 strip, 4 files show 4.
        mixPanel->mixer.showTracks (juce::jmax (1, files));
        relayoutPanel();
    }

    stemsModel.LoadGeneratedStems (false, false, false);
    // The panel stays disabled until playbackSourceChanged enables it for a source.
    mixPanel->setEnabled (false);
    mixPanel->setStemsState (externalStems ? 3 : 0, ! stemsModel.m_stemsSaved, files > 0);
}

void AudioStemController::playbackSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, bool playingStems)
{
    // Generated stems are loaded for playback only when there is a source and it plays stems.
    stemsModel.LoadGeneratedStems (source != nullptr && playingStems, false, true);

    if (mixPanel != nullptr)
        mixPanel->setEnabled (source != nullptr);
}

void AudioStemController::onStemsMixerChanged (std::shared_ptr<MultiMixer> newMixer, bool generated)
{
    if (mixPanel == nullptr)
        return;

    stemMixer = std::move (newMixer);

    if (stemMixer == nullptr)
    {
        mixPanel->mixer.showTracks (1);
        relayoutPanel();
        return;
    }

    rebuildMixerStrips();

    // 1 marks generated stems, 3 external ones.
    if (stemMixer != nullptr && mixPanel != nullptr)
        mixPanel->setStemsState (generated ? 1 : 3, ! stemsModel.m_stemsSaved, stemsModel.countGeneratedStemFiles() > 0);
}

void AudioStemController::onStemsAvailabilityChanged (bool, bool)
{
    if (mixPanel != nullptr && mixer != nullptr)
        mixer->setEnabled (true);
}

void AudioStemController::onStemsGeneratingChanged (bool generating)
{
    if (mixPanel == nullptr)
        return;

    relayoutPanel();
    mixPanel->repaint();

    // When generation ends the stem state is recomputed; while it runs the mixer stays enabled.
    if (! generating)
        applyPanelState();
    else if (mixer != nullptr)
        mixer->setEnabled (true);
}

void AudioStemController::onStemsSavedChanged (bool)
{
    applyPanelState();
}

//==============================================================================
bool AudioStemController::isIgnoredStem (int index) const
{
    // Indices outside the model's stems are never ignored.
    return index >= 0 && index < stemsModel.m_numStems && (bool) stemsModel.getStemTrack (index)[IDs::StemIgnore];
}

TrackMixComponent* AudioStemController::stemStrip (int index) const
{
    // Only the first strips exist; a file with more channels than that has stems without one.
    if (mixer == nullptr || ! juce::isPositiveAndBelow (index, MixerComponent::maxStemStrips))
        return nullptr;

    return &mixer->getStemStrip (index);
}

void AudioStemController::onStemNameChanged (int index, const juce::String&, const juce::String& displayName)
{
    if (isIgnoredStem (index))
        return;

    // Repaints only when the caption really changes.
    if (auto* strip = stemStrip (index); strip != nullptr && strip->caption != displayName)
    {
        strip->caption = displayName;
        strip->repaint();
    }
}

void AudioStemController::onStemVolumeChanged (int index, float volume)
{
    if (isIgnoredStem (index) || stemMixer == nullptr)
        return;

    // The gain is set only for tracks the mixer has; the strip is then refreshed from the mixer so
    // it shows what the mix applies.
    if (index >= 0 && index < stemMixer->getNumTracks())
        stemMixer->setTrackGain (index, volume);

    if (mixer != nullptr)
        mixer->updateStrip (index, stemMixer.get());
}

void AudioStemController::onStemPanChanged (int index, float pan)
{
    if (isIgnoredStem (index) || stemMixer == nullptr)
        return;

    if (index >= 0 && index < stemMixer->getNumTracks())
        stemMixer->setTrackPan (index, pan);

    if (mixer != nullptr)
        mixer->updateStrip (index, stemMixer.get());
}

void AudioStemController::onStemMuteChanged (int index, bool muted)
{
    if (isIgnoredStem (index))
        return;

    if (stemMixer != nullptr && index >= 0 && index < stemMixer->getNumTracks())
        stemMixer->setTrackMute (index, muted);

    // The toggle is set without notifying its listeners, so it is not reported back as a strip
    // edit.
    if (auto* strip = stemStrip (index))
        strip->mute.setToggleState (muted, juce::dontSendNotification);
}

void AudioStemController::onStemSoloChanged (int index, bool soloed)
{
    if (isIgnoredStem (index))
        return;

    if (auto* strip = stemStrip (index))
        strip->solo.setToggleState (soloed, juce::dontSendNotification);
}

void AudioStemController::onStemOrderChanged()
{
    if (mixer != nullptr)
        mixer->updateStripColours (stemsModel.getStemLabelSet().get());
}

void AudioStemController::onStemIgnoreChanged (int, bool)
{
    // Ignoring or restoring a stem changes which strips are shown, so all of them are rebuilt.
    rebuildMixerStrips();
}

//==============================================================================
void AudioStemController::metronomeVolumeChanged (float volume)
{
    // Fader and pan values notify asynchronously; when the strip reports them back, setBound finds
    // the value equal and writes nothing.
    if (mixPanel != nullptr)
        mixPanel->mixer.metronomeStrip.fader.setValue ((double) volume, juce::sendNotificationAsync);
}

void AudioStemController::metronomePanChanged (double pan)
{
    if (mixPanel != nullptr)
        mixPanel->mixer.metronomeStrip.pan.setValue (pan, juce::sendNotificationAsync);
}

void AudioStemController::metronomeEnabledChanged (bool enabled)
{
    // Both the enabled and the auto-on-play callbacks drive the same mute button, so whichever
    // runs last decides it.
    if (mixPanel != nullptr)
        mixPanel->mixer.metronomeStrip.mute.setToggleState (! enabled, juce::dontSendNotification);
}

void AudioStemController::metronomeAutoOnPlayChanged (bool autoOnPlay)
{
    if (mixPanel != nullptr)
        mixPanel->mixer.metronomeStrip.mute.setToggleState (! autoOnPlay, juce::dontSendNotification);
}

void AudioStemController::pianoBarVolumeChanged (float volume)
{
    if (mixer != nullptr)
        mixer->keyboardStrip.fader.setValue ((double) volume, juce::sendNotificationAsync);
}

void AudioStemController::pianoBarPanChanged (float pan)
{
    if (mixer != nullptr)
        mixer->keyboardStrip.pan.setValue ((double) pan, juce::sendNotificationAsync);
}

void AudioStemController::pianoBarMuteChanged (bool mute)
{
    if (mixer != nullptr)
        mixer->keyboardStrip.mute.setToggleState (mute, juce::dontSendNotification);
}

void AudioStemController::dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (mixer == nullptr)
        return;

    // Only the song's volume, mute and pan are mirrored; other DSP properties are ignored.
    if (property == IDs::songVolume)
        mixer->songStrip.fader.setValue ((double) tree[property], juce::sendNotificationAsync);
    else if (property == IDs::songMuted)
        mixer->songStrip.mute.setToggleState ((bool) tree[property], juce::dontSendNotification);
    else if (property == IDs::isoPan)
        mixer->songStrip.pan.setValue ((double) tree[property], juce::sendNotificationAsync);
}

//==============================================================================
void AudioStemController::rebuildMixerStrips()
{
    if (mixPanel == nullptr || mixer == nullptr)
        return;

    // Stems count as in the mix only when a stem mixer exists and their track is not marked
    // ignored.
    std::vector<int> inMix;
    if (stemMixer != nullptr)
        for (int i = 0; i < stemsModel.m_numStems; ++i)
            if (! (bool) stemsModel.getStemTrack (i)[IDs::StemIgnore])
                inMix.push_back (i);

    if (inMix.empty())
    {
        mixer->showTracks (1);
        relayoutPanel();
        return;
    }

    // Only stems below maxStemStrips get a strip; higher ones stay in the mix without one.
    std::vector<int> kept;
    for (auto i : inMix)
        if (i < MixerComponent::maxStemStrips)
            kept.push_back (i);

    mixer->setShownTracks (kept, ! kept.empty());
    relayoutPanel();

    // Each shown strip is refreshed from its track tree, with volume 1 and pan 0 when the
    // properties are missing.
    for (auto i : inMix)
    {
        auto* strip = stemStrip (i);
        if (strip == nullptr)
            continue;

        const auto track = stemsModel.getStemTrack (i);
        const auto caption = track[IDs::StemDisplayName].toString();
        if (strip->caption != caption)
        {
            strip->caption = caption;
            strip->repaint();
        }
        strip->fader.setValue ((double) (float) track.getProperty (IDs::StemVolume, 1.0), juce::sendNotificationAsync);
        strip->pan.setValue ((double) (float) track.getProperty (IDs::StemPan, 0.0), juce::sendNotificationAsync);
        strip->mute.setToggleState ((bool) track[IDs::StemMute], juce::dontSendNotification);
    }

    // Runs after the tree values, so the mixer's state and the label set's colours are what the
    // strips end with.
    mixer->updateFromMultiMixer (stemMixer.get());
    mixer->updateStripColours (stemsModel.getStemLabelSet().get());
}
