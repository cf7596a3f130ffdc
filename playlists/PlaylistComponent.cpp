/*
 * Shows the active playlist as a header, a toolbar and a list whose rows are held in a ValueTree.
 * It follows the model for the active playlist, current song, auto-advance and random playback,
 * and the playlist for its edits and loaded records. Edits to the rows reach the Playlist through
 * writeToPlaylist, which saves the file after each one, while changes coming from the Playlist
 * rebuild the rows. Two flags keep the two directions from feeding back into each other.
 */
#include "playlists/PlaylistComponent.h"

#include "app/TheApp.h"
#include "playlists/SongInPlaylistItem.h"
#include "ui/look/AppLookAndFeel.h"

PlaylistComponent::PlaylistComponent (PlaylistsDataModel& model, TransportModel* transport, SongInfoDataModel* songInfo)
    : m_model (model), m_transport (transport), m_songInfo (songInfo), m_listData (*this, transport)
{
    m_toolbar.onAdvanceClicked = [this] (bool on) { m_model.setAutoAdvance (on); };

    m_model.addListener (this);
    if (m_songInfo != nullptr)
        m_songInfo->addListener (this);

    getList().setRowHeight (rowHeight);
    addAndMakeVisible (m_header);
    addAndMakeVisible (m_toolbar);
    addAndMakeVisible (m_list);

    m_toolbar.updateAdvanceButton (m_model.isAutoAdvance());
    m_toolbar.updateRandomButton (m_model.isRandomPlayback());

    m_listData.m_rows.addListener (this);

    // Catches up with a playlist that was already active before this component existed.
    if (m_model.getActivePlaylist() != nullptr)
        activePlaylistChanged (m_model.getActivePlaylist());
}

PlaylistComponent::~PlaylistComponent()
{
    // Every listener registration is undone, and the list loses its model, so no callback reaches
    // this object once it is gone.
    m_listData.m_rows.removeListener (this);
    if (m_songInfo != nullptr)
        m_songInfo->removeListener (this);
    m_model.removeListener (this);
    if (m_playlist != nullptr)
        m_playlist->removeListener (this);
    getList().setModel (nullptr);
}

void PlaylistComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface1ColourId));
}

void PlaylistComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The header takes up to 90 pixels and the toolbar up to 22; e.g. height 300 puts the list at
    // y 114 and 184 high, while height 100 leaves a 10-high toolbar and no list.
    const auto c = std::min (h, 90);
    const auto t = std::max (0, std::min (h - c, 22));
    m_header.setBounds (2, 2, std::max (0, w - 4), std::max (0, c - 4));
    m_toolbar.setBounds (4, c, std::max (0, w - 8), t);
    m_list.setBounds (2, c + t + 2, std::max (0, w - 4), std::max (0, h - c - t - 4));
    getList().getViewport()->setSingleStepSizes (0, 15);
}

bool PlaylistComponent::loadSongAtRow (int index, bool play, bool startedByPlaylist)
{
    const auto file = m_playlist != nullptr ? m_playlist->getSongFile (index) : juce::File();
    const auto* opener = m_model.getSongOpener();
    const auto edited = opener != nullptr ? opener->getOpenSongFile() : juce::File();

    auto result = true;
    // The current song is remembered only when playing, and cleared again if the load fails.
    m_currentSongFile = play ? file.getFullPathName() : juce::String();

    // Paths are compared without regard to case; only a song other than the open one is loaded.
    if (! edited.getFullPathName().equalsIgnoreCase (file.getFullPathName()))
    {
        if (! m_model.loadSongAt (index, play, startedByPlaylist))
        {
            m_currentSongFile.clear();
            result = false;
        }
    }
    else
    {
        // The song is already open, so only the playlist-start flag is passed on.
        m_model.setSongStartedByPlaylist (startedByPlaylist);

        // The song is already open: a paused one resumes, a playing one goes on as it is.
        if (play && m_transport != nullptr && m_transport->playState.get() == TransportModel::PlayState::Stopped
            && m_playlist != nullptr && m_currentSongFile.isNotEmpty())
            juce::MessageManager::callAsync ([]
                                             {
                                                 if (auto* app = TheApp::getApp())
                                                     app->m_commandManager.invokeDirectly (SongInPlaylistItem::playResumeCommand, true);
                                             });
    }

    getList().deselectAllRows();
    m_list.repaint();
    return result;
}

