#pragma once

#include "document/MusicTrackInfo.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

class PlaylistsDataModel;

/** One ".qvpl" playlist in memory: its songs, name, description, running time and cover state.

    Created only by the playlists model, which reads the file, caches the playlist by its path and
    serves the song records; always held by a shared pointer. Songs are stored as paths relative to
    the base folder: the playlist's own folder when it is bundled, else the "SongDir" folder, looked
    up afresh at each use. Lines of the file that are not songs or known keys are kept and written
    back, so saving never loses what the file held. Message thread only.
*/
class Playlist : public std::enable_shared_from_this<Playlist>
{
public:
    /** One song of the playlist. */
    struct SongEntry
    {
        juce::String path;                   // as stored in the file, normally relative to the base folder
        std::shared_ptr<MusicTrackInfo> info; // null until requested
        bool settled = false;                // the record's request has been answered (or needs none)
        int id = 0;                          // tells the entry's answer from another's after moves and removals
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** changeKind 0: a song was added at index; 1: removed (index is -1); 2: moved to index. */
        virtual void playlistChanged (int changeKind, int index) { juce::ignoreUnused (changeKind, index); }
        /** The reading of one song's record finished; listeners find the song by its record. */
        virtual void songInfoLoaded (std::shared_ptr<MusicTrackInfo> info) { juce::ignoreUnused (info); }
    };

    static constexpr const char* fileHeader = "# Quavero Playlist v";
    static constexpr const char* formatVersion = "1.00";

    explicit Playlist (PlaylistsDataModel* owner);
    ~Playlist();

    //==============================================================================
    /** Reads the file's text into this new playlist; false when it is not a playlist file (then
        nothing may use this object). */
    bool readFromText (const juce::File& file, const juce::String& text);

    /** Writes the file through a temporary file, so a failed write leaves the old file whole;
        false (and an "ERROR:" log line) when it could not be written. */
    bool save();

    /** The text save writes, with "\n" line ends. */
    juce::String createFileText() const;

    /** Writes the file of a newly created playlist; false when it could not be written. */
    static bool writeNewFile (const juce::File& file, const juce::String& name, const juce::String& description);

    //==============================================================================
    /** Adds a ".song" file (anything else is ignored): index -1 appends. An absolute path is stored
        relative to the base folder; a relative one is taken as stored, brought up to date for songs
        since moved into their bundles. */
    void addSong (const juce::String& path, int index, bool requestInfo);
    /** Out-of-range indexes are ignored. */
    void removeSong (int index);
    /** Takes the song out at from and puts it in at to (an index of the list without it). */
    void moveSong (int from, int to);

    /** The song file of an entry; none for an index out of range. */
    juce::File getSongFile (int index) const;
    /** The first entry whose song file is this one, paths compared ignoring case; -1 when none. */
    int indexOfSongFile (const juce::File& file) const;

    /** The entry's record, requested from the model without a callback when it has none yet; null
        for an index out of range and for songs whose song or audio file is missing. */
    std::shared_ptr<MusicTrackInfo> getSongInfo (int index);
    /** Asks the model for the entry's record, or counts it as settled when it needs no asking. */
    void requestSongInfo (int index);
    /** Recomputes the running time and saves the file when its text changed. */
    void updateDuration();
    /** "1 hrs 2 mins" from an hour on, else "2 mins 5 secs"; parts truncated. */
    static juce::String makeDurationText (float seconds);

    /** The audio file path of the song at index (empty when the song file is missing), with the song
        file's own name, album and artist. */
    juce::String getSongSummary (int index, juce::String& songName, juce::String& album, juce::String& artist) const;

    /** A legacy entry whose ".song" file has moved into the bundle folder of its name becomes the
        path of the song file inside that bundle; any other entry is returned as it is. */
    juce::String migrateSongEntry (const juce::String& entry) const;

    /** Replaces an entry's stored path, as opening a moved song does; the file is not saved. */
    void setSongPath (int index, const juce::String& path);

    /** The folder entries are relative to. */
    juce::File getBaseFolder() const;

    //==============================================================================
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getDescription() const noexcept { return description; }
    const juce::String& getDurationText() const noexcept { return durationText; }
    bool getIsBundled() const noexcept { return isBundled; }
    const juce::File& getPlaylistFile() const noexcept { return playlistFile; }
    const std::vector<SongEntry>& getSongs() const noexcept { return songs; }
    int getNumSongs() const noexcept { return (int) songs.size(); }
    int getResolvedInfoCount() const noexcept { return resolvedInfoCount; }
    /** Lines of the file kept as they were: neither songs nor keys this version knows. */
    const juce::StringArray& getKeptLines() const noexcept { return keptLines; }

    void setName (const juce::String& newName) { name = newName; }
    void setDescription (const juce::String& newDescription) { description = newDescription; }
    /** After the file was renamed: the model follows, so the playlist stays the one of its path. */
    void setPlaylistFile (const juce::File& newFile);

    juce::Image coverImage;        // built and cached by the playlist header
    bool coverNeedsUpdate = false; // set by every content change
    bool coverFileChecked = false; // whether the header has tried to load the cover file

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    friend class PlaylistsDataModel;

    /** Every entry counts as unsettled again, as the model asks when it activates the playlist. */
    void resetSettledState();
    /** The answer to the request of the entry with this id (which may have been removed since). */
    void onSongInfoLoaded (int entryId, std::shared_ptr<MusicTrackInfo> info);
    void settle (SongEntry& entry);
    juce::String storedPathFor (const juce::File& file) const;
    void contentChanged();

    int resolvedInfoCount = 0;
    juce::File playlistFile;
    juce::String name;
    juce::String description;
    juce::String durationText;
    bool isBundled = false;
    std::vector<SongEntry> songs;
    juce::StringArray keptLines;
    int nextEntryId = 1;
    juce::ListenerList<Listener> listeners;
    PlaylistsDataModel* owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Playlist)
};
