/*
 * Renders every audio block: it applies queued commands, then pulls the shared source through the
 * two-channel stretcher into the song's two main outputs, and adds loop and replay-window
 * handling, silencing outside the inner region, song gain with pan or mute, metronome clicks, a
 * ramped master gain and peak/RMS meters. getNextAudioBlock gathers the device's channel pointers
 * and hands them to process, which picks a path that does not allocate: a buffer that refers to
 * the channels when there are fewer than 32 of them, or else the pre-sized wideBlock, rendered
 * piece by piece and copied out. Until prepare sets maxBlockSize, render outputs silence. State
 * changes only through commands, and each used command goes back on the return queue.
 */
#include "audio/DspProcessor.h"

#include "audio/MetronomeAudioSource.h"
#include "audio/PanAndGain.h"
#include "models/DspDataModel.h"

#include <array>
#include <cmath>
#include <tuple>

namespace
{
/** Length of the replay window that a seek can select, in song samples. */
constexpr int replayLength = 4410;

/** Channels an AudioBuffer refers to without allocating its own list of channel pointers. */
constexpr int channelsReferredWithoutAllocating = 32;

/** Feeding rounds per read; bounds the audio thread's work for any speed the stretcher accepts. */
constexpr int maxFeedRounds = 256;

/** Keeps sample positions far enough from the int limits that position arithmetic cannot overflow. */
int clampToSamples (double samples) noexcept
{
    constexpr double limit = 1 << 30;
    // jlimit then truncation: 1e12 becomes 1 << 30, and -5.7 becomes -5.
    return (int) juce::jlimit (-limit, limit, samples);
}

bool isPositiveNumber (float value) noexcept
{
    // Rejects NaN, both infinities, zero and negatives; isfinite is what excludes +infinity, which
    // would pass value > 0.
    return std::isfinite (value) && value > 0.0f;
}
} // namespace

DspProcessor::DspProcessor (AudioEngine& audioEngine)
    : engine (audioEngine)
{
    engine.addListener (this);
    // Reads the device that is already current, so the output latency is known before the first
    // prepareToPlay.
    OnAudioDeviceChanged (engine.getDeviceManager().getCurrentAudioDevice());
}

DspProcessor::~DspProcessor()
{
    engine.removeListener (this);
    // The metronome is not owned; only its resources are released here.
    if (auto* metronome = metronomeSource.load())
        metronome->releaseResources();
}

//==============================================================================
void DspProcessor::OnAudioDeviceChanged (juce::AudioIODevice* newDevice)
{
    // A null device keeps the last known latency instead of resetting it.
    if (newDevice != nullptr)
        outputLatency = newDevice->getOutputLatencyInSamples();
    device = newDevice;
}

void DspProcessor::SetMetronomeSource (MetronomeAudioSource* metronome)
{
    metronomeSource = metronome;
    // Before prepare, maxBlockSize is 0 and there is nothing to prepare it with; prepare does it
    // later.
    if (metronome != nullptr && maxBlockSize != 0)
        metronome->prepareToPlay (maxBlockSize, sampleRate);
}

//==============================================================================
void DspProcessor::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    auto& deviceManager = engine.getDeviceManager();
    // Refreshes the cached device and its latency when the engine's current device differs from
    // the one last seen.
    if (auto* current = deviceManager.getCurrentAudioDevice(); current != device)
        OnAudioDeviceChanged (current);

    mainOutputIndices = deviceManager.getMainOutputIndices();
    metronomeOutputIndices = deviceManager.getMetronomeOutputIndices();
    deviceChannels = device != nullptr ? device->getOutputChannelNames().size() : 0;
    // The spec asks for at least two channels, the least the callback is prepared for.
    prepare ({ newSampleRate, (juce::uint32) samplesPerBlockExpected, 2 });
}

void DspProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maxBlockSize = (int) spec.maximumBlockSize;

    const auto channels = (int) mainOutputIndices.size();
    // workBuffer carries the source's input for the stretcher; readStretched caps each request at
    // its length, e.g. 1024 samples for a 512-sample block, however large speed times count is.
    if (workBuffer.getNumChannels() != channels || workBuffer.getNumSamples() != 2 * maxBlockSize)
        workBuffer.setSize (channels, 2 * maxBlockSize);

    // A device of many channels gets a block of our own, made here: referring to its channels
    // would allocate a list of them in every callback.
    auto channelsNeeded = juce::jmax (deviceChannels, (int) spec.numChannels);
    for (auto index : mainOutputIndices)
        channelsNeeded = juce::jmax (channelsNeeded, index + 1);
    for (auto index : metronomeOutputIndices)
        channelsNeeded = juce::jmax (channelsNeeded, index + 1);

    // Example: a 40-channel device gives channelsNeeded 40, so wideBlock becomes 40 channels of
    // maxBlockSize and widePointers gets 40 slots; an 8-channel device releases both.
    if (channelsNeeded >= channelsReferredWithoutAllocating)
    {
        wideBlock.setSize (channelsNeeded, maxBlockSize);
        widePointers.resize ((size_t) channelsNeeded);
    }
    else
    {
        wideBlock.setSize (0, 0);
        widePointers.clear();
    }

    stretcher.prepare ({ spec.sampleRate, spec.maximumBlockSize, 2 });
    // The newly prepared stretcher gets back the speed and pitch that commands last set.
    stretcher.setSpeed ((float) speed);
    stretcher.setPitchScale (pitchScale);

    if (auto* metronome = metronomeSource.load())
        metronome->prepareToPlay (maxBlockSize, sampleRate);

    reset();
    // reset marks the stretcher unprimed, and the source is sent back to the song position so that
    // reading resumes where it was.
    seekSource (position);
}

void DspProcessor::reset()
{
    stretcher.reset();
    // -1 means unprimed: primeStretcher replaces it with the padding it fed, and readStretched
    // sets it to 0 once the start delay has been dropped.
    startPad = -1;
    workBuffer.clear();
    clearMeters();
}

void DspProcessor::clearMeters() noexcept
{
    peakLeft.store (0.0f, std::memory_order_relaxed);
    peakRight.store (0.0f, std::memory_order_relaxed);
    rmsLeft.store (0.0f, std::memory_order_relaxed);
    rmsRight.store (0.0f, std::memory_order_relaxed);
}

juce::int64 DspProcessor::getNextReadPosition() const
{
    // E.g. position 48000 with 480 samples of latency reports 47520; near the start of a song the
    // result can be negative.
    return (juce::int64) position.load() - outputLatency.load();
}

//==============================================================================
void DspProcessor::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    const auto numChannels = buffer.getNumChannels();

    std::array<float*, channelsReferredWithoutAllocating> onStack;
    auto* channels = onStack.data();
    // Up to 32 channels fit the stack array; more use widePointers, which prepare sizes so that no
    // allocation happens here.
    if (numChannels > (int) onStack.size())
    {
        // Prepared for the device's channels; more than that is never played.
        if (numChannels > (int) widePointers.size())
        {
            // More channels than prepared for: the region is cleared, but commands are still
            // applied so the queue keeps draining.
            info.clearActiveBufferRegion();
            applyCommands();
            clearMeters();
            return;
        }
        channels = widePointers.data();
    }

    for (int c = 0; c < numChannels; ++c)
        channels[c] = buffer.getWritePointer (c, info.startSample);

    process (channels, numChannels, info.numSamples);
}