// The row is found from the file rather than a stored index, so it stays right after moves.
int PlaylistComponent::getCurrentSongRow() const
{
    if (m_playlist == nullptr || m_currentSongFile.isEmpty())
        return -1;
    return m_playlist->indexOfSongFile (juce::File (m_currentSongFile));
}

void PlaylistComponent::repaintCurrentSongRow()
{
    const auto row = getCurrentSongRow();
    if (row < 0)
        return;

    auto& list = getList();
    const auto area = list.getRowPosition (row, true).getIntersection (list.getLocalBounds());
    if (! area.isEmpty())
        list.repaint (area);
}

void PlaylistComponent::rebuildRows()
{
    // The rows' listener is detached while they are rebuilt, so the rebuild does not write back
    // into the playlist.
    m_listData.m_rows.removeListener (this);
    m_listData.setPlaylist (m_playlist);
    m_listData.m_rows.addListener (this);
}

void PlaylistComponent::activePlaylistChanged (const std::shared_ptr<Playlist>& playlist)
{
    if (m_playlist != nullptr)
        m_playlist->removeListener (this);

    m_playlist = playlist;

    if (m_playlist != nullptr)
        m_playlist->addListener (this);

    m_header.setPlaylist (m_playlist);
    rebuildRows();
    // Undo steps refer to the rows of the previous playlist, so they are dropped.
    m_listData.m_undoManager.clearUndoHistory();
    getList().updateContent();
    getList().repaint();
}

void PlaylistComponent::currentSongChanged (int index, bool)
{
    const auto file = m_playlist != nullptr ? m_playlist->getSongFile (index).getFullPathName() : juce::String();
    if (! file.equalsIgnoreCase (m_currentSongFile))
        m_currentSongFile = file;
    repaint();

    // An index of -1 means no current song: nothing is selected and the list goes back to the top.
    if (index < 0)
    {
        getList().deselectAllRows();
        getList().scrollToEnsureRowIsOnscreen (0);
    }
    else
    {
        getList().selectRow (index);
    }
}

void PlaylistComponent::randomPlaybackChanged (bool on)
{
    m_toolbar.updateRandomButton (on);
}

void PlaylistComponent::autoAdvanceChanged (bool on)
{
    m_toolbar.updateAdvanceButton (on);
}

void PlaylistComponent::playlistChanged (int changeKind, int index)
{
    // The change came from this component's own write, whose rows already show it.
    if (m_writingPlaylist)
        return;

    // While set, writeToPlaylist ignores the row events that the rebuild causes.
    const juce::ScopedValueSetter<bool> rebuilding (m_rebuildingRows, true);
    rebuildRows();
    getList().updateContent();
    getList().repaint();

    // A newly added song's row is selected.
    if (changeKind == 0)
        getList().selectRow (index);
}

void PlaylistComponent::songInfoLoaded (std::shared_ptr<MusicTrackInfo>)
{
    repaint();
}

template <typename Write>
void PlaylistComponent::writeToPlaylist (Write&& write)
{
    // Row events during a rebuild, or with no playlist, are not written back.
    if (m_rebuildingRows || m_playlist == nullptr)
        return;

    const juce::ScopedValueSetter<bool> writing (m_writingPlaylist, true);
    write (*m_playlist);
    m_playlist->save();
}

void PlaylistComponent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The row's "uid" property is taken as the song path, and its position in the parent as the
    // index.
    writeToPlaylist ([&] (Playlist& playlist)
                     { playlist.addSong (child.getProperty ("uid").toString(), parent.indexOf (child), true); });
}

void PlaylistComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int index)
{
    writeToPlaylist ([&] (Playlist& playlist) { playlist.removeSong (index); });
}

void PlaylistComponent::valueTreeChildOrderChanged (juce::ValueTree&, int oldIndex, int newIndex)
{
    writeToPlaylist ([&] (Playlist& playlist) { playlist.moveSong (oldIndex, newIndex); });
}
