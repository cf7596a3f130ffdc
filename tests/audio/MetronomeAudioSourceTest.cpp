/*
 * Drives MetronomeAudioSource directly through a Clicks fixture. The fixture prepares the source,
 * assigns notes 1, 2 and 3 to bar, beat and subdivision clicks, and turns each block's reported
 * events into absolute output positions. Free-running clicks are checked against the 110 BPM beat
 * spacing, song-following clicks against bar lines handed in with useBars, and degenerate tempo,
 * signature or rate settings must give no clicks at all. Further tests cover seeks, channel gains,
 * the built-in click set, rendering without allocation, and delivery of the beat callback on the
 * message thread.
 */
#include "audio/MetronomeAudioSource.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
// These notes lie within 1 to 14, the built-in clicks checked below; 0 and 17 lie outside that
// range and stay silent.
constexpr int barNote = 1, beatNote = 2, subNote = 3;

struct Click
{
    int position; // output samples from the first block's start
    int note;
    // Defaulted equality lets whole vectors of clicks be compared with EXPECT_EQ, and the stream
    // operator below prints them when a comparison fails.
    bool operator== (const Click&) const = default;
};

std::ostream& operator<< (std::ostream& out, const Click& c) { return out << "{" << c.position << ", " << c.note << "}"; }

/** The built-in clicks behind notes 1, 2 and 3 for bars, beats and subdivisions. */
struct Clicks
{
    explicit Clicks (int blockSize = 512)
    {
        source.prepareToPlay (blockSize, rate);
        source.setBarNote (barNote);
        source.setBeatNote (beatNote);
        source.setSubdivisionNote (subNote);
        source.setClicksPerBeat (1);
        source.setActive (true);
    }

    /** Renders blocks from the song position, moving it as the player does; returns the clicks. */
    std::vector<Click> render (int numSamples, int blockSize, int songPosition = 0, double speed = 1.0)
    {
        std::vector<Click> found;
        juce::AudioBuffer<float> out (2, blockSize);
        // Whole blocks are rendered even past numSamples: 250000 samples in blocks of 512 take 489
        // blocks and end at 250368, so callers drop clicks beyond their range.
        for (int done = 0; done < numSamples; done += blockSize)
        {
            out.clear();
            source.renderClicks (out, 0, blockSize, songPosition, speed);
            for (int e = 0; e < source.getNumLastEvents(); ++e)
                found.push_back ({ done + source.getLastEvent (e).offset, source.getLastEvent (e).note });
            // The song position moves by the block scaled by speed and rounded, so a 512-sample
            // block at speed 0.7 advances it by 358 (from 358.4).
            songPosition += (int) std::nearbyint (blockSize * speed);
        }
        return found;
    }

    /** Bar lines at the song positions, in 4/4. */
    void useBars (std::initializer_list<int> positions)
    {
        auto list = std::make_shared<BeatTimings>();
        for (auto p : positions)
            list->push_back ({ (float) (p / rate), (int) list->size(), 1, p });

        std::shared_ptr<const BeatTimings> shared = list;
        source.swapBars (shared);
        auto signatures = std::make_unique<std::vector<TimeSignature>> (1);
        source.swapTimeSignatures (signatures);
    }

    MetronomeAudioSource source;
};

float peak (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}
} // namespace

TEST (MetronomeAudioSource, FreeRunningClicksFallOnTheBeatsForBlocksOfAnyLength)
{
    // 110 BPM: 24054.5 samples a beat, a bar of four is 96218 samples long.
    const std::vector<Click> expected { { 0, barNote },      { 24054, beatNote },  { 48109, beatNote },  { 72163, beatNote },
                                        { 96218, barNote },  { 120272, beatNote }, { 144327, beatNote }, { 168381, beatNote },
                                        { 192436, barNote }, { 216490, beatNote }, { 240545, beatNote } };

    // A block longer than two bars (and far longer than the prepared one) still clicks every beat.
    for (auto blockSize : { 512, 4096, 250000 })
    {
        // The expected positions are the beat multiples rounded down; 3 × 24054.545 = 72163.64,
        // for example, lands on 72163.
        Clicks clicks;
        clicks.source.setTempo (110.0f);
        clicks.source.setFreeRunning (true);
        auto found = clicks.render (250000, blockSize);
        // Drops clicks from the overrun of the last whole block, which can reach past 250000.
        found.erase (std::remove_if (found.begin(), found.end(), [] (const Click& c) { return c.position >= 250000; }), found.end());
        EXPECT_EQ (found, expected) << blockSize;
    }

    Clicks halves;
    halves.source.setTempo (110.0f);
    halves.source.setClicksPerBeat (2);
    halves.source.setFreeRunning (true);
    const auto found = halves.render (30000, 512);
    // Half a beat is 12027.3 samples, so the subdivision note sounds at 12027.
    EXPECT_EQ (found, (std::vector<Click> { { 0, barNote }, { 12027, subNote }, { 24054, beatNote } }));
}

