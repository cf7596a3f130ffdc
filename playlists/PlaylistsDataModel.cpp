#include "playlists/PlaylistsDataModel.h"

PlaylistsDataModel::PlaylistsDataModel() = default;

PlaylistsDataModel::~PlaylistsDataModel() = default;

std::shared_ptr<MusicTrackInfo> PlaylistsDataModel::findSongInfo (const juce::String& path) const
{
    const auto found = m_songInfoCache.find (path);
    return found != m_songInfoCache.end() ? found->second : nullptr;
}

void PlaylistsDataModel::storeSongInfo (std::shared_ptr<MusicTrackInfo> info)
{
    if (info != nullptr)
        m_songInfoCache[info->path] = std::move (info);
}
