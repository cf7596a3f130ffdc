/*
 * Helpers for tests: running the JUCE message loop until a condition holds, making and finding
 * files under the build tree, running child programs and writing test WAV files. Paths for test
 * data and output come from folders compiled in as macros. Failures are reported through gtest's
 * ADD_FAILURE, so the test fails while the helper returns a value instead of throwing.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace testsupport
{
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The loop runs in 5 ms slices. After the deadline the condition is checked once more, so a
    // state reached during the last slice still counts as success.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::File saveSnapshot (juce::Component& component, const juce::String& name)
{
    const auto file = juce::File (QUAVERO_TEST_OUTPUT_DIR).getChildFile ("snapshots").getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    // The old file is deleted first because a FileOutputStream opened on an existing file writes
    // at its end rather than replacing it.
    file.deleteFile();
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

juce::File testDataFile (const juce::String& relativePath)
{
    return juce::File (QUAVERO_TEST_DATA_DIR).getChildFile (relativePath);
}

juce::File freshOutputFolder (const juce::String& name)
{
    // Every test case runs in a process of its own, in parallel with the others: a folder inside the
    // running test's own keeps two tests that pick the same name from sharing (and deleting) one.
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const auto owner = test != nullptr ? juce::String (test->test_suite_name()) + "." + test->name()
                                       : juce::String ("outside-tests");
    const auto folder = juce::File (QUAVERO_TEST_OUTPUT_DIR).getChildFile ("files").getChildFile (owner).getChildFile (name);
    // Deleting and then recreating the folder leaves it empty even when an earlier run of the same
    // test left files in it.
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void touch (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}

int runProgram (const juce::StringArray& arguments, int timeoutMs)
{
    juce::ChildProcess process;
    if (! process.start (arguments))
    {
        ADD_FAILURE() << "could not start " << arguments.joinIntoString (" ");
        return -1;
    }
    // Output is read to the end before waiting, so a child that fills its output pipe is drained
    // rather than blocked; the time-out covers only the wait that follows.
    const auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (timeoutMs))
    {
        process.kill();
        ADD_FAILURE() << arguments[0] << " timed out";
        return -1;
    }
    const auto code = (int) process.getExitCode();
    if (code != 0)
        std::cerr << arguments.joinIntoString (" ") << " exited with " << code << ":\n" << output << '\n';
    return code;
}

juce::File writeSineWav (const juce::File& file, double frequency, double seconds,
                         double sampleRate, int channels, float gain)
{
    // The sample count is truncated: 0.5 s at 44100 Hz gives 22050 samples. Every channel gets the
    // same value.
    const auto numSamples = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = gain * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, value);
    }
    // Deleted first so the new WAV is written from the start of the file rather than after old
    // bytes.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned) channels, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    return file;
}
} // namespace testsupport
