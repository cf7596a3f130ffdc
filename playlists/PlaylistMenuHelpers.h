#pragma once

#include "playlists/Playlist.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PlaylistsDataModel;
class PromptService;

/** Adding songs, audio files and folders to playlists and creating playlists: shared by the playlist
    panel's and the file browser's context menus, so none of it needs the panel. Message thread only.

    The unnamed bool arguments are kept for the callers' sake and change nothing. */
namespace PlaylistMenuHelpers
{
/** Proposes a new "playlist.qvpl" in the folder (or beside it, or in fallbackFolder) and asks for its
    name and description; on Ok the playlist is written, made active and given the files. Returns the
    dialog window, which deletes itself. */
juce::DialogWindow* createNewPlaylist (PlaylistsDataModel* model, juce::File fallbackFolder, juce::File folder,
                                       const std::vector<juce::File>& files, bool, bool songFilesOnly,
                                       juce::Component* parent);

/** The file a new playlist is proposed under: the first free "playlist.qvpl" ("playlist (2).qvpl"...)
    in folder, in folder's parent when folder is a file, or in fallbackFolder (created) when folder is
    missing. */
juce::File proposeNewPlaylistFile (const juce::File& fallbackFolder, const juce::File& folder);

/** What the new-playlist dialog's Ok does: writes the playlist in the proposal's folder, makes it active
    and adds the files to it. False, with nothing added, when the file could not be written. */
bool finishNewPlaylist (PlaylistsDataModel& model, const juce::File& proposal, const juce::String& name,
                        const juce::String& description, const std::vector<juce::File>& files, bool songFilesOnly);

/** Lets the user pick a playlist from the playlist folder and adds the files to it. */
void selectFromAllPlaylistsAndAdd (PlaylistsDataModel* model, const std::vector<juce::File>& files, bool, bool songFilesOnly);

/** What picking a playlist does: puts it first among the recent playlists and adds the files to it. */
bool addFilesToPlaylistFile (PlaylistsDataModel& model, const juce::File& playlistFile,
                             const std::vector<juce::File>& files, bool songFilesOnly);

/** Adds a song file, an audio file (through its song, made and written when there is none) or every
    such file below a folder to the playlist, saving it after each song. Anything else is skipped. */
void addFileToPlaylist (juce::File file, std::shared_ptr<Playlist> playlist, bool, bool songFilesOnly);

/** Asks before folders are added whole; true at once with skip or without folders. prompts null: the
    application's. */
bool confirmAddingFolders (const std::vector<juce::File>& files, bool skip, PromptService* prompts = nullptr);
} // namespace PlaylistMenuHelpers
