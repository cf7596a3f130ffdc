#pragma once

#include "playlists/ExtListboxDraggable.h"
#include "playlists/PlaylistExtListboxData.h"
#include "playlists/PlaylistHeader.h"
#include "playlists/PlaylistToolbar.h"
#include "playlists/PlaylistsDataModel.h"
#include "models/SongInfoDataModel.h"

/** The playlist tab: the active playlist's header, the toolbar and the list of its songs, marking the
    current song. Every edit of the list (removal, reordering, undo) is written to the playlist file row by
    row, without rebuilding the list. Message thread only. */
class PlaylistComponent : public juce::Component,
                          private PlaylistsDataModel::Listener,
                          private Playlist::Listener,
                          private juce::ValueTree::Listener,
                          private SongInfoDataModel::Listener
{
public:
    /** transport and songInfo may be null. */
    PlaylistComponent (PlaylistsDataModel& model, TransportModel* transport, SongInfoDataModel* songInfo = nullptr);
    ~PlaylistComponent() override;

    /** Opens (and maybe plays) the song at index; false when it could not be loaded. */
    bool loadSongAtRow (int index, bool play, bool startedByPlaylist);
    /** The row of the current song; -1 when none is marked. */
    int getCurrentSongRow() const;
    /** Repaints only the current song's row, where it is visible. */
    void repaintCurrentSongRow();

    const std::shared_ptr<Playlist>& getPlaylist() const noexcept { return m_playlist; }
    const juce::String& getCurrentSongFile() const noexcept { return m_currentSongFile; }
    PlaylistsDataModel& getModel() noexcept { return m_model; }
    PlaylistHeader& getHeader() noexcept { return m_header; }
    PlaylistToolbar& getToolbar() noexcept { return m_toolbar; }
    ExtListboxDraggable& getListHost() noexcept { return m_list; }
    ExtListbox& getList() noexcept { return m_list.getListBox(); }
    PlaylistExtListboxData& getListData() noexcept { return m_listData; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int rowHeight = 60;

private:
    void activePlaylistChanged (const std::shared_ptr<Playlist>& playlist) override;
    void currentSongChanged (int index, bool play) override;
    void playlistChanged (int changeKind, int index) override;
    void songInfoLoaded (std::shared_ptr<MusicTrackInfo> info) override;
    void randomPlaybackChanged (bool on) override;
    void autoAdvanceChanged (bool on) override;
    void songInfoChanged (SongInfoDataModel&) override { repaint(); }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    /** Rebuilds the rows from the playlist without writing them back. */
    void rebuildRows();
    /** Runs a write of a list edit to the playlist, ignoring the playlist's notifications meanwhile. */
    template <typename Write>
    void writeToPlaylist (Write&& write);

    PlaylistsDataModel& m_model;
    TransportModel* m_transport;
    SongInfoDataModel* m_songInfo;
    std::shared_ptr<Playlist> m_playlist;
    PlaylistHeader m_header { true };
    PlaylistToolbar m_toolbar;
    PlaylistExtListboxData m_listData;
    ExtListboxDraggable m_list { m_listData };
    juce::String m_currentSongFile;
    bool m_rebuildingRows = false;
    bool m_writingPlaylist = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistComponent)
};
