#pragma once

#include "app/PromptService.h"
#include "audio/AudioDataModel.h"
#include "document/MusicTrackInfoReader.h"
#include "playlists/Playlist.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class AppSettings;
class SongAudioPlayer;
class TransportModel;

/** The playlists ("Playlists"): the active playlist and its current song, playing its songs in
    order or at random with auto-advance, every playlist read in this run by its path, the track
    records of songs by audio path (read in the background) and the recent playlists.

    Songs are opened through a SongOpener, the application's side of opening a song. Message thread
    only; the records are read on the reader's thread and merged here.
*/
class PlaylistsDataModel : public AudioDataModel::Listener,
                           private juce::ChangeListener,
                           private Playlist::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void activePlaylistChanged (const std::shared_ptr<Playlist>& playlist) { juce::ignoreUnused (playlist); }
        /** The current song became index (-1: none); play tells whether playback was asked for. */
        virtual void currentSongChanged (int index, bool play) { juce::ignoreUnused (index, play); }
        /** A song of the active playlist was added, removed or moved. */
        virtual void activePlaylistContentChanged() {}
        virtual void randomPlaybackChanged (bool on) { juce::ignoreUnused (on); }
        virtual void autoAdvanceChanged (bool on) { juce::ignoreUnused (on); }
    };

    /** What the model needs of the application to open the songs of a playlist. */
    class SongOpener
    {
    public:
        virtual ~SongOpener() = default;
        /** True while a song document is still loading: no playlist song is opened then. */
        virtual bool isSongLoading() const = 0;
        /** The song file of the open document; none without one, and while the program shuts down. */
        virtual juce::File getOpenSongFile() const = 0;
        /** Opens the song file as the edited song; load mode 2 plays it once loaded, 0 does not. False
            when nothing was opened. */
        virtual bool openSong (const juce::File& songFile, int loadMode) = 0;
        /** Starts or pauses playback as the play/pause command does. */
        virtual void togglePlayPause() = 0;
    };

    PlaylistsDataModel();
    ~PlaylistsDataModel() override;

    //==============================================================================
    // Wiring, done by the application at start-up.

    /** Takes the reader that serves getSongInfo and becomes its change listener; a previous
        reader is dropped with its pending requests. */
    void setTrackInfoReader (std::unique_ptr<MusicTrackInfoReader> reader);
    /** Stops listening to the reader and deletes it, as shutdown does. */
    void releaseTrackInfoReader();
    MusicTrackInfoReader* getTrackInfoReader() const noexcept { return m_reader.get(); }

    /** The settings the options, the active playlist and the recent list live in; none before
        start-up and after shutdown. */
    void setSettings (AppSettings* settings) noexcept { m_settings = settings; }
    void setTransportModel (TransportModel* transport) noexcept { m_transport = transport; }
    void setSongOpener (SongOpener* opener) noexcept { m_opener = opener; }
    SongOpener* getSongOpener() const noexcept { return m_opener; }
    /** Where the model's notices go. */
    void setPromptService (PromptService* prompts) noexcept { m_prompts = prompts; }
    /** Hears the player tell that a song played to its end; the player must go first. */
    void listenTo (SongAudioPlayer& player);
    /** Seeds the random song order; a run seeds it once from the clock. */
    void setRandomSeed (juce::int64 seed) { m_random.setSeed (seed); }

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    //==============================================================================
    // Playlists.

    /** The playlist of a ".qvpl" file, read once per run and path; null when the file is missing, a
        folder or not a playlist file. */
    std::shared_ptr<Playlist> loadPlaylist (const juce::File& file);
    /** Makes the file's playlist the active one (none when it does not read); true when it is. */
    bool openPlaylist (const juce::File& file);
    void setActivePlaylist (std::shared_ptr<Playlist> playlist);
    const std::shared_ptr<Playlist>& getActivePlaylist() const noexcept { return m_activePlaylist; }
    int getCurrentIndex() const noexcept { return m_currentIndex; }

    /** Writes a new playlist file in the folder, named after the typed name, adds it to the recent
        playlists and makes it active. The file is returned; none when it could not be written, which
        the user is told. */
    juce::File createNewPlaylist (const juce::File& folder, const juce::String& typedName, const juce::String& description);

    /** The file name a typed playlist name gets: a legal, visible file name, "playlist" when
        nothing of the name is left. */
    static juce::String makePlaylistFileName (const juce::String& typedName);

    /** Puts the file first in the settings' recent playlists. */
    void addToRecentPlaylists (const juce::File& file);
    /** The recent playlists that still exist, most recent first: the active one as it is, the others
        as read (null for a file that no longer reads as a playlist). */
    std::vector<std::shared_ptr<Playlist>> getRecentPlaylists();

    //==============================================================================
    // Playing the active playlist.

    /** Opens the song at index (playing it when asked); false when nothing was opened. */
    bool loadSongAt (int index, bool play, bool startedByPlaylist);
    void playNextSong();
    void playPreviousSong();
    void playFirstSong();
    bool canPlayNext() const;
    bool canPlayPrevious() const;
    /** Opens a song not yet played in this cycle; after the last one, says so and starts a new cycle. */
    bool playRandomSong();

    /** Marks the open song as started by the playlist, so auto-advance applies at its end. */
    void setSongStartedByPlaylist (bool started) noexcept { m_songStartedByPlaylist = started; }
    bool isSongStartedByPlaylist() const noexcept { return m_songStartedByPlaylist; }

    void setRandomPlayback (bool random);
    void setAutoAdvance (bool autoAdvance);
    bool isRandomPlayback() const noexcept { return m_randomPlayback; }
    bool isAutoAdvance() const noexcept { return m_autoAdvance; }

    void setPlaylistFolder (const juce::File& folder) { m_playlistFolder = folder; }
    const juce::File& getPlaylistFolder() const noexcept { return m_playlistFolder; }
    /** The folder songs of playlists that are not bundled are relative to ("SongDir"). */
    juce::File getSongFolder() const;

    /** The song played to its end without looping: the next song, when auto-advance applies. */
    void songEndReached();
    /** The open song's audio changed, maybe because a song was opened from elsewhere. */
    void audioFilenameChanged (const juce::String& name);
    void onAudioFilenameChanged (const juce::String& name) override { audioFilenameChanged (name); }

    //==============================================================================
    // Song records.

    /** The record of an audio file: the cached one (its texts updated from the non-empty song texts
        given, the callback called at once), or, for an existing file, a new one read in the
        background whose callback comes on the message thread; null when the file does not exist. */
    std::shared_ptr<MusicTrackInfo> getSongInfo (const juce::String& audioPath, const juce::String& songName,
                                                 const juce::String& album, const juce::String& artist,
                                                 MusicTrackInfoReader::Callback callback);

    /** The song-information cache: the record of exactly this path (compared exactly); empty when none. */
    std::shared_ptr<MusicTrackInfo> findSongInfo (const juce::String& path) const;

    /** Keeps the record under its path, replacing any record of that path. */
    void storeSongInfo (std::shared_ptr<MusicTrackInfo> info);

