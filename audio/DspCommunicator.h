#pragma once

#include "audio/AudioDataModel.h"
#include "audio/DspCommand.h"
#include "models/DspDataModel.h"
#include "models/TransportModel.h"

#include <juce_events/juce_events.h>

#include <deque>

class DspProcessor;

/** The message thread's end of the link to the real-time processor: the one producer of its commands.

    It hears the sound settings, the transport and the audio model and turns each change the processor
    cares about into a command; other senders post through it too. Commands that do not fit into the
    processor's queue wait, in order, in a backlog; a 500 ms timer releases the commands the processor
    hands back and moves the backlog on. Message thread only. It must be destroyed before the processor
    and the models it hears.
*/
class DspCommunicator : public DspDataModel::Listener,
                        public AudioDataModel::Listener,
                        public TransportModel::Listener,
                        private juce::Timer
{
public:
    /** A link that only posts what it is given. */
    explicit DspCommunicator (DspProcessor& processor);

    /** A link that also hears the models it is given (any may be null). */
    DspCommunicator (DspProcessor& processor, AudioDataModel* audioModel, DspDataModel* dspModel,
                     TransportModel* transportModel);
    ~DspCommunicator() override;

    /** Sends a command to the processor; commands arrive in the order they were posted. The caller
        must not touch the command afterwards. */
    void PostCommand (DspCommand::Ptr command);

    /** Commands waiting for room in the processor's queue. */
    size_t getNumWaiting() const noexcept { return backlog.size(); }

    //==============================================================================
    void dspPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void playheadJumped (double jumpedToTime) override;
    void loopRegionChanged (juce::Range<float> region) override;
    void loopInnerRegionChanged (juce::Range<float> region) override;
    void loopingChanged (bool isLooping) override;
    void playStateChanged (TransportModel::PlayState state) override;
    void onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double lengthSeconds,
                                      bool isStems, AudioFileLoader::CallbackStatus status) override;

private:
    void post (int category, int code, float value1 = 0.0f, float value2 = 0.0f);
    void timerCallback() override;
    void releaseReturnedCommands();
    /** Moves waiting commands into the queue as far as there is room; true when none is left. */
    bool moveBacklogIntoQueue();

    DspProcessor& processor;
    AudioDataModel* audioModel = nullptr;
    DspDataModel* dspModel = nullptr;
    TransportModel* transportModel = nullptr;
    std::deque<DspCommand::Ptr> backlog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspCommunicator)
};
