/*
 * Tests check the metronome panel and its options view against a metronome model tied to a
 * transport. The panel shows the stored tempo scaled by the playback speed and divides typed
 * tempos by that speed before storing them. Its controls are enabled or editable according to the
 * transport state and the power switch. The options component writes both the model and the
 * settings tree it was loaded from. The fixture gives the panel the look-and-feel in SetUp and
 * clears it in TearDown before the panel is destroyed.
 */
#include "ui/practice/MetronomeComponent.h"

#include "audio/MetronomeAudioSource.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/practice/MetronomeOptionsComponent.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using PlayState = TransportModel::PlayState;

struct MetronomePanel : ::testing::Test
{
    void SetUp() override
    {
        metronome.LoadSettings (settings);
        metronome.SetModels (&transport, nullptr, nullptr);
        transport.playState = PlayState::Stopped;
        // The transport is stopped before the panel is built, so the panel starts with its tempo
        // controls live.
        panel = std::make_unique<MetronomeComponent> (metronome, transport);
        panel->setLookAndFeel (&lnf);
    }

    void TearDown() override
    {
        panel->setLookAndFeel (nullptr);
        panel.reset();
    }

    AppLookAndFeel lnf;
    juce::ValueTree settings { "AppSettings" };
    TransportModel transport;
    MetronomeDataModel metronome;
    std::unique_ptr<MetronomeComponent> panel;
};
} // namespace

TEST_F (MetronomePanel, TempoDisplayFollowsSpeedAndTypedTempoIsStoredAtNormalSpeed)
{
    metronome.m_bpm = 100.0f;
    metronome.setSpeed (0.5f);
    auto& label = panel->getTempoLabel();
    // The shown tempo is the stored 100 bpm times speed 0.5, shown with one decimal. Any speed
    // other than 1.0 draws it in the playhead colour.
    EXPECT_EQ (label.getText(), "50.0");
    EXPECT_EQ (label.findColour (juce::Label::textColourId), lnf.findColour (AppLookAndFeel::playheadColourId));

    label.setText ("60", juce::sendNotificationSync);
    // Typing 60 at speed 0.5 stores 60 / 0.5 = 120 bpm.
    EXPECT_FLOAT_EQ (metronome.getBpm(), 120.0f);

    metronome.setSpeed (1.0f);
    EXPECT_EQ (label.getText(), "120.0");
    EXPECT_EQ (label.findColour (juce::Label::textColourId), lnf.findColour (AppLookAndFeel::onDisplayScreenColourId));
}

