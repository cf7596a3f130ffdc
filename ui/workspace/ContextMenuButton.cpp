/*
 * A chevron button whose image is rebuilt from the look and feel's on-control colour each time the
 * look and feel changes, so it follows theme switches.
 */
#include "ui/workspace/ContextMenuButton.h"

#include "ui/look/AppLookAndFeel.h"

ContextMenuButton::ContextMenuButton()
    : juce::DrawableButton ("Text", juce::DrawableButton::ImageOnButtonBackground)
{
    setTooltip ("Display the context menu");
    setWantsKeyboardFocus (false);
    updateImage();
    setSize (16, 12);
}

void ContextMenuButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();
    updateImage();
}

void ContextMenuButton::updateImage()
{
    juce::Path chevron;
    // Two 0.1-wide strokes in a unit box meet at (0.5, 0.8), forming a downward V.
    chevron.addLineSegment ({ 0.1f, 0.3f, 0.5f, 0.8f }, 0.1f);
    chevron.addLineSegment ({ 0.9f, 0.3f, 0.5f, 0.8f }, 0.1f);

    juce::DrawablePath image;
    image.setPath (chevron);
    image.setFill (findColour (AppLookAndFeel::onControlColourId));
    setImages (&image);
}
