#pragma once

#include "audio/AudioMinMaxSupplier.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

/** The stem mix: one playable source made of several track sources (the stems), each with its own
    gain, pan and mute, summed into the output block.

    Threads:
    - The mix (getNextAudioBlock) only ever try-locks the track list: while another thread rebuilds or
      prepares the mixer, the block comes out silent at once. It allocates nothing: its work buffer is
      sized by prepareToPlay, and longer blocks are mixed in pieces of that size.
    - Seeks and position or length queries lock on the message thread. On any other thread (the audio
      thread, a job) they only try-lock: a seek that finds the lock busy is kept and carried out at the
      start of the next mix, and a query that finds it busy answers with the last known value.
    - Gain, pan and mute are atomic per track, written from the message thread while the mix runs.
    - setTracks, prepareToPlay, releaseResources, the track names and the accessors of the track list
      belong to the message thread.
*/
class MultiMixer : public juce::PositionableAudioSource,
                   public AudioMinMaxSupplier<float>
{
public:
    using TrackSource = std::shared_ptr<juce::PositionableAudioSource>;

    /** Which track supplies the peaks of one mixer channel, and the track's first mixer channel. */
    struct ChannelMapEntry
    {
        AudioMinMaxSupplier<float>* supplier = nullptr;
        int firstChannel = 0;
    };

    explicit MultiMixer (double sampleRate);
    ~MultiMixer() override;

    //==============================================================================
    /** Replaces every track: one (possibly empty) source and one channel count per track. Tracks are
        named "Trk_1", "Trk_2"..., with gain 1 and pan 0, unmuted. The mixer and its tracks are left
        unprepared and the sample rate reads 44,100 until prepareToPlay. */
    void setTracks (const std::vector<TrackSource>& sources, const std::vector<int>& channelCounts);

    int getNumTracks() const noexcept { return (int) tracks.size(); }
    /** The source of a track; empty for an empty slot or an index out of range. */
    TrackSource getTrackSource (int index) const;
    /** One entry per track, also for empty slots (the count of the stem the slot stands for). */
    const std::vector<int>& getTrackChannelCounts() const noexcept { return trackChannelCounts; }
    /** The sum of the channel counts of the tracks that have a source. */
    int getTotalChannels() const noexcept { return totalChannels; }
    const std::vector<ChannelMapEntry>& getChannelMap() const noexcept { return channelMap; }

    /** Takes a track's source out of the mix; the track stays, empty, with its channel count. The
        source releases its resources after the lock is let go. Message thread. */
    void removeTrackSource (int index);

    /** Puts a source into an existing track, replacing any other: it is prepared and moved to the
        mix's position outside the lock and swapped in under it. False for an empty source or an
        index that is not a track. Message thread. */
    bool setTrackSource (int index, TrackSource source, int channels);

    /** Rebuilds the channel map and the channel total from the tracks and their channel counts. */
    void rebuildChannelMap();

    juce::String getTrackName (int index) const;
    void setTrackName (int index, const juce::String& name);

    //==============================================================================
    /** Linear gain, pan (-1 left ... 1 right) and mute of one track; an index out of range is ignored
        (and reads as gain 1, pan 0, unmuted). Lock-free. */
    void setTrackGain (int index, float gain) noexcept;
    void setTrackPan (int index, float pan) noexcept;
    void setTrackMute (int index, bool muted) noexcept;
    float getTrackGain (int index) const noexcept;
    float getTrackPan (int index) const noexcept;
    bool isTrackMuted (int index) const noexcept;

    //==============================================================================
    bool isPrepared() const noexcept { return prepared; }
    int getBlockSize() const noexcept { return blockSize; }
    double getSampleRate() const noexcept { return sampleRate; }

    //==============================================================================
    /** Prepares every track and sizes the work buffer for blocks of up to twice this size (the real-time
        processor asks for up to twice its block when playing faster). */
    void prepareToPlay (int samplesPerBlockExpected, double newSampleRate) override;
    /** Releases and drops every track; the mixer then plays silence. */
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition (juce::int64 newPosition) override;
    /** The position of the longest track; 0 without tracks. */
    juce::int64 getNextReadPosition() const override;
    /** The length of the longest track; 0 without tracks. */
    juce::int64 getTotalLength() const override;
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

    //==============================================================================
    juce::int64 getNumSamples() const override { return getTotalLength(); }
    /** The peaks of mixer channel k, from the track that channel belongs to. */
    juce::Range<float> getMinMax (int channel, int startSample, int numSamples) const override;

private:
    struct TrackControls
    {
        std::atomic<float> gain { 1.0f };
        std::atomic<float> pan { 0.0f };
        std::atomic<bool> muted { false };
    };

    static constexpr juce::int64 noPendingSeek = std::numeric_limits<juce::int64>::min();

    void mixPiece (juce::AudioBuffer<float>& out, int start, int numSamples, int numChannels) noexcept;
    void seekTracks (juce::int64 position) noexcept;
    void applyPendingSeek() noexcept;
    /** The index of the longest track with a source, -1 when none; call with the lock held. */
    int findLongestTrack() const noexcept;
    void rememberPosition() const noexcept;
    void rememberLength() const noexcept;
    TrackControls* controlsFor (int index) const noexcept;
    /** The map and total for the current tracks; call with the lock held (it allocates). */
    void makeChannelMap (std::vector<ChannelMapEntry>& map, int& total) const;

    juce::CriticalSection lock;
    juce::AudioBuffer<float> mixBuffer;
    std::vector<TrackSource> tracks;
    std::unique_ptr<TrackControls[]> controls; // gain, pan and mute, one per track of the last setTracks
    int numControls = 0;
    std::vector<juce::String> trackNames;
    std::vector<int> trackChannelCounts;
    std::vector<ChannelMapEntry> channelMap;
    bool prepared = false;
    int blockSize = 0;
    double sampleRate;
    int totalChannels = 2;

    std::atomic<juce::int64> pendingSeek { noPendingSeek };
    mutable std::atomic<juce::int64> lastPosition { 0 };
    mutable std::atomic<juce::int64> lastLength { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiMixer)
};
