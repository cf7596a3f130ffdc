#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** Shared by the fuzz targets: one input is one call of LLVMFuzzerTestOneInput, whether libFuzzer makes
    it or the replay main reads it from the corpus. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzz
{
/** The input's bytes as UTF-8 text (invalid sequences stay as they are for the parsers to meet). */
inline juce::String asText (const uint8_t* data, size_t size)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) juce::jmin (size, (size_t) INT32_MAX));
}

/** A folder of its own for the run, removed at exit. */
juce::File scratchFolder();

/** Starts the framework's message side once; it stays up until the process ends, as shutting it
    down from a static destructor would run after the framework's own statics are gone. */
void initialiseJuce();

/** Drops the log lines of the code under test: millions of them would only slow the run. */
void silenceLog();
} // namespace fuzz
