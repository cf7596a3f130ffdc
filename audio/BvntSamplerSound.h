#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <memory>

/** One recorded sample of the piano bar's sampler: the notes it answers, the note at which it plays
    at its recorded pitch, its envelope, and its audio (at most two channels, length + 4 samples so
    that the interpolation may read past the end). The audio is shared, never changed once made.

    A sound without audio (length 0) is never played: voices refuse it.
*/
class BvntSamplerSound : public juce::SynthesiserSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<BvntSamplerSound>;

    BvntSamplerSound (const juce::String& soundName, double recordedSampleRate, const juce::BigInteger& notes, int rootMidiNote);

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int) override { return true; }

    /** Takes the audio: at most two channels of length + 4 samples. */
    void setData (std::shared_ptr<const juce::AudioBuffer<float>> audio, int numSamples);
    bool hasData() const noexcept { return data != nullptr && length > 0; }

    juce::String name;
    double sourceSampleRate = 44100.0;
    juce::BigInteger midiNotes;
    int length = 0;
    int rootNote = 60;
    juce::ADSR::Parameters params;
    std::shared_ptr<const juce::AudioBuffer<float>> data;
};

/** The sounds read so far in this run, by cache key, so that each recording is decoded once. Message
    thread only; shutdown empties it with clearSampleSoundRegistry. */
std::map<juce::String, BvntSamplerSound::Ptr>& sampleSoundRegistry();
void clearSampleSoundRegistry();
