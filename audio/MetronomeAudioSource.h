#pragma once

#include "models/BeatTimings.h"
#include "models/TimeSignature.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** Renders the metronome's clicks on the audio thread, called by the real-time processor once per block.

    Two modes: free-running at its own tempo and time signature (while the song is stopped, e.g. for
    the count-in), or following the song's bar list so that the clicks fall on the song's bars and
    beats at any playback speed. Each click sound answers one MIDI note and plays that many semitones
    above its recorded pitch; one voice plays them, a new click cutting off the one still sounding.

    Threads: the settings are atomics written on the message thread. The bar list and the time
    signatures reach it only through processor commands, on the audio thread: it swaps them with the
    command's payload, so that the previous lists go back to the message thread to be freed.
    renderClicks takes no lock, allocates nothing and works for blocks of any length. Beat
    notifications for the count-in go back through a lock-free queue that a message-thread timer
    empties.
*/
class MetronomeAudioSource : public juce::AudioSource,
                             private juce::Timer
{
public:
    /** One built-in click: its name, the MIDI note it answers and its WAV data (not owned). */
    struct ClickSound
    {
        juce::String name;
        int midiNote = 0;
        const void* data = nullptr;
        size_t dataSize = 0;
    };

    /** The fourteen clicks built into the program, notes 1 to 14. */
    static std::vector<ClickSound> getBuiltInClickSounds();

    /** A source with the built-in clicks. */
    MetronomeAudioSource();
    explicit MetronomeAudioSource (const std::vector<ClickSound>& sounds);
    ~MetronomeAudioSource() override;

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    /** Never pulled as an ordinary source. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override {}

    //==============================================================================
    // Settings, message thread.

    void setActive (bool shouldBeActive) noexcept { active = shouldBeActive; }
    bool isActive() const noexcept { return active; }
    void setFreeRunning (bool shouldRunFree) noexcept { freeRunning = shouldRunFree; }
    bool isFreeRunning() const noexcept { return freeRunning; }
    /** The next free-running block starts at the beginning of a bar. */
    void restartBar() noexcept { restartRequested = true; }

    void setVolume (float newVolume) noexcept { volume = newVolume; }
    void setPanGains (float left, float right) noexcept { gainLeft = left; gainRight = right; }
    void setTimeSignature (int newBeatsPerBar, int newBeatUnit) noexcept { beatsPerBar = newBeatsPerBar; beatUnit = newBeatUnit; }
    void setTempo (float bpm) noexcept { tempo = bpm; }
    void setClicksPerBeat (int perBeat) noexcept { clicksPerBeat = perBeat; }
    void setBarNote (int note) noexcept { barNote = note; }
    void setBeatNote (int note) noexcept { beatNote = note; }
    void setSubdivisionNote (int note) noexcept { subdivisionNote = note; }

    float getVolume() const noexcept { return volume; }
    float getGainLeft() const noexcept { return gainLeft; }
    float getGainRight() const noexcept { return gainRight; }
    int getBeatsPerBar() const noexcept { return beatsPerBar; }
    int getBeatUnit() const noexcept { return beatUnit; }
    float getTempo() const noexcept { return tempo; }
    int getClicksPerBeat() const noexcept { return clicksPerBeat; }
    int getBarNote() const noexcept { return barNote; }
    int getBeatNote() const noexcept { return beatNote; }
    int getSubdivisionNote() const noexcept { return subdivisionNote; }

    /** Called on the message thread with the index of each free-running click (0 = a bar's first)
        while set; an empty function stops the calls. */
    void setBeatCallback (std::function<void (int)> callback);
    /** Sets the callback on behalf of an owner, replacing any other. */
    void setBeatCallback (std::function<void (int)> callback, const void* owner);
    /** Removes the callback only when the owner's is the one in force, so a replaced owner cannot
        remove its successor's. */
    void clearBeatCallback (const void* owner);
    bool hasBeatCallbackSet() const noexcept { return hasBeatCallback.load(); }

    /** Names of the loaded clicks, by MIDI note (empty where no click answers). */
    juce::String getClickName (int midiNote) const;

    //==============================================================================
    // Audio thread.

    /** Adds the clicks of n output samples from startSample, for a song at songPosition (song
        samples) moving at speed song samples per output sample. */
    virtual void renderClicks (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                               int songPosition, double speed);

    /** Takes the new bar list and leaves the previous one in its place. */
    void swapBars (std::shared_ptr<const BeatTimings>& newBars) noexcept;
    /** Takes the new time signatures and leaves the previous list in their place. */
    void swapTimeSignatures (std::unique_ptr<std::vector<TimeSignature>>& newSignatures) noexcept;

    /** Where the song will be at the next block; -1 when it must resynchronise. */
    int getSyncedPosition() const noexcept { return syncedPosition; }

    /** Notes (MIDI note and offset in the block) collected by the last renderClicks, in time order. */
    struct Event
    {
        int offset = 0;
        int note = 0;
    };
    int getNumLastEvents() const noexcept { return numEvents; }
    Event getLastEvent (int index) const noexcept { return events[(size_t) index]; }

private:
    struct Click
    {
        juce::String name;
        int midiNote = 0;
        double sourceRate = 44100.0;
        int length = 0;
        juce::AudioBuffer<float> data; // mono, length + 4 samples
    };

    void loadClick (const ClickSound& sound);
    void addEvent (int offset, int note) noexcept;
    void collectFreeRunning (int offset, int n) noexcept;
    void collectFollowing (int songPosition, int n, double speed) noexcept;
    void addBarClicks (size_t barIndex, int windowStart, int windowEnd, int songPosition, double speed, int n,
                       bool withBarLine) noexcept;
    int beatsPerBarAt (double time) const noexcept;
    void renderVoice (juce::AudioBuffer<float>& buffer, int startSample, int from, int to) noexcept;
    void startClick (int note) noexcept;
    void notifyFgThread (int clickIndex) noexcept;
    void timerCallback() override;

    std::vector<Click> clicks;
    std::atomic<bool> active { false };
    std::atomic<bool> freeRunning { false };
    std::atomic<bool> restartRequested { false };
    std::atomic<float> volume { 1.0f };
    std::atomic<float> gainLeft { 1.0f }, gainRight { 1.0f };
    std::atomic<int> beatsPerBar { 4 }, beatUnit { 4 };
    std::atomic<float> tempo { 110.0f };
    std::atomic<int> clicksPerBeat { 2 };
    std::atomic<int> barNote { 0 }, beatNote { 2 }, subdivisionNote { 4 };

    std::function<void (int)> beatCallback;
    std::atomic<bool> hasBeatCallback { false };
    const void* beatCallbackOwner = nullptr;
    juce::AbstractFifo beatFifo { 256 };
    std::array<int, 256> beatIndices {};

    std::unique_ptr<std::vector<TimeSignature>> timeSignatures;
    std::shared_ptr<const BeatTimings> bars;
    size_t nextBar = 0;
    int syncedPosition = -1;
    double sampleRate = 0.0;
    int phase = 0;

    // The one voice.
    const Click* playing = nullptr;
    double playPosition = 0.0;
    double playRatio = 1.0;

    static constexpr size_t maxEvents = 1024;
    std::array<Event, maxEvents> events {};
    int numEvents = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeAudioSource)
};
