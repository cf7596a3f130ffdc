/*
 * Reads the tags, audio properties and cover pictures of audio files on a juce::TimeSliceThread,
 * handling one request per slice. addRequest queues a path under one lock and registers the reader
 * with the thread. useTimeSlice takes the oldest request, builds a MusicTrackInfo with read and,
 * under a second lock, stores it with its callback in the result list, then sends a change
 * message. The owner collects the results with takeResults. Tags and cover bytes come from TagLib,
 * and each file type keeps its picture in its own kind of tag. Mode 2 and above also decodes the
 * picture, scales a thumbnail and derives colours, sharing the images through juce::ImageCache.
 */
#include "document/MusicTrackInfoReader.h"

#include "models/ImagePalette.h"
#include "stems/AudioFilesInFolder.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

namespace
{
juce::String toJuce (const TagLib::String& text)
{
    // toCString (true) gives UTF-8 bytes, which fromUTF8 decodes.
    return juce::String::fromUTF8 (text.toCString (true));
}

juce::String joinValues (const TagLib::PropertyMap& properties, const char* key)
{
    // A missing key gives an empty string; several values are joined with a blank.
    const auto found = properties.find (key);
    if (found == properties.end())
        return {};

    return toJuce (found->second.toString (" "));
}

void copyBytes (const TagLib::ByteVector& data, std::vector<uint8_t>& bytes)
{
    // Replaces the vector's contents; an empty ByteVector leaves it empty.
    bytes.assign (reinterpret_cast<const uint8_t*> (data.data()), reinterpret_cast<const uint8_t*> (data.data()) + data.size());
}

/** The embedded cover of a file of any kind the tag library knows. */
void readCover (TagLib::File* file, std::vector<uint8_t>& bytes)
{
    using MusicTrackInfoReaderT = MusicTrackInfoReader;

    // The casts try each file type in turn and the first match wins; for other types the bytes
    // stay as they were, which readAudioFileTags has already cleared. For MPEG the APE tag is read
    // only when the ID3v2 tag yields no picture.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*> (file))
    {
        if (! MusicTrackInfoReaderT::readId3v2CoverArt (mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag() : nullptr, bytes))
            MusicTrackInfoReaderT::readApeCoverArt (mpeg->hasAPETag() ? mpeg->APETag() : nullptr, bytes);
    }
    else if (auto* flac = dynamic_cast<TagLib::FLAC::File*> (file))
    {
        // The FLAC file's own picture blocks come first, and only the first of them is used; the
        // ID3v2 tag is the fallback.
        const auto pictures = flac->pictureList();
        if (! pictures.isEmpty())
            copyBytes (pictures.front()->data(), bytes);
        else if (flac->hasID3v2Tag())
            MusicTrackInfoReaderT::readId3v2CoverArt (flac->ID3v2Tag(), bytes);
    }
    else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*> (file))
    {
        // Takes the first picture of the MP4 "covr" item.
        if (auto* tag = mp4->tag(); tag != nullptr && tag->contains ("covr"))
            if (const auto covers = tag->item ("covr").toCoverArtList(); ! covers.isEmpty())
                copyBytes (covers.front().data(), bytes);
    }
    else if (auto* asf = dynamic_cast<TagLib::ASF::File*> (file))
    {
        // Takes the first "WM/Picture" attribute, and only when it holds a valid picture.
        if (auto* tag = asf->tag(); tag != nullptr && tag->attributeListMap().contains ("WM/Picture"))
            if (const auto attributes = tag->attribute ("WM/Picture"); ! attributes.isEmpty())
                if (const auto picture = attributes.front().toPicture(); picture.isValid())
                    copyBytes (picture.picture(), bytes);
    }
    else if (auto* ape = dynamic_cast<TagLib::APE::File*> (file))
    {
        MusicTrackInfoReaderT::readApeCoverArt (ape->hasAPETag() ? ape->APETag() : nullptr, bytes);
    }
    else if (auto* mpc = dynamic_cast<TagLib::MPC::File*> (file))
    {
        MusicTrackInfoReaderT::readApeCoverArt (mpc->hasAPETag() ? mpc->APETag() : nullptr, bytes);
    }
    else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*> (file))
    {
        if (wav->hasID3v2Tag())
            MusicTrackInfoReaderT::readId3v2CoverArt (wav->ID3v2Tag(), bytes);
    }
    else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*> (file))
    {
        // For AIFF, tag() is passed as the ID3v2 tag.
        if (aiff->hasID3v2Tag())
            MusicTrackInfoReaderT::readId3v2CoverArt (aiff->tag(), bytes);
    }
}
} // namespace

// Only a reference is kept, so the thread must outlive the reader.
MusicTrackInfoReader::MusicTrackInfoReader (juce::TimeSliceThread& thread)
    : m_thread (thread)
{
}

MusicTrackInfoReader::~MusicTrackInfoReader()
{
    // Waits for a slice in progress; what is still queued is dropped unanswered.
    m_thread.removeTimeSliceClient (this);
}

