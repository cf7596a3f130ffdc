#include "playlists/PlaylistExtListboxData.h"

#include "playlists/PlaylistComponent.h"
#include "playlists/SongInPlaylistItem.h"

#include <BinaryData.h>

PlaylistExtListboxData::PlaylistExtListboxData (PlaylistComponent& panel, TransportModel* transport)
    : m_playIcon (juce::Drawable::createFromImageData (BinaryData::playlist_play_svg, BinaryData::playlist_play_svgSize)),
      m_playingIcon (juce::Drawable::createFromImageData (BinaryData::playlist_playing_svg, BinaryData::playlist_playing_svgSize)),
      m_pauseIcon (juce::Drawable::createFromImageData (BinaryData::playlist_pause_svg, BinaryData::playlist_pause_svgSize)),
      m_pausedIcon (juce::Drawable::createFromImageData (BinaryData::playlist_paused_svg, BinaryData::playlist_paused_svgSize)),
      m_panel (panel),
      m_transport (transport)
{
    m_displayProperty = "uid";

    if (m_transport != nullptr)
    {
        m_paused = m_transport->playState.get() == TransportModel::PlayState::Stopped;
        m_transport->addListener (this);
    }
}

PlaylistExtListboxData::~PlaylistExtListboxData()
{
    if (m_transport != nullptr)
        m_transport->removeListener (this);
}

void PlaylistExtListboxData::setPlaylist (std::shared_ptr<Playlist> playlist)
{
    m_playlist = std::move (playlist);

    if (m_rows.getNumChildren() > 0)
    {
        juce::SparseSet<int> all;
        all.addRange ({ 0, m_rows.getNumChildren() });
        deleteSelectedRows (all);
    }

    if (m_playlist != nullptr)
        for (int i = 0; i < m_playlist->getNumSongs(); ++i)
            m_rows.appendChild (juce::ValueTree ("item", { { "uid", m_playlist->getSongFile (i).getFullPathName() } }), &m_undoManager);
}

ExtListboxItem* PlaylistExtListboxData::createRowComponent (int row, ExtListbox& owner)
{
    return new SongInPlaylistItem (owner, *this, row);
}

void PlaylistExtListboxData::playStateChanged (TransportModel::PlayState state)
{
    m_paused = state == TransportModel::PlayState::Stopped;
    m_panel.repaintCurrentSongRow();
}
