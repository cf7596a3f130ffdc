/*
 * Sums a set of track sources into one playable stream, each track with its own gain, pan and
 * mute. setTracks, setTrackSource and removeTrackSource build new vectors outside the lock and
 * only swap them in under it. getNextAudioBlock try-locks, applies any deferred seek, then mixes
 * in pieces no longer than the preallocated work buffer: it reads each track into it, applies that
 * track's atomic controls and adds the result to the output. Position and length come from the
 * longest track and are cached in atomics, so callers that cannot take the lock still get an
 * answer. The channel map routes each mixer channel's peak query to the track that owns it.
 */
#include "audio/MultiMixer.h"

#include "audio/PanAndGain.h"

namespace
{
// A view on the work buffer up to this many channels needs no allocation (JUCE keeps their pointers inline).
constexpr int maxMixChannels = 31;

// Decides whether a call may block on the lock or must only try it.
bool isMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

MultiMixer::MultiMixer (double rate)
    : sampleRate (rate)
{
}

MultiMixer::~MultiMixer()
{
    // Tracks are released under the lock and freed after it is let go.
    releaseResources();
}

//==============================================================================
void MultiMixer::setTracks (const std::vector<TrackSource>& sources, const std::vector<int>& channelCounts)
{
    // Releasing first drops the old tracks and leaves the work buffer at 2 × 0 samples, so blocks
    // stay silent until prepareToPlay sizes it again.
    releaseResources();

    // Everything is built first, so that the lock is held only for the swap.
    const auto numTracks = sources.size();
    std::vector<TrackSource> newTracks (sources);
    std::vector<juce::String> newNames;
    std::vector<int> newCounts;
    std::vector<ChannelMapEntry> newMap;
    // Fresh controls for each call, indexed like the sources: gain 1, pan 0, unmuted.
    auto newControls = std::make_unique<TrackControls[]> (numTracks);
    int newTotal = 0;
    int firstChannel = 0;

    for (size_t i = 0; i < numTracks; ++i)
    {
        // Missing or negative counts become 0: with counts {2} and three sources the counts are 2,
        // 0, 0.
        const auto count = i < channelCounts.size() ? juce::jmax (0, channelCounts[i]) : 0;
        auto* supplier = dynamic_cast<AudioMinMaxSupplier<float>*> (sources[i].get());

        // Names count from 1, so index 0 is "Trk_1".
        newNames.push_back ("Trk_" + juce::String ((int) i + 1));
        newCounts.push_back (count);

        // An empty slot keeps its channels in the map (without a supplier), so later channels stay put.
        for (int c = 0; c < count; ++c)
            newMap.push_back ({ supplier, firstChannel });

        // Counts 2 and 1 give map entries (track 0, 0), (track 0, 0), (track 1, 2), so mixer
        // channel 2 is channel 0 of track 1.
        firstChannel += count;

        // Only tracks with a source add to the total: sources {a, empty, b} with counts 2, 2, 1
        // give 5 map entries but a total of 3.
        if (sources[i] != nullptr)
            newTotal += count;
    }

    {
        const juce::ScopedLock sl (lock);
        tracks.swap (newTracks);
        controls.swap (newControls);
        // controls is a plain array, so this count is the bound controlsFor checks against.
        numControls = (int) numTracks;
        trackNames.swap (newNames);
        trackChannelCounts.swap (newCounts);
        channelMap.swap (newMap);
        totalChannels = newTotal;
        prepared = false;
        blockSize = 0;
        // The rate reads 44,100 and the block size 0 until prepareToPlay sets real values.
        sampleRate = 44100.0;
        // Refreshes the cached length and position from the new, unprepared tracks.
        rememberLength();
        rememberPosition();
    }
}

MultiMixer::TrackSource MultiMixer::getTrackSource (int index) const
{
    // Returns a copy of the shared pointer, so the caller can keep the source alive after it
    // leaves the mix.
    return juce::isPositiveAndBelow (index, (int) tracks.size()) ? tracks[(size_t) index] : TrackSource();
}

void MultiMixer::removeTrackSource (int index)
{
    TrackSource removed;
    std::vector<ChannelMapEntry> map;
    int total = 0;

    {
        const juce::ScopedLock sl (lock);
        if (! juce::isPositiveAndBelow (index, (int) tracks.size()) || tracks[(size_t) index] == nullptr)
            return;

        // The slot becomes empty but keeps its channel count, so the rebuilt map still reserves
        // its channels.
        removed.swap (tracks[(size_t) index]);
        makeChannelMap (map, total);
        channelMap.swap (map);
        totalChannels = total;
        rememberLength();
    }

    // Released outside the lock, so a mix is not kept waiting.
    removed->releaseResources();
}

bool MultiMixer::setTrackSource (int index, TrackSource source, int channels)
{
    if (source == nullptr)
        return false;

    int block = 0;
    double rate = 0.0;
    bool isPrepared = false;
    juce::int64 position = -1;

    {
        const juce::ScopedLock sl (lock);
        // The index must be valid in both the track list and the channel counts.
        if (! juce::isPositiveAndBelow (index, (int) juce::jmin (tracks.size(), trackChannelCounts.size())))
            return false;

        // A snapshot of the prepare state, taken so the new source can be prepared without holding
        // the lock.
        block = blockSize;
        rate = sampleRate;
        isPrepared = prepared;
        for (auto& track : tracks)
            if (track != nullptr)
            {
                // The position comes from the first track that has a source; it stays -1 when
                // every slot is empty, and then no seek is made.
                position = track->getNextReadPosition();
                break;
            }
    }

    // The file work happens outside the lock, so the mix never waits for it.
    if (isPrepared && block > 0 && rate > 0.0)
        source->prepareToPlay (block, rate);
    if (position >= 0)
        source->setNextReadPosition (position);

    TrackSource replaced;
    std::vector<ChannelMapEntry> map;
    int total = 0;

    {
        const juce::ScopedLock sl (lock);
        // The index is checked again, because the lock was let go in between.
        if (! juce::isPositiveAndBelow (index, (int) juce::jmin (tracks.size(), trackChannelCounts.size())))
            return false;

        replaced.swap (tracks[(size_t) index]);
        tracks[(size_t) index] = std::move (source);
        // A negative channel count is stored as 0.
        trackChannelCounts[(size_t) index] = juce::jmax (0, channels);
        makeChannelMap (map, total);
        channelMap.swap (map);
        totalChannels = total;
        rememberLength();
    }

    // The replaced source is released outside the lock.
    if (replaced != nullptr)
        replaced->releaseResources();
    return true;
}

void MultiMixer::rebuildChannelMap()
{
    std::vector<ChannelMapEntry> map;
    int total = 0;
    // Unlike setTracks, the map is built with the lock held; makeChannelMap allocates.
    const juce::ScopedLock sl (lock);
    makeChannelMap (map, total);
    channelMap.swap (map);
    totalChannels = total;
}

void MultiMixer::makeChannelMap (std::vector<ChannelMapEntry>& map, int& total) const
{
    map.clear();
    total = 0;
    int firstChannel = 0;

    // Walks only as far as the shorter of the two vectors.
    for (size_t i = 0; i < tracks.size() && i < trackChannelCounts.size(); ++i)
    {
        const auto count = trackChannelCounts[i];
        // A track with no channels adds nothing to the map.
        if (count <= 0)
            continue;

        // An empty track keeps its channels in the map (without a supplier), so later channels stay put.
        auto* supplier = dynamic_cast<AudioMinMaxSupplier<float>*> (tracks[i].get());
        for (int c = 0; c < count; ++c)
            map.push_back ({ supplier, firstChannel });

        firstChannel += count;
        if (tracks[i] != nullptr)
            total += count;
    }
}

juce::String MultiMixer::getTrackName (int index) const
{
    return juce::isPositiveAndBelow (index, (int) trackNames.size()) ? trackNames[(size_t) index] : juce::String();
}

void MultiMixer::setTrackName (int index, const juce::String& name)
{
    if (juce::isPositiveAndBelow (index, (int) trackNames.size()))
        trackNames[(size_t) index] = name;
}

//==============================================================================
MultiMixer::TrackControls* MultiMixer::controlsFor (int index) const noexcept
{
    // Only indices from the last setTracks have controls.
    return juce::isPositiveAndBelow (index, numControls) ? &controls[(size_t) index] : nullptr;
}

void MultiMixer::setTrackGain (int index, float gain) noexcept
{
    // Relaxed order is enough: each value stands alone, and the mix reads it again for every
    // piece.
    if (auto* c = controlsFor (index))
        c->gain.store (gain, std::memory_order_relaxed);
}

void MultiMixer::setTrackPan (int index, float pan) noexcept
{
    if (auto* c = controlsFor (index))
        c->pan.store (pan, std::memory_order_relaxed);
}

void MultiMixer::setTrackMute (int index, bool muted) noexcept
{
    if (auto* c = controlsFor (index))
        c->muted.store (muted, std::memory_order_relaxed);
}

float MultiMixer::getTrackGain (int index) const noexcept
{
    const auto* c = controlsFor (index);
    // Out of range reads as the neutral gain 1.
    return c != nullptr ? c->gain.load (std::memory_order_relaxed) : 1.0f;
}

float MultiMixer::getTrackPan (int index) const noexcept
{
    const auto* c = controlsFor (index);
    return c != nullptr ? c->pan.load (std::memory_order_relaxed) : 0.0f;
}

bool MultiMixer::isTrackMuted (int index) const noexcept
{
    const auto* c = controlsFor (index);
    return c != nullptr && c->muted.load (std::memory_order_relaxed);
}

//==============================================================================
void MultiMixer::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    // Twice the expected block, at least 1: 512 gives room for 1024 samples.
    const auto wantedSamples = 2 * juce::jmax (1, samplesPerBlockExpected);
    auto wantedChannels = 2;
    // At least 2 channels and at most 31, otherwise the widest track: counts {1, 6} give 6.
    for (auto count : trackChannelCounts)
        wantedChannels = juce::jmax (wantedChannels, juce::jmin (count, maxMixChannels));

