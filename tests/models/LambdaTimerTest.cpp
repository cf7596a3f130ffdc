/*
 * Checks that a LambdaTimer calls its function only between startTimer and stopTimer, and that one
 * built without a function ticks without harm. It also checks that a timer destroyed while running
 * makes no further calls and releases its function along with everything the function captured.
 * The tests pump the message loop through testsupport so that timer callbacks get a chance to run.
 */
#include "models/LambdaTimer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST (LambdaTimer, CallsItsFunctionOnlyOnceStarted)
{
    int calls = 0;
    LambdaTimer timer ([&] { ++calls; });

    EXPECT_FALSE (timer.isTimerRunning());
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (calls, 0);

    timer.startTimer (10);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return calls >= 3; }));

    timer.stopTimer();
    const auto callsWhenStopped = calls;
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (calls, callsWhenStopped);
}

TEST (LambdaTimer, WithoutAFunctionTicksHarmlessly)
{
    LambdaTimer timer;
    timer.startTimer (5);
    testsupport::pumpMessagesFor (30);
    EXPECT_TRUE (timer.isTimerRunning());
}

TEST (LambdaTimer, ATimerDestroyedWhileItRunsNeverCallsAgainAndLetsItsFunctionGo)
{
    int calls = 0;
    auto captured = std::make_shared<int> (0);
    // The lambda holds a copy of captured, which raises its use count to 2; a count back at 1
    // after reset shows the timer destroyed its function.
    auto timer = std::make_unique<LambdaTimer> ([&calls, captured] { ++calls; });
    timer->startTimer (1);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return calls >= 2; }));

    timer.reset();
    const auto callsWhenDestroyed = calls;
    testsupport::pumpMessagesFor (30);
    EXPECT_EQ (calls, callsWhenDestroyed);
    EXPECT_EQ (captured.use_count(), 1);
}
