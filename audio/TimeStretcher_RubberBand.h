#pragma once

#include "audio/ITimeStretcher.h"

#include <memory>

namespace RubberBand { class RubberBandStretcher; }

/** The time stretcher on Rubber Band's real-time R3 engine, formants preserved whenever the pitch
    is moved (at pitch 1 they would change nothing but the cost).

    Thread rules as for ITimeStretcher. None of the calls but prepare allocates: Rubber Band grows its
    resampler's tables when a pitch ratio needs more room than any before, so prepare runs the
    roomiest ratios once, and no ratio or speed the controls offer allocates afterwards.
*/
class TimeStretcher_RubberBand : public ITimeStretcher
{
public:
    TimeStretcher_RubberBand();
    ~TimeStretcher_RubberBand() override;

    //==============================================================================
    void setPitchScale (float ratio) override;
    void setSpeed (float speed) override;
    void setParameter (int id, float value) override;
    float getParameter (int id) override;
    double getSpeed() override;

    //==============================================================================
    int available() override;
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    int retrieve (float* const* channels, int count) override;
    void reset() override;
    void process (const float* const* channels, int count) override;
    void process (const juce::dsp::ProcessContextNonReplacing<float>& context) override;

    //==============================================================================
    /** Rubber Band's own figures, which the processor uses to prime a fresh stretcher:
        silence to feed first, and output to drop once it has been fed. 0 before prepare. */
    int getPreferredStartPad() const;
    int getStartDelay() const;
    /** 1 / speed as Rubber Band holds it; 1 before prepare. */
    double getTimeRatio() const;

    /** Consulted only by the context form of process. */
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }

    /** Runs the engine once through the roomiest pitch ratios at both ends of the speed range, so
        that no later ratio change allocates on the audio thread; leaves it reset at `pitchScale`. */
    static void warmUp (RubberBand::RubberBandStretcher&, int blockSize, int numChannels, float pitchScale);

private:

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    bool enabled = true;
    float pitchScale = 1.0f;
    float parameter4 = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeStretcher_RubberBand)
};
