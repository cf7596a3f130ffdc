#pragma once

#include "audio/AudioDataModel.h"

#include <juce_data_structures/juce_data_structures.h>

/** The playlists: the active playlist, its playback options and the track information shown for
    its songs. Default-constructed with the application; the playlist files, their panels and the
    playback order are added by the playlists feature. Message thread only. */
class PlaylistsDataModel : public AudioDataModel::Listener
{
public:
    PlaylistsDataModel();
    ~PlaylistsDataModel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistsDataModel)
};
