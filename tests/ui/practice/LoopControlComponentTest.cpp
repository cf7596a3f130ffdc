/*
 * Tests check that the loop control panel mirrors and writes the transport's loop settings, both
 * directly and through the loop commands. Mode toggles follow loopMode in both directions. The
 * numeric fields are bound to the transport's looper properties, and the adjust page has one
 * button per entry in LoopAdjustmentComponent's spec table.
 */
#include "ui/practice/LoopControlComponent.h"

#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct LoopPanel : ::testing::Test
{
    TransportModel transport;
    PhraseTrainerDataModel phrase;
};
} // namespace

TEST_F (LoopPanel, ModeTogglesMirrorTheTransportsLoopMode)
{
    transport.loopMode = TransportModel::LoopMode::ToSection;
    LoopControlComponent panel (phrase, transport, nullptr);
    for (int mode = 0; mode < 5; ++mode)
        EXPECT_EQ (panel.getModeButton (mode).getToggleState(), mode == 3) << mode;

    panel.getModeButton (4).triggerClick();
    // The click reaches the transport asynchronously, so messages are pumped until loopMode
    // changes.
    testsupport::pumpMessagesUntil ([&] { return transport.loopMode.get() == TransportModel::LoopMode::ByPercent; });
    EXPECT_EQ (transport.loopMode.get(), TransportModel::LoopMode::ByPercent);
    EXPECT_EQ (panel.getModeButton (4).getName(), "% of loop");

    transport.loopMode = TransportModel::LoopMode::ByBeats; // changed elsewhere
    EXPECT_TRUE (panel.getModeButton (1).getToggleState());
    EXPECT_FALSE (panel.getModeButton (4).getToggleState());

    // ByBar has no button here, so the toggles stay where ByBeats put them.
    transport.loopMode = TransportModel::LoopMode::ByBar; // not offered here: nothing changes
    EXPECT_TRUE (panel.getModeButton (1).getToggleState());
}

TEST_F (LoopPanel, FieldsAreTheTransportsPropertiesAndClearLoopsForever)
{
    transport.LooperNumRepeats = 5;
    LoopControlComponent panel (phrase, transport, nullptr);
    EXPECT_EQ (panel.getRepetitionField().getValue(), 5.0);
    EXPECT_EQ (panel.getBeatCountField().getValue(), (double) transport.LooperBeatsToMove.get());
    EXPECT_EQ (panel.getPercentField().getValue(), (double) transport.LooperPercentOfLoop.get());

    panel.getClearButton().triggerClick();
    // Clear sets the repeat count to 0 asynchronously, and the field follows it.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return transport.LooperNumRepeats.get() == 0; }));
    EXPECT_EQ (panel.getRepetitionField().getValue(), 0.0);

    // Setting 25 stores 20 in the transport, so the field's range is held to at most 20.
    panel.getRepetitionField().setValue (25); // beyond the range: held at 20
    EXPECT_EQ (transport.LooperNumRepeats.get(), 20);
    transport.LooperBeatsToMove = 7;
    EXPECT_EQ (panel.getBeatCountField().getValue(), 7.0);
}

TEST_F (LoopPanel, ArrowButtonsRunTheLoopCommands)
{
    juce::ApplicationCommandManager commands;
    LoopControlComponent panel (phrase, transport, &commands);
    auto& page = panel.getAdjustPage();
    // ASSERT stops the test here if the page does not have exactly 12 buttons, so the loop below
    // never indexes specs beyond its end.
    ASSERT_EQ (page.getNumButtons(), 12);
    EXPECT_EQ (page.getName(), "loopActions");

    const auto& specs = LoopAdjustmentComponent::getButtonSpecs();
    EXPECT_EQ (specs.front().command, 0x30190f);
    EXPECT_EQ (specs.back().command, 0x301801);
    // Each button carries the command id and connected-edge flags of the spec at its own index, so
    // the page is built in spec order.
    for (int i = 0; i < page.getNumButtons(); ++i)
    {
        EXPECT_EQ (page.getButton (i).getCommandID(), specs[(size_t) i].command) << i;
        EXPECT_EQ (page.getButton (i).getConnectedEdgeFlags(), specs[(size_t) i].connectedEdges) << i;
    }
    EXPECT_EQ (panel.getPages().getNumTabs(), 2);
    EXPECT_EQ (panel.getPages().getBounds(), juce::Rectangle<int> (8, 63, 194, 157));
}

TEST_F (LoopPanel, ShowsBothPagesInAWindow)
{
    AppLookAndFeel lnf;
    LoopControlComponent panel (phrase, transport, nullptr);
    panel.setLookAndFeel (&lnf);
    transport.LooperNumRepeats = 4;
    // The field's text follows its value asynchronously. Pumping until the text shown for the
    // value matches the text for 4 keeps the snapshot from catching the old count.
    testsupport::pumpMessagesUntil ([&] { return panel.getRepetitionField().getTextFromValue (4) == panel.getRepetitionField().getTextFromValue (panel.getRepetitionField().getValue()); });
    testsupport::pumpMessagesFor (50); // the field's text follows its value asynchronously
    testsupport::saveSnapshot (panel, "LoopControlAdjust");
    panel.getPages().setCurrentTabIndex (1);
    testsupport::saveSnapshot (panel, "LoopControlAtEnd");
    panel.setLookAndFeel (nullptr);
}