TEST (MetronomeAudioSource, WithoutATempoOrABarNothingClicksAndNothingHangs)
{
    struct Case { float tempo; int beatsPerBar; double sampleRate; };
    // The cases are zero, negative and NaN tempi, no beats per bar, rate 0, and 1e9 BPM, whose
    // beat of about 0.0026 samples is shorter than one sample.
    for (auto c : { Case { 0.0f, 4, rate }, Case { -20.0f, 4, rate }, Case { std::nanf (""), 4, rate },
                    Case { 110.0f, 0, rate }, Case { 110.0f, 4, 0.0 }, Case { 1.0e9f, 4, rate } })
    {
        Clicks clicks;
        // Prepares again with the case's rate, replacing the fixture's 44100.
        clicks.source.prepareToPlay (512, c.sampleRate);
        clicks.source.setTempo (c.tempo);
        clicks.source.setTimeSignature (c.beatsPerBar, 4);
        clicks.source.setFreeRunning (true);
        EXPECT_TRUE (clicks.render (4096, 512).empty()) << c.tempo << " " << c.beatsPerBar;
    }
}

TEST (MetronomeAudioSource, FollowingTheSongClicksItsBarsAndBeatsAtAnySpeed)
{
    // Bars of 8000 song samples: beats every 2000.
    struct Case { int from; double speed; std::vector<Click> expected; const char* what; };
    for (const auto& c : {
             // From 9000 at half speed, the bar at 10000 is 1000 song samples ahead, which is 2000
             // output samples. The second block starts at song 11048 (9000 + 2048), leaving 952
             // song samples to the beat at 12000, which is heard 1904 samples in.
             Case { 9000, 0.5, { { 2000, barNote }, { 4096 + 1904, beatNote } }, "a bar line 1000 samples ahead at half speed" },
             Case { 10000, 1.0, { { 0, barNote }, { 2000, beatNote }, { 4000, beatNote }, { 6000, beatNote }, { 8000, barNote } },
                    "a bar line at the block start" },
             Case { 12500, 1.0, { { 1500, beatNote }, { 3500, beatNote }, { 5500, barNote }, { 7500, beatNote } },
                    "after a jump only what lies later" },
             Case { 16000, 2.0, { { 0, beatNote }, { 1000, barNote }, { 2000, beatNote }, { 3000, beatNote }, { 4000, beatNote }, { 5000, barNote } },
                    "double speed, the last bar line without beats" },
         })
    {
        Clicks clicks (4096);
        clicks.useBars ({ 10000, 18000, 26000 });
        // At double speed the two blocks span song 16000 to 32384, yet nothing follows the bar at
        // 26000: with no later bar line, beats from 28000 on are not clicked.
        EXPECT_EQ (clicks.render (2 * 4096, 4096, c.from, c.speed), c.expected) << c.what;
    }
}

TEST (MetronomeAudioSource, ASeekResynchronisesAndNothingClicksTwice)
{
    Clicks clicks (512);
    clicks.useBars ({ 0, 2000, 4000 });
    // Bars 2000 apart give a beat every 500 song samples and, at two clicks per beat, a
    // subdivision every 250.
    clicks.source.setClicksPerBeat (2);

    // Whole blocks are contiguous at an uneven speed: every bar, beat and half beat once.
    const auto found = clicks.render (6000, 512, 0, 0.7);
    std::vector<int> notes;
    for (auto& c : found)
        notes.push_back (c.note);
    // Twelve blocks advance the song by 12 × 358 = 4296 samples. The 17 clicks run from the bar at
    // 0 to the bar at 4000 with each 250-sample step heard once, and 4250 stays silent after the
    // last bar.
    EXPECT_EQ (notes, (std::vector<int> { 1, 3, 2, 3, 2, 3, 2, 3, 1, 3, 2, 3, 2, 3, 2, 3, 1 }));

    clicks.render (512, 512, 4000, 1.0);
    // 4512 is the block's start of 4000 plus the 512 samples rendered at speed 1.
    EXPECT_EQ (clicks.source.getSyncedPosition(), 4512);
    EXPECT_TRUE (clicks.render (512, 512, 100, 1.0).size() > 0) << "the jump back clicks the first bar's beats";
}

