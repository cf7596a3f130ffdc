/*
 * Fills the sampler's synth with numVoices new BvntSamplerVoice voices; zero or fewer adds none.
 */
#include "audio/QvSynth.h"

#include "audio/BvntSamplerVoice.h"

QvSynth::QvSynth (juce::AudioFormatManager& formats, int numVoices)
    : formatManager (&formats)
{
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new BvntSamplerVoice());
}
