#pragma once

#include "audio/LockFreeMidiCollector.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

/** A synthesiser played by MIDI from an input device, from the message thread and from an on-screen
    keyboard, with two output gains.

    Threads: getNextAudioBlock runs on the audio thread; it never waits: when the synthesiser's lock
    is busy (its sounds are being replaced) it gives a silent block and keeps the waiting notes for
    the next one. MIDI arrives through postMidi from the MIDI thread (as the input device's callback)
    or the message thread; notes pass through the keyboard state, when one is set, so that its keys
    light up, and reach the audio thread through a lock-free queue. The gains are atomics.
*/
class SynthBase : public juce::AudioSource,
                  private juce::MidiInputCallback,
                  private juce::MidiKeyboardState::Listener
{
public:
    /** The framework's synthesiser, with its lock in reach so that the audio thread can try it. */
    class Synth : public juce::Synthesiser
    {
    public:
        const juce::CriticalSection& getLock() const noexcept { return lock; }
    };

    SynthBase();
    ~SynthBase() override;

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    /** Clears the block, renders the waiting MIDI over it and applies both gains to every channel. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    //==============================================================================
    /** Plays a message; time stamp in seconds of the high-resolution millisecond counter. Any thread
        but the audio thread. */
    void postMidi (const juce::MidiMessage& message);

    /** What the device manager calls with an input device's messages. */
    juce::MidiInputCallback& getMidiInputCallback() noexcept { return *this; }

    /** The on-screen keyboard's state (not owned, may be null); message thread. */
    void setKeyboardState (juce::MidiKeyboardState* state);

    Synth& getSynth() noexcept { return synth; }

    std::atomic<float> masterGain { 1.0f };
    std::atomic<float> pianoGain { 1.0f };

protected:
    LockFreeMidiCollector midiCollector;
    juce::MidiKeyboardState* keyboardState = nullptr;
    Synth synth;

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;

    juce::MidiBuffer incoming;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthBase)
};