void DspProcessor::process (float* const* channels, int numChannels, int numSamples)
{
    applyCommands();

    // Commands are applied before this check so that even an empty callback lets them through.
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
    {
        clearMeters();
        return;
    }

    // Fewer than 32 channels: the buffer refers to the device's channel pointers directly, with no
    // copy.
    if (numChannels < channelsReferredWithoutAllocating)
    {
        juce::AudioBuffer<float> block (channels, numChannels, numSamples);
        render (block);
        return;
    }

    // Rendered into the block prepared for a wide device, a piece at a time, and copied out.
    if (numChannels > wideBlock.getNumChannels() || maxBlockSize == 0)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (channels[c], numSamples);
        clearMeters();
        return;
    }

    const auto capacity = wideBlock.getNumChannels();
    for (int done = 0; done < numSamples;)
    {
        // E.g. 1000 samples with maxBlockSize 512 render as 512, then 488.
        const auto n = juce::jmin (numSamples - done, maxBlockSize);
        // With avoidReallocating set, this only narrows the view within the existing memory, and
        // the full size is restored the same way after the loop.
        wideBlock.setSize (numChannels, n, false, false, true);
        wideBlock.clear();
        render (wideBlock);
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::copy (channels[c] + done, wideBlock.getReadPointer (c), n);
        done += n;
    }
    wideBlock.setSize (capacity, maxBlockSize, false, false, true);
}

void DspProcessor::render (juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    if (source == nullptr || maxBlockSize == 0)
    {
        // Whatever is not written here would be played: a resampler in front of us keeps old input.
        block.clear();
        clearMeters();
        return;
    }

    auto p = position.load();
    // Plays only while playState is exactly 1 and the position is before the end, or looping keeps
    // it inside the loop.
    if (playState == 1 && (p < totalLength || looping))
    {
        // Replay takes precedence over looping: it repeats the replayLength window that starts at
        // the seek target, with no inner silence, and restarts the stretcher at each wrap.
        if (replay)
            p = readLoopSegment (block, p, seekTarget, seekTarget, seekTarget + replayLength,
                                 seekTarget + replayLength, true);
        else if (looping)
            p = readLoopSegment (block, p, loopStartSample, innerStartSample, innerEndSample, loopEndSample, false);
        else
        {
            readStretched (block, 0, numSamples);
            mixMetronome (block, p, 0, numSamples);
            // The position counts song samples, e.g. 512 output samples at speed 0.75 advance it
            // by 384.
            p += (int) std::nearbyint (numSamples * speed);
        }
    }
    else
    {
        block.clear();
        // Stopped or past the end: silence, while the metronome still renders at the held
        // position.
        mixMetronome (block, p, 0, numSamples);
    }

    position = p;
    applyMasterGain (block);
    updateMeters (block);
    // Stored after the ramp, so the next block ramps only if masterVolume changes again.
    lastMasterGain = masterVolume;
}

//==============================================================================
void DspProcessor::applyCommands() noexcept
{
    if (unreturnedCommand != nullptr && ! returnQueue.push (unreturnedCommand))
        return;

    // Each popped command is applied, then returned; the loop stops at the first one that cannot
    // be returned.
    while (auto command = commandQueue.pop())
    {
        apply (*command);

        // On success the queue holds the only reference we had, so nothing is freed here.
        if (! returnQueue.push (command))
        {
            // Kept here so the audio thread never drops the last reference; no further command is
            // taken until it has been returned.
            unreturnedCommand = std::move (command);
            return;
        }
    }
}

void DspProcessor::apply (DspCommand& command) noexcept
{
    switch (command.category)
    {
        case DspCommand::setSource:
            // The previous source travels back in the command and is freed on the message thread.
            source.swap (command.audioSource);
            // Clamped like every sample position; a null source gives length 0 and clears the
            // meters.
            totalLength = source != nullptr ? clampToSamples ((double) source->getTotalLength()) : 0;
            if (source == nullptr)
                clearMeters();
            break;

        case DspCommand::setParameter:
            applyParameter (command);
            break;

        case DspCommand::audioChanged:
            // A changed audio source restarts the stretcher and seeks the source to the current
            // position.
            reset();
            seekSource (position);
            break;

        default:
            break;
    }
}

