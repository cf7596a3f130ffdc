#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small downward chevron at the top right of a lane header that opens the header's menu. */
class ContextMenuButton : public juce::DrawableButton
{
public:
    ContextMenuButton();

    void lookAndFeelChanged() override;

private:
    void updateImage();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContextMenuButton)
};
