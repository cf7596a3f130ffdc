/*
 * Passes the name to the base slider; destruction adds nothing further.
 */
#include "stems/SliderOscSender.h"

SliderOscSender::SliderOscSender (const juce::String& name)
    : juce::Slider (name)
{
}

SliderOscSender::~SliderOscSender() = default;
