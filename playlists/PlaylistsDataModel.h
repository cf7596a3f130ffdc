#pragma once

#include "models/MusicTrackInfo.h"

#include <map>
#include <memory>

/** The playlists and what is known about their songs.

    So far it holds the song-information cache: one shared record per audio file path (compared exactly),
    filled by whoever reads a song's tags; the playlists themselves join it later. Message thread only.
*/
class PlaylistsDataModel
{
public:
    PlaylistsDataModel() = default;

    /** The cached record of exactly this path; empty when there is none. */
    std::shared_ptr<MusicTrackInfo> findSongInfo (const juce::String& path) const;

    /** Keeps the record under its path, replacing any record of that path. */
    void storeSongInfo (std::shared_ptr<MusicTrackInfo> info);

private:
    std::map<juce::String, std::shared_ptr<MusicTrackInfo>> m_songInfoCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistsDataModel)
};
