/*
 * Adds metronome clicks to an audio buffer on the audio thread. The constructor decodes each WAV
 * sound into a mono buffer. Each renderClicks call then collects note events, either from a
 * free-running tempo grid or from the song's bar list, sorts them, and plays them through one
 * interpolating voice that each event restarts. Settings arrive as atomics. The bar list and time
 * signatures are swapped in, and nextBar with syncedPosition track where the last block ended.
 * Free-running beat notices pass through an AbstractFifo that a 10 ms message-thread timer drains
 * into the beat callback.
 */
#include "audio/MetronomeAudioSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <BinaryData.h>

#include <cmath>
#include <limits>

namespace
{
/** A click holds at most one second of its recording. */
constexpr double maxClickSeconds = 1.0;

/** Free-running bars longer than this many samples never complete; it keeps the arithmetic in range. */
constexpr double maxBarLength = 1 << 30;
} // namespace

std::vector<MetronomeAudioSource::ClickSound> MetronomeAudioSource::getBuiltInClickSounds()
{
    // Fourteen descriptors answering notes 1 to 14. They point into embedded binary data, so
    // nothing is copied until loadClick decodes them.
    return {
        { "clave lo", 1, BinaryData::click01_clave_lo_wav, (size_t) BinaryData::click01_clave_lo_wavSize },
        { "clave hi", 2, BinaryData::click02_clave_hi_wav, (size_t) BinaryData::click02_clave_hi_wavSize },
        { "snap", 3, BinaryData::click03_snap_wav, (size_t) BinaryData::click03_snap_wavSize },
        { "tambourine", 4, BinaryData::click04_tambourine_wav, (size_t) BinaryData::click04_tambourine_wavSize },
        { "stick lo", 5, BinaryData::click05_stick_lo_wav, (size_t) BinaryData::click05_stick_lo_wavSize },
        { "stick hi", 6, BinaryData::click06_stick_hi_wav, (size_t) BinaryData::click06_stick_hi_wavSize },
        { "block", 7, BinaryData::click07_block_wav, (size_t) BinaryData::click07_block_wavSize },
        { "thud", 8, BinaryData::click08_thud_wav, (size_t) BinaryData::click08_thud_wavSize },
        { "blip lo", 9, BinaryData::click09_blip_lo_wav, (size_t) BinaryData::click09_blip_lo_wavSize },
        { "blip hi", 10, BinaryData::click10_blip_hi_wav, (size_t) BinaryData::click10_blip_hi_wavSize },
        { "pop lo", 11, BinaryData::click11_pop_lo_wav, (size_t) BinaryData::click11_pop_lo_wavSize },
        { "pop hi", 12, BinaryData::click12_pop_hi_wav, (size_t) BinaryData::click12_pop_hi_wavSize },
        { "click", 13, BinaryData::click13_click_wav, (size_t) BinaryData::click13_click_wavSize },
        { "soft click", 14, BinaryData::click14_soft_click_wav, (size_t) BinaryData::click14_soft_click_wavSize },
    };
}

MetronomeAudioSource::MetronomeAudioSource()
    : MetronomeAudioSource (getBuiltInClickSounds())
{
}

MetronomeAudioSource::MetronomeAudioSource (const std::vector<ClickSound>& sounds)
{
    // Sounds that fail to decode are logged and skipped, so clicks can end up shorter than sounds.
    // After construction nothing shown changes the vector, which keeps the playing pointer valid.
    clicks.reserve (sounds.size());
    for (auto& sound : sounds)
        loadClick (sound);
}

MetronomeAudioSource::~MetronomeAudioSource()
{
    // Stopped before members such as beatCallback are destroyed, so no tick can reach a
    // half-destroyed object.
    stopTimer();
}

