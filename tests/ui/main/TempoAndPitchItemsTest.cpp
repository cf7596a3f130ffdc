/*
 * Tests the pitch and tempo toolbar items and the helpers behind them. Both items take a
 * DspDataModel: the pitch control's buttons change tuning_semitones and its text follows the
 * model, while two tempo sliders on one model stay in step through it. Table tests check the pitch
 * display text and the tempo slider's snapping of a click to tenths. One test paints the slider
 * with AppLookAndFeel to check that the value box follows the thumb bounds the look and feel
 * records.
 */
#include "ui/main/PitchControlToolbarItem.h"
#include "ui/main/TempoSliderToolbarItem.h"

#include "models/DspDataModel.h"
#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (PitchChangeControl, DisplayShowsOctavesOnlyWhenSet)
{
    struct Case { int octaves, semitones, cents; const char* text; };
    // Octaves appear in brackets only when non-zero; cents follow a dot, showing 0 when there are
    // none, and a negative cent value keeps its sign after the dot.
    for (auto c : { Case { 0, 0, 0, "0.0" }, Case { 0, -2, 0, "-2.0" }, Case { 1, 3, 20, "[1] 3.20" },
                    Case { 0, 5, -30, "5.-30" }, Case { -1, 0, 0, "[-1] 0.0" } })
        EXPECT_EQ (PitchChangeControl::displayText (c.octaves, c.semitones, c.cents), c.text);
}

TEST (PitchChangeControl, ButtonsShiftSemitonesWithinTheBarsRange)
{
    DspDataModel dsp;
    PitchControlToolbarItem item (dsp, "semi-tones");
    auto& control = item.getControl();
    EXPECT_EQ (control.getDisplayText(), "0.0");

    control.getDecrementButton().triggerClick();
    // Button clicks are handled asynchronously, so the test waits for the model.
    testsupport::pumpMessagesUntil ([&] { return dsp.tuning_semitones.get() == -1; });
    EXPECT_EQ (dsp.tuning_semitones.get(), -1);
    EXPECT_EQ (control.getDisplayText(), "-1.0");

    // Repeated clicks stop at the pitch panel's limit instead of running on.
    for (int i = 0; i < 14; ++i)
        control.getIncrementButton().triggerClick();
    // The wait ends at the limit; the extra 20 ms lets any clicks still queued run, showing that
    // they do not go past 11.
    testsupport::pumpMessagesUntil ([&] { return dsp.tuning_semitones.get() == PitchChangeControl::maxSemitones; });
    testsupport::pumpMessagesFor (20);
    EXPECT_EQ (dsp.tuning_semitones.get(), 11);
    EXPECT_EQ (control.getDisplayText(), "11.0");

    // A change made elsewhere is shown.
    dsp.SetTuning (1, 3, 20);
    EXPECT_EQ (control.getDisplayText(), "[1] 3.20");
    // A model change other than tuning leaves the text as it was.
    dsp.speed = 1.5f;
    EXPECT_EQ (control.getDisplayText(), "[1] 3.20");

    int preferred = 0, minimum = 0, maximum = 0;
    // Vertical toolbars are refused; on a horizontal toolbar the item asks for 80 px, within 60 to
    // 100.
    EXPECT_FALSE (item.getToolbarItemSizes (46, true, preferred, minimum, maximum));
    EXPECT_TRUE (item.getToolbarItemSizes (46, false, preferred, minimum, maximum));
    EXPECT_EQ (std::make_tuple (preferred, minimum, maximum), std::make_tuple (80, 60, 100));
}

TEST (TempoSlider, SnapsAClickBelowTheTrackToTenthsUnlessOnTheThumb)
{
    struct Case { double value; int pressY, trackY; bool onThumb; double expected; };
    // A press at least 2 px below the track line rounds the value to the nearest tenth; 1 px
    // below, above the line or on the thumb the value is unchanged.
    const Case cases[] = {
        { 1.234, 30, 20, false, 1.2 },
        { 1.26, 22, 20, false, 1.3 },  // exactly 2 px below
        { 1.234, 21, 20, false, 1.234 }, // too close to the line
        { 1.234, 10, 20, false, 1.234 }, // above the track
        { 1.234, 30, 20, true, 1.234 },
        { 0.14, 30, 20, false, 0.1 },
        { 1.96, 30, 20, false, 2.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (TempoSlider::snapToTenths (c.value, 0.1, c.pressY, c.trackY, c.onThumb), c.expected, 1e-9) << c.value;
}

TEST (TempoSlider, TwoItemsOnOneModelAgreeAndResetToNormalSpeed)
{
    DspDataModel dsp;
    // Both items are bound to one model, so a change through one slider must reach the other.
    TempoSliderToolbarItem bar (dsp, "tempo scale"), panel (dsp, "tempo scale");
    auto& slider = bar.getSlider();

    EXPECT_EQ (slider.getName(), "speed");
    EXPECT_EQ (slider.getRange(), juce::Range<double> (0.1, 2.0));
    EXPECT_DOUBLE_EQ (slider.getInterval(), 0.01);
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 1.0);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    ASSERT_NE (slider.getValueBox(), nullptr);
    EXPECT_FALSE (slider.getValueBox()->isVisible());
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0); // the model's default, not the slider's minimum

    // Setting the slider writes the model at once; the other item's slider follows only after
    // messages are processed.
    slider.setValue (0.5);
    EXPECT_FLOAT_EQ (dsp.speed.get(), 0.5f);
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return panel.getSlider().getValue() == 0.5; }));
    // Values are shown with two decimals.
    EXPECT_EQ (slider.getTextFromValue (1.0), "1.00");

    dsp.speed = 1.25f;
    // A write to the model updates both sliders.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return std::abs (slider.getValue() - 1.25) < 1e-6
                                                            && std::abs (panel.getSlider().getValue() - 1.25) < 1e-6; }));

    int preferred = 0, minimum = 0, maximum = 0;
    EXPECT_FALSE (bar.getToolbarItemSizes (46, true, preferred, minimum, maximum));
    EXPECT_TRUE (bar.getToolbarItemSizes (46, false, preferred, minimum, maximum));
    EXPECT_EQ (std::make_tuple (preferred, minimum, maximum), std::make_tuple (240, 140, 400));
    // The toolbar's content area is handed straight to the slider as its bounds.
    bar.contentAreaChanged ({ 3, 4, 200, 30 });
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (3, 4, 200, 30));
}

TEST (TempoSlider, ValueBoxRidesAboveTheThumb)
{
    AppLookAndFeel lnf;
    DspDataModel dsp;
    TempoSliderToolbarItem item (dsp, "tempo scale");
    auto& slider = item.getSlider();
    slider.setLookAndFeel (&lnf);
    slider.setBounds (0, 0, 240, 60);
    slider.setValue (1.5);

    juce::Image image (juce::Image::ARGB, 240, 60, true);
    juce::Graphics g (image);
    // Painting makes AppLookAndFeel record where it drew the thumb.
    slider.paintEntireComponent (g, false);

    const auto thumb = lnf.m_lastTempoThumbBounds;
    auto* box = slider.getValueBox();
    ASSERT_NE (box, nullptr);
    // The box is centred horizontally on the thumb and its bottom meets the thumb's top, both
    // truncated to whole pixels.
    EXPECT_EQ (box->getX(), (int) (thumb.getX() + 0.5f * thumb.getWidth() - (float) box->getWidth() / 2.0f));
    EXPECT_EQ (box->getBottom(), (int) thumb.getY());
    slider.setLookAndFeel (nullptr);
}
