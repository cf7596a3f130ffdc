/*
 * Tests a master volume slider that also shows a stereo level meter. Static helpers map linear
 * levels onto a 48 dB bar, smooth each frame's level with a fast rise and a slow fall, and split
 * the slider's height into two bars. The slider runs each tick through these helpers, keeps an
 * overload hold, writes its value into the DSP model and stores the meters toggle in the app's UI
 * state.
 */
#include "ui/main/MasterVolumeMeterSlider.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/DspDataModel.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using Meter = MasterVolumeMeterSlider;

TEST (MasterVolumeMeter, LevelsMapOntoFortyEightDecibels)
{
    struct Case { float level; float fraction; };
    // Levels are linear: 0.5 is 20·log10(0.5) ≈ -6.02 dB, which puts it about 0.875 up the bar.
    // Anything at or above 1 fills the bar, and 0.00398 (about -48 dB), silence and negative input
    // leave it empty.
    for (auto c : { Case { 1.0f, 1.0f }, Case { 2.0f, 1.0f }, Case { 0.5f, 1.0f - 6.0206f / 48.0f }, Case { 0.1f, 1.0f - 20.0f / 48.0f },
                    Case { 0.00398f, 0.0f }, Case { 0.001f, 0.0f }, Case { 0.0f, 0.0f }, Case { -0.5f, 0.0f } })
        EXPECT_NEAR (Meter::meterFraction (c.level), c.fraction, 1e-3) << c.level;
}

TEST (MasterVolumeMeter, LevelsRiseFastAndFallSlowly)
{
    struct Case { float level, peak, rms, next; };
    // Every case fits 0.65 times the larger of peak and rms, clamped to 1, unless the previous
    // level times 0.86 is higher. From 0.5 the falling 0.43 beats 0.65 × 0.5 = 0.325, and a peak
    // of 3 gives the same 0.65 as 1.
    for (auto c : { Case { 0.0f, 1.0f, 0.2f, 0.65f }, Case { 0.0f, 0.2f, 0.4f, 0.26f }, Case { 0.0f, 3.0f, 0.0f, 0.65f },
                    Case { 0.5f, 0.1f, 0.1f, 0.43f }, Case { 0.5f, 0.5f, 0.0f, 0.43f }, Case { 0.5f, -1.0f, -1.0f, 0.43f } })
        EXPECT_NEAR (Meter::nextLevel (c.level, c.peak, c.rms), c.next, 1e-6) << c.level << " " << c.peak;

    // Silence empties the bar: 0.86 per frame falls below -48 dB within a few seconds.
    float level = 1.0f;
    // 0.86 to the 60th power is about 1.2e-4, far under the 0.00398 floor.
    for (int i = 0; i < 60; ++i)
        level = Meter::nextLevel (level, 0.0f, 0.0f);
    EXPECT_EQ (Meter::meterFraction (level), 0.0f);
}

