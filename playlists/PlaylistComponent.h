#pragma once

#include "playlists/ExtListboxDraggable.h"
#include "playlists/PlaylistExtListboxData.h"
#include "playlists/PlaylistHeader.h"
#include "playlists/PlaylistsDataModel.h"

/** The playlist tab: the active playlist's header over the list of its songs, marking the current
    song. Message thread only. */
class PlaylistComponent : public juce::Component,
                          private PlaylistsDataModel::Listener,
                          private Playlist::Listener
{
public:
    /** transport may be null. */
    PlaylistComponent (PlaylistsDataModel& model, TransportModel* transport);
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

    PlaylistsDataModel& m_model;
    std::shared_ptr<Playlist> m_playlist;
    PlaylistHeader m_header { true };
    PlaylistExtListboxData m_listData;
    ExtListboxDraggable m_list { m_listData };
    juce::String m_currentSongFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistComponent)
};