void MetronomeAudioSource::loadClick (const ClickSound& sound)
{
    juce::WavAudioFormat wav;
    // The reader owns the memory stream, and the stream reads the WAV bytes in place, so the bytes
    // only need to outlive this function.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (sound.data, sound.dataSize, false), true));

    // An unreadable file, zero rate or empty file leaves this note without a click, so startClick
    // stays silent for it.
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
    {
        juce::Logger::writeToLog ("ERROR: Failed to load metronome sound: " + sound.name);
        return;
    }

    Click click;
    click.name = sound.name;
    click.midiNote = sound.midiNote;
    click.sourceRate = reader->sampleRate;
    // Capped at maxClickSeconds of source samples, e.g. a 2 s file at 48000 Hz keeps 48000
    // samples.
    click.length = (int) juce::jmin (reader->lengthInSamples, (juce::int64) (maxClickSeconds * reader->sampleRate));

    // Read as mono, with a few silent samples after the end for the interpolation.
    juce::AudioBuffer<float> readBuffer ((int) juce::jmin (2u, reader->numChannels), click.length + 4);
    // Four extra samples are read past the kept length so that interpolation at the last sample
    // has a neighbour.
    reader->read (&readBuffer, 0, click.length + 4, 0, true, true);
    click.data.setSize (1, click.length + 4);
    click.data.copyFrom (0, 0, readBuffer, 0, 0, click.length + 4);
    // A stereo file becomes (left + right) * 0.5. A mono file uses channel 0 alone.
    if (readBuffer.getNumChannels() > 1)
    {
        click.data.addFrom (0, 0, readBuffer, 1, 0, click.length + 4);
        click.data.applyGain (0.5f);
    }
    // The four padding samples are zeroed, because a capped recording would otherwise fill them
    // with real audio instead of silence.
    click.data.clear (click.length, 4);

    clicks.push_back (std::move (click));
}

juce::String MetronomeAudioSource::getClickName (int midiNote) const
{
    // A linear search. With duplicate notes the first loaded click wins, the same rule startClick
    // uses.
    for (auto& click : clicks)
        if (click.midiNote == midiNote)
            return click.name;
    return {};
}

void MetronomeAudioSource::prepareToPlay (int, double newSampleRate)
{
    // The block size is unused. Until this runs, sampleRate is 0, so startClick and
    // collectFreeRunning do nothing.
    sampleRate = newSampleRate;
}

//==============================================================================
void MetronomeAudioSource::setBeatCallback (std::function<void (int)> callback)
{
    setBeatCallback (std::move (callback), nullptr);
}

void MetronomeAudioSource::clearBeatCallback (const void* owner)
{
    // A null owner never matches, so unowned callbacks can only be replaced, not cleared here.
    if (owner != nullptr && owner == beatCallbackOwner)
        setBeatCallback (nullptr, nullptr);
}

void MetronomeAudioSource::setBeatCallback (std::function<void (int)> callback, const void* owner)
{
    // The owner is kept only alongside a non-empty callback. The atomic flag lets the audio thread
    // check for a callback without touching the std::function. The timer polls the queue only
    // while one is set.
    beatCallbackOwner = callback != nullptr ? owner : nullptr;
    beatCallback = std::move (callback);
    hasBeatCallback = beatCallback != nullptr;

    if (beatCallback != nullptr)
        startTimer (10);
    else
        stopTimer();
}

void MetronomeAudioSource::notifyFgThread (int clickIndex) noexcept
{
    // A full queue drops the notice: the count-in only shows the beats.
    beatFifo.write (1).forEach ([&] (int index) { beatIndices[(size_t) index] = clickIndex; });
}

void MetronomeAudioSource::timerCallback()
{
    // Each tick drains every pending notice, one index at a time.
    while (beatFifo.getNumReady() > 0)
    {
        int clickIndex = 0;
        beatFifo.read (1).forEach ([&] (int index) { clickIndex = beatIndices[(size_t) index]; });

        // The callback in force when the notice is delivered, not when it was sent.
        // A copy: the callback may replace or clear itself.
        if (auto callback = beatCallback; callback != nullptr)
            callback (clickIndex);
    }
}

