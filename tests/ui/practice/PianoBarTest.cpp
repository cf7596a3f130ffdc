/*
 * Tests the horizontal piano bar and its options popup against the piano bar model of a scoped
 * app. It checks the 88-key range and note labels, and a keyboard of fixed width centred in the
 * bar with the options button beside it. It checks that mouse clicks switch notes in the model's
 * keyboard state and that the options controls are bound to the model in both directions. It also
 * checks the popup's layout at several sizes and takes themed snapshots. Tests that need real
 * mouse handling or painting put the bar on the desktop and remove it afterwards.
 */
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/practice/MidiKeyboardOptionsComponent.h"
#include "ui/practice/PianoBarHorizontal.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct PianoBar : ::testing::Test
{
    // Every test reads and writes the one model the scoped app owns, so later checks in a test see
    // values set earlier in it.
    PianoBarDataModel& model() { return app.app->m_pianoBarModel; }

    // Builds a mouse event at (x, y) in c's own coordinates, with c as both event and originating
    // component, full pressure and a single click.
    juce::MouseEvent event (juce::Component& c, float x, float y, juce::ModifierKeys mods)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, juce::Time(), { x, y }, juce::Time(), 1, false };
    }

    testsupport::ScopedApp app;
};
} // namespace

TEST_F (PianoBar, ShowsTheEightyEightKeysOfAPianoWithMiddleCAsC4)
{
    PianoBarHorizontal bar (model());
    bar.setSize (1200, 64);
    auto& keys = bar.keyboard;

    // MIDI notes 21 to 108 are the 88 keys from A0 to C8. Only C keys carry a label, so note 62
    // gets an empty one.
    EXPECT_EQ (keys.getRangeStart(), 21);
    EXPECT_EQ (keys.getRangeEnd(), 108);
    EXPECT_EQ (keys.getLowestVisibleKey(), 21);
    EXPECT_EQ (keys.getWhiteNoteText (60), "C4");
    EXPECT_EQ (keys.getWhiteNoteText (24), "C1");
    EXPECT_EQ (keys.getWhiteNoteText (62), "");
    EXPECT_FALSE (keys.getWantsKeyboardFocus());

    // Every key of the range is on screen, the lowest at the left edge, the highest at the right.
    EXPECT_FLOAT_EQ (keys.getRangeWidth(), 52.0f * 16.0f);
    EXPECT_EQ (keys.getRectangleForKey (21).getX(), 0.0f);
    EXPECT_EQ (keys.getRectangleForKey (108).getRight(), (float) keys.getWidth());
}

TEST_F (PianoBar, KeyboardStaysFullWidthAndCentredWithTheOptionsButtonToItsRight)
{
    PianoBarHorizontal bar (model());
    EXPECT_EQ (bar.optionsButton.getTooltip(), "Edit options for the midi keyboard");

    struct Case { int width, height; juce::Rectangle<int> keys; };
    // The keyboard is always 832 wide and sits at y 2, 4 pixels shorter than the bar. It starts at
    // x 182 in a 1200-wide bar and at 0 in an 836-wide one. In narrower bars its x goes negative,
    // so both ends are cut off equally. At height 3 its height stops at 0.
    for (auto c : { Case { 1200, 64, { 182, 2, 832, 60 } },
                    Case { 836, 64, { 0, 2, 832, 60 } },
                    Case { 400, 40, { -218, 2, 832, 36 } },
                    Case { 2, 3, { -416, 2, 832, 0 } } })
    {
        bar.setSize (c.width, c.height);
        EXPECT_EQ (bar.keyboard.getBounds(), c.keys) << c.width;
        // The button sits 2 pixels right of the keys and is 20 by 16 at the top, so in a 1200-wide
        // bar it starts at 1016.
        EXPECT_EQ (bar.optionsButton.getBounds(), juce::Rectangle<int> (c.keys.getRight() + 2, 0, 20, 16)) << c.width;
    }
}

TEST_F (PianoBar, AClickedKeySoundsThroughTheModelsKeyboardState)
{
    PianoBarHorizontal bar (model());
    bar.setSize (1200, 64);
    // Added as a temporary window so the keys receive mouse input.
    bar.addToDesktop (juce::ComponentPeer::windowIsTemporary); // keys answer the mouse only on screen
    bar.setVisible (true);
    auto& keys = bar.keyboard;
    // The point is C4's horizontal centre at y 55, near the bottom edge of the 64-high bar.
    const auto c4 = keys.getRectangleForKey (60).getCentre().withY (55.0f);

    keys.mouseDown (event (keys, c4.x, c4.y, juce::ModifierKeys::leftButtonModifier));
    // The note is switched on MIDI channel 1.
    EXPECT_TRUE (model().getKeyboardState().isNoteOn (1, 60));
    keys.mouseUp (event (keys, c4.x, c4.y, {}));
    EXPECT_FALSE (model().getKeyboardState().isNoteOn (1, 60));
    bar.removeFromDesktop();
}

