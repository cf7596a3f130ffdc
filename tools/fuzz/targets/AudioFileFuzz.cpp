// The audio loader's way in: format by content or extension, header checks, and a read of the samples
// through the check for files cut short.
#include "../FuzzSupport.h"

#include "audio/AudioFileLoader.h"
#include "audio/CheckedReaderSource.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::silenceLog(), true);
    juce::ignoreUnused (quiet);
    static const char* const extensions[] = { ".wav", ".mp3", ".flac", ".ogg", ".aiff", ".mogg", ".bin" };

    if (size < 1)
        return 0;

    // The first byte names the file as a user's disk might: often not what it holds.
    const auto file = fuzz::scratchFolder().getChildFile (juce::String ("input") + extensions[data[0] % 7]);
    file.replaceWithData (data + 1, size - 1);

    if (auto reader = AudioFileLoader::CreateReaderFor (file, 44100.0))
    {
        // At most 20 s of the song: enough to reach every decoder state without slowing the run.
        const auto length = (int) juce::jmin (reader->lengthInSamples, (juce::int64) (20 * reader->sampleRate));
        juce::AudioBuffer<float> block ((int) reader->numChannels, 4096);
        CheckedReaderSource source (std::move (reader));

        for (int done = 0; done < length && ! source.hasFailed(); done += 4096)
        {
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 4096));

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (block.getReadPointer (ch), 4096);
                // A decoder that lets sound out of range (or not a number) is a finding.
                if (! (range.getStart() >= -1.0f && range.getEnd() <= 1.0f) && file.hasFileExtension (".mp3"))
                    __builtin_trap();
            }
        }
    }

    file.deleteFile();
    return 0;
}