private:
    friend class Playlist;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void playlistChanged (int changeKind, int index) override;

    /** A cached playlist's file was renamed: its cache key, "ActivePlaylist" and the recent list follow. */
    void playlistFileChanged (Playlist& playlist, const juce::File& oldFile);
    void storeSettingsNow();
    bool transportHasSong() const;
    void clearPlayedSongs (size_t size);
    void showNotice (PromptService::Icon icon, const juce::String& title, const juce::String& message);

    struct PlayerListener;
    std::unique_ptr<PlayerListener> m_playerListener;

    std::vector<bool> m_playedSongs;
    int m_playedCount = 0;
    std::shared_ptr<Playlist> m_activePlaylist;
    std::vector<std::shared_ptr<Playlist>> m_recentPlaylists;
    std::unique_ptr<MusicTrackInfoReader> m_reader;
    std::unordered_map<juce::String, std::shared_ptr<Playlist>> m_playlistCache;
    std::map<juce::String, std::shared_ptr<MusicTrackInfo>> m_songInfoCache;
    bool m_autoAdvance = false;
    bool m_randomPlayback = false;
    bool m_songStartedByPlaylist = false;
    bool m_loadingSong = false;
    int m_currentIndex = -1;
    juce::File m_playlistFolder;
    juce::ListenerList<Listener> m_listeners;

    AppSettings* m_settings = nullptr;
    TransportModel* m_transport = nullptr;
    SongOpener* m_opener = nullptr;
    PromptService* m_prompts = nullptr;
    juce::Random m_random;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlaylistsDataModel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistsDataModel)
};