TEST (MetronomeAudioSource, VolumePanAndSilentSounds)
{
    struct Case { float volume, left, right; int note; bool leftSounds, rightSounds; };
    for (auto c : { Case { 1.0f, 1.0f, 0.0f, barNote, true, false }, Case { 1.0f, 0.0f, 1.0f, barNote, false, true },
                    Case { 0.0f, 1.0f, 1.0f, barNote, false, false }, Case { 1.0f, 1.0f, 1.0f, 0, false, false },
                    Case { 1.0f, 1.0f, 1.0f, 17, false, false } })
    {
        Clicks clicks;
        clicks.source.setTempo (110.0f);
        clicks.source.setFreeRunning (true);
        clicks.source.setVolume (c.volume);
        clicks.source.setPanGains (c.left, c.right);
        clicks.source.setBarNote (c.note);

        // Three output channels: left and right follow the pan gains, and the third must stay
        // untouched.
        juce::AudioBuffer<float> out (3, 4096);
        out.clear();
        clicks.source.renderClicks (out, 0, 4096, 0, 1.0);
        EXPECT_EQ (peak (out, 0) > 0.01f, c.leftSounds) << c.note;
        EXPECT_EQ (peak (out, 1) > 0.01f, c.rightSounds) << c.note;
        EXPECT_EQ (peak (out, 2), 0.0f);
    }
}

TEST (MetronomeAudioSource, EveryClickIsBuiltInAndSoundsOnItsNote)
{
    Clicks clicks;
    EXPECT_EQ (clicks.source.getClickName (1), "clave lo");
    EXPECT_EQ (clicks.source.getClickName (14), "soft click");
    EXPECT_EQ (clicks.source.getClickName (0), "");

    clicks.source.setTempo (110.0f);
    clicks.source.setFreeRunning (true);
    for (int note = 1; note <= 14; ++note)
    {
        clicks.source.setBarNote (note);
        // restartBar puts each 2048-sample block at a bar start, where the bar note sounds; a beat
        // at 110 BPM is 24054 samples, far longer than the block.
        clicks.source.restartBar();
        juce::AudioBuffer<float> out (1, 2048);
        out.clear();
        clicks.source.renderClicks (out, 0, 2048, 0, 1.0);
        EXPECT_GT (peak (out, 0), 0.2f) << note;
        // The peak bounds require each click to be audible and none to go far beyond full scale.
        EXPECT_LT (peak (out, 0), 1.2f) << note;
    }
}

TEST (MetronomeAudioSource, RenderingNeitherAllocatesNorFrees)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    Clicks clicks (512);
    clicks.useBars ({ 0, 3000, 6000, 9000, 12000 });
    clicks.source.setTempo (400.0f);
    clicks.source.setClicksPerBeat (4);
    // At 400 BPM a beat is 6615 samples, and four clicks per beat give one about every 1654. Each
    // 8192-sample block, 16 times the prepared 512, therefore carries several clicks and also
    // feeds the callback.
    clicks.source.setBeatCallback ([] (int) {});
    juce::AudioBuffer<float> out (2, 8192);

    // The counter is created after the output buffer, so only rendering is counted.
    AllocationCounter counter;
    for (auto freeRunning : { true, false })
    {
        clicks.source.setFreeRunning (freeRunning);
        for (int block = 0; block < 40; ++block)
            clicks.source.renderClicks (out, 0, block % 3 == 0 ? 8192 : 512, block * 300, 0.8);
    }
    EXPECT_EQ (counter.getCount(), 0);
    clicks.source.setBeatCallback ({});
}

TEST (MetronomeAudioSource, TheBeatCallbackHearsEachFreeRunningClickOnTheMessageThread)
{
    Clicks clicks;
    clicks.source.setTempo (110.0f);
    clicks.source.setFreeRunning (true);

    std::vector<int> heard;
    clicks.source.setBeatCallback ([&] (int index)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        heard.push_back (index);
    });
    // 25 blocks of 4096 cover 102400 samples, holding clicks at 0, 24054, 48109, 72163 and 96218;
    // the fifth opens the second bar yet arrives as index 4.
    clicks.render (100000, 4096);
    // The callbacks arrive through the message loop, so messages are pumped until five have been
    // heard.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return heard.size() >= 5; }));
    EXPECT_EQ (heard, (std::vector<int> { 0, 1, 2, 3, 4 })) << "counted from the start of the bar";

    clicks.source.setBeatCallback ({});
    clicks.render (100000, 4096);
    testsupport::pumpMessagesFor (50);
    // After the callback is cleared, another 25 blocks and 50 ms of pumping add nothing.
    EXPECT_EQ (heard.size(), 5u);
}
