#include "ui/main/SliderOscSender.h"

SliderOscSender::SliderOscSender (juce::String nameToUse)
    : name (std::move (nameToUse))
{
    onDragStart = [] {};
    onDragEnd = [] {};
}
