/*
 * Builds sampler sounds, matches them to notes and hands them their shared audio, and keeps a
 * process-wide registry of decoded sounds keyed by name.
 */
#include "audio/BvntSamplerSound.h"

BvntSamplerSound::BvntSamplerSound (const juce::String& soundName, double recordedSampleRate,
                                    const juce::BigInteger& notes, int rootMidiNote)
    : name (soundName),
      sourceSampleRate (recordedSampleRate),
      midiNotes (notes),
      rootNote (rootMidiNote)
{
}

bool BvntSamplerSound::appliesToNote (int midiNoteNumber)
{
    // Negative note numbers are rejected before they index the BigInteger.
    return midiNoteNumber >= 0 && midiNotes[midiNoteNumber];
}

void BvntSamplerSound::setData (std::shared_ptr<const juce::AudioBuffer<float>> audio, int numSamples)
{
    jassert (audio == nullptr || audio->getNumSamples() >= numSamples + 4);
    data = std::move (audio);
    // Null audio forces length 0, so hasData turns false.
    length = data != nullptr ? numSamples : 0;
}

std::map<juce::String, BvntSamplerSound::Ptr>& sampleSoundRegistry()
{
    // A function-local static, created on first use.
    static std::map<juce::String, BvntSamplerSound::Ptr> registry;
    return registry;
}

void clearSampleSoundRegistry()
{
    sampleSoundRegistry().clear();
}
