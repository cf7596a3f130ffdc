#pragma once

#include "playlists/PlaylistsDataModel.h"

class TheApp;

/** The application's side of opening the songs of a playlist: the open song document, opening
    another one and the play/pause command. */
class PlaylistSongOpener : public PlaylistsDataModel::SongOpener
{
public:
    explicit PlaylistSongOpener (TheApp& app) : m_app (app) {}

    /** Song documents are read in full when they are opened, so none is ever left half-loaded. */
    bool isSongLoading() const override { return false; }
    juce::File getOpenSongFile() const override;
    bool openSong (const juce::File& songFile, int loadMode) override;
    /** Starts or pauses the transport; without an audio device only says so in the log. */
    void togglePlayPause() override;

private:
    TheApp& m_app;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistSongOpener)
};
