#pragma once

#include <juce_core/juce_core.h>

/** What a song file says about its song without opening it as a document: for playlists and
    previews, which show many songs that are not open. */
struct SongFileSummary
{
    juce::String songName;
    juce::String album;
    juce::String artist;
};

/** The song's audio file path, resolved against the song file (empty when the file is not a song
    file or names no audio that can be found), and, when asked for, the song's name, album and
    artist. Reads only the song file's root element. */
juce::String readSongFileSummary (const juce::File& songFile, SongFileSummary* summary = nullptr);
