/*
 * Calls its stored function on every timer tick; an empty function makes ticks do nothing.
 */
#include "models/LambdaTimer.h"

LambdaTimer::LambdaTimer (std::function<void()> function)
    : m_function (std::move (function))
{
}

LambdaTimer::~LambdaTimer()
{
    stopTimer();
}

void LambdaTimer::timerCallback()
{
    if (m_function)
        m_function();
}