void DspProcessor::applyParameter (DspCommand& command) noexcept
{
    const auto value = command.value1;

    // Values come from song files: a value that is not a number must not reach the audio.
    if (! std::isfinite (value))
        return;

    // Rounds to the nearest sample, e.g. 1.25 s at 48000 Hz gives 60000.
    const auto toSamples = [this] (float seconds) { return clampToSamples (std::nearbyint ((double) seconds * sampleRate)); };

    switch (command.code)
    {
        case DspCommand::songVolume:    songVolume = value; break;
        case DspCommand::masterVolume:  masterVolume = value; break;
        case DspCommand::songMuted:     muted = value != 0.0f; break;
        // The clamp keeps the float-to-int conversion defined for any finite value.
        case DspCommand::playState:     playState = (int) juce::jlimit (-1.0e6f, 1.0e6f, value); break;
        // Only exactly 1.0 turns looping on, while songMuted above accepts any nonzero value.
        case DspCommand::looping:       looping = value == 1.0f; break;
        // A pan within 0.01 of centre becomes 0, which takes the plain-gain path in readStretched.
        case DspCommand::isolatorPan:   isolatorPan = std::abs (value) < 0.01f ? 0.0f : value; break;
        case DspCommand::seek:          seekTo (value, command.value2); break;

        case DspCommand::speed:
            // Speed 0 would stall the stretcher's feeding loop for good, and far beyond the controls'
            // range one block costs more than its time.
            if (isPositiveNumber (value))
            {
                const auto held = juce::jlimit (DspDataModel::minSpeed, DspDataModel::maxSpeed, value);
                stretcher.setSpeed (held);
                speed = held;
            }
            break;

        case DspCommand::pitchScale:
            if (isPositiveNumber (value))
            {
                pitchScale = value;
                stretcher.setPitchScale (value);
            }
            break;

        case DspCommand::loopRegion:
        case DspCommand::innerLoopRegion:
        {
            // Example: 2.0 s and 1.0 s at 48000 Hz give start 96000 and end 96000 (the larger
            // value), and the end is widened to 96001 so the region is never empty.
            if (! std::isfinite (command.value2))
                break;

            const auto start = toSamples (value);
            auto end = toSamples (juce::jmax (value, command.value2));
            if (start == end)
                end = start + 1;

            if (command.code == DspCommand::loopRegion)
                std::tie (loopStartSample, loopEndSample) = std::tie (start, end);
            else
                std::tie (innerStartSample, innerEndSample) = std::tie (start, end);
            break;
        }

        case DspCommand::metronomeBeats:
            // Swapping leaves the previous list in the command, to be freed on the message thread.
            if (auto* metronome = metronomeSource.load())
                metronome->swapBars (command.beatTimings);
            break;

        case DspCommand::metronomeTimeSignatures:
            if (auto* metronome = metronomeSource.load())
                metronome->swapTimeSignatures (command.timeSignatures);
            break;

        default:
            break;
    }
}

void DspProcessor::seekTo (float seconds, float replayFlag) noexcept
{
    // The +0.5 rounds positive times before truncation: 0.0001 s at 48000 Hz is 4.8 samples, which
    // becomes 5.3 and then 5.
    const auto target = clampToSamples ((double) seconds * sampleRate + 0.5);
    replay = replayFlag == 1.0f;
    seekTarget = target;

    // Only a real move restarts the stretcher and seeks the source; the replay flag and seek
    // target above are updated in either case.
    if (target != position.load())
    {
        reset();
        position = target;
        seekSource (target);
    }
}

void DspProcessor::seekSource (int samplePosition) noexcept
{
    if (source != nullptr)
        source->setNextReadPosition (samplePosition);
}

