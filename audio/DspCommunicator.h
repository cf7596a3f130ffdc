#pragma once

#include "audio/DspCommand.h"

#include <juce_events/juce_events.h>

#include <deque>

class DspProcessor;

/** The message thread's end of the link to the real-time processor: the one producer of its commands.

    Commands that do not fit into the processor's queue wait, in order, in a backlog; a 500 ms timer
    releases the commands the processor hands back and moves the backlog on. Message thread only.
    It must be destroyed before the processor.
*/
class DspCommunicator : private juce::Timer
{
public:
    explicit DspCommunicator (DspProcessor& processor);
    ~DspCommunicator() override;

    /** Sends a command to the processor; commands arrive in the order they were posted. The caller
        must not touch the command afterwards. */
    void PostCommand (DspCommand::Ptr command);

    /** Commands waiting for room in the processor's queue. */
    size_t getNumWaiting() const noexcept { return backlog.size(); }

private:
    void timerCallback() override;
    void releaseReturnedCommands();
    /** Moves waiting commands into the queue as far as there is room; true when none is left. */
    bool moveBacklogIntoQueue();

    DspProcessor& processor;
    std::deque<DspCommand::Ptr> backlog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspCommunicator)
};