    // The work buffer only grows, and it is allocated outside the lock: the mix only waits for the swap.
    juce::AudioBuffer<float> replacement;
    // The buffer grows in each dimension separately: an old 2 × 2048 buffer with a request for 6 ×
    // 1024 becomes 6 × 2048.
    const auto grow = mixBuffer.getNumChannels() < wantedChannels || mixBuffer.getNumSamples() < wantedSamples;
    if (grow)
        replacement.setSize (juce::jmax (wantedChannels, mixBuffer.getNumChannels()),
                             juce::jmax (wantedSamples, mixBuffer.getNumSamples()));

    const juce::ScopedLock sl (lock);

    if (grow)
        std::swap (mixBuffer, replacement);

    blockSize = samplesPerBlockExpected;
    sampleRate = newSampleRate;

    // Tracks are prepared under the lock, so the mix comes out silent while they prepare.
    for (auto& track : tracks)
        if (track != nullptr)
            track->prepareToPlay (samplesPerBlockExpected, newSampleRate);

    prepared = true;
}

void MultiMixer::releaseResources()
{
    std::vector<TrackSource> released;
    juce::AudioBuffer<float> oldBuffer;

    {
        const juce::ScopedLock sl (lock);

        for (auto& track : tracks)
            if (track != nullptr)
                track->releaseResources();

        // Only the sources go; channel counts, names and controls stay.
        released.swap (tracks);
        channelMap.clear();
        std::swap (mixBuffer, oldBuffer);
        // Zero samples of capacity make getNextAudioBlock return silence.
        mixBuffer.setSize (2, 0);
        prepared = false;
        // With no tracks left, the cached length and position become 0.
        rememberLength();
        rememberPosition();
    }
    // The tracks and the old work buffer are freed here, outside the lock.
}

