/*
 * Installs itself as the process-wide JUCE logger when constructed and restores the logger that
 * was current when destroyed, so captures nest if they are destroyed in reverse order. Every
 * access to the collected lines takes the lock, because messages may be logged from other threads
 * while a test reads them.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Collects the log lines written while it exists, from any thread, then puts the previous logger back. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    // Counts exact whole-line matches; a line that holds the text among other words is not
    // counted.
    int count (const juce::String& line) const
    {
        const juce::ScopedLock sl (lock);
        int n = 0;
        for (const auto& l : lines)
            n += l == line ? 1 : 0;
        return n;
    }

    bool contains (const juce::String& line) const { return count (line) > 0; }

    juce::StringArray getLines() const
    {
        const juce::ScopedLock sl (lock);
        return lines;
    }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        lines.clear();
    }

private:
    juce::Logger* const previous;
    juce::CriticalSection lock;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE (LogCapture)
};
} // namespace testsupport
