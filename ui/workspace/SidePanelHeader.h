#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SlidingSidePanel;

/** The sliding panel's title bar: its title, a pin button that docks the panel's content again and
    a button that slides the panel away. Message thread only. */
class SidePanelHeader : public juce::Component
{
public:
    explicit SidePanelHeader (SlidingSidePanel& owner);
    ~SidePanelHeader() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label label;
    juce::DrawableButton pinButton { "Pin", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton dismissIconButton { "Dismiss", juce::DrawableButton::ImageOnButtonBackground };

private:
    SlidingSidePanel& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePanelHeader)
};
