/*
 * Reads, edits and writes one playlist file. readFromText splits the text into known keys, song
 * entries and kept lines; createFileText writes them back in a fixed order, and save replaces the
 * file only once the new text is fully written. Song records come from the owning model, either at
 * once (getSongInfo) or through a callback (requestSongInfo) whose answer finds its entry by id.
 * Each answered request settles its entry once, and when every entry is settled the running time
 * is recomputed and saved if its text changed.
 */
#include "playlists/Playlist.h"

#include "document/SongBundles.h"
#include "playlists/PlaylistsDataModel.h"

#include <utility>

namespace
{
bool hasSongExtension (const juce::String& path)
{
    return path.endsWithIgnoreCase (".song");
}

bool isAbsoluteEntry (const juce::String& path)
{
    return path.startsWithChar ('/') || path.startsWithChar ('~');
}

/** A value on one line: a pasted line break would end the key's line and start a song line. */
juce::String oneLine (const juce::String& text)
{
    return text.replaceCharacters ("\r\n", "  ");
}

/** Writes the text with "\r\n" line ends into a temporary file that replaces the target only once
    it is complete: a full disk or a lost folder leaves the old file as it was. */
bool writeWholeFile (const juce::File& target, const juce::String& text)
{
    // A default File has no folder for the temporary file, so writing is refused at once.
    if (target == juce::File())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The stream sits in its own scope so it is closed before the temporary file is moved over
        // the target.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.writeText (text, false, false, "\r\n"))
            return false;

        // Buffered data is flushed first, so a write error that shows only then is caught before
        // the target is replaced.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

Playlist::Playlist (PlaylistsDataModel* ownerModel)
    : owner (ownerModel)
{
}

Playlist::~Playlist() = default;

//==============================================================================
bool Playlist::readFromText (const juce::File& file, const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);

    // Only the header's prefix is checked, so any version after "v" is read; a file needs the
    // header plus at least one more line.
    if (lines.size() < 2 || ! lines[0].startsWith (fileHeader))
        return false;

    // The file is recorded only once the text is accepted as a playlist.
    playlistFile = file;
    // Four lines are header, name, description and duration, so e.g. 10 lines reserve room for 6
    // songs.
    if (lines.size() > 4)
        songs.reserve ((size_t) lines.size() - 4);

    for (int i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines.getReference (i);
        const auto trimmed = line.trim();

        if (trimmed.isEmpty())
            continue;

        if (trimmed.startsWithChar ('#'))
        {
            // The search starts after '#'; with no '=' the key stays empty and, because substring
            // (0) is then the whole line, the line ends up kept.
            const auto equals = trimmed.indexOfChar (1, '=');
            // Keys are trimmed and lowercased, so "# NAME = x" sets the name to "x".
            const auto key = equals > 0 ? trimmed.substring (1, equals).trim().toLowerCase() : juce::String();
            const auto value = trimmed.substring (equals + 1).trim();

            if (key == "name")
                name = value;
            else if (key == "description")
                description = value;
            else if (key == "duration")
                durationText = value;
            else if (key == "isbundled")
                isBundled = value.getIntValue() != 0;
            else
                keptLines.add (line); // a comment or a key of another version
        }
        else if (hasSongExtension (line))
        {
            // Songs are added without requesting records; a relative entry is migrated against the
            // base folder known at this line, and createFileText writes IsBundled before the songs
            // so that base is settled first.
            addSong (line, -1, false);
        }
        else
        {
            // Any other non-empty line is kept to be written back unchanged.
            keptLines.add (line);
        }
    }

    if (! keptLines.isEmpty())
        juce::Logger::writeToLog ("Playlist '" + file.getFullPathName() + "': " + juce::String (keptLines.size())
                                  + " line(s) that are neither songs nor known keys are kept as they are.");

    return true;
}

juce::String Playlist::createFileText() const
{
    juce::String text;
    // The header and version form the first line, which is what readFromText checks for.
    text << fileHeader << formatVersion << "\n"
         << "# Name=" << oneLine (name) << "\n"
         << "# Description=" << oneLine (description) << "\n"
         << "# Duration=" << oneLine (durationText) << "\n";

    // The key is written only when true; a file without it reads as not bundled, and the value is
    // trimmed when read.
    if (isBundled)
        text << "# IsBundled=1 \n";

    for (const auto& song : songs)
        text << song.path << "\n";

    // Kept lines are written after all songs, so their content survives though their place in the
    // file may change.
    for (const auto& line : keptLines)
        text << line << "\n";

    return text;
}

bool Playlist::save()
{
    // createFileText ends lines with "\n"; writeWholeFile writes them as "\r\n".
    if (writeWholeFile (playlistFile, createFileText()))
        return true;

    juce::Logger::writeToLog ("ERROR: Could not write the playlist file '" + playlistFile.getFullPathName() + "'");
    return false;
}

bool Playlist::writeNewFile (const juce::File& file, const juce::String& name, const juce::String& description)
{
    juce::String text;
    // A new playlist has no songs, and its duration text stays "0.0" until updateDuration replaces
    // it.
    text << fileHeader << formatVersion << "\n"
         << "# Name=" << oneLine (name) << "\n"
         << "# Description=" << oneLine (description) << "\n"
         << "# Duration=0.0\n";

    if (writeWholeFile (file, text))
        return true;

    juce::Logger::writeToLog ("ERROR: Could not write the playlist file '" + file.getFullPathName() + "'");
    return false;
}

//==============================================================================
void Playlist::addSong (const juce::String& path, int index, bool requestInfo)
{
    if (! hasSongExtension (path))
        return;

    // An absolute path (leading '/' or '~') is made relative to the base; e.g. base /music and
    // /music/a/b.song store "a/b.song".
    const auto stored = isAbsoluteEntry (path) ? storedPathFor (juce::File (path)) : migrateSongEntry (path);

    // -1 or any index past the end appends.
    if (index < 0 || index > getNumSongs())
        index = getNumSongs();

    // Every entry gets a fresh id, so a late record answer still finds it after moves and
    // removals.
    songs.insert (songs.begin() + index, SongEntry { stored, nullptr, false, nextEntryId++ });

    // Only requested adds invalidate the cover here; a read from text leaves it alone.
    if (requestInfo)
    {
        requestSongInfo (index);
        coverNeedsUpdate = true;
        coverImage = {};
    }

    listeners.call ([index] (Listener& l) { l.playlistChanged (0, index); });
}

void Playlist::removeSong (int index)
{
    if (index < 0 || index >= getNumSongs())
        return;

    // The count of settled entries drops with the entry, so it keeps matching the songs that
    // remain.
    if (songs[(size_t) index].settled)
        --resolvedInfoCount;

    songs.erase (songs.begin() + index);
    // Recomputing the running time may save the file when its text changes.
    updateDuration();
    contentChanged();
    listeners.call ([] (Listener& l) { l.playlistChanged (1, -1); });
}

void Playlist::moveSong (int from, int to)
{
    if (from < 0 || from >= getNumSongs() || to < 0 || to >= getNumSongs())
        return;

    // to is an index of the list without the moved entry; e.g. [A, B, C] from 0 to 2 gives [B, C,
    // A].
    auto entry = std::move (songs[(size_t) from]);
    songs.erase (songs.begin() + from);
    songs.insert (songs.begin() + to, std::move (entry));

    contentChanged();
    listeners.call ([to] (Listener& l) { l.playlistChanged (2, to); });
}

void Playlist::setSongPath (int index, const juce::String& path)
{
    if (index >= 0 && index < getNumSongs())
        songs[(size_t) index].path = path;
}

void Playlist::contentChanged()
{
    coverImage = {};
    coverNeedsUpdate = true;
}

//==============================================================================
juce::File Playlist::getBaseFolder() const
{
    if (isBundled)
        return playlistFile.getParentDirectory();

    return owner != nullptr ? owner->getSongFolder() : juce::File();
}

juce::String Playlist::storedPathFor (const juce::File& file) const
{
    const auto base = getBaseFolder();
    // Without a base folder the full path is stored.
    return base == juce::File() ? file.getFullPathName() : file.getRelativePathFrom (base);
}

juce::File Playlist::getSongFile (int index) const
{
    if (index < 0 || index >= getNumSongs())
        return {};

    const auto& path = songs[(size_t) index].path;
    // Absolute entries are used as they are; relative ones need the base folder and give an empty
    // File without one.
    if (isAbsoluteEntry (path))
        return juce::File (path);

    const auto base = getBaseFolder();
    return base == juce::File() ? juce::File() : base.getChildFile (path);
}

int Playlist::indexOfSongFile (const juce::File& file) const
{
    const auto wanted = file.getFullPathName();

    // A linear search comparing full paths without regard to case; the first match wins.
    for (int i = 0; i < getNumSongs(); ++i)
        if (getSongFile (i).getFullPathName().equalsIgnoreCase (wanted))
            return i;

    return -1;
}

juce::String Playlist::migrateSongEntry (const juce::String& entry) const
{
    const auto base = getBaseFolder();
    if (base == juce::File() || isAbsoluteEntry (entry))
        return entry;

    // E.g. base /music and "Jazz/Tune.song": when /music/Jazz/Tune.song is gone and
    // /music/Jazz/Tune.qvsong is a folder, the entry becomes "Jazz/Tune.qvsong/Tune.song".
    const auto songFile = base.getChildFile (entry);
    const auto bundle = songFile.withFileExtension (".qvsong");

    if (songFile.existsAsFile() || ! bundle.isDirectory())
        return entry;

    return storedPathFor (bundle.getChildFile (songFile.getFileName()));
}

juce::String Playlist::getSongSummary (int index, juce::String& songName, juce::String& album, juce::String& artist) const
{
    const auto songFile = getSongFile (index);
    // A missing song file gives an empty audio path and leaves the three out-parameters untouched.
    if (! songFile.existsAsFile())
        return {};

    SongFileSummary summary;
    const auto audioPath = readSongFileSummary (songFile, &summary);
    songName = summary.songName;
    album = summary.albumName;
    artist = summary.artistName;
    return audioPath;
}

//==============================================================================
std::shared_ptr<MusicTrackInfo> Playlist::getSongInfo (int index)
{
    if (index < 0 || index >= getNumSongs())
        return nullptr;

    // The record is asked for without a callback and cached in the entry; this does not settle the
    // entry.
    if (songs[(size_t) index].info == nullptr && owner != nullptr)
    {
        juce::String songName, album, artist;
        const auto audioPath = getSongSummary (index, songName, album, artist);

        if (audioPath.isNotEmpty())
            songs[(size_t) index].info = owner->getSongInfo (audioPath, songName, album, artist, nullptr);
    }

    return songs[(size_t) index].info;
}

void Playlist::requestSongInfo (int index)
{
    if (index < 0 || index >= getNumSongs())
        return;

    auto& entry = songs[(size_t) index];
    // An entry that already has a record, or a playlist without a model, counts as answered at
    // once.
    if (entry.info != nullptr || owner == nullptr)
    {
        settle (entry);
        return;
    }

    juce::String songName, album, artist;
    const auto audioPath = getSongSummary (index, songName, album, artist);
    // A missing song or audio file also settles the entry, leaving it without a record.
    if (audioPath.isEmpty())
    {
        settle (entry);
        return;
    }

    // The id, not the index, is captured, since the entry's index may change before the answer
    // arrives.
    const auto id = entry.id;
    auto info = owner->getSongInfo (audioPath, songName, album, artist,
                                    [weak = weak_from_this(), id] (std::shared_ptr<MusicTrackInfo> answer)
                                    {
                                        // The weak pointer makes an answer arriving after the
                                        // playlist is gone do nothing.
                                        if (auto self = weak.lock())
                                            self->onSongInfoLoaded (id, std::move (answer));
                                    });

    // A cached answer comes back before getSongInfo returns, and its listeners may have edited the list.
    for (auto& song : songs)
        if (song.id == id && song.info == nullptr)
            song.info = std::move (info);
}

void Playlist::onSongInfoLoaded (int entryId, std::shared_ptr<MusicTrackInfo> info)
{
    // A song removed while its record was read is not counted: the count is of settled entries.
    for (auto& song : songs)
    {
        // Matched by id; an entry removed since finds no match and is not counted.
        if (song.id == entryId)
        {
            // A record already set, e.g. by getSongInfo, is kept.
            if (song.info == nullptr)
                song.info = info;
            settle (song);
        }
    }

    // Once every entry is settled the running time is recomputed, which may save the file.
    if (resolvedInfoCount == getNumSongs())
        updateDuration();

    coverNeedsUpdate = true;
    listeners.call ([&info] (Listener& l) { l.songInfoLoaded (info); });
}

void Playlist::settle (SongEntry& entry)
{
    // The flag keeps a second answer for the same entry from counting twice.
    if (! entry.settled)
    {
        entry.settled = true;
        ++resolvedInfoCount;
    }
}

void Playlist::resetSettledState()
{
    for (auto& song : songs)
        song.settled = false;

    resolvedInfoCount = 0;
}

void Playlist::updateDuration()
{
    float total = 0.0f;

    for (int i = 0; i < getNumSongs(); ++i)
        if (const auto info = getSongInfo (i); info != nullptr && info->tags.path.isNotEmpty())
            total += info->tags.durationSeconds;

    const auto text = makeDurationText (total);
    // std::exchange stores the new text and returns the old, so the file is written only when the
    // text changed.
    if (text != std::exchange (durationText, text))
        save();
}

juce::String Playlist::makeDurationText (float seconds)
{
    constexpr float perHour = 1.0f / 3600.0f, perMinute = 1.0f / 60.0f;
    // E.g. 3725 seconds: 1 hour, rest 125, 2 minutes, giving "1 hrs 2 mins"; 125 seconds gives "2
    // mins 5 secs".
    const auto hours = (int) (seconds * perHour);
    const auto rest = seconds - (float) hours * 3600.0f;
    const auto minutes = (int) (rest * perMinute);

    juce::String text;
    if (hours != 0)
        text << hours << " hrs " << minutes << " mins";
    else
        text << minutes << " mins " << (int) (rest - (float) minutes * 60.0f) << " secs";

    return text;
}

void Playlist::setPlaylistFile (const juce::File& newFile)
{
    const auto oldFile = std::exchange (playlistFile, newFile);

    // The model is told only of a real change, and is given the old file.
    if (owner != nullptr && oldFile != newFile)
        owner->playlistFileChanged (*this, oldFile);
}
