#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The single top-level window; closing it quits the application. */
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& title);

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
