#include "audio/DspProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 44100.0;

/** Endless stereo music stand-in: two detuned tones and a little noise. */
class SongStandIn : public juce::PositionableAudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i, ++position)
        {
            const auto t = (double) position / sampleRate;
            const auto value = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                      + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 331.0 * t))
                             + 0.02f * random.nextFloat();
            info.buffer->setSample (0, info.startSample + i, value);
            info.buffer->setSample (1, info.startSample + i, 0.8f * value);
        }
    }
    void setNextReadPosition (juce::int64 newPosition) override { position = newPosition; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return std::numeric_limits<int>::max() / 2; }
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

private:
    juce::int64 position = 0;
    juce::Random random { 1 };
};

void post (DspProcessor& processor, DspCommand::Ptr command)
{
    processor.getCommandQueue().push (command);
}
} // namespace

namespace
{
/** Device blocks through Rubber Band at a speed in percent and a pitch shift in semitones. The
    counter "budget_%" is the share of the block's real time (512 samples at 44.1 kHz = 11.6 ms)
    that a block took, in CPU time, which a machine busy with other work disturbs less. */
void runBlocks (benchmark::State& state, int speedPercent, int semitones)
{
    AudioEngine engine;
    DspProcessor processor (engine);
    processor.prepareToPlay (blockSize, sampleRate);

    DspCommand::Ptr source = new DspCommand (DspCommand::setSource);
    source->audioSource = std::make_shared<SongStandIn>();
    post (processor, source);
    post (processor, new DspCommand (DspCommand::setParameter, DspCommand::speed, (float) speedPercent / 100.0f));
    if (semitones != 0)
        post (processor, new DspCommand (DspCommand::setParameter, DspCommand::pitchScale, std::exp2 ((float) semitones / 12.0f)));
    post (processor, new DspCommand (DspCommand::setParameter, DspCommand::playState, 1.0f));

    juce::AudioBuffer<float> out (2, blockSize);
    for (int i = 0; i < 50; ++i) // past the stretcher's start-up
        processor.process (out.getArrayOfWritePointers(), 2, blockSize);
    while (processor.getReturnQueue().pop() != nullptr) {}

    const auto start = std::clock();
    for (auto _ : state)
    {
        processor.process (out.getArrayOfWritePointers(), 2, blockSize);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    const auto cpuSeconds = (double) (std::clock() - start) / CLOCKS_PER_SEC;

    const auto budget = (double) state.iterations() * blockSize / sampleRate;
    state.counters["budget_%"] = 100.0 * cpuSeconds / budget;
}
} // namespace

// Speed alone (percent), pitch unchanged.
static void BM_DspProcessorBlock (benchmark::State& state)
{
    runBlocks (state, (int) state.range (0), 0);
}
BENCHMARK (BM_DspProcessorBlock)->Arg (50)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);

// Speed (percent) and pitch (semitones) both changed.
static void BM_DspProcessorBlockSpeedAndPitch (benchmark::State& state)
{
    runBlocks (state, (int) state.range (0), (int) state.range (1));
}
BENCHMARK (BM_DspProcessorBlockSpeedAndPitch)->Args ({ 150, 3 })->Args ({ 75, -2 })->Unit (benchmark::kMicrosecond);

namespace
{
/** The baseline of the two above: the same stretcher fed directly, 512 samples out per block, with
    nothing of the processor around it. What the processor adds is the difference. */
void runStretcherAlone (benchmark::State& state, int speedPercent, int semitones)
{
    TimeStretcher_RubberBand stretcher;
    stretcher.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    const auto speed = (float) speedPercent / 100.0f;
    stretcher.setSpeed (speed);
    stretcher.setPitchScale (std::exp2 ((float) semitones / 12.0f));

    SongStandIn song;
    const auto feed = (int) std::ceil (speed * blockSize);
    juce::AudioBuffer<float> in (2, feed), out (2, blockSize);

    const auto block = [&]
    {
        while (stretcher.available() < blockSize)
        {
            song.getNextAudioBlock (juce::AudioSourceChannelInfo (&in, 0, feed));
            stretcher.process (in.getArrayOfReadPointers(), feed);
        }
        stretcher.retrieve (out.getArrayOfWritePointers(), blockSize);
    };

    for (int i = 0; i < 50; ++i)
        block();

    const auto start = std::clock();
    for (auto _ : state)
    {
        block();
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    const auto cpuSeconds = (double) (std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["budget_%"] = 100.0 * cpuSeconds / ((double) state.iterations() * blockSize / sampleRate);
}
} // namespace

// Speed (percent) and pitch (semitones).
static void BM_StretcherAloneBlock (benchmark::State& state)
{
    runStretcherAlone (state, (int) state.range (0), (int) state.range (1));
}
BENCHMARK (BM_StretcherAloneBlock)->Args ({ 150, 0 })->Args ({ 150, 3 })->Unit (benchmark::kMicrosecond);
