/*
 * Maps audio files to the song files that describe them and starts new song documents for them.
 * getSongFileForAudioFile picks a folder under the song directory, mirroring where the audio sits
 * below the audio, other or stem-cache directory when mirroring is on or no settings exist. It
 * then picks a name, numbering it while an existing song there belongs to other audio. The two
 * create functions bind a fresh song tree, set its audio path and song file, and mark it changed.
 * readSongFileSummary reads a song's audio path, and optionally its names, once the bytes pass the
 * XML limits.
 */
#include "document/SongBundles.h"

#include "app/DroppedFileRules.h"
#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/SongDocument.h"
#include "document/XmlLimits.h"
#include "models/Identifiers.h"

#include <optional>

namespace
{
const AppSettings* settings()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_settings.get() : nullptr;
}

/** The path of `path` below `folder`, the two compared without regard to case; none when it is not below. */
std::optional<juce::String> relativeBelow (const juce::File& path, const juce::String& folder)
{
    // A relative or empty folder never matches. Example: folder "/Music", path "/music/Rock/a"
    // gives prefix "/Music/" and result "Rock/a"; the folder itself gives an empty string.
    if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
        return std::nullopt;

    const auto root = juce::File (folder).getFullPathName();
    const auto full = path.getFullPathName();
    const auto prefix = root.endsWithChar ('/') ? root : root + "/";

    if (full.equalsIgnoreCase (root))
        return juce::String();
    if (! full.startsWithIgnoreCase (prefix))
        return std::nullopt;

    return full.substring (prefix.length());
}

// An empty relative path stands for the folder itself.
juce::File childOrSelf (const juce::File& folder, const juce::String& relative)
{
    return relative.isEmpty() ? folder : folder.getChildFile (relative);
}

/** The song file in folder F for the name: the bundle's song file, an N.qvsong file, else F/N.song. */
juce::File songFileIn (const juce::File& folder, const juce::String& name)
{
    const auto bundle = folder.getChildFile (name + ".qvsong");
    // A bundle folder yields the song file resolveSongFile finds inside it; anything else is tried
    // as a plain file.
    auto candidate = bundle.isDirectory() ? resolveSongFile (bundle) : bundle;

    if (candidate == juce::File() || ! candidate.exists())
        return folder.getChildFile (name + ".song");
    return candidate;
}

/** Whether an existing song belongs to another audio file than the given one. */
bool belongsToOtherAudio (const juce::File& songFile, const juce::File& audioFile)
{
    if (! songFile.existsAsFile())
        return false;

    // A song whose audio cannot be found is left to be the one: it may be this file, moved.
    const auto audio = readSongFileSummary (songFile);
    return audio.isNotEmpty() && juce::File (audio) != audioFile;
}

void logLine (const juce::String& text)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (text);
}
} // namespace

juce::String makeLegalFolderName (const juce::String& name)
{
    // A bare drive such as "D:" yields an empty name.
    if (name.length() == 2 && name[1] == ':')
        return {};

    // The drive prefix is kept aside so its colon survives; the rest loses the listed characters
    // and is cut to 1024, e.g. "D:a:b?" becomes "D:ab".
    const auto prefix = name[1] == ':' ? name.substring (0, 2) : juce::String();
    const auto rest = name.substring (prefix.length()).removeCharacters ("\"#@,;:<>*^|?").substring (0, 1024);
    return prefix + rest;
}

juce::File getSongFileForAudioFile (const juce::File& audioFile)
{
    const auto* appSettings = settings();
    const juce::File songDir (appSettings != nullptr ? appSettings->getSongDir() : AppSettings::getDefaultDir (IDs::SongDir));
    const auto name = audioFile.getFileNameWithoutExtension();
    auto folder = songDir;

    // Without settings the folder is the song directory plus the audio's legal parent name.
    if (appSettings == nullptr || appSettings->getMirrorAudioDirForSongs())
    {
        const auto parent = audioFile.getParentDirectory();

        // A stem folder below the stem cache returns at once, skipping the numbering below: cache
        // "/C", audio "/C/x/Song" gives songDir/x/Song.song.
        if (appSettings != nullptr && audioFile.isDirectory())
            if (const auto relative = relativeBelow (audioFile, appSettings->getStemCacheDir()))
                return childOrSelf (songDir, *relative).getParentDirectory().getChildFile (name + ".song");

        if (const auto inAudio = appSettings != nullptr ? relativeBelow (parent, appSettings->getAudioDir()) : std::nullopt)
            folder = childOrSelf (songDir, *inAudio);
        else if (const auto inOther = appSettings != nullptr ? relativeBelow (parent, appSettings->getOtherDir()) : std::nullopt)
            folder = childOrSelf (songDir, *inOther);
        else
            folder = childOrSelf (songDir, makeLegalFolderName (parent.getFileName()));
    }

    // Two audio files of one name would otherwise open one song, and with it the first file's audio.
    auto result = songFileIn (folder, name);
    // Tries "Name (2)" up to "Name (999)", stopping at the first name that is free or holds this
    // audio; if every one is taken, the last candidate is returned.
    for (int n = 2; belongsToOtherAudio (result, audioFile) && n < 1000; ++n)
        result = songFileIn (folder, name + " (" + juce::String (n) + ")");

    return result;
}

juce::Result createSongFileForAudio (SongDocument& document, const juce::File& audioFile)
{
    // The tree is bound before anything is set on it; externalStem goes through the undo manager.
    document.bindSongTree();
    document.m_isNewSong = true;
    document.externalStem.setValue (false, &document.m_undoManager);
    document.setAudioFilename (audioFile.getFullPathName());
    document.setFile (getSongFileForAudioFile (audioFile));
    document.setChangedFlag (true);

    logLine ("\nCreated Song file: '" + document.getFile().getFullPathName() + "'");
    return juce::Result::ok();
}

juce::Result createSongFileForExternalStems (SongDocument& document, const std::vector<juce::File>& stemFiles)
{
    jassert (! stemFiles.empty());
    // The first stem's folder stands for all the stems and is passed below as the audio file, so
    // its name names the song.
    const auto folder = stemFiles.empty() ? juce::File() : stemFiles.front().getParentDirectory();

    document.bindSongTree();
    document.m_isNewSong = true;
    document.externalStem.setValue (true, &document.m_undoManager);
    document.setAudioFilename (folder.getFullPathName());
    document.setFile (getSongFileForAudioFile (folder));
    document.setChangedFlag (true);

    logLine ("\nCreated Song file for external stems: '" + document.getFile().getFullPathName() + "'");
    return juce::Result::ok();
}

juce::String readSongFileSummary (const juce::File& songFile, SongFileSummary* summary)
{
    juce::MemoryBlock bytes;
    // A missing or unreadable file gives an empty path and leaves the summary untouched.
    if (! songFile.existsAsFile() || ! songFile.loadFileAsData (bytes))
        return {};

    // Any file may be previewed: only a well-formed document within bounds reaches the parser.
    if (XmlLimits().whyNotParsable (bytes.getData(), bytes.getSize()).isNotEmpty())
        return {};

    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
    // The root tag is compared without regard to case.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (IDs::SongData.toString()))
        return {};

    if (summary != nullptr)
    {
        summary->songName = xml->getStringAttribute (IDs::songName.toString());
        summary->albumName = xml->getStringAttribute (IDs::albumNameMeta.toString());
        summary->artistName = xml->getStringAttribute (IDs::artistNameMeta.toString());
    }

    // The stored audio path is resolved against the song file's own path.
    return SongDocument::resolveAudioPath (xml->getStringAttribute (IDs::audioFilename.toString()), songFile.getFullPathName());
}
