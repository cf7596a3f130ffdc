#pragma once

#include "document/MusicTrackInfo.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace TagLib
{
namespace ID3v2 { class Tag; }
namespace APE { class Tag; }
} // namespace TagLib

/** Reads the tags, cover picture, thumbnail and colours of audio files in the background, one file
    per time slice on a shared time-slice thread, and hands each result back with the callback that
    asked for it.

    addRequest and takeResults run on the message thread, useTimeSlice on the time-slice thread; each
    queue has its own lock and no code holds both. The reader's change listener takes the results on
    the message thread and calls their callbacks, so a callback never runs on the reader's thread.
    Every request is answered once, in request order; destroying the reader drops what is pending
    without calling anything.
*/
class MusicTrackInfoReader : public juce::ChangeBroadcaster,
                             public juce::TimeSliceClient
{
public:
    using Callback = std::function<void (std::shared_ptr<MusicTrackInfo>)>;

    struct Request
    {
        juce::String path;
        int mode = 2;  // 2 or more: tags and images; below 2: tags only
        Callback callback;
    };

    struct Result
    {
        std::shared_ptr<MusicTrackInfo> info;
        Callback callback;
    };

    explicit MusicTrackInfoReader (juce::TimeSliceThread& thread);
    ~MusicTrackInfoReader() override;

    /** Queues a request; the reader joins the thread when its queue was empty. */
    void addRequest (const juce::String& path, int mode, Callback callback);

    /** Moves out every result delivered so far. */
    std::vector<Result> takeResults();

    /** Reads one request: -1 when there was none, 500 after the last one, 0 when more wait. */
    int useTimeSlice() override;

    //==============================================================================
    /** Fills the tags from one file; false when the tag library cannot open it. May throw what the
        tag library throws. */
    static bool readAudioFileTags (const juce::String& path, MusicTrackTags& tags);

    /** The picture of the first "APIC" frame, whatever its type. */
    static bool readId3v2CoverArt (const TagLib::ID3v2::Tag* tag, std::vector<uint8_t>& bytes);

    /** The picture of the "COVER ART (FRONT)" item: the bytes after the file name and its zero byte. */
    static bool readApeCoverArt (const TagLib::APE::Tag* tag, std::vector<uint8_t>& bytes);

    /** The colours of a track without a cover: grey, and black or white text by its brightness. */
    static std::array<juce::Colour, 5> getDefaultColours();

    /** The height of the thumbnails. */
    static constexpr int thumbnailHeight = 100;

private:
    std::shared_ptr<MusicTrackInfo> read (const Request& request) const;
    static void loadImages (MusicTrackInfo& info);

    std::vector<Request> m_requests;
    std::vector<Result> m_results;
    juce::CriticalSection m_requestLock;
    juce::CriticalSection m_resultLock;
    juce::TimeSliceThread& m_thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MusicTrackInfoReader)
};