void MusicTrackInfoReader::addRequest (const juce::String& path, int mode, Callback callback)
{
    bool wasEmpty = false;
    {
        const juce::ScopedLock sl (m_requestLock);
        wasEmpty = m_requests.empty();
        m_requests.push_back ({ path, mode, std::move (callback) });
    }

    // Only a first request needs registering: useTimeSlice returns -1 on an empty queue, and the
    // thread then drops the reader, while a non-empty queue means it is still registered.
    if (wasEmpty)
    {
        // A slice that has just found the queue empty may be about to leave the thread's list.
        // Removing first waits for that slice, so the request cannot be left without a reader.
        m_thread.removeTimeSliceClient (this);
        m_thread.addTimeSliceClient (this);
    }
}

std::vector<MusicTrackInfoReader::Result> MusicTrackInfoReader::takeResults()
{
    const juce::ScopedLock sl (m_resultLock);
    // Hands the list over and leaves an empty one, so each result is taken only once.
    return std::exchange (m_results, {});
}

int MusicTrackInfoReader::useTimeSlice()
{
    // The request is copied out under the lock and read after the lock is released, so addRequest
    // never waits for a file to be read.
    Request request;
    bool wasOnlyOne = false;
    {
        const juce::ScopedLock sl (m_requestLock);
        if (m_requests.empty())
            return -1;

        request = m_requests.front();
        wasOnlyOne = m_requests.size() == 1;
        m_requests.erase (m_requests.begin());
    }

    auto info = read (request);
    {
        const juce::ScopedLock sl (m_resultLock);
        m_results.push_back ({ std::move (info), std::move (request.callback) });
    }
    sendChangeMessage();

    // Waits 500 ms after emptying the queue and otherwise asks to run again at once. A request
    // added during the wait finds the queue empty and registers the reader again, while a call
    // that still finds the queue empty returns -1.
    return wasOnlyOne ? 500 : 0;
}

std::shared_ptr<MusicTrackInfo> MusicTrackInfoReader::read (const Request& request) const
{
    auto info = std::make_shared<MusicTrackInfo>();
    info->path = request.path;
    // Default colours give records without pictures defined values.
    info->colours.fill (juce::Colour());

    const juce::File requested (request.path);
    auto file = requested;
    // A folder stands for its first audio file. A folder with no audio files fails existsAsFile,
    // so nothing is read: the status stays ok and tagsValid stays false.
    if (requested.isDirectory())
        if (const auto audioFiles = findAudioFilesInFolder (requested); ! audioFiles.empty())
            file = audioFiles.front();

    if (file.existsAsFile())
    {
        MusicTrackTags tags;
        // The tags are stored even after a failure, as far as they were filled in.
        try
        {
            if (! readAudioFileTags (file.getFullPathName(), tags))
                info->status = MusicTrackInfo::cannotOpen;
        }
        catch (...)
        {
            // Through the log, which any thread may use, rather than the message thread's console.
            juce::Logger::writeToLog ("Failed to get audio file tags.");
            info->status = MusicTrackInfo::readingFailed;
        }

        info->tags = std::move (tags);
        info->tagsValid = info->status == MusicTrackInfo::ok;
        // The fallback uses the requested name, so for a folder the title is the folder's name.
        if (info->tags.title.isEmpty())
            info->tags.title = requested.getFileNameWithoutExtension();
    }

    // Modes below 2 leave the images empty. imagesLoaded is set even when no cover turns up.
    if (request.mode >= 2)
    {
        info->imagesLoaded = true;
        loadImages (*info);
    }

    return info;
}

void MusicTrackInfoReader::loadImages (MusicTrackInfo& info)
{
    const auto& tags = info.tags;
    // Artist "A" with album "B" gives the key "AB", so every track of that album shares the cached
    // images; without both names the requested path is the key.
    const auto artist = tags.artist.isNotEmpty() ? tags.artist : tags.albumArtist;
    const auto key = artist.isNotEmpty() && tags.album.isNotEmpty() ? artist + tags.album : info.path;

    // Tracks of one album decode and scale their picture once.
    const auto coverHash = key.hashCode64();
    auto cover = juce::ImageCache::getFromHashCode (coverHash);
    // A cache hit skips decoding even when this file has cover bytes of its own; with no hit and
    // no bytes, default colours follow.
    if (! cover.isValid() && ! tags.coverData.empty())
    {
        cover = juce::ImageFileFormat::loadFrom (tags.coverData.data(), tags.coverData.size());
        if (cover.isValid())
            juce::ImageCache::addImageToCache (cover, coverHash);
    }

    // The height check also guards the division below.
    if (! cover.isValid() || cover.getHeight() <= 0)
    {
        info.colours = getDefaultColours();
        return;
    }

    const auto thumbnailHash = (key + "_Thumbnail100").hashCode64();
    auto thumbnail = juce::ImageCache::getFromHashCode (thumbnailHash);
    if (! thumbnail.isValid())
    {
        // Keeps the aspect ratio: with a thumbnailHeight of 100, a 600 by 400 cover gives 100 ×
        // 600 / 400 = 150 pixels wide. jmax keeps at least one pixel for very tall covers.
        const auto width = (int) ((double) cover.getWidth() * thumbnailHeight / (double) cover.getHeight());
        thumbnail = cover.rescaled (juce::jmax (1, width), thumbnailHeight, juce::Graphics::highResamplingQuality);
        juce::ImageCache::addImageToCache (thumbnail, thumbnailHash);
    }

    info.cover = cover;
    info.thumbnail = thumbnail;
    // Drops a one-pixel border; the jmax calls keep images of one or two pixels from giving
    // negative sizes.
    info.paletteImage = thumbnail.getClippedImage ({ 1, 1, juce::jmax (0, thumbnail.getWidth() - 2), juce::jmax (0, thumbnail.getHeight() - 2) });
    info.colours = getImagePalette (info.paletteImage);
}

