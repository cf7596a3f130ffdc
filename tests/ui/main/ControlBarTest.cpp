/*
 * Checks ControlBar, which places two toolbars on either side of a time display. A table fixes
 * computeLayout for many bar sizes. A fixture then builds a real bar on the application's models
 * and command manager. It checks the default items, how play state enables the display and toggles
 * the play button, and how the snap chooser and beats model follow each other. It also checks the
 * count-in editor and saves a rendered snapshot.
 */
#include "ui/main/ControlBar.h"

#include "ui/main/ComboBoxToolbarItem.h"
#include "ui/practice/CountInOptionsPopup.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (ControlBarLayout, ToolbarsShareWhatTheDisplayLeaves)
{
    using R = juce::Rectangle<int>;
    struct Case { int w, h; bool iconsWithText; R left, right, display; };
    // At 1280 x 80 the display is 270 wide in the middle, leaving (1280 - 270) / 2 = 505 on each
    // side. Toolbars are centred: 46 tall with text (y 17) or 36 without (y 22). The display keeps
    // a 5 px margin top and bottom.
    const Case cases[] = {
        { 1280, 80, true, { 0, 17, 505, 46 }, { 775, 17, 505, 46 }, { 505, 5, 270, 70 } },
        { 1280, 80, false, { 0, 22, 505, 36 }, { 775, 22, 505, 36 }, { 505, 5, 270, 70 } },
        { 471, 80, true, { 0, 17, 100, 46 }, { 371, 17, 100, 46 }, { 100, 5, 271, 70 } }, // side 100, not 100.5
        { 472, 80, true, { 0, 17, 101, 46 }, { 371, 17, 101, 46 }, { 101, 5, 270, 70 } },
        { 400, 80, true, { 0, 17, 100, 46 }, { 300, 17, 100, 46 }, { 100, 5, 200, 70 } },
        { 150, 80, true, { 0, 17, 100, 46 }, { 100, 17, 50, 46 }, { 100, 5, 0, 70 } },
        { 80, 80, true, { 0, 17, 80, 46 }, { 80, 17, 0, 46 }, { 80, 5, 0, 70 } },
        { 1280, 30, true, { 0, 0, 505, 30 }, { 775, 0, 505, 30 }, { 505, 5, 270, 20 } },
        { 1280, 8, true, { 0, 0, 505, 8 }, { 775, 0, 505, 8 }, { 505, 5, 270, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto layout = ControlBar::computeLayout (c.w, c.h, c.iconsWithText);
        EXPECT_EQ (layout.leftToolbar, c.left) << c.w << "x" << c.h;
        EXPECT_EQ (layout.rightToolbar, c.right) << c.w << "x" << c.h;
        EXPECT_EQ (layout.display, c.display) << c.w << "x" << c.h;
    }
}

/** The control bar on the application's models and command manager. */
class ControlBarOnModels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the bar is built, so every item it creates uses the app's look-and-feel.
        // TearDown destroys the bar before clearing the default.
        juce::LookAndFeel::setDefaultLookAndFeel (&app.m_lookAndFeel);
        bar = std::make_unique<ControlBar> (app.m_dspModel, app.m_transportModel, app.m_beatsModel, app.m_chordsModel,
                                            app.m_commandManager);
        bar->setBounds (0, 0, 1280, 80);
    }

    void TearDown() override
    {
        bar.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    std::unique_ptr<ControlBar> bar;
};

TEST_F (ControlBarOnModels, HoldsTheDefaultItemsAroundTheDisplay)
{
    const auto ids = [] (juce::Toolbar& t)
    {
        std::vector<int> result;
        for (int i = 0; i < t.getNumItems(); ++i)
            result.push_back (t.getItemId (i));
        return result;
    };
    // These match the factory's default sets for toolbar indices 0 and 1.
    EXPECT_EQ (ids (bar->getLeftToolbar()), (std::vector<int> { -2, 3, -3, 9, 10, 28, 30, -3, 11, -2, 12, 13, -2, 14, 15, -3, 16, 23, -3 }));
    EXPECT_EQ (ids (bar->getRightToolbar()), (std::vector<int> { -3, 24, 25, -3, 17, 29, -3, 18, -3, 22, 21, -3 }));

    EXPECT_EQ (bar->getTimeDisplay().getBounds(), juce::Rectangle<int> (505, 5, 270, 70));
    EXPECT_EQ (bar->getLeftToolbar().getBounds(), juce::Rectangle<int> (0, 17, 505, 46));
    EXPECT_EQ (bar->findItem (30)->getTooltip(), "Edit Count-in options");
    EXPECT_NE (bar->getSnapComboBox(), nullptr);
}

TEST_F (ControlBarOnModels, PlayStateEnablesTheDisplayAndTogglesThePlayButton)
{
    using S = TransportModel::PlayState;
    auto* play = dynamic_cast<juce::Button*> (bar->findItem (9));
    ASSERT_NE (play, nullptr);
    EXPECT_FALSE (bar->getTimeDisplay().isEnabled());

    struct Case { S state; bool enabled, toggled; };
    // Only NoSource disables the display, and only Playing toggles play on. The final Playing case
    // shows the toggle returns after the other states.
    for (auto c : { Case { S::Playing, true, true }, Case { S::Stopped, true, false }, Case { S::NoDevice, true, false },
                    Case { S::NoSource, false, false }, Case { S::Playing, true, true } })
    {
        bar->playStateChanged (c.state);
        EXPECT_EQ (bar->getTimeDisplay().isEnabled(), c.enabled) << (int) c.state;
        EXPECT_EQ (play->getToggleState(), c.toggled) << (int) c.state;
    }
}

TEST_F (ControlBarOnModels, SnapChooserAndBeatsModelFollowEachOther)
{
    auto& box = *bar->getSnapComboBox();
    // The chooser's id is the snapping value plus one. It may only match the model once messages
    // have been pumped.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return box.getSelectedId() == (int) app.m_beatsModel.GetSnapping() + 1; }));

    struct Listener : BeatsDataModel::Listener
    {
        void snappingChanged (SnappingValue) override { ++changes; }
        int changes = 0;
    } heard;
    app.m_beatsModel.addListener (&heard);

    // From the model (a menu command): the chooser moves, and its echo stores nothing twice.
    app.m_beatsModel.SetSnapping (SnappingValue::Sixteenth, nullptr);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return box.getSelectedId() == 10; }));
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (app.m_beatsModel.GetSnapping(), SnappingValue::Sixteenth);
    EXPECT_EQ (heard.changes, 1);

    // From the chooser.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (app.m_beatsModel.GetSnapping(), SnappingValue::Bar);
    // Id 0 means no selection and leaves the snapping unchanged.
    box.setSelectedId (0, juce::sendNotificationSync); // nothing selected changes nothing
    EXPECT_EQ (app.m_beatsModel.GetSnapping(), SnappingValue::Bar);

    app.m_beatsModel.removeListener (&heard);
}

