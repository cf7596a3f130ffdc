/*
 * Turns model changes into DspCommand objects and delivers them, in posting order, to the
 * DspProcessor's command queue. Every listener callback goes through post into PostCommand, which
 * first drains the backlog deque so that no new command can overtake an older one; commands that
 * find the queue full wait in the backlog. A 500 ms timer, started by the first post, empties the
 * processor's return queue, which releases used commands here rather than on the audio thread, and
 * then retries the backlog.
 */
#include "audio/DspCommunicator.h"

#include "audio/DspProcessor.h"
#include "models/Identifiers.h"

DspCommunicator::DspCommunicator (DspProcessor& processorToFeed)
    : DspCommunicator (processorToFeed, nullptr, nullptr, nullptr)
{
}

// Only the non-null models get this object as a listener, and the destructor removes it from the
// same ones.
DspCommunicator::DspCommunicator (DspProcessor& processorToFeed, AudioDataModel* audio, DspDataModel* dsp,
                                  TransportModel* transport)
    : processor (processorToFeed),
      audioModel (audio),
      dspModel (dsp),
      transportModel (transport)
{
    if (dspModel != nullptr)
        dspModel->addListener (this);
    if (audioModel != nullptr)
        audioModel->addListener (this);
    if (transportModel != nullptr)
        transportModel->addListener (this);
}

DspCommunicator::~DspCommunicator()
{
    if (dspModel != nullptr)
        dspModel->removeListener (this);
    if (audioModel != nullptr)
        audioModel->removeListener (this);
    if (transportModel != nullptr)
        transportModel->removeListener (this);

    stopTimer();
    // Clearing drops the references to commands the processor never received; they are not
    // delivered.
    backlog.clear();
}

//==============================================================================
void DspCommunicator::dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Tuning, the isolator's switch and its filter are the processor's business only through the
    // pitch factor and the pan.
    static const std::pair<const juce::Identifier*, DspCommand::Code> codes[] = {
        { &IDs::speed, DspCommand::speed },           { &IDs::pitch_scale, DspCommand::pitchScale },
        { &IDs::masterVolume, DspCommand::masterVolume }, { &IDs::songVolume, DspCommand::songVolume },
        { &IDs::songMuted, DspCommand::songMuted },   { &IDs::isoPan, DspCommand::isolatorPan },
    };

    // Linear search of the table; a property not in it posts nothing. For example, songMuted set
    // to true reaches the processor as setParameter/songMuted with value 1.0.
    for (auto& [id, code] : codes)
    {
        if (property == *id)
        {
            post (DspCommand::setParameter, code, (float) (double) tree.getProperty (property));
            return;
        }
    }
}

void DspCommunicator::playheadJumped (double jumpedToTime)
{
    // The transport announces plain jumps only, never the replay window.
    post (DspCommand::setParameter, DspCommand::seek, (float) jumpedToTime, 0.0f);
}

void DspCommunicator::loopRegionChanged (juce::Range<float> region)
{
    post (DspCommand::setParameter, DspCommand::loopRegion, region.getStart(), region.getEnd());
}

void DspCommunicator::loopInnerRegionChanged (juce::Range<float> region)
{
    post (DspCommand::setParameter, DspCommand::innerLoopRegion, region.getStart(), region.getEnd());
}

void DspCommunicator::loopingChanged (bool isLooping)
{
    post (DspCommand::setParameter, DspCommand::looping, isLooping ? 1.0f : 0.0f);
}

void DspCommunicator::playStateChanged (TransportModel::PlayState state)
{
    // The processor plays only when this value is 1; every other state renders silence with the
    // metronome.
    post (DspCommand::setParameter, DspCommand::playState, (float) static_cast<int> (state));
}

void DspCommunicator::onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource>, double, bool,
                                                   AudioFileLoader::CallbackStatus)
{
    // Only the fact of a change is sent; the processor answers it by restarting the stretcher and
    // seeking the source to the current position.
    post (DspCommand::audioChanged, 0);
}

void DspCommunicator::post (int category, int code, float value1, float value2)
{
    PostCommand (new DspCommand (category, code, value1, value2));
}

//==============================================================================

void DspCommunicator::PostCommand (DspCommand::Ptr command)
{
    if (command == nullptr)
        return;

    // Once started, the timer is stopped only by the destructor.
    if (! isTimerRunning())
        startTimer (500);

    // Nothing may overtake a waiting command.
    if (! moveBacklogIntoQueue())
    {
        backlog.push_back (std::move (command));
        return;
    }

    // A failed push means the queue is full; the backlog is empty at this point, so the command
    // becomes its first entry.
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
    // Popping drops the returned references on the message thread, so a command and whatever it
    // carries back are freed here and not in the audio callback.
    while (returned.pop() != nullptr)
    {
    }
}

bool DspCommunicator::moveBacklogIntoQueue()
{
    auto& queue = processor.getCommandQueue();
    while (! backlog.empty())
    {
        // Stops at the first command that does not fit and leaves it, and all later ones, in place
        // to keep their order.
        if (! queue.push (backlog.front()))
            return false;
        backlog.pop_front();
    }
    return true;
}
