/*
 * Renders a sampler sound by moving a fractional read position through its audio, with linear
 * interpolation between neighbouring samples. startNote sets the step ratio, gains and envelope,
 * and pitchWheelMoved recomputes the ratio. renderNextBlock adds into the output until the sample
 * or its envelope ends, then frees the voice through stopNote.
 */
#include "audio/BvntSamplerVoice.h"

#include <cmath>

float BvntSamplerVoice::pitchRatio (int note, int rootNote, int wheel, double sourceRate, double outputRate) noexcept
{
    // A zero, negative or NaN output rate gives ratio 0, so the position never advances.
    if (! (outputRate > 0.0))
        return 0.0f;

    // The wheel's centre, 8192, adds nothing, and 4096 steps make one semitone. For example, note
    // 72 on root 60, wheel centred, recorded at 44,100 and played at 48,000 gives 2 × 0.91875 =
    // 1.8375.
    const auto semitones = (float) (note - rootNote) + (float) (wheel - 8192) / 4096.0f;
    return (float) (std::pow (2.0, semitones / 12.0) * sourceRate / outputRate);
}

bool BvntSamplerVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    auto* sampler = dynamic_cast<BvntSamplerSound*> (sound);
    return sampler != nullptr && sampler->hasData();
}

void BvntSamplerVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition)
{
    auto* sampler = dynamic_cast<BvntSamplerSound*> (sound);
    if (sampler == nullptr || ! sampler->hasData())
    {
        clearCurrentNote();
        return;
    }

    currentSound = sampler;
    pitchWheel = currentPitchWheelPosition;
    bentPitchRatio = pitchRatio (midiNoteNumber, sampler->rootNote, pitchWheel, sampler->sourceSampleRate, getSampleRate());
    sourceSamplePosition = 0.0;
    // Velocity sets both sides equally.
    gainLeft = gainRight = velocity;

    envelope.setSampleRate (sampler->sourceSampleRate);
    envelope.setParameters (sampler->params);
    envelope.noteOn();
}

void BvntSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        // Tail-off only starts the release; renderNextBlock frees the voice once the envelope goes
        // inactive.
        envelope.noteOff();
        return;
    }

    clearCurrentNote();
    envelope.reset();
    currentSound = nullptr;
}

void BvntSamplerVoice::pitchWheelMoved (int newValue)
{
    pitchWheel = newValue;
    if (currentSound != nullptr)
        bentPitchRatio = pitchRatio (getCurrentlyPlayingNote(), currentSound->rootNote, pitchWheel,
                                     currentSound->sourceSampleRate, getSampleRate());
}

void BvntSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    auto* sound = currentSound;
    if (sound == nullptr || getCurrentlyPlayingSound() == nullptr || ! sound->hasData())
        return;

    const auto& data = *sound->data;
    const auto* inL = data.getReadPointer (0);
    // A mono sound feeds both sides from its only channel.
    const auto* inR = data.getNumChannels() > 1 ? data.getReadPointer (1) : nullptr;
    auto* outL = outputBuffer.getWritePointer (0, startSample);
    auto* outR = outputBuffer.getNumChannels() > 1 ? outputBuffer.getWritePointer (1, startSample) : nullptr;

    for (int s = 0; s < numSamples; ++s)
    {
        // Position 10.25 reads 0.75 × sample 10 + 0.25 × sample 11. The position never exceeds
        // length here, so i + 1 reaches at most length + 1, within the spare samples.
        const auto i = (int) sourceSamplePosition;
        const auto alpha = (float) (sourceSamplePosition - i);
        const auto invAlpha = 1.0f - alpha;

        auto l = inL[i] * invAlpha + inL[i + 1] * alpha;
        auto r = inR != nullptr ? inR[i] * invAlpha + inR[i + 1] * alpha : l;

        const auto level = envelope.getNextSample();
        l *= level * gainLeft;
        r *= level * gainRight;

        if (outR != nullptr)
        {
            outL[s] += l;
            outR[s] += r;
        }
        else
        {
            // Mono output averages the two sides.
            outL[s] += (l + r) * 0.5f;
        }

        sourceSamplePosition += bentPitchRatio;

        // Past the end of its sample, or faded out after its release, the voice is free again.
        if (sourceSamplePosition > sound->length || ! envelope.isActive())
        {
            stopNote (0.0f, false);
            return;
        }
    }
}
