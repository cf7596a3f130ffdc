/*
 * Fills a tag block from an audio file through TagLib. The generic tag supplies the common fields,
 * the file's property map supplies the composer and label, and readCover picks the embedded
 * picture according to the file's concrete type. Every picture reader goes through take, which
 * fills the cover block only while it is empty, so the first picture found in read order is kept
 * and later ones are ignored.
 */
#include "models/MusicTrackInfo.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

namespace
{
// toCString(true) yields UTF-8, and it is decoded as UTF-8 so that non-ASCII tag text survives.
juce::String toJuce (const TagLib::String& s) { return juce::String::fromUTF8 (s.toCString (true)); }

void take (juce::MemoryBlock& target, const TagLib::ByteVector& bytes)
{
    if (target.isEmpty() && ! bytes.isEmpty())
        target.replaceAll (bytes.data(), bytes.size());
}

void readApeCover (TagLib::APE::Tag* tag, juce::MemoryBlock& cover)
{
    if (tag == nullptr)
        return;

    const auto& items = tag->itemListMap();
    const auto found = items.find ("COVER ART (FRONT)");

    if (found == items.end())
        return;

    // The item holds a file name, a zero byte and then the picture.
    const auto data = found->second.binaryData();
    // find returns -1 when the item holds no zero byte, and such an item gives no cover.
    const auto nameEnd = data.find ('\0');

    if (nameEnd >= 0)
        take (cover, data.mid ((unsigned int) nameEnd + 1));
}

void readId3Cover (TagLib::ID3v2::Tag* tag, juce::MemoryBlock& cover)
{
    if (tag != nullptr)
        for (auto* frame : tag->frameList ("APIC"))
            if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*> (frame))
                take (cover, picture->picture());
}

void readCover (TagLib::File* file, juce::MemoryBlock& cover)
{
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*> (file))
    {
        // ID3v2 is read before APE, so an MP3 with pictures in both tags keeps the ID3v2 picture.
        readId3Cover (mpeg->ID3v2Tag(), cover);
        readApeCover (mpeg->APETag(), cover);
    }
    else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*> (file))
    {
        if (auto* tag = mp4->tag(); tag != nullptr && tag->contains ("covr"))
            for (const auto& art : tag->item ("covr").toCoverArtList())
                take (cover, art.data());
    }
    else if (auto* asf = dynamic_cast<TagLib::ASF::File*> (file))
    {
        if (auto* tag = asf->tag(); tag != nullptr && tag->contains ("WM/Picture"))
            for (const auto& attribute : tag->attribute ("WM/Picture"))
                take (cover, attribute.toPicture().picture());
    }
    else if (auto* ape = dynamic_cast<TagLib::APE::File*> (file))
    {
        readApeCover (ape->APETag(), cover);
    }
    else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*> (file))
    {
        readId3Cover (wav->ID3v2Tag(), cover);
    }
    else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*> (file))
    {
        readId3Cover (aiff->tag(), cover);
    }
    else if (auto* flac = dynamic_cast<TagLib::FLAC::File*> (file))
    {
        for (auto* picture : flac->pictureList())
            take (cover, picture->data());
    }
}
} // namespace

bool readAudioFileTags (const juce::String& path, MusicTrackTags& tags)
{
    TagLib::FileRef ref (path.toRawUTF8());

    // A null reference, or one without a file, means TagLib could not open or recognise the file;
    // the tag block is then left as it was.
    if (ref.isNull() || ref.file() == nullptr)
        return false;

    if (auto* tag = ref.tag())
    {
        tags.title = toJuce (tag->title());
        tags.artist = toJuce (tag->artist());
        // The album artist is copied from the artist, because the generic tag offers no separate
        // field for it.
        tags.albumArtist = tags.artist;
        tags.album = toJuce (tag->album());
        tags.genre = toJuce (tag->genre());
        tags.comment = toJuce (tag->comment());
        // TagLib reports 0 for a missing year or track number, so these fields read 0 then.
        tags.year = (int) tag->year();
        tags.trackNumber = (int) tag->track();

        const auto properties = ref.file()->properties();
        // Several values of one property are joined with a comma and a space, so two composers
        // become "A, B".
        if (properties.contains ("COMPOSER"))
            tags.composer = toJuce (properties["COMPOSER"].toString (", "));
        if (properties.contains ("LABEL"))
            tags.label = toJuce (properties["LABEL"].toString (", "));
    }

    // The cover is read even when the file has no generic tag.
    readCover (ref.file(), tags.coverArtData);
    return true;
}