//==============================================================================
int DspProcessor::readLoopSegment (juce::AudioBuffer<float>& block, int p, int loopStart, int innerStart,
                                   int innerEnd, int loopEnd, bool resetAtWrap) noexcept
{
    const auto n = block.getNumSamples();
    const auto wrap = [&]
    {
        seekSource (loopStart);
        if (resetAtWrap)
            reset();
        return loopStart;
    };

    // A position already at or past the loop end wraps before reading.
    if (p >= loopEnd)
        p = wrap();

    // Example at speed 1 with n 512, p 1000, loopStart 0 and loopEnd 1200: span becomes 200, so
    // the first part is 200 samples; then p2 wraps to 0, the second part is 312 samples, and the
    // call returns 312.
    auto span = speed * n;
    const auto end = (int) (p + span);
    if (end >= loopEnd)
        span = loopEnd - p;
    // Output samples that fit before the loop end: the song samples left divided by speed, clamped
    // to the block.
    const auto first = juce::jlimit (0, n, (int) (span / speed));

    readStretched (block, 0, first);
    silenceOutsideInner (block, 0, n, p, end, loopStart, innerStart, innerEnd, loopEnd);
    mixMetronome (block, p, 0, first);

    if (first == n)
        return p + (int) span;

    auto p2 = p + (int) span;
    if (p2 >= loopEnd)
        p2 = wrap();

    const auto rest = n - first;
    auto span2 = speed * rest;
    const auto end2 = (int) (p2 + span2);
    if (end2 >= loopEnd)
        span2 = loopEnd - p2;
    const auto second = juce::jlimit (0, rest, (int) (span2 / speed));

    readStretched (block, first, second);
    silenceOutsideInner (block, first, rest, p2, end2, loopStart, innerStart, innerEnd, loopEnd);
    mixMetronome (block, p2, first, second);

    // A loop shorter than the block wraps once only; the rest of the block must not keep stale samples.
    if (first + second < n)
        block.clear (first + second, n - first - second);

    return p2 + (int) span2;
}

void DspProcessor::silenceOutsideInner (juce::AudioBuffer<float>& block, int offset, int length, int p, int end,
                                        int loopStart, int innerStart, int innerEnd, int loopEnd) noexcept
{
    if (loopStart <= p && p < innerStart)
    {
        // In the lead-in before the inner region, silence covers output up to innerStart: p 0, end
        // 512, innerStart 100 at speed 1 silences 512 - 412 = 100 samples.
        const auto silent = end < innerStart ? length : (int) (length - (end - innerStart) / speed);
        block.clear (offset, juce::jlimit (0, length, silent));
    }
    else if (innerEnd <= p && p < loopEnd)
    {
        // Past the inner end the whole piece is silent, although the stretcher still consumed the
        // source.
        block.clear (offset, length);
    }
}

void DspProcessor::readStretched (juce::AudioBuffer<float>& block, int offset, int count) noexcept
{
    if (count <= 0)
        return;

    const auto numChannels = block.getNumChannels();
    // The song needs two main outputs that exist in this block and a two-channel work buffer;
    // otherwise its range is cleared.
    const auto songHasChannels = mainOutputIndices.size() >= 2 && workBuffer.getNumChannels() >= 2
                              && mainOutputIndices[0] < numChannels && mainOutputIndices[1] < numChannels;
    if (! songHasChannels)
    {
        block.clear (offset, count);
        return;
    }

    // Marks the block as holding sound, so applyMasterGain does not skip it.
    block.setNotClear();
    float* song[] = { block.getWritePointer (mainOutputIndices[0], offset),
                      block.getWritePointer (mainOutputIndices[1], offset) };
    juce::AudioBuffer<float> view (song, 2, count);

    primeStretcher (count);

    // Feeds the stretcher until it holds count plus any pending start padding; the round limit
    // bounds the work even when the target is not reached.
    for (int round = 0; stretcher.available() < count + startPad && round < maxFeedRounds; ++round)
    {
        const auto wanted = juce::jmin (workBuffer.getNumSamples(), (int) std::ceil (speed * count));
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&workBuffer, 0, wanted));
        stretcher.process (workBuffer.getArrayOfReadPointers(), wanted);
    }

    if (startPad > 0)
    {
        // The stretcher's own delay after priming is dropped, so that output starts with the input.
        for (auto delay = stretcher.getStartDelay(); delay > 0;)
        {
            const auto dropped = stretcher.retrieve (song, juce::jmin (delay, count));
            if (dropped <= 0)
                break;
            delay -= dropped;
        }
        startPad = 0;
    }

    const auto ready = stretcher.available();
    // A short retrieve leaves the rest of the range zeroed, so no old samples remain.
    const auto written = ready > 0 ? stretcher.retrieve (song, juce::jmin (count, ready)) : 0;
    for (auto* channel : song)
        juce::FloatVectorOperations::clear (channel + written, count - written);

    if (muted)
        view.clear();
    else if (isolatorPan != 0.0f)
        applyPanAndGain (view, isolatorPan, songVolume);
    else
        view.applyGain (songVolume);
}