TEST_F (ControlBarOnModels, Snapshot)
{
    auto bars = std::make_shared<BeatTimings>();
    // Fills the beats model with 61 timings, then sets playing, the playhead at 83.25 and a key,
    // so the snapshot shows a running display.
    for (int i = 0; i <= 60; ++i)
        bars->push_back ({ 2.0f * (float) i, i, 1, 0 });
    app.m_beatsModel.SetBeatTimings (bars, true, nullptr, true);
    bar->playStateChanged (TransportModel::PlayState::Playing);
    app.m_transportModel.SetPlayheadTime (false, 83.25);
    juce::String key ("Em");
    app.m_chordsModel.SetKey (key, false, false, nullptr);

    juce::DocumentWindow window ("Control bar", juce::Colours::black, 0, true);
    window.setContentNonOwned (bar.get(), true);
    window.setVisible (true);
    testsupport::saveSnapshot (*bar, "ControlBar");
    window.setVisible (false);
    window.clearContentComponent();
}

TEST_F (ControlBarOnModels, CountInOptionsEditTheNumberOfBars)
{
    // The popup menu itself closes when its process loses the focus, which a shared display does not
    // promise; so the button's action is checked, and the editor it shows on its own.
    auto* options = dynamic_cast<juce::Button*> (bar->findItem (30));
    ASSERT_NE (options, nullptr);
    EXPECT_TRUE (options->onClick != nullptr);

    app.m_metronomeModel.setCountInBars (2);
    CountInOptionsPopup popup (app.m_metronomeModel);
    // The popup opens on the model's current bar count and allows 1 to 8 bars. A synchronous
    // slider change writes straight back to the model.
    EXPECT_EQ (popup.getBarsSlider().getValue(), 2.0);
    EXPECT_EQ (popup.getBarsSlider().getRange(), juce::Range<double> (1.0, 8.0));
    popup.getBarsSlider().setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (app.m_metronomeModel.getCountInBars(), 5);
}
