#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** A timer that calls a function; the owner starts it with the interval it needs. */
class LambdaTimer : public juce::Timer
{
public:
    /** Keeps the function; does not start the timer. */
    explicit LambdaTimer (std::function<void()> function = {});
    ~LambdaTimer() override;

    void timerCallback() override;

private:
    std::function<void()> m_function;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LambdaTimer)
};
