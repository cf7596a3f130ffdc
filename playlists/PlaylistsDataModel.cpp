/*
 * Keeps the active playlist and plays its songs in order or at random, opening each through the
 * SongOpener. It follows the transport, the player's end-of-song signal and audio-name changes to
 * keep the current index and the started-by-playlist flag right. Playlists read from disk are
 * cached by full path and reused, and a rename is carried into the cache, the settings' active
 * playlist and the recent list. Song records are cached by audio path: a miss creates a record at
 * once and queues a background read, whose results are merged here on the message thread when the
 * reader broadcasts. Listeners hear of each change of active playlist, current song and option.
 */
#include "playlists/PlaylistsDataModel.h"

#include "audio/SongAudioPlayer.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "models/TransportModel.h"
#include "playlists/LegalFileName.h"

// Forwards the player's end-of-song signal to songEndReached of the model that owns it.
struct PlaylistsDataModel::PlayerListener : SongAudioPlayer::Listener
{
    explicit PlayerListener (PlaylistsDataModel& m) : model (m) {}
    void endOfSongReached() override { model.songEndReached(); }
    PlaylistsDataModel& model;
};

// Seeding from the clock gives a different random order each run unless setRandomSeed replaces it.
PlaylistsDataModel::PlaylistsDataModel()
    : m_playerListener (std::make_unique<PlayerListener> (*this)),
      m_random (juce::Time::currentTimeMillis())
{
}

void PlaylistsDataModel::listenTo (SongAudioPlayer& player)
{
    // Registers the forwarding object with the player, not the model itself.
    player.addListener (m_playerListener.get());
}

PlaylistsDataModel::~PlaylistsDataModel()
{
    // Detaches from the active playlist and the reader first, so neither can call back into a
    // model that is being destroyed.
    if (m_activePlaylist != nullptr)
        m_activePlaylist->removeListener (this);

    releaseTrackInfoReader();
}

void PlaylistsDataModel::setTrackInfoReader (std::unique_ptr<MusicTrackInfoReader> reader)
{
    // The old reader is detached and deleted before the new one is taken, so results still pending
    // in it never reach changeListenerCallback.
    releaseTrackInfoReader();
    m_reader = std::move (reader);

    if (m_reader != nullptr)
        m_reader->addChangeListener (this);
}

void PlaylistsDataModel::releaseTrackInfoReader()
{
    if (m_reader != nullptr)
        m_reader->removeChangeListener (this);

    m_reader.reset();
}

