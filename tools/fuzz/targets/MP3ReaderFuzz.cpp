// The fast MP3 reader on any bytes, from memory: its frame checks and its read pass.
#include "../FuzzSupport.h"

#include "audio/MP3ReaderFast.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::silenceLog(), true);
    juce::ignoreUnused (quiet);
    // With its last argument false the memory stream reads the fuzz bytes in place without copying
    // them.
    auto reader = MP3ReaderFast::create (new juce::MemoryInputStream (data, size, false), true);

    if (reader == nullptr)
        return 0;

    const auto channels = (int) reader->numChannels;
    juce::AudioBuffer<float> block (channels, MP3ReaderFast::framesPerStep);
    // Decoding stops after 20 s at 48,000 samples per second, 960,000 samples, whatever length the
    // header claims.
    const auto length = juce::jmin (reader->lengthInSamples, (juce::int64) 20 * 48000);

    for (juce::int64 done = 0; done < length; done += block.getNumSamples())
    {
        reader->read (&block, 0, block.getNumSamples(), done, true, true);

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (block.getReadPointer (ch), block.getNumSamples());
            // The test is written negated so a NaN sample fails both comparisons and also traps.
            if (! (range.getStart() >= -1.0f && range.getEnd() <= 1.0f))
                __builtin_trap();
        }
    }

    return 0;
}
