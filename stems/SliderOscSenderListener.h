#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A named listener of a mixer slider; each callback does nothing unless overridden. */
class SliderOscSenderListener : public juce::Slider::Listener
{
public:
    explicit SliderOscSenderListener (const juce::String& name);
    ~SliderOscSenderListener() override;

    const juce::String& getListenerName() const noexcept { return m_name; }

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

private:
    juce::String m_name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderOscSenderListener)
};
