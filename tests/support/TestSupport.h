#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Helpers shared by the tests. */
namespace testsupport
{
/** Runs the message loop until the condition holds or the time-out passes; returns the condition. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Runs the message loop for a while, e.g. to let posted callbacks arrive. */
void pumpMessagesFor (int milliseconds);

/** Saves a snapshot of the component as <build>/tests/output/snapshots/<name>.png for a person to look at. */
juce::File saveSnapshot (juce::Component& component, const juce::String& name);

/** Files that ship with the tests (tests/data). */
juce::File testDataFile (const juce::String& relativePath);

/** A fresh, empty folder under the build tree for one test's files, inside a folder of the running test's own. */
juce::File freshOutputFolder (const juce::String& name);

/** Writes a small file, making its folders first. */
void touch (const juce::File& file, const juce::String& text = "x");

/** Runs a command line (no shell), returns its exit code; output goes to the test log on failure. */
int runProgram (const juce::StringArray& arguments, int timeoutMs = 60000);

/** A 32-bit float WAV of a sine wave. */
juce::File writeSineWav (const juce::File& file, double frequency, double seconds,
                         double sampleRate = 44100.0, int channels = 2, float gain = 0.5f);
} // namespace testsupport
