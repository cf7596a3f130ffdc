/*
 * Provides what the playlist tests build on: a song opener that records its calls, and a private
 * folder tree with its own settings file and a playlists model wired to those settings and to
 * scripted prompts. Tests write songs and playlist files through PlaylistFolders, then read
 * results back through the model or the opener's record.
 */
#pragma once

#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "playlists/PlaylistsDataModel.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

namespace playlisttest
{
/** Opens songs as the application would, remembering what it was asked. */
struct FakeOpener : PlaylistsDataModel::SongOpener
{
    bool isSongLoading() const override { return loading; }
    juce::File getOpenSongFile() const override { return open; }

    // When refuse is set, the call fails and records nothing. Otherwise it appends the bare name,
    // with " play" when loadMode is 2 (so D.song becomes "D play"), and stores the file as the
    // open song. That is how a repeated open of the same song is recognised.
    bool openSong (const juce::File& songFile, int loadMode) override
    {
        if (refuse)
            return false;

        opened.add (songFile.getFileNameWithoutExtension() + (loadMode == 2 ? " play" : ""));
        open = songFile;
        return true;
    }

    // Only the number of calls is recorded.
    void togglePlayPause() override { ++toggles; }

    bool loading = false, refuse = false;
    juce::File open;
    juce::StringArray opened;
    int toggles = 0;
};

/** A song folder, a playlist folder and settings of the test's own, with a playlists model on them. */
struct PlaylistFolders
{
    explicit PlaylistFolders (const juce::String& name)
        : root (testsupport::freshOutputFolder ("Playlists_" + name))
    {
        songs.createDirectory();
        lists.createDirectory();

        juce::PropertiesFile::Options options;
        options.applicationName = "Settings";
        options.filenameSuffix = ".settings";
        // Settings are stored under the test's own root, with the song folder pointing at its
        // Songs directory.
        options.folderName = root.getChildFile ("settings").getFullPathName();
        settings = std::make_unique<AppSettings> (options);
        settings->m_appSettings.setProperty (IDs::SongDir, songs.getFullPathName(), nullptr);

        model.setSettings (settings.get());
        model.setPromptService (&prompts);
    }

    // The model's settings pointer is cleared before the members, including the settings, are
    // destroyed.
    ~PlaylistFolders() { model.setSettings (nullptr); }

    /** "<songs>/<path>.qvsong/<name>.song" naming the audio file (none: no audio). */
    juce::File writeSong (const juce::String& path, const juce::File& audio = {}, const juce::String& songName = {}) const
    {
        const auto bundle = songs.getChildFile (path + ".qvsong");
        bundle.createDirectory();
        juce::XmlElement xml ("SongData");
        xml.setAttribute ("audioFilename", audio.getFullPathName());
        xml.setAttribute ("songName", songName);
        // The song file takes the bundle's last name, so "A" becomes Songs/A.qvsong/A.song.
        const auto file = bundle.getChildFile (bundle.getFileNameWithoutExtension() + ".song");
        xml.writeTo (file);
        return file;
    }

    juce::File writePlaylist (const juce::String& fileName, const juce::String& text) const
    {
        const auto file = lists.getChildFile (fileName);
        file.replaceWithText (text);
        return file;
    }

    static juce::String bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.toString();
    }

    juce::File root;
    // These folders are declared after root, so root is set before they are derived from it.
    juce::File songs { root.getChildFile ("Songs") };
    juce::File lists { root.getChildFile ("Playlists") };
    std::unique_ptr<AppSettings> settings;
    ScriptedPromptService prompts;
    // The model is declared last, so it is built after the settings and prompts it uses and
    // destroyed before them.
    PlaylistsDataModel model;
};
} // namespace playlisttest
