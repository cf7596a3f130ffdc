/*
 * Tests cover the key-trainer panel and its settings dialog against a trainer model built on a DSP
 * model. setSongKey feeds a key to the model the same way a song would. The panel's enabled state
 * comes from the transport's looping flag, passed in through loopingChanged, together with the
 * model's key. Dialog results go back through applyDialogResult, which decides whether a chosen
 * preset survives or the typed text is stored as the sequence.
 */
#include "ui/practice/KeyTrainerComponent.h"
#include "ui/practice/KeyTrainerDialog.h"

#include "models/Identifiers.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct KeyPanel : ::testing::Test
{
    KeyPanel() { model.SetModels (&dsp, nullptr); }

    // The key is passed as both the first and third argument of keyChanged, with 0 between them.
    void setSongKey (const juce::String& key) { model.keyChanged (key, 0, key); }

    DspDataModel dsp;
    TransportModel transport;
    KeyTrainerDataModel model;
};
} // namespace

TEST_F (KeyPanel, EnabledOnlyWhileLoopingASongWithAKey)
{
    KeyTrainerComponent panel (model, transport);
    EXPECT_FALSE (panel.isEnabled());

    struct Case { bool looping; const char* key; bool enabled; };
    // "-" counts as no key. The panel is enabled only when looping and the key is a real one,
    // whether major like "Eb" or minor like "Am".
    for (auto c : { Case { false, "C", false }, Case { true, "-", false }, Case { true, "Eb", true },
                    Case { false, "Eb", false }, Case { true, "Am", true } })
    {
        setSongKey (c.key);
        transport.isLooping = c.looping;
        panel.loopingChanged (c.looping);
        EXPECT_EQ (panel.isEnabled(), c.enabled) << c.looping << " " << c.key;
    }
    setSongKey ("-");
    EXPECT_FALSE (panel.isEnabled());
    // With no key showDialog returns null, so no settings dialog opens.
    EXPECT_EQ (panel.showDialog(), nullptr); // no key: no settings
}

TEST_F (KeyPanel, StepButtonsFollowTheTrainerAndTheRepeatCount)
{
    KeyTrainerComponent panel (model, transport);
    panel.setEnabled (true); // as while looping a song with a key
    // The step buttons stay disabled while the trainer model is off, even though the panel itself
    // is enabled.
    EXPECT_FALSE (panel.getNextButton().isEnabled());
    model.setEnabled (true);
    EXPECT_TRUE (panel.getPowerButton().getToggleState());
    EXPECT_TRUE (panel.getNextButton().isEnabled());
    EXPECT_TRUE (panel.getResetButton().isEnabled());

    // A repeat count of 0 switches both step buttons to the "xOutlined" name, and a count of 2
    // switches them back to "Outlined".
    model.m_repeatKey = 0;
    EXPECT_EQ (panel.getNextButton().getName(), "xOutlined");
    EXPECT_EQ (panel.getPrevButton().getName(), "xOutlined");
    model.m_repeatKey = 2;
    EXPECT_EQ (panel.getNextButton().getName(), "Outlined");

    std::vector<int> steps;
    panel.onStep = [&] (int direction) { steps.push_back (direction); };
    panel.getNextButton().triggerClick();
    panel.getPrevButton().triggerClick();
    // The clicks reach onStep asynchronously, so messages are pumped until both directions have
    // arrived.
    testsupport::pumpMessagesUntil ([&] { return steps.size() == 2; });
    EXPECT_EQ (steps, (std::vector<int> { +1, -1 }));

    model.setSequence ("C D E");
    EXPECT_EQ (panel.getSequenceLabel().getText(), "C D E");
}

