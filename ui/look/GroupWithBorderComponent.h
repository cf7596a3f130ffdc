#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A group drawn as a frame with its title set into the top edge (the look-and-feel knows it by class). */
class GroupWithBorderComponent : public juce::GroupComponent
{
public:
    using juce::GroupComponent::GroupComponent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupWithBorderComponent)
};
