/*
 * Helpers that create playlists and add files to them, shared by context menus. createNewPlaylist
 * and selectFromAllPlaylistsAndAdd open non-blocking dialogs. Their callbacks hold weak references
 * to the model and call finishNewPlaylist or addFilesToPlaylistFile. Both pass each file to
 * addFileToPlaylist, which walks folders, adds song files directly and turns readable audio files
 * into written song files first. Each song is saved into the playlist as soon as it is added.
 * confirmAddingFolders is a separate question that callers can ask beforehand.
 */
#include "playlists/PlaylistMenuHelpers.h"

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "document/AppSettings.h"
#include "document/SongBundles.h"
#include "document/SongDocument.h"
#include "playlists/PlaylistPropertiesDialog.h"
#include "playlists/PlaylistSelectDialog.h"
#include "playlists/PlaylistsDataModel.h"

namespace PlaylistMenuHelpers
{
namespace
{
void appendAndSave (Playlist& playlist, const juce::File& songFile)
{
    // The playlist is written after every single song, so adding a folder of N songs saves the
    // file N times.
    playlist.addSong (songFile.getFullPathName(), -1, true);
    playlist.save();
}

// Returns the song file already kept for the audio file when one exists. Otherwise it builds a
// song in a fresh SongDocument and writes it. It returns an empty File when there is no
// application or when creating or writing fails, and callers read that as "skip this file".
juce::File songFileForNewAudio (const juce::File& audioFile)
{
    auto* app = TheApp::getApp();
    if (app == nullptr)
        return {};

    const auto existing = getSongFileForAudioFile (audioFile);
    if (existing.existsAsFile())
        return existing;

    SongDocument document (app->m_audioModel, juce::File(), 0);
    if (const auto made = createSongFileForAudio (document, audioFile); made.failed())
    {
        // DBG prints only in debug builds; the write failure below is logged in every build.
        DBG ("Playlist: no song for " << audioFile.getFullPathName() << ": " << made.getErrorMessage());
        return {};
    }

    // A song that could not be written must not go into the playlist as if it had been.
    if (const auto written = document.writeSongFile(); written.failed())
    {
        juce::Logger::writeToLog ("Playlist: could not write the song for " + audioFile.getFullPathName() + ": "
                                  + written.getErrorMessage());
        return {};
    }

    return document.getFile();
}

// An audio file counts as readable only when the engine finds a format for it. It is false without
// an application or engine, so such files are skipped.
bool isReadableAudio (const juce::File& file)
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_audioEngine != nullptr && app->m_audioEngine->findFormatForFile (file) != nullptr;
}
} // namespace

juce::File proposeNewPlaylistFile (const juce::File& fallbackFolder, const juce::File& folder)
{
    auto target = folder;

    // An unset or missing folder falls back to fallbackFolder, created here. An existing file
    // gives its parent folder, and an existing directory is used as is.
    if (target == juce::File() || ! target.exists())
    {
        target = fallbackFolder;
        target.createDirectory();
    }
    else if (! target.isDirectory())
    {
        target = target.getParentDirectory();
    }

    // The true argument numbers taken names in brackets.
    return target.getNonexistentChildFile ("playlist", ".qvpl", true);
}

bool finishNewPlaylist (PlaylistsDataModel& model, const juce::File& proposal, const juce::String& name,
                        const juce::String& description, const std::vector<juce::File>& files, bool songFilesOnly)
{
    // Only the proposal's folder is passed on; the name comes from the dialog. An empty File from
    // the model means nothing was written, and no files are added.
    if (model.createNewPlaylist (proposal.getParentDirectory(), name, description) == juce::File())
        return false;

    // Files go to whatever the model reports as active after creation. With no active playlist,
    // true is still returned with nothing added.
    if (const auto playlist = model.getActivePlaylist())
        for (const auto& file : files)
            addFileToPlaylist (file, playlist, false, songFilesOnly);

    return true;
}

