#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The label pattern of a scheme editor row. Mouse moves, clicks and drags go to the row, so a click
    on the text selects the row and a drag on it drags the row; a double-click starts editing. */
class LabelInListBox : public juce::Label
{
public:
    LabelInListBox();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void passOn (const juce::MouseEvent& e, void (juce::Component::*handler) (const juce::MouseEvent&));

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelInListBox)
};
