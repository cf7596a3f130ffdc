/*
 * Each helper does its work once per process through function-local statics: the scratch folder,
 * the framework start-up and the silent logger.
 */
#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

namespace fuzz
{
juce::File scratchFolder()
{
    static const juce::TemporaryFile folder ("quavero-fuzz");
    static const bool made = folder.getFile().createDirectory().wasOk();
    juce::ignoreUnused (made);
    return folder.getFile();
}
void initialiseJuce()
{
    static const bool started = (juce::initialiseJuce_GUI(), true);
    juce::ignoreUnused (started);
}

void silenceLog()
{
    struct Silent : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    // Static, so the logger outlives every log call made after setCurrentLogger.
    static Silent silent;
    juce::Logger::setCurrentLogger (&silent);
}
} // namespace fuzz