juce::DialogWindow* createNewPlaylist (PlaylistsDataModel* model, juce::File fallbackFolder, juce::File folder,
                                       const std::vector<juce::File>& files, bool, bool songFilesOnly, juce::Component*)
{
    // A null model opens no dialog and returns nullptr.
    if (model == nullptr)
        return nullptr;

    const auto proposal = proposeNewPlaylistFile (fallbackFolder, folder);
    // The model may be destroyed before the user answers; the callback checks the weak reference
    // first.
    juce::WeakReference<PlaylistsDataModel> weakModel (model);

    return PlaylistPropertiesDialog::ShowDialog (
        "Create New Playlist", proposal.getFileNameWithoutExtension(), {},
        [weakModel, proposal, files, songFilesOnly] (int result, const juce::String& name, const juce::String& description)
        {
            // Result 1 is Ok; a cancel changes nothing.
            if (result == 1 && weakModel != nullptr)
                finishNewPlaylist (*weakModel.get(), proposal, name, description, files, songFilesOnly);
        },
        false);
}

bool addFilesToPlaylistFile (PlaylistsDataModel& model, const juce::File& playlistFile,
                             const std::vector<juce::File>& files, bool songFilesOnly)
{
    // The playlist is recorded among the recent ones before loading, so this happens even when
    // loading fails and false is returned.
    model.addToRecentPlaylists (playlistFile);
    const auto playlist = model.loadPlaylist (playlistFile);
    if (playlist == nullptr)
        return false;

    for (const auto& file : files)
        addFileToPlaylist (file, playlist, false, songFilesOnly);
    return true;
}

void selectFromAllPlaylistsAndAdd (PlaylistsDataModel* model, const std::vector<juce::File>& files, bool, bool songFilesOnly)
{
    if (model == nullptr)
        return;

    // The folder setting may have changed since start-up.
    auto folder = model->getPlaylistFolder();
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
        folder = juce::File (app->m_settings->getPlaylistDir());

    juce::WeakReference<PlaylistsDataModel> weakModel (model);
    PlaylistSelectDialog::ShowDialog ("Select Playlist to add file to", folder,
                                      [weakModel, files, songFilesOnly] (int result, const juce::String& path)
                                      {
                                          // The path is checked again here, so only an existing
                                          // playlist file reaches addFilesToPlaylistFile.
                                          if (result == 1 && weakModel != nullptr && PlaylistSelectDialog::isPlaylistChoice (path))
                                              addFilesToPlaylistFile (*weakModel.get(), juce::File (path), files, songFilesOnly);
                                      });
}

void addFileToPlaylist (juce::File file, std::shared_ptr<Playlist> playlist, bool, bool songFilesOnly)
{
    // A null playlist, an empty path or a missing file is ignored.
    if (playlist == nullptr || file.getFullPathName().isEmpty() || ! file.exists())
        return;

    if (file.isDirectory())
    {
        // The walk is recursive and yields files only, so the recursive call never takes this
        // branch again. Without songFilesOnly, every file is yielded and filtered by the checks
        // below.
        for (const auto& entry : juce::RangedDirectoryIterator (file, true, songFilesOnly ? "*.song" : "*.*",
                                                                juce::File::findFiles))
            addFileToPlaylist (entry.getFile(), playlist, false, songFilesOnly);
        return;
    }

    if (file.hasFileExtension (".song"))
    {
        appendAndSave (*playlist, file);
        return;
    }

    if (! isReadableAudio (file))
        return;

    // An empty File means no song could be found or written, and nothing is added.
    if (const auto songFile = songFileForNewAudio (file); songFile != juce::File())
        appendAndSave (*playlist, songFile);
}

bool confirmAddingFolders (const std::vector<juce::File>& files, bool skip, PromptService* prompts)
{
    if (skip)
        return true;

    int folders = 0, others = 0;
    // Each entry increments exactly one of the two counters.
    for (const auto& file : files)
        ++(file.isDirectory() ? folders : others);

    if (folders == 0)
        return true;

    // Folders exist here, so a single entry must be a folder. More entries get the mixed message
    // when any plain file is among them, otherwise the folders-only message.
    const auto* message = files.size() == 1 ? "Are you sure you want to add ALL songs in this FOLDER to the playlist?"
                          : others > 0 ? "Are you sure you want to add the selected files and ALL songs from the selected folders to the playlist?"
                                       : "Are you sure you want to add ALL songs from the selected folders to the playlist?";

    if (prompts == nullptr)
        if (auto* app = TheApp::getApp())
            prompts = app->m_alerts;

    // With no prompt service at all the answer is no, so folders are never added unasked.
    if (prompts == nullptr)
        return false;

    return prompts->confirm ("Add to Playlist", message, "Yes", "No", PromptService::Icon::question);
}
} // namespace PlaylistMenuHelpers
