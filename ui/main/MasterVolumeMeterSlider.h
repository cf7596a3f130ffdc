#pragma once

#include "stems/SliderOscSenderListener.h"

class DspDataModel;

/** Control-bar item 18: the master volume slider on the DSP model's "masterVolume", framed by the
    output level meters of the left channel (above) and the right channel (below), with a short
    overload indication. The meters can be switched off from the slider's context menu; the choice
    is kept in the "UiState" settings. Message thread only; the levels are read from the processor's
    atomics, so a stale read only affects one meter frame. */
class MasterVolumeMeterSlider : public juce::ToolbarItemComponent,
                                private SliderOscSenderListener
{
public:
    static constexpr int toolbarItemId = 18;

    /** What the processor reports of its last block. */
    struct Levels
    {
        float peakLeft = 0.0f, peakRight = 0.0f, rmsLeft = 0.0f, rmsRight = 0.0f;
        int clipCount = 0;
    };

    class MeterSlider : public juce::Slider,
                        private juce::Timer
    {
    public:
        explicit MeterSlider (juce::Value masterVolume);
        ~MeterSlider() override;

        /** One meter frame: smooths the levels towards the new ones and holds the overload strip
            for 30 frames after the overload counter moved. */
        void tick (const Levels& levels);

        float getLevel (int channel) const noexcept { return m_levels[channel == 0 ? 0 : 1]; }
        int getOverloadHold() const noexcept { return m_overloadHold; }
        bool areMetersEnabled() const noexcept { return m_metersEnabled; }
        /** Flips the meters on or off and stores the choice in the settings. */
        void toggleMeters();

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        void timerCallback() override;

        float m_levels[2] {};
        int m_lastClipCount = 0;
        int m_overloadHold = 0;
        bool m_metersEnabled = true;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterSlider)
    };

    explicit MasterVolumeMeterSlider (DspDataModel& dsp);
    ~MasterVolumeMeterSlider() override;

    MeterSlider& getSlider() noexcept { return m_slider; }

    //==============================================================================
    /** The smoothed level after one frame: rises 65 % of the way to max (peak, rms), else decays by 0.86. */
    static float nextLevel (float level, float peak, float rms) noexcept;
    /** How much of a meter bar a linear level fills: -48 dB .. 0 dB mapped linearly onto 0 .. 1. */
    static float meterFraction (float level) noexcept;
    /** The two meter bars of a slider of the size: left channel above, right channel below. */
    static std::pair<juce::Rectangle<float>, juce::Rectangle<float>> meterBars (float width, float height) noexcept;
    /** What the application's processor reports now; zeros without a player. */
    static Levels readProcessorLevels();

    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>& newArea) override;

private:
    MeterSlider m_slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterVolumeMeterSlider)
};
