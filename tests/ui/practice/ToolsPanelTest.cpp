/*
 * Tests the practice ToolsPanel that the fixture builds from the models of a scoped application.
 * The tests cover the row's layout at several widths, the sliders bound to model properties, and
 * the practice controller enabling and disabling controls. They also check that models make no
 * callbacks once the panel is gone, and take snapshots in a desktop window. Each test makes its
 * own panel through make(), so the models outlive the panel and can still be driven after it is
 * destroyed.
 */
#include "ui/practice/ToolsPanel.h"

#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Owns one scoped application whose models every panel is wired to. make() may be called more than
// once, and each panel it returns lives in the test body, so it goes before app.
struct ToolsPanelFixture : ::testing::Test
{
    std::unique_ptr<ToolsPanel> make()
    {
        auto& a = *app.app;
        return std::make_unique<ToolsPanel> (a.m_dspModel, a.m_metronomeModel, a.m_transportModel, a.m_phraseTrainerModel,
                                             a.m_keyTrainerModel, a.m_chordsModel);
    }

    testsupport::ScopedApp app;
};
} // namespace

TEST_F (ToolsPanelFixture, TheRowIsCentredWhenWideAndScrollsWhenNarrow)
{
    auto panel = make();

    // At 1200 the spare width widens the gaps to their limit of 30 (1035 + 120 = 1155), and the
    // remaining 45 is halved to a left margin of 22. At 1075 the spare 20 pixels make gaps of 10,
    // so loop sits at 290 + 10 = 300. At 600 the gaps stay at 5 and the row overflows into the
    // scroll bar.
    struct Case { int width, speedX, loopX, phraseX, metronomeX, volumeX; bool scrolls; };
    // The five widths and four gaps of 5 take 1055 pixels; wider rows get gaps of up to 30, centred.
    for (auto c : { Case { 1200, 22, 342, 582, 832, 1042, false }, Case { 600, 0, 295, 510, 735, 920, true },
                    Case { 1055, 0, 295, 510, 735, 920, false }, Case { 1075, 0, 300, 520, 750, 940, false } })
    {
        panel->setSize (c.width, 300);
        const auto what = juce::String (c.width).toStdString();

        // The viewport takes the row's fixed height of 220 from the top, whatever the panel's
        // height. The speed group and pitch panel share one column, as do the phrase and key
        // trainers, each pair with a gap of 5.
        EXPECT_EQ (panel->getViewport().getBounds(), juce::Rectangle<int> (0, 0, c.width, 220)) << what;
        EXPECT_EQ (panel->getSpeedGroup().getBounds(), juce::Rectangle<int> (c.speedX, 0, 290, 95)) << what;
        EXPECT_EQ (panel->getPitchPanel().getBounds(), juce::Rectangle<int> (c.speedX, 100, 290, 120)) << what;
        EXPECT_EQ (panel->getLoopControl().getBounds(), juce::Rectangle<int> (c.loopX, 0, 210, 220)) << what;
        EXPECT_EQ (panel->getPhraseTrainer().getBounds(), juce::Rectangle<int> (c.phraseX, 0, 220, 142)) << what;
        EXPECT_EQ (panel->getKeyTrainer().getBounds(), juce::Rectangle<int> (c.phraseX, 147, 220, 73)) << what;
        EXPECT_EQ (panel->getMetronome().getBounds(), juce::Rectangle<int> (c.metronomeX, 0, 180, 220)) << what;
        EXPECT_EQ (panel->getVolumeGroup().getBounds(), juce::Rectangle<int> (c.volumeX, 0, 135, 220)) << what;
        // The content ends at the volume group's right edge, so at 1200 it is 1177 wide and the
        // centring margin lies outside it.
        EXPECT_EQ (panel->getContent().getWidth(), c.volumeX + 135) << what;
        EXPECT_EQ (panel->getViewport().getHorizontalScrollBar().isVisible(), c.scrolls) << what;
        EXPECT_FALSE (panel->getViewport().getVerticalScrollBar().isVisible()) << what;
    }

    // Narrow: the row scrolls sideways to its last group.
    panel->setSize (600, 300);
    // An overlarge position is clamped to content width minus viewport width, 1055 − 600 = 455.
    panel->getViewport().setViewPosition (10000, 0);
    EXPECT_EQ (panel->getViewport().getViewPositionX(), 1055 - 600);
}

