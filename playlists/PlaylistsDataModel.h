#pragma once

#include "audio/AudioDataModel.h"
#include "document/MusicTrackInfoReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>

/** The playlists: the active playlist, its playback options and the track information shown for
    the songs of playlists and the file browser. Default-constructed with the application; the
    playlist files, their panels and the playback order are added by the playlists feature.
    Message thread only; the track information is read on the reader's thread and delivered here. */
class PlaylistsDataModel : public AudioDataModel::Listener,
                           private juce::ChangeListener
{
public:
    PlaylistsDataModel();
    ~PlaylistsDataModel() override;

    /** Takes the reader that serves getSongInfo and becomes its change listener; a previous
        reader is dropped with its pending requests. */
    void setTrackInfoReader (std::unique_ptr<MusicTrackInfoReader> reader);
    /** Stops listening to the reader and deletes it, as shutdown does. */
    void releaseTrackInfoReader();
    MusicTrackInfoReader* getTrackInfoReader() const noexcept { return m_reader.get(); }

    /** The cached information of a path when there is one; otherwise, for an existing file or
        folder, asks the reader and calls back on the message thread when it is read. */
    std::shared_ptr<MusicTrackInfo> getSongInfo (const juce::String& path, MusicTrackInfoReader::Callback callback);

    /** The song-information cache: the record of exactly this path (compared exactly); empty when none. */
    std::shared_ptr<MusicTrackInfo> findSongInfo (const juce::String& path) const;

    /** Keeps the record under its path, replacing any record of that path. */
    void storeSongInfo (std::shared_ptr<MusicTrackInfo> info);

    /** The settings tree the options are written to ("AppSettings"). */
    void setSettingsTree (juce::ValueTree appSettings) { m_appSettings = appSettings; }

    void setRandomPlayback (bool random);
    void setAutoAdvance (bool autoAdvance);
    bool isRandomPlayback() const noexcept { return m_randomPlayback; }
    bool isAutoAdvance() const noexcept { return m_autoAdvance; }

    void setPlaylistFolder (const juce::File& folder) { m_playlistFolder = folder; }
    const juce::File& getPlaylistFolder() const noexcept { return m_playlistFolder; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::unique_ptr<MusicTrackInfoReader> m_reader;
    std::map<juce::String, std::shared_ptr<MusicTrackInfo>> m_songInfoCache;
    juce::ValueTree m_appSettings;
    juce::File m_playlistFolder;
    bool m_randomPlayback = false;
    bool m_autoAdvance = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistsDataModel)
};
