/*
 * Puts a marker edit control inside a floating tool window and sends the window's close button to
 * that control as a cancelled finish.
 */
#include "ui/tracks/EditMarkerDialogWindow.h"

#include "ui/tracks/MarkerEditControl.h"

EditMarkerDialogWindow::EditMarkerDialogWindow (const juce::String& title, MarkerEditControl* control,
                                                std::unique_ptr<FloatingToolWindow>& ownerSlot, int width, int height)
    : FloatingToolWindow (title, "MarkerEditorPosition", control, &ownerSlot, false, width, height, width, height, width, height)
{
}

void EditMarkerDialogWindow::closeButtonPressed()
{
    // Passing true makes closing the window count as a cancelled edit, the same path as a cancel
    // in the control.
    getControl().finish (true);
}

MarkerEditControl& EditMarkerDialogWindow::getControl() const
{
    // The cast assumes the content component is still the MarkerEditControl given to the
    // constructor. Content of any other type would make this reference invalid.
    return *static_cast<MarkerEditControl*> (getContentComponent());
}
