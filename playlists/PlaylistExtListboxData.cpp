/*
 * Supplies the rows, context menu and play-state icons for the playlist panel's song list.
 * setPlaylist turns each song of the playlist into an "item" row keyed by the song file's full
 * path, and all later menu actions read the selected rows back through that "uid" path. Opening,
 * playing and repainting are handed back to the owning PlaylistComponent, which looks the song up
 * in the playlist it shows. A TransportModel listener keeps m_paused in step with playback so the
 * song rows can pick the matching icon.
 */
#include "playlists/PlaylistExtListboxData.h"

#include "playlists/PlaylistComponent.h"
#include "playlists/PlaylistMenuHelpers.h"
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
    // Points the base list at "uid", the one property every row built in setPlaylist carries.
    m_displayProperty = "uid";

    if (m_transport != nullptr)
    {
        // Only Stopped counts as paused; without a transport m_paused keeps its default of true.
        m_paused = m_transport->playState.get() == TransportModel::PlayState::Stopped;
        m_transport->addListener (this);
    }
}

// Unregisters so the transport never calls back into a destroyed object.
PlaylistExtListboxData::~PlaylistExtListboxData()
{
    if (m_transport != nullptr)
        m_transport->removeListener (this);
}

// Replaces all rows: the old ones go through the base's selected-row deletion over the full range
// (3 rows give the range 0 to 3), then one row per song is appended through the undo manager.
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

// Only the current song's row can show a play or pause icon, so only that row is repainted.
void PlaylistExtListboxData::playStateChanged (TransportModel::PlayState state)
{
    m_paused = state == TransportModel::PlayState::Stopped;
    m_panel.repaintCurrentSongRow();
}

// None when there is no opener or playlist, or when the opened song is not an existing file.
juce::File PlaylistExtListboxData::addableLoadedSong() const
{
    const auto* opener = m_panel.getModel().getSongOpener();
    if (opener == nullptr || m_playlist == nullptr)
        return {};

    // The opener answers none while the program shuts down.
    const auto file = opener->getOpenSongFile();
    return file.existsAsFile() ? file : juce::File();
}

// span runs from the first to the last selected row, so rows 2 and 5 give 4 and a plural label,
// while one row gives 1 and enables the single-song entries. The recent-playlist count is kept so
// handlePopupMenuResult can reject ids this menu never offered.
void PlaylistExtListboxData::addPopupMenuItems (juce::PopupMenu& menu, const juce::SparseSet<int>& selectedRows)
{
    const auto any = ! selectedRows.isEmpty();
    const auto span = any ? selectedRows[selectedRows.size() - 1] + 1 - selectedRows[0] : 0;
    const auto one = any && span == 1;

    menu.addItem (openSongId, "Open Song", one);
    menu.addItem (playSongId, "Play Song", one);
    menu.addSeparator();
    menu.addItem (removeSongsId, span < 2 ? "Remove Song from Playlist" : "Remove Songs from Playlist", any);
    menu.addSeparator();
    menu.addItem (showSongId, "Show song in Finder", one);
    menu.addItem (showAudioId, "Show audio in Finder", one);
    menu.addSeparator();
    menu.addItem (addLoadedSongId, "Add Loaded Song to Playlist", addableLoadedSong() != juce::File());

    juce::PopupMenu playlists;
    const auto recent = m_panel.getModel().getRecentPlaylists();
    m_numRecentPlaylistIds = (int) recent.size();

    for (int i = 0; i < (int) recent.size(); ++i)
    {
        const auto& playlist = recent[(size_t) i];
        playlists.addItem (firstRecentPlaylistId + i, playlist != nullptr ? playlist->getName() : juce::String());
    }
    if (! recent.empty())
        playlists.addSeparator();

    playlists.addItem (otherPlaylistId, "Add to other playlist...");
    playlists.addSeparator();
    playlists.addItem (newPlaylistId, "Create new playlist...");
    menu.addSubMenu ("Add to playlist", playlists, any);
}

