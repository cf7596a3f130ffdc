#pragma once

#include "audio/SongAudioPlayer.h"
#include "document/MetronomeDataModel.h"
#include "document/PianoBarDataModel.h"
#include "models/DspDataModel.h"
#include "stems/StemsDataModel.h"
#include "ui/main/TrackMixComponent.h"
#include "ui/workspace/MixPanel.h"

#include <memory>

class MultiMixer;

/** Joins the stems panel to the models: every strip change goes to the model that owns the value
    (stems, "Dsp" for "Mix", "Metronome", "PianoBar" for "Keyboard"), and model, player and stem-set
    changes move the strips back and keep the panel's state. The application makes one at start-up;
    the panel attaches itself once built and detaches in its destructor. Message thread only. */
class AudioStemController : public TrackMixComponent::Listener,
                            public MixPanel::Listener,
                            public SongAudioPlayer::Listener,
                            public StemsDataModel::Listener,
                            public MetronomeDataModel::Listener,
                            public PianoBarDataModel::Listener,
                            public DspDataModel::Listener
{
public:
    /** Looks the four models up in the application's registry and listens to them. */
    AudioStemController();
    ~AudioStemController() override;

    /** Takes the panel over (letting go of an older one first): its offered stem names, its listener, its
        mixer and the player's news. */
    void attachPanel (MixPanel& panel);
    /** Lets go of the panel (when it is the attached one) and of the player. */
    void detachPanel (MixPanel& panel);

    void trackVolumeChanged (int index, float volume) override;
    void trackPanChanged (int index, double pan) override;
    void trackMuteChanged (int index, bool mute) override;
    void trackSoloChanged (int index, bool solo) override;

    void generateStems (const std::vector<std::string>& stemNames, int stemCount) override;
    void saveStems() override;

    void primaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, bool externalStems) override;
    void playbackSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, bool playingStems) override;

    void onStemsMixerChanged (std::shared_ptr<MultiMixer> mixer, bool generated) override;
    void onStemsAvailabilityChanged (bool available, bool enabled) override;
    void onStemsGeneratingChanged (bool generating) override;
    void onStemsSavedChanged (bool saved) override;
    void onStemNameChanged (int index, const juce::String& stemName, const juce::String& displayName) override;
    void onStemVolumeChanged (int index, float volume) override;
    void onStemPanChanged (int index, float pan) override;
    void onStemMuteChanged (int index, bool muted) override;
    void onStemSoloChanged (int index, bool soloed) override;
    void onStemOrderChanged() override;
    void onStemIgnoreChanged (int index, bool ignored) override;

    void metronomeVolumeChanged (float volume) override;
    void metronomePanChanged (double pan) override;
    void metronomeEnabledChanged (bool enabled) override;
    void metronomeAutoOnPlayChanged (bool autoOnPlay) override;

    void pianoBarVolumeChanged (float volume) override;
    void pianoBarPanChanged (float pan) override;
    void pianoBarMuteChanged (bool mute) override;

    void dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Shows a strip for every stem that is in the mix and sets the strips from the stems' values. */
    void rebuildMixerStrips();

    MixPanel* getPanel() const noexcept { return mixPanel; }
    std::shared_ptr<MultiMixer> getStemMixer() const noexcept { return stemMixer; }

private:
    /** State 0 no stem mix, 2 playing it, 1 otherwise, with the save and files flags. */
    void applyPanelState();
    /** A stem that is in range and out of the mix: its notifications change nothing. */
    bool isIgnoredStem (int index) const;
    /** The stem strip of an index, or null for an index without one. */
    TrackMixComponent* stemStrip (int index) const;
    int stemMixerTracks() const;
    void relayoutPanel();

    MetronomeDataModel& metronomeModel;
    PianoBarDataModel& pianoBarModel;
    DspDataModel& dspModel;
    StemsDataModel& stemsModel;
    MixPanel* mixPanel = nullptr;
    MixerComponent* mixer = nullptr;
    SongAudioPlayer* player = nullptr; // the player listened to while a panel is attached
    std::shared_ptr<MultiMixer> stemMixer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioStemController)
};
