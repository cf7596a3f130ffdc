#pragma once

#include "audio/AudioEngine.h"
#include "models/ModelListenerList.h"
#include "models/VariantConverters.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>

class BeatsDataModel;

/** The playback state of the open song: the playhead and where it last jumped to, the play state,
    looping with an outer and an inner loop region, the time selection, the loop mode and the
    looper's counters, kept in a "Transport" tree of its own.

    Every position is clamped to the song; the play state follows the presence of an audio device.
    Message thread only, except OnAudioDeviceChanged without a device, which may come from the
    device's own thread: it only records the loss and posts the play-state change.
*/
class TransportModel : public juce::ValueTree::Listener,
                       public AudioEngine::Listener
{
public:
    enum class PlayState
    {
        NoSource = 0, // no playback source is loaded
        Playing = 1,
        Stopped = 2,  // a source is loaded, playback is stopped
        NoDevice = 3  // no audio device is open
    };

    /** What the looper does after the repetitions. */
    enum class LoopMode
    {
        DontMove = 0,
        ByBeats = 1,
        ToNoteMarker = 2,
        ToSection = 3,
        ByPercent = 4,
        ByBar = 5 // one bar; for the move commands, not offered by the loop controls
    };

    /** The loop controls' text of a mode; empty for ByBar and unknown values. */
    static juce::String getLoopModeText (LoopMode mode);

    /** Told after a property of the model changed, always on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A song's transport values have been copied into the model. */
        virtual void transportTreeLoaded (juce::ValueTree songTransportTree) { juce::ignoreUnused (songTransportTree); }
        virtual void playheadTimeChanged (double time) { juce::ignoreUnused (time); }
        /** Also told when the jump repeats the last one. */
        virtual void playheadJumped (double jumpedToTime) { juce::ignoreUnused (jumpedToTime); }
        virtual void lastPlayheadStartTimeChanged (double time) { juce::ignoreUnused (time); }
        virtual void playStateChanged (PlayState state) { juce::ignoreUnused (state); }
        virtual void loopInnerRegionChanged (juce::Range<float> region) { juce::ignoreUnused (region); }
        virtual void loopRegionChanged (juce::Range<float> region) { juce::ignoreUnused (region); }
        virtual void loopingChanged (bool isLooping) { juce::ignoreUnused (isLooping); }
        virtual void selectedRangeChanged (juce::Range<float> range) { juce::ignoreUnused (range); }
        virtual void looperNumRepeatsChanged (int numRepeats) { juce::ignoreUnused (numRepeats); }
        virtual void loopModeChanged (LoopMode mode) { juce::ignoreUnused (mode); }
        virtual void looperCurrentLoopChanged (int currentLoop) { juce::ignoreUnused (currentLoop); }
        /** Playback wrapped from the end of the outer loop back to its start. */
        virtual void onLoopEndReached() {}
    };

    TransportModel();
    ~TransportModel() override;

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    //==============================================================================
    // Wiring, done at start-up.

    /** The model whose audio length bounds the loops and whose grid snaps them (may be null). */
    void SetBeatsDataModel (BeatsDataModel* beatsModel) noexcept { m_beatsModel = beatsModel; }
    BeatsDataModel* GetBeatsDataModel() const noexcept { return m_beatsModel; }

    /** Answers whether the application's player has a playback source; without one, never. */
    void SetPlaybackSourceQuery (std::function<bool()> hasPlaybackSource) { m_hasPlaybackSource = std::move (hasPlaybackSource); }

    /** Starts hearing the engine's device changes, once per run, and takes its current device. */
    void RegisterWithAudioEngine (AudioEngine& engine);

    /** Stops hearing the engine; its owner calls this before destroying an engine that may outlive
        the model's registration. Also done by the destructor. */
    void UnregisterFromAudioEngine();

    //==============================================================================
    // Changes.

    /** Moves the playhead, clamped to the song; the jump is announced even when it repeats the last
        one. While looping and playing, a time past the outer loop is ignored. */
    void SetPlayheadTime (bool setAsStartTime, double time);

    /** Without an audio device the state becomes NoDevice whatever was asked. */
    void SetPlayState (PlayState state);

    /** Switching looping on with an empty inner loop stops playback. */
    void SetLooping (bool shouldLoop);

    /** The outer loop, clamped to the song's bar grid length; undoable through the undo manager. */
    void SetLoopRegion (juce::UndoManager* undoManager, float start, float end);

    /** The inner loop, clamped like the outer one; asking for an empty one while looping stops playback. */
    void SetLoopInnerRegion (juce::Range<float> region, juce::UndoManager* undoManager);

    /** Places the inner loop at start..end (end -1 keeps its length) and the outer loop around it
        with the margins it had, both inside the song; with snap, on the beat grid. No undo. */
    void SetLoopRegionSnapped (bool snap, float start, float end);

    /** Moves the inner loop one step of the mode (a LoopMode value) forward or back: by a percentage of
        its length, by beats, to a note marker, to a main section or by one bar. False when the loop did
        not move; a beat move without a beat length also stops playback. */
    bool MoveLoopRegion (bool forward, int type);

    /** The last play-from time, written to the tree only when it differs. */
    void SetLastPlayheadStartTime (double time) { lastPlayheadStartTime = time; }

    /** Remembers whether stopping returns the playhead to where playback started, in the settings too. */
    void SetSpacebarPlaysFromLast (bool shouldPlayFromLast);

    /** For the song activation: tells every listener that a song's values were copied in. */
    void NotifyTransportTreeLoaded (juce::ValueTree songTransportTree);

    /** For the playhead timer: tells every listener that playback wrapped round the loop. */
    void NotifyLoopEndReached();

    bool hasAudioDevice() const noexcept { return m_hasAudioDevice.load(); }

    /** Asks the work area to move the playhead where the next left-button click is released. Forgotten
        when the play state, looping or the inner loop changes, the loop moves or the device changes. */
    void SetMoveOnRelease (bool shouldMove) noexcept { m_moveOnRelease = shouldMove; }
    bool GetMoveOnRelease() const noexcept { return m_moveOnRelease.load(); }

    //==============================================================================
    void OnAudioDeviceChanged (juce::AudioIODevice* device) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    //==============================================================================
    // The cached values; editors may assign them directly. None is undoable.

    juce::CachedValue<double> playheadTime;
    juce::CachedValue<double> playheadJumpedToTime;
    juce::CachedValue<double> lastPlayheadStartTime;
    juce::CachedValue<juce::Range<float>> selectedRange;
    juce::CachedValue<PlayState> playState;
    juce::CachedValue<juce::Range<float>> loopRegion;
    juce::CachedValue<juce::Range<float>> loopInnerRegion;

    /** Where the loops were last asked to be, before clamping and snapping, so that repeated moves
        do not accumulate snapping. The song activation sets them to the loaded regions. */
    juce::Range<float> m_lastLoopRegion;
    juce::Range<float> m_lastLoopInnerRegion;

    juce::CachedValue<bool> isLooping;
    juce::CachedValue<int> LooperCurrentLoop;
    juce::CachedValue<int> LooperNumRepeats;
    juce::CachedValue<LoopMode> loopMode;
    juce::CachedValue<int> LooperBeatsToMove;
    juce::CachedValue<int> LooperPercentOfLoop;

    /** When stopping with this set, the play/pause command returns the playhead to the last start. */
    bool m_spacebarPlaysFromLast = false;
    /** Set once the model listens to the audio engine. */
    bool m_registeredWithAudioEngine = false;
    /** Set by the song activation while it copies a song's values in. */
    bool m_ignoreTreeChanges = false;

private:
    juce::ValueTree m_tree;
    BeatsDataModel* m_beatsModel = nullptr;
    AudioEngine* m_audioEngine = nullptr;
    std::function<bool()> m_hasPlaybackSource;
    std::atomic<bool> m_hasAudioDevice { false };
    std::atomic<bool> m_moveOnRelease { false }; // also cleared from the device's thread
    bool m_wasPlayingBeforeDeviceLoss = false;
    ModelListenerList<Listener> m_listeners;

    void stopForLackOfLoop();
    void applyDeviceLoss();
    double getSongLength() const;
    float getGridLength() const;
    float snap (double time) const;
    juce::Range<float> placeInnerLoop (juce::Range<float> requested, bool shouldSnap) const;
    juce::Range<float> placeOuterLoop (juce::Range<float> inner, float start, float end, bool shouldSnap) const;
    juce::Range<float> clampToGrid (juce::Range<float> region) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TransportModel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportModel)
};

template <>
struct juce::VariantConverter<TransportModel::PlayState> : EnumVariantConverter<TransportModel::PlayState> {};

template <>
struct juce::VariantConverter<TransportModel::LoopMode> : EnumVariantConverter<TransportModel::LoopMode> {};
