#include "audio/DspCommunicator.h"

#include "audio/DspProcessor.h"

DspCommunicator::DspCommunicator (DspProcessor& processorToFeed)
    : processor (processorToFeed)
{
}

DspCommunicator::~DspCommunicator()
{
    stopTimer();
    backlog.clear();
}

void DspCommunicator::PostCommand (DspCommand::Ptr command)
{
    if (command == nullptr)
        return;

    if (! isTimerRunning())
        startTimer (500);

    // Nothing may overtake a waiting command.
    if (! moveBacklogIntoQueue())
    {
        backlog.push_back (std::move (command));
        return;
    }

    if (processor.getCommandQueue().push (command))
        return;

    // Logged once per overflow: later posts queue up behind this one silently.
    juce::Logger::writeToLog ("DspProcessor command queue is full.");
    backlog.push_back (std::move (command));
}

void DspCommunicator::timerCallback()
{
    releaseReturnedCommands();

    // Without this a burst's last command (a pause, a seek) could wait for the next post forever.
    moveBacklogIntoQueue();
}

void DspCommunicator::releaseReturnedCommands()
{
    auto& returned = processor.getReturnQueue();
    while (returned.pop() != nullptr)
    {
    }
}

bool DspCommunicator::moveBacklogIntoQueue()
{
    auto& queue = processor.getCommandQueue();
    while (! backlog.empty())
    {
        if (! queue.push (backlog.front()))
            return false;
        backlog.pop_front();
    }
    return true;
}