TEST_F (MetronomePanel, TypedTempoIsKeptInTheStepperRangeAndTextThatIsNoNumberIsIgnored)
{
    struct Case
    {
        const char* typed;
        float stored;
    };
    // Numbers are held between 10 and 300 and trimmed of spaces. Text that is no single number
    // leaves the stored 90 unchanged, and the label shows the stored value with one decimal.
    const Case cases[] = { { "0", 10.0f }, { "-40", 10.0f }, { "500", 300.0f }, { "abc", 90.0f }, { "", 90.0f },
                           { "1.2.3", 90.0f }, { " 75.5 ", 75.5f }, { "--3", 90.0f } };

    for (auto& c : cases)
    {
        metronome.m_bpm = 90.0f;
        panel->getTempoLabel().setText (c.typed, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (metronome.getBpm(), c.stored) << c.typed;
        EXPECT_EQ (panel->getTempoLabel().getText(), juce::String (c.stored, 1)) << c.typed;
    }
}

TEST_F (MetronomePanel, TempoControlsAreLiveOnlyWhereTheMetronomeCanUseThem)
{
    struct Case
    {
        PlayState state;
        bool metronomeOn;
        bool labelEnabled, labelEditable, stepperEnabled;
    };
    // When playing, the label is enabled only while the metronome is on and is never editable.
    // With no source or no device everything is disabled.
    const Case cases[] = {
        { PlayState::Stopped, false, true, true, true },
        { PlayState::Playing, false, false, false, false },
        { PlayState::Playing, true, true, false, false },
        { PlayState::NoSource, true, false, false, false },
        { PlayState::NoDevice, false, false, false, false },
    };

    for (auto& c : cases)
    {
        transport.playState = c.state;
        metronome.setEnabled (c.metronomeOn);
        const auto where = "state " + juce::String ((int) c.state) + " on " + juce::String ((int) c.metronomeOn);
        EXPECT_EQ (panel->getPowerButton().getToggleState(), c.metronomeOn) << where;
        EXPECT_EQ (panel->getTempoLabel().isEnabled(), c.labelEnabled) << where;
        EXPECT_EQ (panel->getTempoLabel().isEditableOnSingleClick(), c.labelEditable) << where;
        EXPECT_EQ (panel->getTempoLabel().isEditableOnDoubleClick(), c.labelEditable) << where;
        EXPECT_EQ (panel->getStepper().isEnabled(), c.stepperEnabled) << where;
    }
}

TEST_F (MetronomePanel, SwitchesWriteTheModelAndOnPlayWaitsForTheCountIn)
{
    panel->getPowerButton().triggerClick();
    testsupport::pumpMessagesUntil ([this] { return metronome.isEnabled(); }, 2000);
    EXPECT_TRUE (metronome.isEnabled());

    // While a count-in runs, the on-play switch ignores clicks, so auto-on-play stays off.
    metronome.m_countInRunning = true;
    panel->getOnPlayButton().onClick();
    EXPECT_FALSE (metronome.isAutoOnPlay());

    metronome.m_countInRunning = false;
    panel->getOnPlayButton().onClick();
    EXPECT_TRUE (metronome.isAutoOnPlay());
    EXPECT_TRUE (panel->getOnPlayButton().getToggleState());
    // Switched on, the on-play button shows its own "on" colour.
    EXPECT_EQ (panel->getOnPlayButton().findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff0dc609));

    panel->getStepper().setValue (140.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (metronome.getBpm(), 140.0f);
}

TEST_F (MetronomePanel, OptionsShowTheSettingsAndWriteTheChoices)
{
    MetronomeAudioSource source;
    MetronomeOptionsComponent options (metronome, &source);
    options.showModelChoices (juce::dontSendNotification);

    EXPECT_EQ (options.getSubdivisionsBox().getText(), "none");
    EXPECT_EQ (options.getSoundBox (1).getText(), "clave lo");
    EXPECT_EQ (options.getSoundBox (2).getText(), "clave hi");
    EXPECT_EQ (options.getSoundBox (3).getText(), "stick lo");
    // Sound box item ids are one-based while the model stores zero-based sounds, so id 1 stores 0
    // and id 14 stores 13.
    ASSERT_EQ (options.getSoundBox (1).getNumItems(), 15);
    EXPECT_EQ (options.getSoundBox (1).getItemText (14), "soft click");
    EXPECT_EQ (options.getSoundBox (1).getItemId (14), 15);

    options.getSubdivisionsBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (metronome.getSubdivisions(), 3);
    EXPECT_EQ ((int) settings[IDs::MetroSubdivisions], 3);

    options.getSoundBox (1).setSelectedId (1, juce::sendNotificationSync);
    options.getSoundBox (3).setSelectedId (14, juce::sendNotificationSync);
    EXPECT_EQ (metronome.getBeatSound (1), 0);
    EXPECT_EQ (metronome.getBeatSound (3), 13);
    // The setting holds every sound as a number followed by a comma, including the last, so slots
    // 1 and 3 show the new 0 and 13.
    EXPECT_EQ (settings[IDs::MetroSnds].toString(), "0,0,2,13,");
}

TEST_F (MetronomePanel, OptionsWindowOpensWithTheCurrentChoicesAndGoesWithThePanel)
{
    metronome.setSubdivisions (2);
    panel->ShowOptionsDialog (juce::Point<int> (40, 30));
    auto* window = panel->getOptionsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Metronome Options");
    // The window's content is one pixel wider than the options component's stated width.
    EXPECT_EQ (window->getContentComponent()->getWidth(), MetronomeOptionsComponent::contentWidth + 1);
    EXPECT_EQ (window->getContentComponent()->getHeight(), MetronomeOptionsComponent::contentHeight);

    auto* options = dynamic_cast<MetronomeOptionsComponent*> (window->getContentComponent());
    ASSERT_NE (options, nullptr);
    // The window shows the current subdivision setting asynchronously, so the test waits until 2
    // is selected, which is shown as "8ths".
    testsupport::pumpMessagesUntil ([options] { return options->getSubdivisionsBox().getSelectedId() == 2; }, 2000);
    EXPECT_EQ (options->getSubdivisionsBox().getText(), "8ths");
    window->setLookAndFeel (&lnf);
    testsupport::saveSnapshot (*window, "MetronomeOptions");
    window->setLookAndFeel (nullptr);

    juce::Component host;
    host.setSize (200, 240);
    host.setLookAndFeel (&lnf);
    host.addAndMakeVisible (*panel);
    metronome.m_bpm = 96.0f;
    metronome.setSpeed (1.0f);
    metronome.setEnabled (true);
    testsupport::saveSnapshot (*panel, "MetronomePanel");
    // The panel is taken out of the host before the host's look-and-feel is cleared, so the
    // fixture still owns it for the steps below.
    host.removeChildComponent (panel.get());
    host.setLookAndFeel (nullptr);

    panel.reset(); // also deletes the window; TearDown must not touch the panel then
    panel = std::make_unique<MetronomeComponent> (metronome, transport);
    // A fresh panel starts with no options window, so the one that was deleted is not reused.
    EXPECT_EQ (panel->getOptionsWindow(), nullptr);
}
