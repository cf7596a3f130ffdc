#pragma once

#include "audio/BvntSamplerSound.h"

/** Plays one BvntSamplerSound at a time, transposed to the note, bent by the pitch wheel (±2
    semitones over its range) and shaped by the sound's envelope.

    Runs where its synthesiser runs (the audio thread); allocates nothing and takes no lock.
*/
class BvntSamplerVoice : public juce::SynthesiserVoice
{
public:
    BvntSamplerVoice() = default;

    /** Only sounds of this sampler that hold audio. */
    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Source samples advanced per output sample, the bend included. */
    float getBentPitchRatio() const noexcept { return bentPitchRatio; }
    double getSourceSamplePosition() const noexcept { return sourceSamplePosition; }

    /** 2^(e/12) × recorded rate ÷ output rate, e being the note's distance from the root plus the bend. */
    static float pitchRatio (int note, int rootNote, int pitchWheel, double sourceRate, double outputRate) noexcept;

private:
    double sourceSamplePosition = 0.0;
    float gainLeft = 0.0f, gainRight = 0.0f;
    juce::ADSR envelope;
    BvntSamplerSound* currentSound = nullptr;
    float bentPitchRatio = 1.0f;
    int pitchWheel = 8192;

    JUCE_LEAK_DETECTOR (BvntSamplerVoice)
};