//==============================================================================
void MultiMixer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The audio thread never waits: if another thread holds the lock, the block is cleared and
    // returned.
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked())
    {
        if (! info.buffer->hasBeenCleared())
            info.clearActiveBufferRegion();
        return;
    }

    // A seek deferred by a busy lock is carried out before any track is read.
    applyPendingSeek();
    info.clearActiveBufferRegion();

    // Output channels, at least 1 and no more than the work buffer has: a stereo output with a
    // 6-channel work buffer mixes 2 channels.
    const auto chans = juce::jmin (juce::jmax (1, info.buffer->getNumChannels()), mixBuffer.getNumChannels());
    const auto capacity = mixBuffer.getNumSamples();

    // Without tracks, or before prepareToPlay sized the work buffer, the block stays silent.
    if (tracks.empty() || capacity == 0 || chans == 0)
        return;

    // With room for 1024 samples, a block of 2500 is mixed as 1024, 1024 and 452.
    for (int done = 0; done < info.numSamples;)
    {
        const auto piece = juce::jmin (capacity, info.numSamples - done);
        mixPiece (*info.buffer, info.startSample + done, piece, chans);
        done += piece;
    }

    // Caches the advanced position for callers that cannot take the lock.
    rememberPosition();
}

void MultiMixer::mixPiece (juce::AudioBuffer<float>& out, int start, int numSamples, int numChannels) noexcept
{
    // work uses mixBuffer's channel pointers without allocating, and each track overwrites it from
    // sample 0.
    juce::AudioBuffer<float> work (mixBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    const auto outChannels = juce::jmin (numChannels, out.getNumChannels());

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        if (tracks[i] == nullptr)
            continue;

        // Muted tracks are read too, so that every track stays at the same position.
        tracks[i]->getNextAudioBlock (juce::AudioSourceChannelInfo (&work, 0, numSamples));

        const auto& c = controls[i];
        if (c.muted.load (std::memory_order_relaxed))
            continue;

        const auto gain = c.gain.load (std::memory_order_relaxed);

        // Pan applies to the first two channels only; further channels get gain alone, and a mono
        // mix gets gain without pan.
        if (numChannels >= 2)
        {
            applyPanAndGain (work, c.pan.load (std::memory_order_relaxed), gain);
            for (int ch = 2; ch < numChannels; ++ch)
                work.applyGain (ch, 0, numSamples, gain);
        }
        else
        {
            work.applyGain (gain);
        }

        // Each unmuted track is added into the output at the block's offset.
        for (int ch = 0; ch < outChannels; ++ch)
            out.addFrom (ch, start, work, ch, 0, numSamples);
    }
}

