#pragma once

#include "audio/AudioDataModel.h"
#include "document/MusicTrackInfo.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>

/** The playlists: the active playlist, its playback options and the track information shown for
    its songs. Default-constructed with the application; the playlist files, their panels and the
    playback order are added by the playlists feature. Message thread only. */
class PlaylistsDataModel : public AudioDataModel::Listener
{
public:
    PlaylistsDataModel();
    ~PlaylistsDataModel() override;

    /** The song-information cache: the record of exactly this path (compared exactly); empty when none. */
    std::shared_ptr<MusicTrackInfo> findSongInfo (const juce::String& path) const;

    /** Keeps the record under its path, replacing any record of that path. */
    void storeSongInfo (std::shared_ptr<MusicTrackInfo> info);

private:
    std::map<juce::String, std::shared_ptr<MusicTrackInfo>> m_songInfoCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistsDataModel)
};
