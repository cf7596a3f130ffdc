#pragma once

#include "audio/DspCommand.h"

#include <array>

/** A fixed-size, lock-free queue of commands between exactly one producer and one consumer thread.

    Neither push nor pop allocates, locks or frees a command, so both are safe on the audio thread:
    a full queue refuses the command and leaves it with the caller. The queue releases what it still
    holds when it is destroyed, which must happen on the message thread.
*/
class DspCommandQueue
{
public:
    /** Commands that always fit into an empty queue. */
    static constexpr int capacity = 2047;

    DspCommandQueue();
    ~DspCommandQueue();

    /** Producer side: moves the command into the queue and returns true, or returns false and
        leaves the command where it was when the queue is full. */
    bool push (DspCommand::Ptr& command) noexcept;

    /** Consumer side: the oldest command, or null when the queue is empty. */
    DspCommand::Ptr pop() noexcept;

    /** Commands waiting; exact only on the producer's or the consumer's thread. */
    int getNumReady() const noexcept;

private:
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<DspCommand::Ptr, capacity + 1> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspCommandQueue)
};