//==============================================================================
void MultiMixer::setNextReadPosition (juce::int64 newPosition)
{
    if (isMessageThread())
    {
        const juce::ScopedLock sl (lock);
        // Clears any deferred seek, so that an older one cannot override this one at the next mix.
        pendingSeek.store (noPendingSeek);
        seekTracks (newPosition);
        return;
    }

    const juce::ScopedTryLock sl (lock);

    if (sl.isLocked())
    {
        pendingSeek.store (noPendingSeek);
        seekTracks (newPosition);
    }
    else
    {
        // The track list is being rebuilt; the next mix carries the seek out.
        pendingSeek.store (newPosition);
        lastPosition.store (newPosition);
    }
}

juce::int64 MultiMixer::getNextReadPosition() const
{
    // A pending seek is reported first, since it is where the tracks will be after the next mix.
    if (const auto pending = pendingSeek.load(); pending != noPendingSeek)
        return pending;

    if (isMessageThread())
    {
        const juce::ScopedLock sl (lock);
        rememberPosition();
        return lastPosition.load();
    }

    // Off the message thread, the cache is refreshed only when the lock is free; otherwise the
    // last known value is returned.
    if (const juce::ScopedTryLock sl (lock); sl.isLocked())
        rememberPosition();

    return lastPosition.load();
}

juce::int64 MultiMixer::getTotalLength() const
{
    if (isMessageThread())
    {
        const juce::ScopedLock sl (lock);
        rememberLength();
        return lastLength.load();
    }

    if (const juce::ScopedTryLock sl (lock); sl.isLocked())
        rememberLength();

    return lastLength.load();
}

void MultiMixer::seekTracks (juce::int64 position) noexcept
{
    for (auto& track : tracks)
        if (track != nullptr)
            track->setNextReadPosition (position);

    rememberPosition();
}

void MultiMixer::applyPendingSeek() noexcept
{
    // The exchange takes and clears the seek in one step: a seek stored during it is either
    // applied now or left for the next mix.
    if (const auto pending = pendingSeek.exchange (noPendingSeek); pending != noPendingSeek)
        seekTracks (pending);
}

int MultiMixer::findLongestTrack() const noexcept
{
    int longest = -1;
    juce::int64 longestLength = -1;

    // Stems of one song may differ by a few samples (encoder padding); the longest one sets the length,
    // so that no stem is cut short.
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        if (tracks[i] == nullptr)
            continue;

        // A strict comparison keeps the earlier track when lengths tie.
        if (const auto length = tracks[i]->getTotalLength(); length > longestLength)
        {
            longest = (int) i;
            longestLength = length;
        }
    }

    return longest;
}

void MultiMixer::rememberPosition() const noexcept
{
    const auto longest = findLongestTrack();
    lastPosition.store (longest >= 0 ? tracks[(size_t) longest]->getNextReadPosition() : 0);
}

void MultiMixer::rememberLength() const noexcept
{
    const auto longest = findLongestTrack();
    lastLength.store (longest >= 0 ? tracks[(size_t) longest]->getTotalLength() : 0);
}

//==============================================================================
juce::Range<float> MultiMixer::getMinMax (int channel, int startSample, int numSamples) const
{
    // A channel outside the map gives an empty range.
    if (! juce::isPositiveAndBelow (channel, (int) channelMap.size()))
        return {};

    const auto& entry = channelMap[(size_t) channel];

    // A slot without a source keeps its channels in the map but has no peaks.
    if (entry.supplier == nullptr)
        return {};

    // The mixer channel is turned into the track's own channel: mixer channel 2 with firstChannel
    // 2 asks the track for channel 0.
    return entry.supplier->getMinMax (channel - entry.firstChannel, startSample, numSamples);
}
