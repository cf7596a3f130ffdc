/*
 * Tests the button made by makeSvgIconButton: a 16 by 16 button 4 px in from the parent's
 * top-right corner, added to the parent and visible, without keyboard focus, with the given
 * tooltip and a preset primary colour, and toggled by a click. The test ends by taking a snapshot
 * of two such buttons under the app's look and feel.
 */
#include "ui/main/SvgIconButton.h"

#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (PowerButton, SitsInTheParentsTopRightCornerAndToggles)
{
    juce::Component panel;
    panel.setSize (200, 120);
    auto button = makeSvgIconButton ("Enable the trainer", panel);

    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (180, 4, 16, 16));
    EXPECT_EQ (button->getParentComponent(), &panel);
    EXPECT_TRUE (button->isVisible());
    EXPECT_FALSE (button->getWantsKeyboardFocus());
    EXPECT_EQ (button->getTooltip(), "Enable the trainer");
    EXPECT_EQ (button->findColour (AppLookAndFeel::controlPrimaryColourId), juce::Colour (0xff32cd32));

    // triggerClick is asynchronous, so the test waits for the toggle.
    button->triggerClick();
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return button->getToggleState(); }));

    AppLookAndFeel lnf;
    panel.setLookAndFeel (&lnf);
    panel.setSize (60, 24);
    button->setBounds (4, 4, 16, 16);
    auto second = makeSvgIconButton ("Off", panel);
    testsupport::saveSnapshot (panel, "PowerButton");
    // The look and feel is detached before lnf is destroyed, so the panel is not left pointing at
    // it.
    panel.setLookAndFeel (nullptr);
}
