/*
 * Tests the message-thread side of the command link. Commands posted through DspCommunicator land
 * in the processor's command queue. Once that queue is full they wait in a backlog that is logged
 * once and delivered in order, and after being applied they come back on the return queue to be
 * released. Link wires a communicator straight to a processor and renders blocks by hand.
 * ModelLink also gives the communicator the app's audio and transport models and a DspDataModel,
 * so a change to a model field shows up as queued commands that posted() drains.
 */
#include "audio/DspCommunicator.h"

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "audio/DspProcessor.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::LogCapture;

// A communicator feeding a processor directly, with no models attached; each member is built from
// the one declared above it.
struct Link
{
    // The processor is prepared before any block is rendered, at the 512-sample block size
    // renderBlock uses.
    Link() { processor.prepareToPlay (512, 44100.0); }

    // The index travels in value1, which expectReturned reads back to check the order; nothing
    // here reads the code back.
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
            // pop gives nullptr once the queue is empty, so a missing command stops the loop at
            // its index.
            auto command = processor.getReturnQueue().pop();
            ASSERT_NE (command, nullptr) << i;
            ASSERT_EQ (command->value1, (float) i);
        }
        // After the expected range the queue must be empty, so an extra or duplicated command also
        // fails.
        EXPECT_EQ (processor.getReturnQueue().pop(), nullptr);
    }

    // Declaration order is construction order: the processor needs the engine, and the
    // communicator needs the processor.
    AudioEngine engine;
    DspProcessor processor { engine };
    DspCommunicator communicator { processor };
};
} // namespace

// Posting capacity plus 100 commands fills the processor's queue and leaves exactly 100 in the
// communicator's own backlog.
TEST (DspCommunicator, FullQueueLogsOnceAndTheBacklogGoesFirstInOrder)
{
    Link link;
    LogCapture log;
    // Commands 0 to fits - 1 go straight into the queue; the rest wait.
    constexpr int fits = DspCommandQueue::capacity;

    for (int i = 0; i < fits + 100; ++i)
        link.post (i);

    EXPECT_EQ (log.getLines(), juce::StringArray ("DspProcessor command queue is full."));
    EXPECT_EQ (link.communicator.getNumWaiting(), 100u);

    // One render takes in every queued command and hands each back on the return queue, which
    // expectReturned then empties.
    link.renderBlock();
    link.expectReturned (0, fits);

    // The next post moves the backlog in ahead of itself, without logging again.
    link.post (fits + 100);
    // With the queue drained, all 100 waiting commands and the new one fit, so nothing is left
    // waiting.
    EXPECT_EQ (link.communicator.getNumWaiting(), 0u);
    link.renderBlock();
    // Indices fits to fits + 99 are the backlog and fits + 100 is the new post, so the range
    // proves the backlog went in first.
    link.expectReturned (fits, fits + 101);
    // Filling the queue a second time adds no further log line.
    EXPECT_EQ (log.getLines().size(), 1);
}

// With the queue full, a final command waits, and no later post will come to move it on.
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
    // The render empties the queue; only the communicator's timer, run by pumping messages, can
    // then move the waiting command in, within a 2000 ms limit.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return link.communicator.getNumWaiting() == 0; }, 2000));

    link.renderBlock();
    // The second render applies the command and places it on the return queue, which holds a
    // reference besides the test's own.
    EXPECT_GT (pause->getReferenceCount(), 1) << "applied and handed back, not yet released";
    // The timer pops the return queue and drops that reference, leaving only the test's pointer.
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
    // Ten more commands are posted while the return queue has no room.
    link.renderBlock();
    link.renderBlock();
    // Two renders still leave 9 of the 10 ready: the test expects the processor to stop taking
    // commands while one applied command cannot be handed back, so none is dropped.
    EXPECT_EQ (link.processor.getCommandQueue().getNumReady(), 9) << "one waits to be returned, the rest queue";

    // Emptying the return queue, as the timer would, lets the next render hand back the held
    // command and then take in and return the other nine in order.
    link.expectReturned (0, fits);
    link.renderBlock();
    link.expectReturned (fits, fits + 10);
}

//==============================================================================
namespace
{
/** The link as the application wires it: hearing the sound settings, the transport and the audio. */
struct ModelLink
{
    // Registration runs in the body, after every member, the communicator included, has been
    // constructed.
    ModelLink() { app.registerModels(); }