//==============================================================================
void MetronomeAudioSource::swapBars (std::shared_ptr<const BeatTimings>& newBars) noexcept
{
    // The previous list is left in newBars for the caller to free. Resetting nextBar and
    // syncedPosition forces the next renderClicks to search the new list.
    bars.swap (newBars);
    nextBar = 0;
    syncedPosition = -1;
}

void MetronomeAudioSource::swapTimeSignatures (std::unique_ptr<std::vector<TimeSignature>>& newSignatures) noexcept
{
    timeSignatures.swap (newSignatures);
    // A new signature list can change the beats per bar, so the position is resynchronised as
    // well.
    syncedPosition = -1;
}

//==============================================================================
void MetronomeAudioSource::renderClicks (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                         int songPosition, double speed)
{
    // Cleared first, so an inactive or empty block reports no events.
    numEvents = 0;

    if (! active || numSamples <= 0)
        return;

    const auto hasBars = bars != nullptr && ! bars->empty();

    // A jump of the song makes the source look for the next bar line again. A difference of one sample
    // is only the player's rounding of the positions it advances by.
    if (hasBars && (syncedPosition < 0 || std::abs ((juce::int64) songPosition - syncedPosition) > 1))
    {
        // upper_bound finds the first bar strictly after the position. With bars at 0, 1000 and
        // 2000 and songPosition 1000, nextBar becomes 2, and bar 1 is handled as the bar in
        // progress.
        syncedPosition = songPosition;
        const auto after = std::upper_bound (bars->begin(), bars->end(), songPosition,
                                             [] (int position, const BeatTimingEntry& bar) { return position < bar.samplePosition; });
        nextBar = (size_t) std::distance (bars->begin(), after);
    }

    if (freeRunning)
    {
        // exchange consumes a restart request exactly once. Phase 0 places a bar line at the
        // block's first sample.
        if (restartRequested.exchange (false))
            phase = 0;
        collectFreeRunning (0, numSamples);
    }
    else if (hasBars)
    {
        collectFollowing (songPosition, numSamples, speed);
    }

    // Events come in time order; an insertion sort (which needs no memory) keeps that true whatever
    // the bar list looks like.
    for (int e = 1; e < numEvents; ++e)
        for (auto k = e; k > 0 && events[(size_t) k - 1].offset > events[(size_t) k].offset; --k)
            std::swap (events[(size_t) k - 1], events[(size_t) k]);

    // The voice is rendered piecewise. With events at 100 and 300 in a 512-sample block, it
    // renders 0–100, restarts, renders 100–300, restarts, then renders 300–512. Two events at one
    // offset leave only the later note sounding.
    auto from = 0;
    for (int e = 0; e < numEvents; ++e)
    {
        renderVoice (buffer, startSample, from, events[(size_t) e].offset);
        startClick (events[(size_t) e].note);
        from = events[(size_t) e].offset;
    }
    renderVoice (buffer, startSample, from, numSamples);
}

void MetronomeAudioSource::addEvent (int offset, int note) noexcept
{
    // Events beyond maxEvents in one block are dropped without notice.
    if ((size_t) numEvents < maxEvents)
        events[(size_t) numEvents++] = { offset, note };
}