juce::File PlaylistsDataModel::getSongFolder() const
{
    if (m_settings == nullptr)
        return {};

    const auto path = m_settings->getSongDir();
    // A relative or empty "SongDir" setting yields an empty File rather than a path resolved
    // against the working folder.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

//==============================================================================
std::shared_ptr<Playlist> PlaylistsDataModel::loadPlaylist (const juce::File& file)
{
    // A missing file or a folder gives null and is not cached, so a file created later is still
    // read on a later call.
    if (! file.existsAsFile())
        return nullptr;

    // The cache is keyed by the exact full path, so the same file reached through a differently
    // spelled path is read again as a separate object.
    if (const auto cached = m_playlistCache.find (file.getFullPathName()); cached != m_playlistCache.end())
        return cached->second;

    // Playlists are small text files; one this large is not read into memory.
    constexpr juce::int64 maxPlaylistBytes = 16 * 1024 * 1024;
    juce::MemoryBlock bytes;
    // The size test runs first, so an oversized file is never loaded.
    const auto readable = file.getSize() <= maxPlaylistBytes && file.loadFileAsData (bytes);

    // The string reader walks multi-byte sequences without checking them.
    if (! readable || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
    {
        juce::Logger::writeToLog ("Playlist '" + file.getFullPathName() + "' is not readable UTF-8 text of a sensible size.");
        return nullptr;
    }

    auto playlist = std::make_shared<Playlist> (this);
    // A text without the header leaves nothing cached, so each later call reads and rejects the
    // file again.
    if (! playlist->readFromText (file, juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize())))
    {
        juce::Logger::writeToLog ("Playlist '" + file.getFullPathName() + "' does not begin with the playlist file header.");
        return nullptr;
    }

    // Only playlists that read successfully enter the cache; every later call for this path
    // returns this same object, with its edits.
    m_playlistCache.emplace (file.getFullPathName(), playlist);
    return playlist;
}

bool PlaylistsDataModel::openPlaylist (const juce::File& file)
{
    // An empty File has no name, so the active playlist is left unchanged; any other file that
    // fails to load clears the active playlist.
    if (file.getFileName().isEmpty())
        return false;

    setActivePlaylist (loadPlaylist (file));
    return m_activePlaylist != nullptr;
}

void PlaylistsDataModel::setActivePlaylist (std::shared_ptr<Playlist> playlist)
{
    // Detaching from the old playlist before the pointer is replaced stops it from telling this
    // model about its changes.
    if (m_activePlaylist != nullptr)
        m_activePlaylist->removeListener (this);

    m_activePlaylist = std::move (playlist);

    if (m_activePlaylist != nullptr)
    {
        m_activePlaylist->addListener (this);

        // Records are requested only when some song lacks a resolved record; a playlist whose
        // records are all resolved skips this work.
        if (m_activePlaylist->getResolvedInfoCount() != m_activePlaylist->getNumSongs())
        {
            m_activePlaylist->resetSettledState();
            for (int i = 0; i < m_activePlaylist->getNumSongs(); ++i)
                m_activePlaylist->requestSongInfo (i);
        }
    }

    // Every switch starts a fresh random cycle sized to the new playlist, with no current song and
    // no playlist-started song.
    clearPlayedSongs (m_activePlaylist != nullptr ? (size_t) m_activePlaylist->getNumSongs() : 0);
    m_songStartedByPlaylist = false;
    m_loadingSong = false;
    m_currentIndex = -1;

    // A copy: a listener may make another playlist active.
    const auto active = m_activePlaylist;
    m_listeners.call ([&active] (Listener& l) { l.activePlaylistChanged (active); });
    // Always followed by "no current song", since the index was just reset to -1.
    m_listeners.call ([] (Listener& l) { l.currentSongChanged (-1, false); });

    if (m_settings != nullptr)
    {
        // An empty path is stored when no playlist is active.
        m_settings->m_propertiesFile->setValue (IDs::ActivePlaylist.toString(),
                                                active != nullptr ? active->getPlaylistFile().getFullPathName() : juce::String());
        storeSettingsNow();
    }
}

void PlaylistsDataModel::storeSettingsNow()
{
    // Before start-up has finished, nothing may write the lists: a failed start must not empty them.
    if (m_settings == nullptr || ! m_settings->m_keyMappingsRestored)
        return;

    m_settings->saveRecentFiles();
    m_settings->saveRecentPlaylists();
    m_settings->saveKeyMappings();
    m_settings->m_propertiesFile->saveIfNeeded();
}

juce::String PlaylistsDataModel::makePlaylistFileName (const juce::String& typedName)
{
    // A name of dots only, or one starting with a dot, would make a hidden file the browser skips.
    const auto legal = makeLegalFileName (typedName).trim().trimCharactersAtStart (".").trim();
    // After legalising, leading dots and surrounding spaces are removed, so a leftover ".mix"
    // becomes "mix" and a leftover "..." becomes empty, which gives "playlist".
    return legal.isEmpty() ? juce::String ("playlist") : legal;
}

juce::File PlaylistsDataModel::createNewPlaylist (const juce::File& folder, const juce::String& typedName,
                                                  const juce::String& description)
{
    const auto legal = makePlaylistFileName (typedName);
    // With false, getNonexistentChildFile appends a number without brackets when the name is
    // taken, so an existing playlist file is not overwritten.
    const auto file = folder.getNonexistentChildFile (legal, ".qvpl", false);

    // On failure nothing is added to the recent list and the active playlist stays as it was.
    if (! Playlist::writeNewFile (file, legal, description))
    {
        showNotice (PromptService::Icon::warning, "Could not create the playlist",
                    "The playlist file could not be written:\n\n" + file.getFullPathName());
        return {};
    }

    // Added to the recent list before opening, so the settings that setActivePlaylist writes
    // already include the new file.
    addToRecentPlaylists (file);
    openPlaylist (file);
    return file;
}

void PlaylistsDataModel::addToRecentPlaylists (const juce::File& file)
{
    if (m_settings != nullptr)
    {
        m_settings->m_recentPlaylists.addFile (file);
        storeSettingsNow();
    }

    // Drops the vector's references to the previously listed playlists; getRecentPlaylists
    // rebuilds the vector on its next call.
    m_recentPlaylists.clear();
}

std::vector<std::shared_ptr<Playlist>> PlaylistsDataModel::getRecentPlaylists()
{
    m_recentPlaylists.clear();

    if (m_settings != nullptr)
    {
        const auto& recent = m_settings->m_recentPlaylists;

        for (int i = 0; i < recent.getNumFiles(); ++i)
        {
            const auto file = recent.getFile (i);
            // Files that vanished or lack the extension are skipped here but stay in the settings'
            // list.
            if (! file.existsAsFile() || ! file.hasFileExtension (".qvpl"))
                continue;

            // The active playlist is matched ignoring case and reused, so a path spelled in a
            // different case still maps to the active object. Every other entry goes through
            // loadPlaylist, which may yield null.
            if (m_activePlaylist != nullptr
                && m_activePlaylist->getPlaylistFile().getFullPathName().equalsIgnoreCase (file.getFullPathName()))
                m_recentPlaylists.push_back (m_activePlaylist);
            else
                m_recentPlaylists.push_back (loadPlaylist (file));
        }
    }

    return m_recentPlaylists;
}

void PlaylistsDataModel::playlistFileChanged (Playlist& playlist, const juce::File& oldFile)
{
    const auto newFile = playlist.getPlaylistFile();

    // The entry moves only when it is this very object, so a different playlist already cached
    // under the old path is left alone.
    if (const auto cached = m_playlistCache.find (oldFile.getFullPathName());
        cached != m_playlistCache.end() && cached->second.get() == &playlist)
    {
        auto kept = cached->second;
        m_playlistCache.erase (cached);
        // Replaces whatever was cached under the new path.
        m_playlistCache[newFile.getFullPathName()] = std::move (kept);
    }

    if (m_settings == nullptr)
        return;

    if (m_activePlaylist.get() == &playlist)
        m_settings->m_propertiesFile->setValue (IDs::ActivePlaylist.toString(), newFile.getFullPathName());

    // The recent list keeps its order, with the new path in the old one's place.
    auto& recent = m_settings->m_recentPlaylists;
    juce::StringArray paths;
    for (int i = 0; i < recent.getNumFiles(); ++i)
        paths.add (recent.getFile (i) == oldFile ? newFile.getFullPathName() : recent.getFile (i).getFullPathName());

    recent.clear();
    // addFile puts each file first, so adding from last to first rebuilds the order: paths A, B, C
    // are added as C, B, A and end up as A, B, C.
    for (int i = paths.size(); --i >= 0;)
        recent.addFile (juce::File (paths[i]));

    storeSettingsNow();
}

void PlaylistsDataModel::playlistChanged (int, int)
{
    // Every content change of the active playlist reaches listeners as one notification; the
    // change kind and index are not passed on.
    m_listeners.call ([] (Listener& l) { l.activePlaylistContentChanged(); });
}

//==============================================================================
bool PlaylistsDataModel::loadSongAt (int index, bool play, bool startedByPlaylist)
{
    // Nothing is opened while the opener is still loading a song, so a quick second request cannot
    // start another load.
    if (m_activePlaylist == nullptr || index < 0 || index >= m_activePlaylist->getNumSongs()
        || (m_opener != nullptr && m_opener->isSongLoading()))
        return false;

    // The flag is raised for the whole call and restored on every return, so audioFilenameChanged
    // ignores the name changes this load causes.
    const juce::ScopedValueSetter<bool> loading (m_loadingSong, true);
    // Keeps the playlist alive even if a listener makes another one active during the call.
    const auto playlist = m_activePlaylist;

    auto path = playlist->getSongFile (index);
    // A stored entry that no longer resolves may be in an older form. The migrated entry is used,
    // and written back to the playlist, only when that file exists under the playlist's base
    // folder.
    if (! path.existsAsFile())
    {
        const auto& stored = playlist->getSongs()[(size_t) index].path;
        const auto migrated = playlist->migrateSongEntry (stored);

        if (migrated != stored)
        {
            const auto moved = playlist->getBaseFolder().getChildFile (migrated);
            if (moved.existsAsFile())
            {
                playlist->setSongPath (index, migrated);
                path = moved;
            }
        }
    }

    if (! path.existsAsFile())
    {
        // The missing song still becomes current and listeners are told, so the list can mark its
        // row, although false is returned.
        m_currentIndex = index;
        showNotice (PromptService::Icon::warning, "Song file was not found", "Missing song file: " + path.getFullPathName());
        juce::Logger::writeToLog ("Song file was not found.  Missing song file: " + path.getFullPathName());
        m_listeners.call ([index, play] (Listener& l) { l.currentSongChanged (index, play); });
        return false;
    }

    const auto open = m_opener != nullptr ? m_opener->getOpenSongFile().getFullPathName() : juce::String();

    // Paths are compared ignoring case. A different song is opened with load mode 2 (play once
    // loaded) or 0 (do not play).
    if (! open.equalsIgnoreCase (path.getFullPathName()))
    {
        // When the opener refuses, the index and flag stay as they were and listeners are not
        // told.
        if (m_opener == nullptr || ! m_opener->openSong (path, play ? 2 : 0))
            return false;

        // Set before telling, so that listeners reading the index see the new song.
        m_currentIndex = index;
        m_songStartedByPlaylist = startedByPlaylist;
        m_listeners.call ([index, play] (Listener& l) { l.currentSongChanged (index, play); });
        return true;
    }

    // The song is already open, so it is stopped and rewound to the start instead of reopened, and
    // listeners are not told again.
    if (m_transport != nullptr)
    {
        if (m_transport->playState.get() != TransportModel::PlayState::Stopped)
            m_transport->SetPlayState (TransportModel::PlayState::Stopped);

        m_transport->SetPlayheadTime (false, 0.0);
    }

    // After the stop, play/pause starts playback from zero.
    if (play)
        m_opener->togglePlayPause();

    m_currentIndex = index;
    m_songStartedByPlaylist = startedByPlaylist;
    return true;
}

bool PlaylistsDataModel::transportHasSong() const
{
    // True once the transport has any source, whether it is stopped or playing.
    return m_transport != nullptr && m_transport->playState.get() != TransportModel::PlayState::NoSource;
}

void PlaylistsDataModel::playNextSong()
{
    if (m_activePlaylist == nullptr || m_activePlaylist->getNumSongs() == 0)
        return;

    // Random mode ignores the current index. In order, -1 (no song) moves to index 0, and at index
    // 4 of 5 songs nothing happens.
    if (m_randomPlayback)
        playRandomSong();
    else if (m_currentIndex >= -1 && m_currentIndex < m_activePlaylist->getNumSongs() - 1 && transportHasSong())
        loadSongAt (m_currentIndex + 1, true, true);
}

void PlaylistsDataModel::playPreviousSong()
{
    if (m_activePlaylist == nullptr || m_activePlaylist->getNumSongs() == 0)
        return;

    // In order, going back needs a current index of at least 1; from 0 or -1 nothing happens.
    if (m_randomPlayback)
        playRandomSong();
    else if (m_currentIndex > 0 && transportHasSong())
        loadSongAt (m_currentIndex - 1, true, true);
}

void PlaylistsDataModel::playFirstSong()
{
    if (m_activePlaylist != nullptr && m_activePlaylist->getNumSongs() > 0 && transportHasSong())
        loadSongAt (0, true, true);
}

bool PlaylistsDataModel::canPlayNext() const
{
    if (m_activePlaylist == nullptr || m_activePlaylist->getNumSongs() == 0)
        return false;

    // In random mode both directions are offered while some song of the cycle is unplayed; the
    // transport is not checked here.
    if (m_randomPlayback)
        return m_playedCount != (int) m_playedSongs.size();

    // Mirrors playNextSong: no current song counts as index 0, so a one-song playlist has no next
    // song and a longer one does.
    const auto current = m_currentIndex == -1 ? 0 : m_currentIndex;
    return current >= 0 && current < m_activePlaylist->getNumSongs() - 1 && transportHasSong();
}

bool PlaylistsDataModel::canPlayPrevious() const
{
    if (m_activePlaylist == nullptr || m_activePlaylist->getNumSongs() == 0)
        return false;

    if (m_randomPlayback)
        return m_playedCount != (int) m_playedSongs.size();

    return m_currentIndex > 0 && transportHasSong();
}

void PlaylistsDataModel::clearPlayedSongs (size_t size)
{
    // One flag per song, all unplayed.
    m_playedSongs.assign (size, false);
    m_playedCount = 0;
}

bool PlaylistsDataModel::playRandomSong()
{
    if (m_activePlaylist == nullptr || ! transportHasSong())
        return false;

    const auto count = m_activePlaylist->getNumSongs();
    // A playlist that gained or lost songs since the cycle began starts a new cycle.
    if (m_playedSongs.size() != (size_t) count)
        clearPlayedSongs ((size_t) count);

    // For an empty playlist or a finished cycle, a notice is shown, the flags are reset and
    // nothing is opened; the next call starts afresh.
    if (m_playedSongs.empty() || m_playedCount == (int) m_playedSongs.size())
    {
        showNotice (PromptService::Icon::info, "Playlist: Random Song Playback", "All songs have been played!");
        clearPlayedSongs ((size_t) count);
        return false;
    }

    int pick = 0;
    bool found = false;
    // Up to 100 random draws look for an unplayed song. If all of them miss, the search walks
    // forward from the last draw and wraps: with 5 songs and a last draw of 3, it checks 4, 0, 1
    // and 2.
    for (int attempt = 0; attempt < 100 && ! found; ++attempt)
    {
        pick = m_random.nextInt (count);
        found = ! m_playedSongs[(size_t) pick];
    }

    if (! found && count >= 2)
    {
        for (int step = 1; step < count; ++step)
        {
            if (const auto next = (pick + step) % count; ! m_playedSongs[(size_t) next])
            {
                pick = next;
                break;
            }
        }
    }

    // The song is marked played before loading, so a song that fails to load still counts toward
    // the cycle.
    m_playedSongs[(size_t) pick] = true;
    ++m_playedCount;
    return loadSongAt (pick, true, true);
}

void PlaylistsDataModel::songEndReached()
{
    // Auto-advance applies only to a song the playlist started; a song opened elsewhere ends
    // without moving on.
    if (m_autoAdvance && m_songStartedByPlaylist && m_activePlaylist != nullptr && m_currentIndex >= 0)
        playNextSong();
}

void PlaylistsDataModel::audioFilenameChanged (const juce::String& name)
{
    // Ignored during loadSongAt, whose own opening changes the name.
    if (m_loadingSong)
        return;

    if (m_activePlaylist == nullptr)
    {
        m_songStartedByPlaylist = false;
        return;
    }

    if (name.isEmpty())
        return;

    const auto current = m_activePlaylist->getSongFile (m_currentIndex).getFullPathName();
    const auto open = m_opener != nullptr ? m_opener->getOpenSongFile() : juce::File();

    // Nothing changes when no file is open, or when the open file is the current song's file,
    // compared ignoring case.
    if (open == juce::File() || open.getFullPathName().equalsIgnoreCase (current))
        return;

    // A different file was opened outside the playlist, so auto-advance no longer applies. The
    // current index follows the file's position as indexOfSongFile reports it.
    m_songStartedByPlaylist = false;

    if (const auto found = m_activePlaylist->indexOfSongFile (open); found != m_currentIndex)
    {
        m_currentIndex = found;
        m_listeners.call ([found] (Listener& l) { l.currentSongChanged (found, false); });
    }
}

void PlaylistsDataModel::setRandomPlayback (bool random)
{
    if (random == m_randomPlayback)
        return;

    // Saved in the settings tree. Turning random mode on or off starts a new cycle.
    m_randomPlayback = random;
    if (m_settings != nullptr)
        m_settings->m_appSettings.setProperty (IDs::PLRandomize, random, nullptr);

    clearPlayedSongs (m_activePlaylist != nullptr ? (size_t) m_activePlaylist->getNumSongs() : 0);
    m_listeners.call ([random] (Listener& l) { l.randomPlaybackChanged (random); });
}

void PlaylistsDataModel::setAutoAdvance (bool autoAdvance)
{
    if (autoAdvance == m_autoAdvance)
        return;

    // Saved in the settings tree; unlike random mode, the played flags are kept.
    m_autoAdvance = autoAdvance;
    if (m_settings != nullptr)
        m_settings->m_appSettings.setProperty (IDs::PLAutoAdvance, autoAdvance, nullptr);

    m_listeners.call ([autoAdvance] (Listener& l) { l.autoAdvanceChanged (autoAdvance); });
}

void PlaylistsDataModel::showNotice (PromptService::Icon icon, const juce::String& title, const juce::String& message)
{
    // Shown once the operation is over: nothing waits for the user to close it.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<PlaylistsDataModel> (this), icon, title, message]
    {
        if (weak != nullptr && weak->m_prompts != nullptr)
            weak->m_prompts->ask ({ icon, title, message, { "OK" } });
    });
}

