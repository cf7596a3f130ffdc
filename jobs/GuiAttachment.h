#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A component that a progress site shows inside its host while a job runs; sites hold it through a
    shared pointer, so dropping the last one takes it out of its parent. */
class GuiAttachment : public juce::Component
{
};
