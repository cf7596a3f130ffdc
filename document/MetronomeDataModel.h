#pragma once

#include "models/ModelListenerList.h"
#include "models/TransportModel.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

class BeatsDataModel;
class TimeSignatureDataModel;

/** Everything the metronome needs apart from its sounds: on or off, switching on with playback, volume,
    pan, the tempo and time signature of free-running clicks, the count-in, the click sound of each kind
    of beat and the clicks per beat.

    It follows the transport: while the playhead moves its tempo is the song's local tempo (0 on a song
    without beats), it can switch itself on when playback starts, and stopping always switches it off.
    The song's part lives in a "Metronome" tree of its own; the count-in, the clicks per beat and the
    click sounds are settings kept in the "AppSettings" tree. Message thread only.
*/
class MetronomeDataModel : public juce::ValueTree::Listener,
                           public TransportModel::Listener
{
public:
    /** Told about changes, always on the message thread. freeRunning means the song is not playing, so
        the clicks keep the model's own tempo and time signature. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void metronomeRunningChanged (bool enabled, bool freeRunning) { juce::ignoreUnused (enabled, freeRunning); }
        virtual void metronomeTempoChanged (float bpm, float speed) { juce::ignoreUnused (bpm, speed); }
        virtual void metronomeTimeSignatureChanged (int beatsPerBar, int beatUnit) { juce::ignoreUnused (beatsPerBar, beatUnit); }
        virtual void metronomeVolumeChanged (float volume) { juce::ignoreUnused (volume); }
        virtual void metronomePanChanged (double pan) { juce::ignoreUnused (pan); }
        virtual void metronomeEnabledChanged (bool enabled) { juce::ignoreUnused (enabled); }
        virtual void metronomeAutoOnPlayChanged (bool autoOnPlay) { juce::ignoreUnused (autoOnPlay); }
        virtual void showBpmChanged (bool showBpm) { juce::ignoreUnused (showBpm); }
        virtual void countInEnabledChanged (bool enabled) { juce::ignoreUnused (enabled); }
        virtual void beatSoundChanged (int slot, int sound) { juce::ignoreUnused (slot, sound); }
        virtual void subdivisionsChanged (int subdivisions) { juce::ignoreUnused (subdivisions); }
    };

    /** Slots of the click-sound list: slot 0 is kept but unused. */
    enum BeatSlot
    {
        unusedSlot = 0,
        firstBeatSlot = 1,
        otherBeatsSlot = 2,
        subdivisionSlot = 3,
        numBeatSlots = 4
    };

    static constexpr int maxSoundNumber = 20;
    static constexpr int maxSubdivisions = 8;

    MetronomeDataModel();
    ~MetronomeDataModel() override;

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    //==============================================================================
    // Wiring, done at start-up.

    /** Reads the count-in, the clicks per beat and the click sounds from the settings tree and writes
        later changes of them there. */
    void LoadSettings (juce::ValueTree appSettingsTree);

    /** The models the metronome follows (any may be null); listens to the transport and takes its
        current play state. */
    void SetModels (TransportModel* transportModel, BeatsDataModel* beatsModel, TimeSignatureDataModel* timeSigModel);

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    //==============================================================================
    /** Switches the clicks on or off; the same value again does nothing. While not playing it takes the
        time signature at the playhead for the free-running clicks. */
    void setEnabled (bool enabled);
    void setAutoOnPlay (bool on);
    void setTimeSigTop (int beatsPerBar);
    /** Slots outside 0..3 are ignored. */
    void setBeatSound (int slot, int sound);
    void setCountInEnabled (bool enabled);
    void setCountInBars (int bars);
    void setSubdivisions (int clicksPerBeat);
    void setShowBpm (bool show);
    /** The playback speed factor, kept up to date by the metronome controller. */
    void setSpeed (float factor);

    /** The "MetroSnds" text of a list: every value followed by a comma. */
    static juce::String formatBeatSounds (const std::vector<int>& sounds);
    /** Reads a "MetroSnds" text into the four slots: each value clamped to 0..20, missing or
        unreadable values 0. */
    static std::vector<int> parseBeatSounds (const juce::String& text);

    //==============================================================================
    bool isEnabled() const { return m_enabled.get(); }
    bool isAutoOnPlay() const { return m_autoOnPlay.get(); }
    float getVolume() const { return m_volume.get(); }
    double getPan() const { return m_pan.get(); }
    float getBpm() const { return m_bpm.get(); }
    int getTimeSigTop() const noexcept { return m_timeSigTop; }
    int getTimeSigBottom() const noexcept { return m_timeSigBottom; }
    int getLastPlayState() const noexcept { return m_lastPlayState; }
    int getCountInBars() const noexcept { return m_countInBars; }
    bool isCountInEnabled() const noexcept { return m_countInEnabled; }
    float getSpeed() const noexcept { return m_speed; }
    bool getShowBpm() const noexcept { return m_showBpm; }
    const std::vector<int>& getBeatSounds() const noexcept { return m_beatSounds; }
    int getBeatSound (int slot) const { return juce::isPositiveAndBelow (slot, (int) m_beatSounds.size()) ? m_beatSounds[(size_t) slot] : 0; }
    int getSubdivisions() const noexcept { return m_subdivisions; }

    /** Set by the play command while a count-in plays, cleared by the count-in overlay. */
    bool m_countInRunning = false;

    //==============================================================================
    /** Sets the local tempo of the song at the time ("MetronomeBPM"). */
    void updateTempoFromPlayhead (double time);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void playheadTimeChanged (double time) override;
    void playStateChanged (TransportModel::PlayState state) override;

    //==============================================================================
    // The song's values, named after their properties; the tools panel binds a slider to the volume.
    juce::CachedValue<bool> m_enabled;
    juce::CachedValue<bool> m_autoOnPlay;
    juce::CachedValue<float> m_volume;
    juce::CachedValue<double> m_pan;
    juce::CachedValue<float> m_bpm;

private:
    void writeSetting (const juce::Identifier& key, const juce::var& value);

    juce::ValueTree m_tree;
    juce::ValueTree m_settings;
    int m_timeSigTop = 4;
    int m_timeSigBottom = 4;
    TransportModel* m_transport = nullptr;
    BeatsDataModel* m_beats = nullptr;
    TimeSignatureDataModel* m_timeSignatures = nullptr;
    int m_lastPlayState = 0;
    int m_countInBars = 1;
    bool m_countInEnabled = false;
    float m_speed = 1.0f;
    bool m_showBpm = true;
    std::vector<int> m_beatSounds;
    int m_subdivisions = 1;
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeDataModel)
};