TEST (MasterVolumeMeter, BarsFrameTheTrack)
{
    using R = juce::Rectangle<float>;
    struct Case { float w, h; R left, right; };
    // Bars begin 2 px from the top and the right bar ends 2 px above the bottom, with a 6 px gap
    // at 34 and 28 px. At 10 px the right bar shrinks to zero, and at 0 both have zero height at y
    // 2.
    const Case cases[] = {
        { 200, 34, { 0, 2, 200, 12 }, { 0, 20, 200, 12 } },
        { 200, 28, { 0, 2, 200, 9 }, { 0, 17, 200, 9 } },
        { 100, 10, { 0, 2, 100, 1 }, { 0, 8, 100, 0 } },
        { 100, 0, { 0, 2, 100, 0 }, { 0, 2, 100, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto [left, right] = Meter::meterBars (c.w, c.h);
        EXPECT_EQ (left, c.left) << c.h;
        EXPECT_EQ (right, c.right) << c.h;
    }
}

TEST (MasterVolumeMeter, FollowsTheLevelSourceAndHoldsOverloads)
{
    testsupport::ScopedApp scoped;
    DspDataModel dsp;
    Meter item (dsp);
    auto& slider = item.getSlider();

    // Both results match nextLevel from zero: 0.65 and 0.65 × 0.5 = 0.325. The fifth value works
    // as a running overload count, and a hold starts only when it changes.
    slider.tick ({ 1.0f, 0.25f, 0.5f, 0.5f, 0 });
    EXPECT_NEAR (slider.getLevel (0), 0.65f, 1e-6);
    EXPECT_NEAR (slider.getLevel (1), 0.325f, 1e-6);
    EXPECT_EQ (slider.getOverloadHold(), 0);

    // A new overloaded block lights the strip for 30 frames; each further one restarts them.
    slider.tick ({ 1.2f, 1.2f, 0.9f, 0.9f, 1 });
    EXPECT_EQ (slider.getOverloadHold(), 30);
    for (int i = 0; i < 10; ++i)
        slider.tick ({ 0.0f, 0.0f, 0.0f, 0.0f, 1 });
    EXPECT_EQ (slider.getOverloadHold(), 20);
    slider.tick ({ 1.2f, 1.2f, 0.9f, 0.9f, 2 });
    EXPECT_EQ (slider.getOverloadHold(), 30);
    // Forty silent ticks outlast the hold, which stops at zero, and they let the level decay.
    for (int i = 0; i < 40; ++i)
        slider.tick ({ 0.0f, 0.0f, 0.0f, 0.0f, 2 });
    EXPECT_EQ (slider.getOverloadHold(), 0);
    EXPECT_LT (slider.getLevel (0), 0.01f);

    // Left at -6 dB, right overloaded, volume at 60 %.
    for (int i = 0; i < 8; ++i)
        slider.tick ({ 0.5f, 1.05f, 0.2f, 0.8f, 3 });
    dsp.masterVolume = 0.6f;
    slider.setValue (0.6);
    // The fifth value changed to 3 on the first of the ticks above, so the hold is still running
    // when the snapshot is taken.
    slider.setSize (400, 34);
    testsupport::saveSnapshot (slider, "MasterVolumeMeter");
}

TEST (MasterVolumeMeter, SliderAndSettings)
{
    testsupport::ScopedApp scoped;
    auto& app = *scoped.app;
    juce::PropertiesFile::Options options;
    makeSettingsFileOptions (options);
    options.folderName = testsupport::freshOutputFolder ("MeterSettings").getFullPathName();
    app.m_settings = std::make_unique<AppSettings> (options);
    auto uiState = app.m_settings->m_uiState;

    DspDataModel dsp;
    {
        Meter item (dsp);
        auto& slider = item.getSlider();
        EXPECT_TRUE (slider.areMetersEnabled()); // the default
        EXPECT_DOUBLE_EQ (slider.getValue(), 1.0); // the model's default, not silence
        EXPECT_EQ (slider.getRange(), juce::Range<double> (0.0, 1.0));
        EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 1.0);
        EXPECT_EQ (slider.getTooltip(), "Master volume");

        slider.setValue (0.3);
        EXPECT_FLOAT_EQ (dsp.masterVolume.get(), 0.3f);

        slider.toggleMeters();
        EXPECT_FALSE (slider.areMetersEnabled());
        EXPECT_EQ (uiState["CB.MasterVolumeMetersEnabled"], juce::var (false));

        struct Area { juce::Rectangle<int> area, slider; };
        // The slider is inset 1 px on each side and centred at a height of at most 34. In 46 px it
        // sits at y (46 - 34) / 2 = 6, while 30 px leaves only 28 px at y 1.
        for (auto a : { Area { { 0, 0, 200, 46 }, { 1, 6, 198, 34 } }, Area { { 0, 0, 120, 30 }, { 1, 1, 118, 28 } } })
        {
            item.contentAreaChanged (a.area);
            EXPECT_EQ (slider.getBounds(), a.slider) << a.area.toString();
        }
    }

    // A new meter reads the toggle back from the same settings.
    EXPECT_FALSE (Meter (dsp).getSlider().areMetersEnabled()); // survives a restart

    app.m_settings.reset();
}