//==============================================================================
std::shared_ptr<MusicTrackInfo> PlaylistsDataModel::getSongInfo (const juce::String& audioPath, const juce::String& songName,
                                                                 const juce::String& album, const juce::String& artist,
                                                                 MusicTrackInfoReader::Callback callback)
{
    // A null entry counts as a miss, so a record stored as null is built again.
    if (const auto found = m_songInfoCache.find (audioPath); found != m_songInfoCache.end() && found->second != nullptr)
    {
        auto info = found->second;
        auto& tags = info->tags;
        // Non-empty texts given here replace the cached tags; empty ones keep what is cached.
        for (auto [text, field] : { std::pair { &songName, &tags.title }, { &album, &tags.album }, { &artist, &tags.artist } })
            if (text->isNotEmpty())
                *field = *text;

        // On a hit the callback runs before this call returns, not later.
        if (callback)
            callback (info);

        return info;
    }

    // Existence is checked only on a miss, so a cached path keeps answering after its file is
    // gone.
    if (! juce::File (audioPath).exists())
        return nullptr;

    auto info = std::make_shared<MusicTrackInfo>();
    info->path = audioPath;
    info->tags.title = songName;
    info->tags.album = album;
    info->tags.artist = artist;
    // Stored before the reader answers, so a second call for the path gets this record at once
    // instead of queuing another read.
    m_songInfoCache[audioPath] = info;

    // Without a reader, the record keeps only the given texts and the callback is never called.
    if (m_reader != nullptr)
        m_reader->addRequest (audioPath, 2, std::move (callback));

    return info;
}

