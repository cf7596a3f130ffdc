/*
 * Tests DspCommandQueue, a bounded queue of reference-counted DspCommand pointers. The first test
 * fills the queue to capacity and checks that a push to a full queue fails and leaves the caller's
 * pointer untouched. It then checks that commands pop in FIFO order and that the queue drops its
 * reference on each pop. The second test streams commands through one queue to another thread and
 * back through a second queue.
 */
#include "audio/DspCommandQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST (DspCommandQueue, HoldsItsCapacityThenRefusesWithoutTakingTheCommand)
{
    DspCommandQueue queue;
    EXPECT_GE (DspCommandQueue::capacity, 1533);

    for (int i = 0; i < DspCommandQueue::capacity; ++i)
    {
        DspCommand::Ptr command = new DspCommand (DspCommand::setParameter, 99, (float) i);
        ASSERT_TRUE (queue.push (command)) << i;
        // A successful push takes the caller's reference, leaving its pointer null.
        EXPECT_EQ (command, nullptr);
    }

    DspCommand::Ptr refused = new DspCommand (DspCommand::setParameter, 99, -1.0f);
    EXPECT_FALSE (queue.push (refused));
    ASSERT_NE (refused, nullptr);
    // The refused command keeps only the caller's reference.
    EXPECT_EQ (refused->getReferenceCount(), 1);

    for (int i = 0; i < DspCommandQueue::capacity; ++i)
    {
        auto command = queue.pop();
        ASSERT_NE (command, nullptr);
        EXPECT_EQ (command->value1, (float) i);
        EXPECT_EQ (command->getReferenceCount(), 1) << "the queue must keep no reference once popped";
    }
    EXPECT_EQ (queue.pop(), nullptr);
}

// Both directions at once, as between the message thread and the audio thread; run it under
// ThreadSanitizer to check the ordering of the hand-over. Every wait is bounded: a command out of
// order stops both sides and fails the test instead of hanging it.
TEST (DspCommandQueue, CommandsCrossBetweenTwoThreadsInOrderAndComeBack)
{
    DspCommandQueue forward, back;
    // Codes cycle through 0 to 999 while value1 counts up, so the consumer can check both fields
    // of each command.
    constexpr int total = 200000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    std::atomic<bool> stop { false };
    const auto goOn = [&] { return ! stop.load() && std::chrono::steady_clock::now() < deadline; };

    std::atomic<int> consumed { 0 };
    std::thread consumer ([&]
    {
        int expected = 0;
        while (expected < total && goOn())
        {
            auto command = forward.pop();
            if (command == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            // A mismatch sets stop, which also ends the producer loop through goOn.
            if (command->value1 != (float) expected || command->code != expected % 1000)
            {
                stop = true;
                break;
            }
            ++expected;
            // Each command goes back on the second queue, retrying while that queue is full.
            while (! back.push (command) && goOn())
                std::this_thread::yield();
        }
        consumed = expected;
    });

    int sent = 0, returned = 0;
    bool inOrder = true;
    while (returned < total && goOn())
    {
        // The producer alternates pushing and draining so that neither queue stays full; a refused
        // push is simply retried on the next pass.
        if (sent < total)
        {
            DspCommand::Ptr command = new DspCommand (DspCommand::setParameter, sent % 1000, (float) sent);
            if (forward.push (command))
                ++sent;
        }
        if (auto command = back.pop())
        {
            inOrder = inOrder && command->value1 == (float) returned;
            ++returned;
        }
        else if (sent == total)
        {
            std::this_thread::yield();
        }
    }
    stop = true;
    consumer.join();

    EXPECT_EQ (consumed.load(), total) << "the consumer met a command out of order or ran out of time";
    EXPECT_EQ (returned, total);
    EXPECT_TRUE (inOrder);
    // Both queues must be empty at the end, with nothing left behind.
    EXPECT_EQ (forward.getNumReady(), 0);
    EXPECT_EQ (back.getNumReady(), 0);
}