void DspProcessor::primeStretcher (int count) noexcept
{
    // Priming runs once after each reset, when startPad is -1.
    if (startPad != -1)
        return;

    startPad = stretcher.getPreferredStartPad();
    if (startPad <= 0)
        return;

    const auto piece = juce::jmin (count, workBuffer.getNumSamples());
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::clear (workBuffer.getWritePointer (c), piece);

    // Feeds startPad zeros in pieces, e.g. a pad of 1000 with pieces of 512 feeds 512, then 488.
    for (auto left = startPad; left > 0; left -= piece)
        stretcher.process (workBuffer.getArrayOfReadPointers(), juce::jmin (left, piece));
}

void DspProcessor::mixMetronome (juce::AudioBuffer<float>& block, int songPosition, int offset, int count) noexcept
{
    if (count <= 0)
        return;

    auto* metronome = metronomeSource.load();
    const auto active = metronome != nullptr && metronome->isActive();

    // With no separate metronome outputs, or a plain stereo block, the clicks are mixed into the
    // song channels.
    if (metronomeOutputIndices.empty() || block.getNumChannels() == 2)
    {
        if (active)
            metronome->renderClicks (block, offset, count, songPosition, speed);
        return;
    }

    // The metronome has outputs of its own: at most two, and only those the device has.
    float* own[2] = {};
    int numOwn = 0;
    for (size_t i = 0; i < juce::jmin ((size_t) 2, metronomeOutputIndices.size()); ++i)
        if (metronomeOutputIndices[i] < block.getNumChannels())
            own[numOwn++] = block.getWritePointer (metronomeOutputIndices[i]);

    if (numOwn == 0)
        return;

    // The view spans the whole block, but only the range being rendered is cleared, so an earlier
    // part of the block keeps its clicks.
    juce::AudioBuffer<float> view (own, numOwn, block.getNumSamples());
    view.clear (offset, count);
    if (active)
        metronome->renderClicks (view, offset, count, songPosition, speed);
}

void DspProcessor::applyMasterGain (juce::AudioBuffer<float>& block) noexcept
{
    // A block marked as cleared stays silent, and no gain is applied.
    if (block.hasBeenCleared())
        return;

    // Changes ramp linearly across the block: from 1 to 0.5 over 4 samples applies 1, 0.875, 0.75
    // and 0.625.
    const auto from = lastMasterGain, to = masterVolume;
    if (from == to)
    {
        block.applyGain (to);
        return;
    }

    const auto n = block.getNumSamples();
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        auto* samples = block.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            samples[i] *= from + (float) i * (to - from) / (float) n;
    }
}

void DspProcessor::updateMeters (const juce::AudioBuffer<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto n = block.getNumSamples();

    // Left falls back to channel 0 and right to channel 1 when the main outputs are unset or
    // outside the block; a mono block meters channel 0 twice.
    auto left = mainOutputIndices.empty() ? 0 : mainOutputIndices[0];
    auto right = mainOutputIndices.size() >= 2 ? mainOutputIndices[1] : 1;
    if (left >= numChannels)
        left = 0;
    if (right >= numChannels)
        right = numChannels < 2 ? left : 1;

    const auto measure = [&] (int channel, std::atomic<float>& peak, std::atomic<float>& rms)
    {
        const auto* samples = block.getReadPointer (channel);
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples, n);
        auto sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += samples[i] * samples[i];

        peak.store (juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd())), std::memory_order_relaxed);
        rms.store (std::sqrt (sum / (float) n), std::memory_order_relaxed);
    };

    measure (left, peakLeft, rmsLeft);
    measure (right, peakRight, rmsRight);

    // Counts blocks, not samples, in which either side's peak reaches 1.01.
    if (peakLeft.load (std::memory_order_relaxed) >= 1.01f || peakRight.load (std::memory_order_relaxed) >= 1.01f)
        ++clipCount;
}
