/*
 * Tests the sampler voice by rendering short blocks through a juce::Synthesiser that has one voice
 * and one sound. The sound's samples come from a function, so the expected outputs can be written
 * down exactly. The tests cover playback at the note's pitch, the pitch wheel, mixing a stereo
 * sample down to mono and a voice stopping at the end of its sample. They also cover the QvSynth
 * wrapper: timestamped posted notes, its gains, no allocation in the audio block where allocations
 * can be counted, and silence while another thread holds the synth's lock.
 */
#include "audio/BvntSamplerVoice.h"
#include "audio/QvSynth.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
constexpr double rate = 44100.0;

/** A sound over every note whose channels hold the given values per sample index. */
BvntSamplerSound::Ptr makeSound (int rootNote, int length, std::function<float (int channel, int index)> value, int channels = 1)
{
    juce::BigInteger notes;
    notes.setRange (0, 128, true);
    BvntSamplerSound::Ptr sound = new BvntSamplerSound ("test", rate, notes, rootNote);
    // The buffer is four samples longer than the sound, and zeroed; setData receives the real
    // length, so the extra samples are silence past the end.
    auto data = std::make_shared<juce::AudioBuffer<float>> (channels, length + 4);
    data->clear();
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            data->setSample (c, i, value (c, i));
    sound->setData (data, length);
    sound->params = { 0.0f, 0.0f, 1.0f, 0.0f };
    return sound;
}

/** One voice on one sound, at 44.1 kHz. */
struct OneVoice
{
    explicit OneVoice (BvntSamplerSound::Ptr sound)
    {
        // The synthesiser owns the voice, and the raw pointer is kept only to inspect it.
        synth.addVoice (voice = new BvntSamplerVoice());
        synth.addSound (sound.get());
        // The output rate equals the sound's rate, so a note played at its root reads one source
        // sample per output sample.
        synth.setCurrentPlaybackSampleRate (rate);
    }

    juce::AudioBuffer<float> render (int channels, int numSamples)
    {
        juce::AudioBuffer<float> out (channels, numSamples);
        out.clear();
        juce::MidiBuffer none;
        synth.renderNextBlock (out, none, 0, numSamples);
        return out;
    }

    juce::Synthesiser synth;
    BvntSamplerVoice* voice = nullptr;
};
} // namespace

TEST (BvntSamplerVoice, PlaysTheSampleAtTheNotesPitchBentByTheWheel)
{
    // Each sample's value is its index, so an output value shows which source position was read.
    OneVoice one (makeSound (60, 1000, [] (int, int i) { return (float) i; }));
    one.synth.noteOn (1, 60, 1.0f);

    const auto out = one.render (2, 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ (out.getSample (0, i), (float) i) << "one source sample per output sample";
        EXPECT_FLOAT_EQ (out.getSample (1, i), (float) i) << "a mono sample fills both channels";
    }
    EXPECT_EQ (one.voice->getSourceSamplePosition(), 8.0);

    struct Case { int wheel; float ratio; };
    // 16383 bends up about two semitones, 2^(2/12) ≈ 1.1224; 0 bends down by the same amount,
    // 2^(-2/12) ≈ 0.8909; 8192 is the centre, a ratio of 1.
    for (auto c : { Case { 16383, 1.1224f }, Case { 0, 0.8908987f }, Case { 8192, 1.0f } })
    {
        one.synth.handlePitchWheel (1, c.wheel);
        EXPECT_NEAR (one.voice->getBentPitchRatio(), c.ratio, 1.0e-4) << c.wheel;
    }

    // Note 54 against root 66 is an octave down, 0.5, scaled by source rate over output rate,
    // 44100 / 48000.
    EXPECT_NEAR (BvntSamplerVoice::pitchRatio (54, 66, 8192, 44100.0, 48000.0), 0.5 * 44100.0 / 48000.0, 1.0e-6);
}

TEST (BvntSamplerVoice, AStereoSampleOnAMonoOutputGivesTheAverage)
{
    OneVoice one (makeSound (60, 100, [] (int c, int) { return c == 0 ? 1.0f : 3.0f; }, 2));
    one.synth.noteOn (1, 60, 1.0f);
    // Channel values 1 and 3 average to 2.
    EXPECT_FLOAT_EQ (one.render (1, 4).getSample (0, 2), 2.0f);
}

TEST (BvntSamplerVoice, ANoteHeldPastItsSampleStopsByItselfAndASoundWithoutAudioIsRefused)
{
    OneVoice one (makeSound (60, 100, [] (int, int) { return 0.5f; }));
    one.synth.noteOn (1, 60, 1.0f);
    EXPECT_TRUE (one.voice->isVoiceActive());
    // Rendering 200 samples of a 100-sample sound lets the voice run off the end and stop.
    one.render (2, 200);
    EXPECT_FALSE (one.voice->isVoiceActive());

    juce::BigInteger notes;
    notes.setRange (0, 128, true);
    // This sound never receives data, so noteOn leaves the voice inactive and the output silent.
    OneVoice empty (new BvntSamplerSound ("no data", rate, notes, 60));
    empty.synth.noteOn (1, 60, 1.0f);
    EXPECT_FALSE (empty.voice->isVoiceActive());
    EXPECT_EQ (empty.render (2, 64).getMagnitude (0, 64), 0.0f);
}

TEST (SynthBase, PlaysPostedNotesWithItsGainsWithoutAllocatingOrWaiting)
{
    juce::AudioFormatManager formats;
    QvSynth synth (formats, 4);
    synth.getSynth().addSound (makeSound (60, 44100, [] (int, int i) { return std::sin (i * 0.05f); }).get());
    synth.prepareToPlay (512, rate);

    juce::AudioBuffer<float> out (3, 512);
    const auto render = [&]
    {
        out.clear();
        synth.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
        return out.getMagnitude (0, 0, 512);
    };

    auto on = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    // The timestamp is the current time in seconds, so the note is placed within a block by its
    // arrival time, possibly in the second block.
    on.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    synth.postMidi (on);

    float loud = 0.0f;
    // Where allocation counting is unavailable, the same two blocks are rendered without the
    // allocation check.
    if (AllocationCounter::isAvailable())
    {
        AllocationCounter counter;
        loud = render();
        loud = juce::jmax (loud, render()); // the note lands where it arrived within the first block
        EXPECT_EQ (counter.getCount(), 0);
    }
    else
    {
        loud = render();
        loud = juce::jmax (loud, render());
    }
    EXPECT_GT (loud, 0.3f);

    // Setting either gain to zero silences the block; each gain is restored afterwards.
    synth.pianoGain = 0.0f;
    EXPECT_EQ (render(), 0.0f);
    synth.pianoGain = 1.0f;
    synth.masterGain = 0.0f;
    EXPECT_EQ (render(), 0.0f);
    synth.masterGain = 1.0f;

    // While the message thread replaces sounds the block is silent and the notes wait.
    {
        // With the lock held here, the render on the other thread finds it taken and must return a
        // silent block instead of waiting; join returning shows it did not block.
        const juce::ScopedLock sl (synth.getSynth().getLock());
        std::thread audio ([&] { render(); });
        audio.join();
        EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
    }
}
