#include "playlists/PlaylistComponent.h"

#include "ui/look/AppLookAndFeel.h"

PlaylistComponent::PlaylistComponent (PlaylistsDataModel& model, TransportModel* transport)
    : m_model (model), m_listData (*this, transport)
{
    m_model.addListener (this);
    getList().setRowHeight (rowHeight);
    addAndMakeVisible (m_header);
    addAndMakeVisible (m_list);

    if (m_model.getActivePlaylist() != nullptr)
        activePlaylistChanged (m_model.getActivePlaylist());
}

PlaylistComponent::~PlaylistComponent()
{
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
    const auto c = std::min (h, 90);
    m_header.setBounds (2, 2, std::max (0, w - 4), std::max (0, c - 4));
    m_list.setBounds (2, c + 2, std::max (0, w - 4), std::max (0, h - c - 4));
}

bool PlaylistComponent::loadSongAtRow (int index, bool play, bool startedByPlaylist)
{
    const auto file = m_playlist != nullptr ? m_playlist->getSongFile (index) : juce::File();
    m_currentSongFile = play ? file.getFullPathName() : juce::String();

    const auto loaded = m_model.loadSongAt (index, play, startedByPlaylist);
    if (! loaded)
        m_currentSongFile.clear();

    getList().deselectAllRows();
    m_list.repaint();
    return loaded;
}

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

void PlaylistComponent::activePlaylistChanged (const std::shared_ptr<Playlist>& playlist)
{
    if (m_playlist != nullptr)
        m_playlist->removeListener (this);

    m_playlist = playlist;

    if (m_playlist != nullptr)
        m_playlist->addListener (this);

    m_header.setPlaylist (m_playlist);
    m_listData.setPlaylist (m_playlist);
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

void PlaylistComponent::playlistChanged (int changeKind, int index)
{
    m_listData.setPlaylist (m_playlist);
    getList().updateContent();
    getList().repaint();

    if (changeKind == 0)
        getList().selectRow (index);
}

void PlaylistComponent::songInfoLoaded (std::shared_ptr<MusicTrackInfo>)
{
    repaint();
}
