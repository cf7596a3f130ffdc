#pragma once

#include "audio/BvntSamplerSound.h"
#include "audio/QvSynth.h"
#include "models/DspDataModel.h"
#include "models/MarkerLabelSet.h"
#include "models/ModelListenerList.h"
#include "models/PitchDataModel.h"
#include "models/TransportModel.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

/** The piano bar: an on-screen keyboard that sounds through a sampled piano, plays the song's chords as
    the playhead passes them, auditions chords on request and takes an external MIDI keyboard.

    It owns the keyboard state, the sampler and an audio-device callback of its own that is attached
    to the device only while the bar is in use ("active": the sound set is loaded and the callback
    attached). Settings live in the settings file's "PianoBar" tree, the mixer values (volume, pan,
    mute) in a "Keyboard" tree that the song document copies to and from the song. It follows the
    transport (silence when playback stops), the pitch viewer (keyboard reset, note groups) and the
    sound settings (master volume, transposition).

    Threads: everything but the callback runs on the message thread. The callback runs on the audio
    device's thread and reads only atomics and the sampler, which never waits there.
*/
class PianoBarDataModel : public juce::ValueTree::Listener,
                          public TransportModel::Listener,
                          public PitchDataModel::Listener,
                          public DspDataModel::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pianoBarShownChanged (bool shown) { juce::ignoreUnused (shown); }
        virtual void pianoBarVolumeChanged (float volume) { juce::ignoreUnused (volume); }
        virtual void pianoBarPanChanged (float pan) { juce::ignoreUnused (pan); }
        virtual void pianoBarMuteChanged (bool muted) { juce::ignoreUnused (muted); }
    };

    /** One recording of a sound set, kept in the program. */
    struct SampleEntry
    {
        juce::String name;
        const void* data = nullptr;
        int size = 0;
        int rootNote = 60;
        int lowestNote = 0, highestNote = 127;
        float attack = 0.0f, release = 0.0f;
    };

    /** The built-in piano: four recordings spread over notes 21 to 121. */
    static std::vector<SampleEntry> getPianoSoundSet();
    static constexpr const char* pianoSoundSetName = "piano";

    /** Renders the sampler into the device's outputs with the bar's pan and mute. */
    class Callback : public juce::AudioIODeviceCallback
    {
    public:
        explicit Callback (PianoBarDataModel& owner) : model (owner) {}

        void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                               int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
        void audioDeviceStopped() override {}

    private:
        PianoBarDataModel& model;
    };

    /** What the bar reads of the work area's chord lane to follow the playhead: its markers in lane
        order, whether they follow each other without gaps, and the lane's transposition. */
    class ChordLane
    {
    public:
        virtual ~ChordLane() = default;
        virtual int getNumChordMarkers() const = 0;
        virtual float getChordMarkerStart (int index) const = 0;
        virtual juce::String getChordMarkerLabel (int index) const = 0;
        virtual bool isContiguous() const = 0;
        virtual int getTransposition() const = 0;
    };

    PianoBarDataModel();
    ~PianoBarDataModel() override;

    //==============================================================================
    // Wiring, done at start-up.

    /** Makes the settings file's "PianoBar" tree the settings tree: listens to it first, then binds
        the settings to it, so that a later change of "PB_Shown" in it is seen against the old value. */
    void BindToSettings (juce::ValueTree pianoBarSettingsTree);
    /** Where "AutoPlayChords" is read. */
    void SetAppSettingsTree (juce::ValueTree appSettingsTree) { m_appSettings = appSettingsTree; }
    /** The models the bar follows (any may be null); listens to them and takes the pitch viewer's
        label scheme. */
    void SetModels (TransportModel* transportModel, DspDataModel* dspModel, PitchDataModel* pitchModel = nullptr);
    void SetDeviceManager (juce::AudioDeviceManager* manager) noexcept { deviceManager = manager; }
    /** The chord lane whose chords the playhead plays (not owned, may be null). */
    void SetChordLane (ChordLane* lane) noexcept { chordLane = lane; }
    /** Takes the sampler (replacing the previous one while inactive) and gives it the keyboard and the
        gains. */
    void SetSynth (std::unique_ptr<QvSynth> newSynth);
    /** Detaches from the device, the MIDI input and the models, as shutdown does; must come before
        the device manager or the models go. */
    void Shutdown();

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    //==============================================================================
    /** Shows or hides the bar; showing loads the sound set; hiding silences it unless an external
        controller plays it. The same value again does nothing. */
    void setShown (bool shown);
    /** Connects the sampler to the chosen MIDI input (every enabled input when none is chosen), or
        disconnects it. */
    void connectMidiInput (bool connect);
    /** Stops the sound while the bar stays configured. */
    void deactivate();
    /** Loads the built-in piano (once per run), attaches the callback and connects the MIDI input. */
    void loadSoundSet();
    /** The same for any set of recordings. */
    void loadSoundSet (const juce::String& setName, const std::vector<SampleEntry>& entries);

    /** Releases the sounding chord (with the transposition it was started with) and sounds the chord of
        the label transposed; an empty label, "N" and "%" only release. With onlyWhenActive nothing at all
        happens while the bar is inactive. */
    void parseChordSymbol (const juce::String& label, int transposition, bool onlyWhenActive);
    /** Plays the chord of the chord lane under the time, once per change of chord. */
    void showChordAt (double time);

    /** Reads one recording; null when no format reads it or it holds no audio. */
    static BvntSamplerSound::Ptr readSample (const SampleEntry& entry, juce::AudioFormatManager& formats);
    /** The longest stretch of a recording a sound keeps. */
    static constexpr double maxSampleSeconds = 10.0;

    //==============================================================================
    // The pitch viewer's notices.

    /** The pitch view was cleared: keyboard, note groups and key colours are reset. */
    void pitchViewerReset() override;
    /** A note group was added or removed; only groups of kind 2 are kept. */
    void pitchGroupChanged (const juce::String& groupName, int kind, bool added);
    /** Takes the pitch viewer's current label scheme again. */
    void pitchLabelSchemeChanged();

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void playheadTimeChanged (double time) override;
    void playStateChanged (TransportModel::PlayState state) override;
    void dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    //==============================================================================
    bool isActive() const noexcept { return active; }
    bool isMidiInputConnected() const noexcept { return midiConnected; }
    QvSynth* getSynth() const noexcept { return synth.get(); }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    Callback& getCallback() noexcept { return callback; }
    juce::ValueTree& getSettingsTree() noexcept { return settingsTree; }
    juce::ValueTree& getKeyboardTree() noexcept { return keyboardTree; }
    const std::vector<int>& getHeldNotes() const noexcept { return heldNotes; }
    int getChordTransposition() const noexcept { return chordTransposition; }
    int getChordMarkerIndex() const noexcept { return chordMarkerIndex; }
    const std::map<juce::String, std::set<int>>& getHighlightGroups() const noexcept { return highlightGroups; }
    /** The scheme the keyboard colours its keys with (may be empty). */
    std::shared_ptr<MarkerLabelSet> getLabelScheme() const { return labelScheme; }

    /** Colours the keyboard marks keys with, one per MIDI note; 0 is none. */
    std::array<juce::uint32, 128> noteColours {};
    std::map<juce::String, std::set<int>> highlightGroups;

    std::atomic<float> leftGain { 1.0f }, rightGain { 1.0f };
    std::atomic<bool> muted { false };

    // Settings (settings tree) and mixer values (keyboard tree), named after their properties.
    juce::CachedValue<bool> m_shown;
    juce::CachedValue<bool> m_useExtController;
    juce::CachedValue<float> m_volume;
    juce::CachedValue<float> m_pan;
    juce::CachedValue<bool> m_mute;
    juce::CachedValue<float> m_tone;
    juce::CachedValue<juce::String> m_soundSet;
    juce::CachedValue<juce::String> m_midiDeviceName;
    juce::CachedValue<juce::String> m_midiDeviceIdentifier;

private:
    void bindSettings();
    void clearKeyboard();
    void silence (bool allowTailOff);
    void detachCallback();
    void queue (const juce::MidiMessage& message);
    static double now();

    TransportModel* transport = nullptr;
    PitchDataModel* pitch = nullptr;
    DspDataModel* dsp = nullptr;
    std::shared_ptr<MarkerLabelSet> labelScheme;
    bool active = false;
    bool midiConnected = false;
    int chordMarkerIndex = -1;
    juce::ValueTree settingsTree;
    juce::ValueTree keyboardTree;
    juce::ValueTree m_appSettings;
    ModelListenerList<Listener> m_listeners;
    juce::MidiKeyboardState keyboardState;
    juce::AudioDeviceManager* deviceManager = nullptr;
    ChordLane* chordLane = nullptr;
    std::unique_ptr<QvSynth> synth;
    std::atomic<QvSynth*> audioSynth { nullptr };
    std::vector<int> heldNotes;
    int chordTransposition = 0;
    Callback callback { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoBarDataModel)
};