// Collects the selected rows' files and notes whether any is a ".song" or ".qvsong" file. Returns
// true only for removal and for adding the loaded song, the two actions that change this list's
// playlist.
bool PlaylistExtListboxData::handlePopupMenuResult (int itemId, const juce::SparseSet<int>& selectedRows)
{
    std::vector<juce::File> files;
    auto songFilesOnly = false;

    for (int i = 0; i < selectedRows.size(); ++i)
    {
        const juce::File file (m_rows.getChild (selectedRows[i]).getProperty ("uid").toString());
        songFilesOnly = songFilesOnly || file.hasFileExtension (".song") || file.hasFileExtension (".qvsong");
        files.push_back (file);
    }

    // Single-song actions use the lowest selected row, or 0 with no selection.
    const auto first = selectedRows.isEmpty() ? 0 : selectedRows[0];
    auto& model = m_panel.getModel();

    switch (itemId)
    {
        case openSongId: openSongAtRow (first, false); return false;
        case playSongId: openSongAtRow (first, true); return false;
        case removeSongsId: deleteSelectedRows (selectedRows); return true;

        case showSongId:
            if (m_playlist != nullptr)
                m_playlist->getSongFile (first).revealToUser();
            return false;

        case showAudioId:
            if (m_playlist != nullptr)
            {
                juce::String name, album, artist;
                // Reveals the audio only when the summary returns a non-empty path.
                if (const auto audio = m_playlist->getSongSummary (first, name, album, artist); audio.isNotEmpty())
                    juce::File (audio).revealToUser();
            }
            return false;

        case addLoadedSongId:
            if (const auto song = addableLoadedSong(); song != juce::File())
            {
                m_playlist->addSong (song.getFullPathName(), -1, true);
                m_playlist->save();
                return true;
            }
            return false;

        case otherPlaylistId:
            if (PlaylistMenuHelpers::confirmAddingFolders (files, false))
                PlaylistMenuHelpers::selectFromAllPlaylistsAndAdd (&model, files, false, songFilesOnly);
            return false;

        case newPlaylistId:
            if (PlaylistMenuHelpers::confirmAddingFolders (files, false))
                PlaylistMenuHelpers::createNewPlaylist (&model, model.getPlaylistFolder(),
                                                        m_playlist != nullptr ? m_playlist->getPlaylistFile().getParentDirectory() : juce::File(),
                                                        files, false, songFilesOnly, nullptr);
            return false;

        default: break;
    }

    // Recent playlists use ids from firstRecentPlaylistId up, so id 1002 is entry 2. The list is
    // fetched again because it may have changed since the menu was built.
    const auto entry = itemId - firstRecentPlaylistId;
    if (itemId < firstRecentPlaylistId || entry >= m_numRecentPlaylistIds)
        return false;

    const auto recent = model.getRecentPlaylists();
    if (entry >= (int) recent.size() || recent[(size_t) entry] == nullptr)
        return false;

    const auto target = recent[(size_t) entry];
    // Adding a playlist's songs to itself is skipped, comparing file paths without regard to case.
    if (m_playlist != nullptr
        && target->getPlaylistFile().getFullPathName().equalsIgnoreCase (m_playlist->getPlaylistFile().getFullPathName()))
        return false;

    if (PlaylistMenuHelpers::confirmAddingFolders (files, false))
        for (const auto& file : files)
            PlaylistMenuHelpers::addFileToPlaylist (file, target, false, songFilesOnly);

    // Adding to another playlist leaves this list unchanged, so false is returned.
    return false;
}

// Maps the row to its file, then to that file's index in the playlist the panel shows, which is
// loaded as a user request. Selection is cleared and the list repainted even when no song is
// found.
void PlaylistExtListboxData::openSongAtRow (int row, bool play)
{
    if (m_playlist != nullptr)
    {
        const auto file = m_playlist->getSongFile (row);
        if (const auto& shown = m_panel.getPlaylist(); shown != nullptr)
            if (const auto index = shown->indexOfSongFile (file); index >= 0)
                m_panel.loadSongAtRow (index, play, false);
    }

    m_panel.getList().deselectAllRows();
    m_panel.getListHost().repaint();
}