TEST_F (ToolsPanelFixture, SlidersAreTheModelsPropertiesAndDoubleClickToTheirRestingValues)
{
    auto panel = make();
    auto& dsp = app.app->m_dspModel;

    // Model values set after the panel exists must show in the sliders, so the sliders follow the
    // models' properties rather than values read once at construction.
    dsp.songVolume = 0.5f;
    app.app->m_metronomeModel.m_volume = 0.25f;
    app.app->m_pianoBarModel.m_volume = 1.5f;
    dsp.isoPan = -0.4f;
    dsp.speed = 0.7f;
    EXPECT_FLOAT_EQ ((float) panel->getSongVolume().getValue(), 0.5f);
    EXPECT_FLOAT_EQ ((float) panel->getMetronomeVolume().getValue(), 0.25f);
    EXPECT_FLOAT_EQ ((float) panel->getKeyboardVolume().getValue(), 1.5f);
    EXPECT_FLOAT_EQ ((float) panel->getPan().getValue(), -0.4f);
    EXPECT_FLOAT_EQ ((float) panel->getSpeedSlider().getValue(), 0.7f);

    // Moving a slider writes the model property straight away, as the following read shows.
    panel->getSpeedSlider().setValue (1.3);
    EXPECT_FLOAT_EQ (dsp.speed.get(), 1.3f);
    panel->getPan().setValue (0.25);
    EXPECT_FLOAT_EQ (dsp.isoPan.get(), 0.25f);

    // The faders return to unity on double-click and the pan returns to centre.
    for (auto* fader : { &panel->getSongVolume(), &panel->getMetronomeVolume(), &panel->getKeyboardVolume() })
    {
        EXPECT_TRUE (fader->isDoubleClickReturnEnabled()) << fader->name;
        EXPECT_EQ (fader->getDoubleClickReturnValue(), 1.0) << fader->name;
    }
    EXPECT_EQ (panel->getPan().getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (panel->getPan().getRange(), juce::Range<double> (-1.0, 1.0));
}

TEST_F (ToolsPanelFixture, ThePracticeControllerRunsTheTrainersOfThisPanel)
{
    auto panel = make();
    auto& a = *app.app;
    ASSERT_NE (panel->getPlayroomController(), nullptr);

    // With looping on, enabling the phrase trainer disables the speed slider and the loop's
    // repetition field, and disabling it enables the slider again.
    a.m_transportModel.isLooping = true;
    a.m_phraseTrainerModel.setEnabled (true);
    EXPECT_FALSE (panel->getSpeedSlider().isEnabled());
    EXPECT_FALSE (panel->getLoopControl().getRepetitionField().isEnabled());
    a.m_phraseTrainerModel.setEnabled (false);
    EXPECT_TRUE (panel->getSpeedSlider().isEnabled());
    // The controller has hooked the trainers' callbacks.
    EXPECT_TRUE (static_cast<bool> (panel->getPhraseTrainer().onStep));
    EXPECT_TRUE (static_cast<bool> (panel->getKeyTrainer().onReset));
    // Looping is turned off again before the panel and application are torn down.
    a.m_transportModel.isLooping = false;
}

TEST_F (ToolsPanelFixture, AfterThePanelIsGoneTheModelsCallNoOneBack)
{
    auto& a = *app.app;
    // A second round checks that a new panel registers and unregisters cleanly after the first one
    // has gone.
    for (int round = 0; round < 2; ++round)
    {
        auto panel = make();
        panel->setSize (700, 240);
        a.m_transportModel.isLooping = true;
        a.m_phraseTrainerModel.setEnabled (true);
        // Destroying the panel must remove it and its controller from every model's listeners.
        panel.reset();

        // Each of these reaches the controller or a panel if one is still registered.
        a.m_transportModel.NotifyLoopEndReached();
        // Each of these changes fires a model notification. A listener left pointing at the freed
        // panel would be called here.
        a.m_transportModel.isLooping = false;
        a.m_transportModel.isLooping = true;
        a.m_phraseTrainerModel.setEnabled (false);
        a.m_keyTrainerModel.setEnabled (true);
        a.m_keyTrainerModel.setEnabled (false);
        a.m_transportModel.SetLoopRegion (nullptr, 1.0f, 2.0f);
        a.m_transportModel.playState = TransportModel::PlayState::Playing;
        a.m_transportModel.playState = TransportModel::PlayState::Stopped;
        a.m_dspModel.speed = 0.9f;
        a.m_transportModel.isLooping = false;
    }
    // The test passes by reaching this line without any notification touching freed memory.
    SUCCEED();
}

TEST_F (ToolsPanelFixture, ShowsTheRowInAWindow)
{
    AppLookAndFeel lnf;
    auto panel = make();
    // The look and feel is set explicitly and cleared at the end, so the panel keeps no pointer to
    // the local lnf.
    panel->setLookAndFeel (&lnf);
    panel->setSize (1200, 230);
    // The panel is shown as a titled desktop window so the snapshots have a real peer. The second
    // snapshot, at 640, captures the scrolling layout.
    panel->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    panel->setVisible (true);
    testsupport::saveSnapshot (*panel, "ToolsPanel_Wide");

    panel->setSize (640, 230);
    testsupport::saveSnapshot (*panel, "ToolsPanel_Narrow");

    panel->removeFromDesktop();
    panel->setLookAndFeel (nullptr);
}
