#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class SongDocument;

/** Where songs live on disk and how new ones are made.

    A song is a bundle folder "N.qvsong" holding the song file "N.song" (and maybe its stems and a copy
    of its audio); an older song is a bare "N.song" file. New songs go below the songs folder, in the
    folder that mirrors the audio file's folder below the audio (or other) folder, unless mirroring is
    switched off. Message thread only.
*/

/** What the file browser and the playlists show of a song without opening it. */
struct SongFileSummary
{
    juce::String songName;
    juce::String albumName;
    juce::String artistName;
};

/** The song file of an audio file or of a folder of stems: an existing bundle's song file, else the
    path of an existing or new bare song file. An existing song made for another audio file of the
    same name is never taken: a free name "N (2)", "N (3)"... is chosen instead. */
juce::File getSongFileForAudioFile (const juce::File& audioFile);

/** Turns a freshly constructed document without a file into a new, changed song for the audio file. */
juce::Result createSongFileForAudio (SongDocument& document, const juce::File& audioFile);

/** The same for stem files lying in one folder (at least one); the song's audio is that folder. */
juce::Result createSongFileForExternalStems (SongDocument& document, const std::vector<juce::File>& stemFiles);

/** The absolute path of the song's audio file (empty when it cannot be found, or when the file is not
    a song file) and, when asked, the song's names; a file that is not a song leaves the summary alone. */
juce::String readSongFileSummary (const juce::File& songFile, SongFileSummary* summary = nullptr);

/** A folder name safe to create: without " # @ , ; : < > * ^ | ?, keeping a drive prefix such as "C:",
    at most 1024 characters after it; empty for a bare drive prefix. */
juce::String makeLegalFolderName (const juce::String& name);
