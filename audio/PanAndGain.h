#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Balance and gain on the first two channels of a buffer: pan -1 silences the right channel, 1 the
    left one. Buffers with fewer than two channels are left alone. Real-time safe. */
void applyPanAndGain (juce::AudioBuffer<float>& buffer, float pan, float gain);