TEST_F (KeyPanel, PresetsFillTheBoxAndOkKeepsAPresetOnlyWhileUnedited)
{
    setSongKey ("Eb");
    KeyTrainerComponent panel (model, transport);
    KeyTrainerDialog dialog (model, 1, 1, "", 1);

    auto& box = dialog.getSequenceBox();
    box.setSelectedId (2, juce::sendNotificationSync);
    const auto fourths = model.getPredefinedSequence (2, "Eb");
    // Picking preset 2 fills the box with that preset's sequence for Eb asynchronously, so the
    // test waits for the text.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return box.getText() == fourths; }));
    EXPECT_EQ (dialog.getPreset(), 2);

    // Unedited: the preset stays.
    panel.applyDialogResult (1, 3, 2, box.getText(), dialog.getPreset());
    EXPECT_EQ (model.m_predefinedSeq.get(), 2);
    EXPECT_EQ (model.m_repeatKey.get(), 3);
    EXPECT_EQ (model.m_repeatSequence.get(), 2);

    // One name edited: a typed sequence.
    const auto edited = fourths.replace ("Ab", "A");
    // The check makes sure the preset text contains "Ab", so the edit really changes the sequence.
    ASSERT_NE (edited, fourths);
    panel.applyDialogResult (1, 3, 2, edited, 2);
    EXPECT_EQ (model.m_predefinedSeq.get(), 0);
    EXPECT_EQ (model.m_sequence.get(), edited);

    // Cancel writes nothing.
    panel.applyDialogResult (0, 9, 9, "C", 4);
    EXPECT_EQ (model.m_repeatKey.get(), 3);
    EXPECT_EQ (model.m_sequence.get(), edited);

    dialog.getKeyRepeatsClear().triggerClick();
    // Clear sets only the key-repeats field to 0 and leaves sequence repeats at 1.
    testsupport::pumpMessagesUntil ([&] { return dialog.getKeyRepeatsEditor().getText() == "0"; });
    EXPECT_EQ (dialog.getKeyRepeatsEditor().getText(), "0");
    EXPECT_EQ (dialog.getSequenceRepeatsEditor().getText(), "1");
}

TEST_F (KeyPanel, AnInvalidSequenceNamesTheFirstBadKey)
{
    setSongKey ("C");
    // An empty message means the sequence is valid. Otherwise the message quotes the first bad
    // name, and blank input quotes a fixed prompt in place of a key.
    EXPECT_EQ (KeyTrainerDialog::invalidSequenceMessage (model, "C D E"), "");
    EXPECT_TRUE (KeyTrainerDialog::invalidSequenceMessage (model, "C D Xb").startsWith ("'Xb' is NOT a valid Key.\n\nValid key names"));
    EXPECT_TRUE (KeyTrainerDialog::invalidSequenceMessage (model, "  ").startsWith ("'Must enter at least ONE Key' is NOT"));

    KeyTrainerDialog dialog (model, 1, 1, "C D E", 0);
    // The dialog opens with a valid sequence, so it may close whether or not its argument is true.
    EXPECT_TRUE (dialog.canClose (true));
    EXPECT_TRUE (dialog.canClose (false));
}

TEST_F (KeyPanel, ShowsPanelAndDialogInAWindow)
{
    AppLookAndFeel lnf;
    setSongKey ("Eb");
    // The sequence is preset 1's, generated with an empty key.
    model.setSequence (model.getPredefinedSequence (1, {}));
    KeyTrainerComponent panel (model, transport);
    panel.setLookAndFeel (&lnf);
    model.setEnabled (true);
    transport.isLooping = true;
    panel.loopingChanged (true);
    testsupport::saveSnapshot (panel, "KeyTrainerPanel");
    panel.setLookAndFeel (nullptr);

    // In the frame it is shown in, for its background.
    DialogPanelWithOkClose frame (new KeyTrainerDialog (model, 2, 1, model.m_sequence.get(), 1), 10,
                                  juce::Colour (0xff2b2b30), true);
    frame.setLookAndFeel (&lnf);
    testsupport::saveSnapshot (frame, "KeyTrainerDialog");
    frame.setLookAndFeel (nullptr);
}