void MetronomeAudioSource::collectFreeRunning (int offset, int n) noexcept
{
    const double bpm = tempo;
    // Clicks per beat are clamped to 1..8 and beats per bar capped at 64, which bounds the 2*m*b
    // loop below.
    const auto m = juce::jlimit (1, 8, clicksPerBeat.load());
    const auto b = juce::jmin (64, beatsPerBar.load());

    // Without a tempo (a song without beats reports 0), a bar or a rate there is nothing to count.
    if (! (bpm > 0.0) || b < 1 || ! (sampleRate > 0.0))
        return;

    // s is samples per beat. At 48000 Hz and 120 bpm, s = 24000, and with 4 beats the bar is 96000
    // samples long.
    const auto s = sampleRate * 60.0 / bpm;
    const auto barLength = (int) juce::jmin (maxBarLength, s * b);
    if (barLength < 1)
        return;

    const auto bar = barNote.load(), beat = beatNote.load(), sub = subdivisionNote.load();
    const auto notify = hasBeatCallback.load();

    // Two bars from the start of the current one cover any piece up to a bar long.
    for (auto done = 0; done < n;)
    {
        // Pieces are at most one bar long, so the clicks of the current bar and the next one
        // always cover a piece.
        const auto piece = juce::jmin (n - done, barLength);

        for (int i = 0; i < 2 * m * b; ++i)
        {
            // phase is how far the current bar has run. With s = 24000, m = 2 and phase = 90000,
            // click 8 lands at 96000 − 90000 = 6000 samples into the piece.
            const auto t = (juce::int64) ((double) i * s * (1.0 / m) - phase);
            // Clicks come in ascending order, so the first one past the piece ends the search. A
            // click exactly at the piece's end belongs to the next piece.
            if (t > piece)
                break;
            if (t < 0 || t >= piece)
                continue;

            // Index 0 and index b*m start a bar. Other multiples of m are beats, and the rest are
            // subdivisions. Notices pass i as it is, anywhere in 0..2*m*b−1.
            addEvent (offset + done + (int) t, i % (b * m) == 0 ? bar : (i % m == 0 ? beat : sub));
            if (notify)
                notifyFgThread (i);
        }

        // Worked in int64 so phase + piece cannot overflow. For example, (90000 + 512) % 96000
        // gives a phase of 90512.
        phase = (int) (((juce::int64) phase + piece) % barLength);
        done += piece;
    }
}

void MetronomeAudioSource::collectFollowing (int songPosition, int n, double speed) noexcept
{
    // A zero, negative or non-finite speed collects nothing and leaves syncedPosition unchanged.
    if (! (speed > 0.0) || ! std::isfinite (speed))
        return;

    // The song positions this block covers; the next block starts where this one ends, so that
    // nothing clicks twice and nothing is skipped.
    const auto windowStart = syncedPosition;
    // At songPosition 10000, a 512-sample block and speed 1.5, the window is 10000..10768, clamped
    // so it never runs backwards or past INT_MAX.
    const auto windowEnd = (int) juce::jlimit ((double) windowStart, (double) std::numeric_limits<int>::max(),
                                               (double) songPosition + std::trunc (n * speed));
    // Maps a song position to a block offset, e.g. 10300 gives (300 / 1.5) = 200, clamped into the
    // block.
    const auto offsetOf = [&] (int position)
    { return juce::jlimit (0, n - 1, (int) ((position - (double) songPosition) / speed)); };

    const auto& list = *bars;

    // The bar in progress needs a following bar to mark its end, so the last bar in the list
    // sounds no beats.
    if (nextBar > 0 && nextBar < list.size())
        addBarClicks (nextBar - 1, windowStart, windowEnd, songPosition, speed, n, true);

    // Bar lines before the window start are passed over silently but still advance nextBar.
    while (nextBar < list.size() && list[nextBar].samplePosition < windowEnd)
    {
        if (list[nextBar].samplePosition >= windowStart)
            addEvent (offsetOf (list[nextBar].samplePosition), barNote);

        // The beats of the bar just entered are added without its line, which was handled just
        // above.
        if (++nextBar < list.size())
            addBarClicks (nextBar - 1, windowStart, windowEnd, songPosition, speed, n, false);
    }

    // The next block is expected to start here, and renderClicks treats any gap of more than one
    // sample as a jump.
    syncedPosition = windowEnd;
}

