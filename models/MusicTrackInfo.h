#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** The five colours made from a cover picture, in the order the karaoke theme reads them. */
struct CoverColourScheme
{
    juce::Colour backgroundColour, primaryColour, secondaryColour, detailColour, extraColour;

    bool operator== (const CoverColourScheme&) const = default;
};

/** The tags of an audio file, as TagLib reads them. */
struct MusicTrackTags
{
    juce::String title, artist, albumArtist, album, composer, genre, label, comment;
    int year = 0;
    int trackNumber = 0;
    juce::MemoryBlock coverArtData; // the embedded picture's bytes as stored
};

/** What is known about one audio file: its tags, its cover and the colours made from the cover.
    Shared between the song-information model and the playlists' cache through std::shared_ptr;
    message thread only once it is shared. */
struct MusicTrackInfo : MusicTrackTags
{
    explicit MusicTrackInfo (juce::String audioPath = {}) : path (std::move (audioPath)) {}

    juce::String path;
    int readStatus = 0;
    bool tagsValid = false; // set once the record holds the file's tags

    juce::Image coverImage;
    juce::Image coverThumbnail;        // 102 pixels high
    juce::Image coverThumbnailCropped; // the thumbnail without its one-pixel border
    CoverColourScheme coverColours;
};

/** Reads a file's tags and its embedded cover picture (ID3v2 in MP3, WAV and AIFF; MP4; ASF; APE; FLAC)
    into the tag block; false when TagLib cannot open the file. */
bool readAudioFileTags (const juce::String& path, MusicTrackTags& tags);
