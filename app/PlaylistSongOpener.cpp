/*
 * Forwards the playlist model's song requests to the application: which song is open, opening
 * another one, and play or pause on the shared transport.
 */
#include "app/PlaylistSongOpener.h"

#include "app/TheApp.h"

juce::File PlaylistSongOpener::getOpenSongFile() const
{
    // During shutdown no file is reported, so the playlists see no open song while the application
    // is tearing down.
    return m_app.m_shuttingDown ? juce::File() : m_app.getCurrentSongFile();
}

bool PlaylistSongOpener::openSong (const juce::File& songFile, int loadMode)
{
    return m_app.openSongDocument (songFile, loadMode) != nullptr;
}

void PlaylistSongOpener::togglePlayPause()
{
    using PlayState = TransportModel::PlayState;
    auto& transport = m_app.m_transportModel;

    switch (transport.playState.get())
    {
        case PlayState::NoDevice: juce::Logger::writeToLog ("Command play: No audio device"); break;
        case PlayState::Playing:  transport.SetPlayState (PlayState::Stopped); break;
        case PlayState::Stopped:  transport.SetPlayState (PlayState::Playing); break;
        case PlayState::NoSource: break;
    }
}