void PlaylistsDataModel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (m_reader == nullptr)
        return;

    // Each finished result is taken once from the reader and merged here on the message thread.
    for (auto& result : m_reader->takeResults())
    {
        const auto found = m_songInfoCache.find (result.info->path);
        // Results for paths that are no longer cached are dropped together with their callbacks.
        if (found == m_songInfoCache.end() || found->second == nullptr)
            continue;

        // The song file's own texts win over the tags.
        auto& cached = *found->second;
        const auto title = cached.tags.title, album = cached.tags.album, artist = cached.tags.artist;
        // The result is copied into the cached object itself, so every holder of that pointer sees
        // the new data. The saved texts are then put back.
        cached = *result.info;

        for (auto [kept, field] : { std::pair { &title, &cached.tags.title }, { &album, &cached.tags.album }, { &artist, &cached.tags.artist } })
            if (kept->isNotEmpty())
                *field = *kept;

        if (result.callback)
            result.callback (std::shared_ptr<MusicTrackInfo> (found->second));
    }
}

std::shared_ptr<MusicTrackInfo> PlaylistsDataModel::findSongInfo (const juce::String& path) const
{
    const auto found = m_songInfoCache.find (path);
    // Keys are compared exactly, so a path that differs only in case misses.
    return found != m_songInfoCache.end() ? found->second : nullptr;
}

void PlaylistsDataModel::storeSongInfo (std::shared_ptr<MusicTrackInfo> info)
{
    // A null record is ignored.
    if (info != nullptr)
        m_songInfoCache[info->path] = std::move (info);
}
