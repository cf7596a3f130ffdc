#include "ui/practice/PitchModifyComponent.h"

#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (PitchPanel, AutoPitchRetunesToTheNearestSemitoneIgnoringSmallDeviations)
{
    struct Case { double hz; int cents; };
    for (auto c : { Case { 440.0, 0 }, Case { 445.0, -20 }, Case { 436.0, 16 }, Case { 441.0, -4 }, Case { 440.8, 0 },
                    Case { 415.3, 0 }, Case { 0.0, 0 }, Case { -3.0, 0 } })
        EXPECT_EQ (PitchModifyComponent::autoPitchCents (c.hz), c.cents) << c.hz;
}

TEST (PitchPanel, EditsPitchAndTranspositionAndFollowsTheChordsModel)
{
    DspDataModel dsp;
    ChordsDataModel chords { juce::ValueTree (IDs::Tonal) };
    chords.SetDspDataModel (&dsp);
    PitchModifyComponent panel (dsp, chords);

    // The three pitch sliders are the DSP tree's properties.
    panel.getSemitonesSlider().setValue (2);
    panel.getOctavesSlider().setValue (-1);
    EXPECT_EQ (dsp.GetTree()[IDs::tuning_semitones], juce::var (2));
    EXPECT_EQ (dsp.GetTree()[IDs::tuning_octaves], juce::var (-1));

    // Auto Pitch also takes back the semitone and octave shift.
    chords.SetEstimatedTuning (445.0f, 0.0f, nullptr);
    panel.getAutoPitchButton().triggerClick();
    testsupport::pumpMessagesUntil ([&] { return dsp.tuning_cents.get() == -20; });
    EXPECT_EQ (dsp.tuning_cents.get(), -20);
    EXPECT_EQ (dsp.tuning_semitones.get(), 0);
    EXPECT_EQ (dsp.tuning_octaves.get(), 0);
    EXPECT_EQ (panel.getSemitonesSlider().getValue(), 0.0);

    // The instrument transposition re-spells chords only.
    panel.getInstrumentTransposeSlider().setValue (3);
    testsupport::pumpMessagesUntil ([&] { return chords.GetUserTranspose() == 3; });
    EXPECT_EQ (chords.GetUserTranspose(), 3);
    EXPECT_EQ (dsp.tuning_cents.get(), -20);
    EXPECT_EQ (dsp.tuning_semitones.get(), 0);

    panel.getPitchTransposesToggle().setToggleState (! chords.GetPitchChangesTranspose(), juce::sendNotificationSync);
    EXPECT_EQ (chords.GetPitchChangesTranspose(), panel.getPitchTransposesToggle().getToggleState());

    // A change reported by the chords model moves the controls without a notification of theirs.
    int semitoneNotifications = 0;
    panel.getSemitonesSlider().onValueChange = [&] { ++semitoneNotifications; };
    panel.transposeChanged (5, -2, 0, true);
    EXPECT_EQ (panel.getSemitonesSlider().getValue(), 5.0);
    EXPECT_EQ (panel.getInstrumentTransposeSlider().getValue(), -2.0);
    EXPECT_TRUE (panel.getPitchTransposesToggle().getToggleState());
    EXPECT_EQ (semitoneNotifications, 0);
}

TEST (PitchPanel, LaysOutForItsWidthAndShowsInAWindow)
{
    AppLookAndFeel lnf;
    DspDataModel dsp;
    ChordsDataModel chords;
    PitchModifyComponent panel (dsp, chords);
    panel.setLookAndFeel (&lnf);
    panel.setSize (270, 118);

    EXPECT_EQ (panel.getSemitonesSlider().getBounds(), juce::Rectangle<int> (82, 30, 60, 20));
    EXPECT_EQ (panel.getPitchTransposesToggle().getBounds(), juce::Rectangle<int> (152, 30, 106, 20));
    EXPECT_EQ (panel.getInstrumentTransposeSlider().getBounds(), juce::Rectangle<int> (222, 58, 36, 20));
    EXPECT_EQ (panel.getAutoPitchButton().getBounds(), juce::Rectangle<int> (152, 88, 106, 22));
    EXPECT_EQ (panel.getPitchTransposesToggle().getName(), "tgl");
    EXPECT_FALSE (panel.getPitchTransposesToggle().getWantsKeyboardFocus());

    panel.setSize (150, 118); // narrower than the left column: the right column collapses
    EXPECT_EQ (panel.getAutoPitchButton().getWidth(), 0);
    panel.setSize (320, 118); // as wide as the tools panel gives it, so "Ins trans" has room for its box

    dsp.SetTuning (0, -3, 20);
    testsupport::pumpMessagesFor (50); // the boxes' texts follow their values asynchronously
    testsupport::saveSnapshot (panel, "PitchPanel");
    panel.setLookAndFeel (nullptr);
}