std::array<juce::Colour, 5> MusicTrackInfoReader::getDefaultColours()
{
    const juce::Colour background (0xff808080);
    // The coefficients add up to 1, so for this grey the brightness is 128 / 255 ≈ 0.502. That is
    // at least 0.5, so the text colours are black.
    const auto brightness = std::sqrt (0.241 * juce::square (background.getFloatRed())
                                       + 0.691 * juce::square (background.getFloatGreen())
                                       + 0.068 * juce::square (background.getFloatBlue()));
    const auto text = brightness >= 0.5 ? juce::Colours::black : juce::Colours::white;

    return { background, text.withAlpha ((juce::uint8) 0xcc), text.withAlpha ((juce::uint8) 0x66),
             text.withAlpha ((juce::uint8) 0x33), text.withAlpha ((juce::uint8) 0x33) };
}

bool MusicTrackInfoReader::readAudioFileTags (const juce::String& path, MusicTrackTags& tags)
{
    tags.coverData.clear();
    tags.path = path;

    // Opens with audio properties at average accuracy; a null reference means TagLib could not
    // open the file, and read then records cannotOpen.
    TagLib::FileRef ref (path.toRawUTF8(), true, TagLib::AudioProperties::Average);
    if (ref.isNull())
        return false;

    if (auto* tag = ref.tag())
    {
        tags.title = toJuce (tag->title());
        tags.artist = toJuce (tag->artist());
        tags.album = toJuce (tag->album());
        // TagLib gives 0 for a missing year, so the text is then "0".
        tags.year = juce::String (tag->year());
        tags.albumArtist = tags.artist;
        tags.genre = toJuce (tag->genre());
        tags.comment = toJuce (tag->comment());
        tags.trackNumber = tag->track();

        // The property map supplies keys that the plain Tag interface lacks, with all their
        // values.
        const auto properties = ref.file()->properties();
        tags.composer = joinValues (properties, "COMPOSER");
        tags.label = joinValues (properties, "LABEL");
    }
    else
    {
        // Without a tag the other text fields keep what the caller passed in.
        tags.year = "0";
    }

    // Without audio properties, duration, rate and channels keep their earlier values.
    if (auto* properties = ref.audioProperties())
    {
        tags.durationSeconds = (float) properties->lengthInSeconds();
        tags.sampleRate = (float) properties->sampleRate();
        tags.numChannels = properties->channels();
    }

    // The cover is sought in every opened file, even one without a tag.
    readCover (ref.file(), tags.coverData);
    return true;
}

bool MusicTrackInfoReader::readId3v2CoverArt (const TagLib::ID3v2::Tag* tag, std::vector<uint8_t>& bytes)
{
    if (tag == nullptr)
        return false;

    const auto& frames = tag->frameListMap();
    // Only the first "APIC" frame is used, whatever its picture type.
    const auto found = frames.find ("APIC");
    if (found == frames.end() || found->second.isEmpty())
        return false;

    // The cast checks that the frame stored under that id really is a picture frame before it is
    // read.
    auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*> (found->second.front());
    if (picture == nullptr)
        return false;

    copyBytes (picture->picture(), bytes);
    return true;
}

bool MusicTrackInfoReader::readApeCoverArt (const TagLib::APE::Tag* tag, std::vector<uint8_t>& bytes)
{
    if (tag == nullptr)
        return false;

    const auto& items = tag->itemListMap();
    // Only the front-cover item is read.
    const auto found = items.find ("COVER ART (FRONT)");
    if (found == items.end())
        return false;

    // A file name, a zero byte, then the picture.
    const auto value = found->second.binaryData();
    // For "cover.jpg" the zero is at 9, so the picture starts at byte 10; with no zero byte, no
    // picture is taken.
    const auto zero = value.find ('\0');
    if (zero < 0)
        return false;

    copyBytes (value.mid ((unsigned int) zero + 1), bytes);
    return true;
}
