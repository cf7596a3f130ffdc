#pragma once

#include "audio/SynthBase.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** The piano bar's sampler: a synthesiser of BvntSamplerVoice voices playing BvntSamplerSound samples,
    and the name of the sound set loaded into it (empty until one is). */
class QvSynth : public SynthBase
{
public:
    /** formats reads the sound set (not owned; the application's format manager). */
    explicit QvSynth (juce::AudioFormatManager& formats, int numVoices = 24);

    juce::AudioFormatManager* formatManager = nullptr;
    juce::String soundSetName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvSynth)
};