TEST_F (PianoBar, OptionsAreBoundToTheModelBothWays)
{
    {
        // Values the model holds only as defaults show as they are.
        ASSERT_TRUE (model().m_volume.isUsingDefault());
        MidiKeyboardOptionsComponent options (model());
        // The popup shows the model's defaults, volume 1.0 and the external controller on.
        EXPECT_DOUBLE_EQ (options.volume.getValue(), 1.0);
        EXPECT_TRUE (options.useController.getToggleState());
        EXPECT_FALSE (model().getKeyboardTree().hasProperty (IDs::PB_Volume)) << "opening writes nothing";
    }

    model().m_useExtController = false;
    model().m_volume = 0.25f;
    {
        MidiKeyboardOptionsComponent options (model());
        EXPECT_FALSE (options.useController.getToggleState());
        EXPECT_DOUBLE_EQ (options.volume.getValue(), 0.25);
        EXPECT_EQ (options.volume.getInterval(), 0.01);
        EXPECT_EQ (options.volume.getRange(), juce::Range<double> (0.0, 1.0));
        EXPECT_EQ (options.inputDevice.getTooltip(), "Select Midi Input device to use");

        // Sent synchronously so the change has reached the model before the next check.
        options.useController.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE ((bool) model().getSettingsTree()[IDs::PB_UseExtController]);
        // The slider steps by 0.01, so 0.503 snaps to 0.5 before it is written.
        options.volume.setValue (0.503, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ ((float) model().getKeyboardTree()[IDs::PB_Volume], 0.5f);
        EXPECT_FLOAT_EQ (model().m_volume.get(), 0.5f);

        // A change made elsewhere while the popup is open shows at once.
        model().m_volume = 0.75f;
        // The change shows without any message pumping, so the popup follows the model
        // synchronously.
        EXPECT_DOUBLE_EQ (options.volume.getValue(), 0.75);
    }

    // A fresh popup shows both the value the previous popup wrote and the one set directly on the
    // model.
    MidiKeyboardOptionsComponent reopened (model());
    EXPECT_TRUE (reopened.useController.getToggleState());
    EXPECT_DOUBLE_EQ (reopened.volume.getValue(), 0.75);
}

TEST_F (PianoBar, OptionsLayout)
{
    using R = juce::Rectangle<int>;
    struct Case { int w, h; R label, volume, toggle, button; };
    // Each row gives the popup's width and height, then the expected bounds of the label, volume
    // slider, toggle and button. Inside a 10-pixel margin, the label takes 60 of the first row and
    // the slider the rest. At height 118 the button is only 20 high so it fits; at 150 it gets 24.
    // At 50 by 40 the rows shrink and the slider's width reaches 0. At 10 by 10 everything
    // collapses to empty rectangles at (10, 10).
    for (auto c : { Case { 240, 118, { 10, 16, 60, 24 }, { 70, 16, 160, 24 }, { 10, 56, 220, 24 }, { 10, 88, 220, 20 } },
                    Case { 300, 150, { 10, 16, 60, 24 }, { 70, 16, 220, 24 }, { 10, 56, 280, 24 }, { 10, 88, 280, 24 } },
                    Case { 50, 40, { 10, 16, 30, 14 }, { 40, 16, 0, 14 }, { 10, 30, 30, 0 }, { 10, 30, 30, 0 } },
                    Case { 10, 10, { 10, 10, 0, 0 }, { 10, 10, 0, 0 }, { 10, 10, 0, 0 }, { 10, 10, 0, 0 } } })
    {
        const auto layout = MidiKeyboardOptionsComponent::computeLayout (c.w, c.h);
        EXPECT_EQ (layout.label, c.label) << c.w << "x" << c.h;
        EXPECT_EQ (layout.volume, c.volume) << c.w << "x" << c.h;
        EXPECT_EQ (layout.toggle, c.toggle) << c.w << "x" << c.h;
        EXPECT_EQ (layout.button, c.button) << c.w << "x" << c.h;
    }
}

TEST_F (PianoBar, DrawsTheKeyboardAndItsOptionsInAWindow)
{
    AppTheme theme;
    // Points the theme at its own folder under the test output before "Orange Glow" is loaded from
    // it.
    theme.setThemesFolder (testsupport::freshOutputFolder ("PianoBar").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    // Made the default so every component built below, the popup included, draws with the loaded
    // theme.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

    {
        PianoBarHorizontal bar (model());
        bar.setSize (1000, 64);
        bar.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        bar.setVisible (true);
        auto& state = model().getKeyboardState();
        // Four held notes show as pressed keys in the snapshot.
        for (int note : { 48, 60, 63, 67 })
            state.noteOn (1, note, 1.0f);
        // pumpMessagesUntil reports whether the bar came on screen; the 50 ms of messages after it
        // lets the bar paint before capture.
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return bar.keyboard.isShowing(); }));
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (bar, "PianoBar").existsAsFile());
        // Releases the held notes so none stays on in the model's keyboard state.
        state.allNotesOff (1);
        bar.removeFromDesktop();

        MidiKeyboardOptionsComponent options (model());
        options.setSize (240, 118);
        EXPECT_TRUE (testsupport::saveSnapshot (options, "PianoBar_Options").existsAsFile());
    }

    // Cleared after the block has destroyed the bar and the popup, and before lnf and theme go out
    // of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
