/*
 * Keeps the name given at construction; the destructor is defaulted.
 */
#include "stems/SliderOscSenderListener.h"

SliderOscSenderListener::SliderOscSenderListener (const juce::String& name)
    : m_name (name)
{
}

SliderOscSenderListener::~SliderOscSenderListener() = default;
