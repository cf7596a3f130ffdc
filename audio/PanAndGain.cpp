/*
 * Scales the first two channels: the side the pan points away from is cut linearly, while the
 * other keeps the full gain.
 */
#include "audio/PanAndGain.h"

void applyPanAndGain (juce::AudioBuffer<float>& buffer, float pan, float gain)
{
    if (buffer.getNumChannels() < 2)
        return;

    buffer.setNotClear();
    const auto p = juce::jlimit (-1.0f, 1.0f, pan);
    // Pan 0.5 with gain 2 gives left 1 and right 2.
    const auto leftGain = (p > 0.0f ? 1.0f - p : 1.0f) * gain;
    const auto rightGain = (1.0f + juce::jmin (p, 0.0f)) * gain;

    // applyGain leaves a channel untouched at exactly 1.
    buffer.applyGain (0, 0, buffer.getNumSamples(), leftGain);
    buffer.applyGain (1, 0, buffer.getNumSamples(), rightGain);
}
