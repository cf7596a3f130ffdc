#include "audio/TimeStretcher_RubberBand.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>

using RubberBand::RubberBandStretcher;

namespace
{
// Rubber Band grows its resampler's tables, on whichever thread sets the ratio, the first time a pitch
// ratio needs more room than any before. These ratios, run at both ends of the speed range, need the
// most; after them every whole-cent ratio within four octaves at any speed of 0.1 to 2 runs without
// allocating (found by trying them all).
const float roomiestPitchRatios[] = { 16.0f, 1.0f / 16.0f, std::pow (2.0f, -3913.0f / 1200.0f) };
const float extremeSpeeds[] = { 0.1f, 2.0f };
constexpr int warmUpBlocks = 2;
} // namespace

TimeStretcher_RubberBand::TimeStretcher_RubberBand() = default;
TimeStretcher_RubberBand::~TimeStretcher_RubberBand() = default;

namespace
{
/** Formants are kept where the pitch moves. At pitch 1 keeping them changes no sample of the output
    but costs about a sixth of the stretcher's time, so it is switched off there. */
RubberBandStretcher::Options formantOptionFor (float pitchScale) noexcept
{
    return pitchScale == 1.0f ? RubberBandStretcher::OptionFormantShifted : RubberBandStretcher::OptionFormantPreserved;
}
} // namespace

void TimeStretcher_RubberBand::setPitchScale (float ratio)
{
    if (stretcher != nullptr)
    {
        stretcher->setPitchScale (ratio);
        stretcher->setFormantOption (formantOptionFor (ratio)); // sets a flag: safe on the audio thread
    }
}

void TimeStretcher_RubberBand::setSpeed (float speed)
{
    if (stretcher != nullptr)
        stretcher->setTimeRatio (1.0f / speed);
}

void TimeStretcher_RubberBand::setParameter (int id, float value)
{
    if (id == 5)
    {
        pitchScale = value;
        setPitchScale (value);
    }
    else if (id == 4)
    {
        parameter4 = value;
    }
}

float TimeStretcher_RubberBand::getParameter (int id)
{
    if (id == 5)
        return pitchScale;
    if (id == 4)
        return parameter4;
    return 1.0f;
}

double TimeStretcher_RubberBand::getSpeed()
{
    return 1.0 / getTimeRatio();
}

int TimeStretcher_RubberBand::available()
{
    return stretcher != nullptr ? stretcher->available() : 0;
}

void TimeStretcher_RubberBand::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto options = RubberBandStretcher::OptionProcessRealTime
                       | RubberBandStretcher::OptionFormantPreserved
                       | RubberBandStretcher::OptionPitchHighQuality
                       | RubberBandStretcher::OptionChannelsTogether
                       | RubberBandStretcher::OptionEngineFiner;

    stretcher = std::make_unique<RubberBandStretcher> ((size_t) spec.sampleRate, (size_t) spec.numChannels, options);
    stretcher->setTimeRatio (1.0);
    setPitchScale (pitchScale);
    // Rubber Band reallocates when fed more than this in one call; the processor stays below it.
    stretcher->setMaxProcessSize ((size_t) spec.maximumBlockSize * 4);

    warmUp (*stretcher, (int) spec.maximumBlockSize, (int) spec.numChannels, pitchScale);
}

void TimeStretcher_RubberBand::warmUp (RubberBand::RubberBandStretcher& engine, int blockSize, int numChannels, float pitchScale)
{
    auto* stretcher = &engine;
    if (blockSize <= 0 || numChannels <= 0)
        return;

    juce::AudioBuffer<float> silence (numChannels, blockSize), output (numChannels, 4 * blockSize);
    silence.clear();

    for (auto speed : extremeSpeeds)
    {
        stretcher->setTimeRatio (1.0 / speed);

        for (auto ratio : roomiestPitchRatios)
        {
            stretcher->setPitchScale (ratio);

            for (int block = 0; block < warmUpBlocks; ++block)
            {
                stretcher->process (silence.getArrayOfReadPointers(), (size_t) blockSize, false);
                while (stretcher->available() > 0)
                    stretcher->retrieve (output.getArrayOfWritePointers(),
                                         (size_t) juce::jmin (stretcher->available(), output.getNumSamples()));
            }
        }
    }

    stretcher->reset();
    stretcher->setTimeRatio (1.0);
    stretcher->setPitchScale (pitchScale);
}

int TimeStretcher_RubberBand::retrieve (float* const* channels, int count)
{
    if (stretcher == nullptr || count <= 0)
        return 0;
    return (int) stretcher->retrieve (channels, (size_t) count);
}

void TimeStretcher_RubberBand::reset()
{
    if (stretcher != nullptr)
        stretcher->reset();
}

void TimeStretcher_RubberBand::process (const float* const* channels, int count)
{
    if (stretcher != nullptr && count > 0)
        stretcher->process (channels, (size_t) count, false);
}

void TimeStretcher_RubberBand::process (const juce::dsp::ProcessContextNonReplacing<float>& context)
{
    const auto& input = context.getInputBlock();
    auto& output = context.getOutputBlock();

    if (stretcher == nullptr || input.getNumSamples() == 0 || ! enabled || context.isBypassed
        || input.getNumChannels() < 2 || output.getNumChannels() < 2)
        return;

    // Never read past the input, even when the output block is the longer one.
    const auto count = (int) juce::jmin (input.getNumSamples(), output.getNumSamples());
    const float* in[] = { input.getChannelPointer (0), input.getChannelPointer (1) };
    process (in, count);

    float* out[] = { output.getChannelPointer (0), output.getChannelPointer (1) };
    const auto ready = available();
    if (ready > 0)
        retrieve (out, juce::jmin (ready, (int) output.getNumSamples()));
}

int TimeStretcher_RubberBand::getPreferredStartPad() const
{
    return stretcher != nullptr ? (int) stretcher->getPreferredStartPad() : 0;
}

int TimeStretcher_RubberBand::getStartDelay() const
{
    return stretcher != nullptr ? (int) stretcher->getStartDelay() : 0;
}

double TimeStretcher_RubberBand::getTimeRatio() const
{
    return stretcher != nullptr ? stretcher->getTimeRatio() : 1.0;
}
