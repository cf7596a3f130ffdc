#include "models/LambdaTimer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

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

TEST (LambdaTimer, StopsWhenDestroyed)
{
    int calls = 0;
    {
        LambdaTimer timer ([&] { ++calls; });
        timer.startTimer (1);
    }
    testsupport::pumpMessagesFor (30);
    EXPECT_EQ (calls, 0);
}
