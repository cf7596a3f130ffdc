#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

/** The tags and audio properties of one audio file. */
struct MusicTrackTags
{
    juce::String title;        // the file name without extension when the tag has none
    juce::String artist;
    juce::String albumArtist;  // a copy of the artist
    juce::String album;
    juce::String composer;     // the "COMPOSER" values joined with a blank
    juce::String genre;
    juce::String label;        // the "LABEL" values joined with a blank
    juce::String year;         // "0" when the tag has no year
    juce::String comment;
    unsigned int trackNumber = 0;
    std::vector<uint8_t> coverData; // the embedded cover picture as stored in the file
    float durationSeconds = 0.0f;
    float sampleRate = 0.0f;
    int numChannels = 0;
    juce::String path;         // the file the tags were read from
};

/** What the track-information reader found for one requested path. */
struct MusicTrackInfo
{
    enum Status
    {
        ok = 0,            // read, or nothing to read
        cannotOpen = 1,    // the tag library could not open the file
        readingFailed = 2  // reading threw
    };

    juce::String path;     // the requested path (a file or a folder)
    int status = ok;
    bool tagsValid = false; // set once the record holds the file's tags
    bool imagesLoaded = false;
    MusicTrackTags tags;
    juce::Image cover;
    juce::Image thumbnail;    // the cover scaled to 100 pixels high
    juce::Image paletteImage; // the thumbnail without its outermost pixel
    std::array<juce::Colour, 5> colours {}; // a background colour, then four text colours
};
