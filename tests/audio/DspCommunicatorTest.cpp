#include "audio/DspCommunicator.h"
#include "audio/DspProcessor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Collects what is logged while it exists. */
struct LogCapture : juce::Logger
{
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::Logger* previous;
    juce::StringArray lines;
};

struct Link
{
    Link() { processor.prepareToPlay (512, 44100.0); }

    void post (int index) { communicator.PostCommand (new DspCommand (DspCommand::setParameter, 99, (float) index)); }

    /** One audio block: the processor takes in every waiting command. */
    void renderBlock()
    {
        juce::AudioBuffer<float> out (2, 512);
        processor.process (out.getArrayOfWritePointers(), 2, 512);
    }

    /** Takes the returned commands off the queue, as the timer would, and checks their order. */
    void expectReturned (int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            auto command = processor.getReturnQueue().pop();
            ASSERT_NE (command, nullptr) << i;
            ASSERT_EQ (command->value1, (float) i);
        }
        EXPECT_EQ (processor.getReturnQueue().pop(), nullptr);
    }

    AudioEngine engine;
    DspProcessor processor { engine };
    DspCommunicator communicator { processor };
};
} // namespace

TEST (DspCommunicator, FullQueueLogsOnceAndTheBacklogGoesFirstInOrder)
{
    Link link;
    LogCapture log;
    constexpr int fits = DspCommandQueue::capacity;

    for (int i = 0; i < fits + 100; ++i)
        link.post (i);

    EXPECT_EQ (log.lines, juce::StringArray ("DspProcessor command queue is full."));
    EXPECT_EQ (link.communicator.getNumWaiting(), 100u);

    link.renderBlock();
    link.expectReturned (0, fits);

    // The next post moves the backlog in ahead of itself, without logging again.
    link.post (fits + 100);
    EXPECT_EQ (link.communicator.getNumWaiting(), 0u);
    link.renderBlock();
    link.expectReturned (fits, fits + 101);
    EXPECT_EQ (log.lines.size(), 1);
}

TEST (DspCommunicator, TimerMovesAStrandedBacklogOnAndReleasesReturnedCommands)
{
    Link link;
    LogCapture log;
    for (int i = 0; i < DspCommandQueue::capacity; ++i)
        link.post (i);

    // The last command of a burst, e.g. a pause, must arrive without any later post.
    DspCommand::Ptr pause = new DspCommand (DspCommand::setParameter, DspCommand::playState, 2.0f);
    link.communicator.PostCommand (pause);
    EXPECT_EQ (link.communicator.getNumWaiting(), 1u);

    link.renderBlock();
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return link.communicator.getNumWaiting() == 0; }, 2000));

    link.renderBlock();
    EXPECT_GT (pause->getReferenceCount(), 1) << "applied and handed back, not yet released";
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return pause->getReferenceCount() == 1; }, 2000));
    EXPECT_EQ (link.processor.getReturnQueue().getNumReady(), 0);
}

TEST (DspCommunicator, NoCommandIsLostWhenTheReturnQueueIsFull)
{
    Link link;
    LogCapture log;
    constexpr int fits = DspCommandQueue::capacity;
    for (int i = 0; i < fits; ++i)
        link.post (i);
    link.renderBlock(); // the return queue is now full

    for (int i = fits; i < fits + 10; ++i)
        link.post (i);
    link.renderBlock();
    link.renderBlock();
    EXPECT_EQ (link.processor.getCommandQueue().getNumReady(), 9) << "one waits to be returned, the rest queue";

    link.expectReturned (0, fits);
    link.renderBlock();
    link.expectReturned (fits, fits + 10);
}
