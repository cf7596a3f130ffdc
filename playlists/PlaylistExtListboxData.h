#pragma once

#include "models/TransportModel.h"
#include "playlists/ExtListboxContentData.h"
#include "playlists/Playlist.h"

#include <memory>

class PlaylistComponent;

/** The rows of the playlist panel's list: one "item" row per song of the playlist, with the song
    file's full path as its "uid". Holds the icons the song rows draw over their covers and whether
    playback is paused. Message thread only. */
class PlaylistExtListboxData : public ExtListboxContentData, private TransportModel::Listener
{
public:
    /** transport may be null (then the song counts as paused). */
    PlaylistExtListboxData (PlaylistComponent& panel, TransportModel* transport);
    ~PlaylistExtListboxData() override;

    /** Shows this playlist's songs, rebuilding the rows. */
    void setPlaylist (std::shared_ptr<Playlist> playlist);
    const std::shared_ptr<Playlist>& getPlaylist() const noexcept { return m_playlist; }

    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override { return "songFiles"; }
    ExtListboxItem* createRowComponent (int row, ExtListbox& owner) override;
    void addPopupMenuItems (juce::PopupMenu& menu, const juce::SparseSet<int>& selectedRows) override;
    bool handlePopupMenuResult (int itemId, const juce::SparseSet<int>& selectedRows) override;
    void rowDoubleClicked (int row, const juce::MouseEvent&) override { openSongAtRow (row, false); }

    /** Opens (play: and starts) the row's song through the panel. */
    void openSongAtRow (int row, bool play);

    enum MenuIds
    {
        openSongId = 1,
        playSongId,
        removeSongsId,
        showSongId,
        showAudioId,
        addLoadedSongId,
        otherPlaylistId = 16,
        newPlaylistId = 18,
        firstRecentPlaylistId = 1000 // well clear of the fixed entries, however many playlists are listed
    };
    void paintRow (int, juce::Graphics&, juce::Rectangle<int>, ExtListboxItem*) override {}

    std::unique_ptr<juce::Drawable> m_playIcon, m_playingIcon, m_pauseIcon, m_pausedIcon;
    PlaylistComponent& m_panel;
    bool m_paused = true;

private:
    /** The edited song's file when it can be added to this list's playlist; none otherwise. */
    juce::File addableLoadedSong() const;

    void playStateChanged (TransportModel::PlayState state) override;

    TransportModel* m_transport;
    std::shared_ptr<Playlist> m_playlist;
    int m_numRecentPlaylistIds = 0; // recent-playlist entries in the last menu built

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistExtListboxData)
};
