/*
 * Stores the name twice and installs drag callbacks that do nothing.
 */
#include "ui/main/SliderOscSender.h"

SliderOscSender::SliderOscSender (juce::String nameToUse)
    : juce::Slider (nameToUse), name (std::move (nameToUse))
{
    onDragStart = [] {};
    onDragEnd = [] {};
}
