#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The root of every lane under the waveform: a component that is also a command target, so that
    each lane can offer its own key and menu commands. The command-target operations are the lanes'.
    Message thread only.
*/
class TrackBaseComponent : public juce::Component,
                           public juce::ApplicationCommandTarget
{
public:
    TrackBaseComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackBaseComponent)
};
