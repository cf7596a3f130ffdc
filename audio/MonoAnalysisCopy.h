#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

/** Makes the mono 11,025 Hz copy of a song that every analysis reads.

    The song is read from a source of its own (never the one that is playing), in blocks of 32768
    samples; its first two channels are averaged (a mono source is used as it is), resampled with the
    project's speex resampling source, so that the copy lines up with the song, stored as doubles and
    peak-normalised to 0.99. Any thread; the source must not be used elsewhere meanwhile.
*/
class MonoAnalysisCopy
{
public:
    static constexpr int sampleRate = 11025;
    static constexpr int blockSize = 32768;   // song samples read at a time
    static constexpr int extraValues = 4;     // silent values after the song's length
    static constexpr double peakLevel = 0.99;

    /** numSamples samples per channel of the song, read from the source's current position (a source
        that runs out delivers silence). Its size is round(numSamples × 11025 / rate) + 4. */
    static std::shared_ptr<std::vector<double>> make (juce::AudioSource& song, juce::int64 numSamples,
                                                      double songSampleRate);

    /** round(numSamples × 11025 / rate), 0 without a rate. */
    static juce::int64 lengthFor (juce::int64 numSamples, double songSampleRate) noexcept;

    /** Scales the values so that the largest magnitude becomes 0.99; silence stays silent. */
    static void normalise (std::vector<double>& values) noexcept;
};
