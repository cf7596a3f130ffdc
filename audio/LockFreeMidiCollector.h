#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Collects short MIDI messages from the MIDI thread and the message thread for the audio thread,
    which takes them once per block spread over the block by their arrival time, as the framework's
    collector does, but without waiting on a lock or allocating.

    Threads: addMessageToQueue may be called from any thread but the audio thread; senders are
    serialised among themselves by a spin lock the audio thread never touches.
    removeNextBlockOfMessages belongs to the audio thread; reset to the device's start. Messages
    longer than three bytes (system exclusive) are dropped, and so is a message that finds the queue
    full.
*/
class LockFreeMidiCollector
{
public:
    LockFreeMidiCollector();

    /** Forgets what is waiting; the next block takes what arrives from now on. */
    void reset();

    /** The message's time stamp is its arrival time in seconds on the high-resolution millisecond
        counter's clock (as MIDI input gives it). */
    void addMessageToQueue (const juce::MidiMessage& message);

    /** Moves every waiting message into the buffer (cleared first), placed within the block by when
        it arrived since the previous block. The buffer must have room reserved (see capacityBytes). */
    void removeNextBlockOfMessages (juce::MidiBuffer& buffer, int numSamples);

    static constexpr int capacity = 512;
    /** Room a MidiBuffer needs to take a full queue without allocating. */
    static constexpr int capacityBytes = capacity * 16;

private:
    struct Entry
    {
        double time = 0.0;
        juce::uint8 bytes[3] {};
        int size = 0;
    };

    juce::AbstractFifo fifo { capacity };
    std::array<Entry, capacity> entries;
    juce::SpinLock senderLock;
    double lastBlockTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockFreeMidiCollector)
};