    /** The commands posted since the last call, as (category, code, value1, value2). */
    std::vector<std::array<float, 4>> posted()
    {
        std::vector<std::array<float, 4>> list;
        // Draining until empty means each call reports only what was posted since the previous
        // call.
        while (auto command = processor.getCommandQueue().pop())
            list.push_back ({ (float) command->category, (float) command->code, command->value1, command->value2 });
        return list;
    }

    TheApp app;
    AudioEngine engine;
    DspProcessor processor { engine };
    DspDataModel dsp;
    // The models it listens to are declared above it, so they are built before it and destroyed
    // after it.
    DspCommunicator communicator { processor, &app.m_audioModel, &dsp, &app.m_transportModel };
};

using Commands = std::vector<std::array<float, 4>>;
} // namespace

TEST (DspCommunicator, ModelChangesBecomeTheirCommands)
{
    ModelLink link;
    auto& transport = link.app.m_transportModel;
    struct Case { const char* what; std::function<void()> change; Commands expected; };

    // Each case changes one field and lists the exact commands expected; booleans arrive as 1 or 0
    // in value1 and ranges as start and end in value1 and value2.
    const Case cases[] = {
        { "speed", [&] { link.dsp.speed = 0.75f; }, { { 2, 3, 0.75f, 0 } } },
        { "master volume", [&] { link.dsp.masterVolume = 0.5f; }, { { 2, 2, 0.5f, 0 } } },
        { "song volume", [&] { link.dsp.songVolume = 0.25f; }, { { 2, 1, 0.25f, 0 } } },
        { "muted", [&] { link.dsp.songMuted = true; }, { { 2, 18, 1.0f, 0 } } },
        { "unmuted", [&] { link.dsp.songMuted = false; }, { { 2, 18, 0.0f, 0 } } },
        { "isolator pan", [&] { link.dsp.isoPan = -0.5f; }, { { 2, 7, -0.5f, 0 } } },
        { "isolator switch, filter and centre", [&] {
              // These three fields together are expected to post nothing.
              link.dsp.isoEnabled = true;
              link.dsp.isoEQ = 0.3f;
              link.dsp.centreFrequencyHz = 500.0;
          }, {} },
        { "tuning: only the pitch factor it sets", [&] { link.dsp.SetTuning (0, 12, 0); }, { { 2, 4, 2.0f, 0 } } },
        { "loop region", [&] { transport.loopRegion = juce::Range<float> (2.0f, 8.0f); }, { { 2, 11, 2.0f, 8.0f } } },
        { "inner loop region", [&] { transport.loopInnerRegion = juce::Range<float> (3.0f, 4.0f); }, { { 2, 12, 3.0f, 4.0f } } },
        { "looping", [&] { transport.isLooping = true; }, { { 2, 10, 1.0f, 0 } } },
        { "play state", [&] { transport.playState = TransportModel::PlayState::Stopped; }, { { 2, 9, 2.0f, 0 } } },
        { "new source (none)", [&] { link.app.m_audioModel.Clear(); }, { { 3, 0, 0, 0 } } },
    };

    // Drops whatever construction and registration posted, so the first case sees only its own
    // change.
    link.posted();
    for (auto& c : cases)
    {
        c.change();
        EXPECT_EQ (link.posted(), c.expected) << c.what;
    }

    // A jump is announced again even when it repeats; each announcement is a seek without replay.
    transport.SetPlayheadTime (false, 5.0);
    // The jump may post more than one seek, so every one is checked for the time and a zero second
    // value.
    const auto seeks = link.posted();
    ASSERT_FALSE (seeks.empty());
    for (auto& s : seeks)
        EXPECT_EQ (s, (std::array<float, 4> { 2, 6, 5.0f, 0 }));
}

// The communicator lives only inside the inner block, so every model change afterwards must reach
// no queue.
TEST (DspCommunicator, LeavesTheModelsWhenDestroyed)
{
    TheApp app;
    app.registerModels();
    AudioEngine engine;
    DspProcessor processor { engine };
    DspDataModel dsp;
    {
        DspCommunicator communicator { processor, &app.m_audioModel, &dsp, &app.m_transportModel };
    }

    dsp.speed = 0.5f;
    app.m_transportModel.isLooping = true;
    app.m_audioModel.Clear();
    // Nothing queued shows the destroyed communicator no longer hears any of the three models.
    EXPECT_EQ (processor.getCommandQueue().getNumReady(), 0);
}
