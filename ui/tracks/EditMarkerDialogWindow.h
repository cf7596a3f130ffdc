#pragma once

#include "ui/main/FloatingToolWindow.h"

class MarkerEditControl;

/** The floating window of a lane's marker editor; its close button cancels the edit. */
class EditMarkerDialogWindow : public FloatingToolWindow
{
public:
    EditMarkerDialogWindow (const juce::String& title, MarkerEditControl* control, std::unique_ptr<FloatingToolWindow>& ownerSlot,
                            int width, int height);

    void closeButtonPressed() override;

    MarkerEditControl& getControl() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditMarkerDialogWindow)
};