void MetronomeAudioSource::addBarClicks (size_t barIndex, int windowStart, int windowEnd, int songPosition,
                                         double speed, int n, bool withBarLine) noexcept
{
    const auto& list = *bars;
    const auto start = list[barIndex].samplePosition;
    const auto end = list[barIndex + 1].samplePosition;
    const auto inWindow = [&] (juce::int64 position) { return position >= windowStart && position < windowEnd; };
    const auto offsetOf = [&] (juce::int64 position)
    { return juce::jlimit (0, n - 1, (int) ((double) (position - songPosition) / speed)); };

    // The bar line of the bar in progress sounds only when a jump landed exactly on it.
    if (withBarLine && inWindow (start))
        addEvent (offsetOf (start), barNote);

    const auto m = juce::jlimit (1, 8, clicksPerBeat.load());
    const auto bb = beatsPerBarAt (list[barIndex].time);
    // Integer division, e.g. a 96000-sample bar with 4 beats and m = 2 gives a step of 12000. A
    // reversed or very short bar gives a step of 0 or less and no clicks.
    const auto step = (end - start) / bb / m;
    if (step <= 0)
        return;

    const auto beat = beatNote.load(), sub = subdivisionNote.load();
    // k starts at 1 because the bar line is handled separately. Multiples of m are beats and the
    // rest are subdivisions.
    for (int k = 1; k < m * bb; ++k)
    {
        const auto position = (juce::int64) start + (juce::int64) k * step;
        if (position >= windowEnd)
            break;
        if (inWindow (position))
            addEvent (offsetOf (position), k % m != 0 ? sub : beat);
    }
}

int MetronomeAudioSource::beatsPerBarAt (double time) const noexcept
{
    // Without time signatures the song counts in 4/4, as the models do.
    if (timeSignatures == nullptr || timeSignatures->empty())
        return 4;

    // Takes a signature that starts within a small tolerance of the time, or else the last
    // signature in list order that starts earlier, or else the first. With 3/4 at 0 and 4/4 at
    // 10.0, time 10.0 gives 4 and time 5 gives 3.
    const auto& list = *timeSignatures;
    const auto* found = &list.front();
    for (auto& signature : list)
    {
        if (std::abs (signature.startTime - time) < 0.00001)
        {
            found = &signature;
            break;
        }
        if (signature.startTime < time)
            found = &signature;
    }

    return juce::jlimit (1, 64, (int) found->numerator);
}

//==============================================================================
void MetronomeAudioSource::startClick (int note) noexcept
{
    // A note that no click answers is silent and leaves the sounding click alone.
    for (auto& click : clicks)
    {
        // With no prepared rate there is nothing to compute a ratio from, so the note stays
        // silent.
        if (click.midiNote == note && sampleRate > 0.0)
        {
            playing = &click;
            playPosition = 0.0;
            // Pitch rises one semitone per note number and corrects for the rates. Note 12 from a
            // 44100 Hz click at 48000 Hz gives 2 × 0.91875 = 1.8375.
            playRatio = std::pow (2.0, note / 12.0) * click.sourceRate / sampleRate;
            return;
        }
    }
}

void MetronomeAudioSource::renderVoice (juce::AudioBuffer<float>& buffer, int startSample, int from, int to) noexcept
{
    if (playing == nullptr || from >= to)
        return;

    const auto gainL = volume * gainLeft * 2.0f;
    const auto gainR = volume * gainRight * 2.0f;
    // The from and to offsets count from startSample. A mono buffer receives only the left gain.
    auto* left = buffer.getWritePointer (0, startSample);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;
    const auto* data = playing->data.getReadPointer (0);

    for (int j = from; j < to; ++j)
    {
        // Linear interpolation between neighbours. The zeroed padding keeps data[i + 1] inside the
        // buffer while the position is at most length.
        const auto i = (int) playPosition;
        const auto alpha = (float) (playPosition - i);
        const auto value = data[i] * (1.0f - alpha) + data[i + 1] * alpha;

        left[j] += value * gainL;
        if (right != nullptr)
            right[j] += value * gainR;

        playPosition += playRatio;
        // The voice ends once the position passes the kept length, so a long playRatio can stop it
        // partway through the loop.
        if (playPosition > playing->length)
        {
            playing = nullptr;
            return;
        }
    }
}
