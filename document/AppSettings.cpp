/*
 * Keeps the program's settings as value trees stored as XML entries of one properties file, plus a
 * few plain string entries such as recent files, key mappings and export options. The constructor
 * reads the file, setting aside one that is oversized, too deeply nested or invalid and using
 * defaults instead. It then reads the stored settings version, installs theme and label-set files
 * where needed, runs the conversions for older versions and saves. After that, listeners on most
 * trees write every tree back into the file on any change. The UI-state and window-position trees
 * are written only by explicit saves, such as the one in the destructor.
 */
#include "document/AppSettings.h"

#include "app/TheApp.h"
#include "document/XmlLimits.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSets.h"
#include "models/ViewAreaDataModel.h"

#include <BinaryData.h>

namespace
{
// Entries of the file that are not trees.
constexpr const char* recentFilesKey = "RecentFiles";
constexpr const char* recentPlaylistsKey = "RecentPlaylists";
constexpr const char* keyMappingsKey = "KeyMappings";
constexpr const char* lastGeneratedStemsKey = "LastGeneratedStems";

constexpr int maxRecentFiles = 10;
// Applied to the playlist list in loadFromFile just before it is restored, so at most three
// playlists are read back.
constexpr int maxRecentPlaylists = 3;

// Far above any real settings file; a larger one is damaged or hostile and would take minutes to read.
constexpr juce::int64 maxSettingsFileBytes = 4 * 1024 * 1024;

void log (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

// Label schemes added by the conversions of stored scheme trees.
struct LabelColour { const char* name; const char* colour; };

// Appended to the section scheme when a stored tree of version 1 or lower is migrated.
constexpr LabelColour sectionLabelsOfVersion2[] = {
    { "Riff*", "ffAE9FFF" }, { "A*", "fff2cf49" }, { "B*", "FF7FFF5B" }, { "C*", "FF76C0FF" },
    { "D*", "FFFF82FE" }, { "E*", "FFDDFC6C" }, { "F*", "FFFFCF7E" }, { "G*", "FFFBB3B1" },
    { "H*", "FF98D3FF" }, { "I*", "ffBBDEFB" }, { "J*", "ffE3F2FD" }, { "K*", "FFC3C0C0" },
    { "L*", "FFEEEAEA" }, { "M*", "FFE0E0E0" },
};

// Appended to the lyric scheme when a stored tree of version 2 or lower is migrated.
constexpr LabelColour lyricLabelsOfVersion3[] = {
    { "<default>", "FFFCF7B2" }, { "...", "FFFCF7B2" }, { "male", "ff3bb8eb" },
    { "female", "fff6a1e9" }, { "duet", "ffbd73ef" },
};

// Finds the scheme child by type, creating and appending it when absent, then appends one Label
// per entry. Labels already there are neither checked nor replaced, so the new ones come after
// them.
template <size_t N>
void appendLabels (juce::ValueTree& labelSets, const juce::Identifier& schemeType, const LabelColour (&labels)[N])
{
    auto scheme = labelSets.getChildWithName (schemeType);

    if (! scheme.isValid())
    {
        scheme = juce::ValueTree (schemeType);
        labelSets.appendChild (scheme, nullptr);
    }

    for (const auto& l : labels)
        scheme.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, l.name }, { IDs::color, l.colour } }), nullptr);
}

// Top-level entries of version-1 files and the trees they belong in.
constexpr const char* uiStateEntriesOfVersion1[] = {
    "CB.ShowTime", "CB.ShowBpm", "MirrorAudioDirForSongs", "AutoScroll", "ZoomRefPt", "MouseWheelAction",
    "SB.ActiveTab", "FB.ActiveDirTab", "OVR.ShowSections", "OVR.LargeText", "OVR.ShowWaveform",
};

// Moved from the file's top level into the window-position tree when converting from version 1 or
// lower.
constexpr const char* windowPosEntriesOfVersion1[] = {
    "BarRegionEditorPosition", "SettingsDlg", "SettingsDlg.ActiveTab", "MarkerEditorPosition",
    "LabelSetEditor", "LabelSetEditor.ApplyColors", "MainWindowPosition",
};

// Each key present in the file is copied into the tree and then removed from the file, so it is
// not stored twice; absent keys are skipped.
template <size_t N>
void moveEntriesIntoTree (juce::PropertiesFile& file, juce::ValueTree& tree, const char* const (&keys)[N])
{
    for (const auto* key : keys)
    {
        if (file.containsKey (key))
        {
            tree.setProperty (key, file.getValue (key), nullptr);
            file.removeValue (key);
        }
    }
}

void unpackBuiltInMarkerLabelSets (const juce::File& destination)
{
    // Reads the archive straight from the embedded data without an internal copy, which holds
    // because that data lives for the whole program.
    juce::MemoryInputStream archiveData (BinaryData::marker_label_sets_zip,
                                         (size_t) BinaryData::marker_label_sets_zipSize, false);
    juce::ZipFile archive (archiveData);
    archive.uncompressTo (destination, false); // the user's own edits stay
}

/** Why the file must not be handed to the XML parser (too large, too deeply nested, too many
    attributes); empty when it may. */
juce::String whyNotParsable (const juce::File& file)
{
    // The size is checked first, so an oversized file is never loaded into memory; with the 4 MB
    // limit the message reads "larger than 4 MB".
    if (file.getSize() > maxSettingsFileBytes)
        return "it is larger than " + juce::String (maxSettingsFileBytes / (1024 * 1024)) + " MB";

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return "it cannot be read";

    // Returns the XmlLimits verdict on the raw bytes, which is empty when the file may be parsed.
    return XmlLimits().whyNotParsable (bytes.getData(), bytes.getSize());
}

/** The stored value of a key parsed as XML, or null (with a log line when something was dropped). */
std::unique_ptr<juce::XmlElement> readXmlValue (const juce::PropertiesFile& file, const juce::String& key)
{
    const auto text = file.getValue (key);

    // A missing key and an empty value are both treated as no entry.
    if (text.isEmpty())
        return {};

    // The text is vetted before parseXML sees it, for the same reason as the whole file.
    if (const auto why = XmlLimits().whyNotParsable (text); why.isNotEmpty())
    {
        log ("Settings entry '" + key + "' is ignored: " + why);
        return {};
    }

    auto xml = juce::parseXML (text);

    if (xml == nullptr)
        log ("Settings entry '" + key + "' is ignored: it is not XML");

    return xml;
}

/** A whole number in [lowest, highest] from a stored property: the default when it is missing or not a
    number, the nearest end of the range when it lies outside (read in double, so that no huge number
    wraps around on the way). */
int readClamped (const juce::ValueTree& tree, const juce::Identifier& key, int defaultValue, int lowest, int highest)
{
    if (! tree.hasProperty (key))
        return defaultValue;

    const auto text = tree[key].toString().trim();

    // Accepts only signs, digits, points and exponent letters, with at least one digit: " 42 "
    // gives 42, while "+" or "abc" gives the default.
    if (! text.containsOnly ("+-0123456789.eE") || ! text.containsAnyOf ("0123456789"))
        return defaultValue;

    // Rounded, then clamped: with a range of 0 to 2, "7.6" rounds to 8 and yields 2, and "1e12"
    // yields 2 without integer overflow.
    return (int) juce::jlimit ((double) lowest, (double) highest, std::round (text.getDoubleValue()));
}
} // namespace

//==============================================================================
juce::File AppSettings::setAsideUnreadableFile (const juce::File& file)
{
    // Numbered, so that a later failure never overwrites the copy of an earlier one.
    auto copy = file.getSiblingFile (file.getFileName() + ".unreadable");

    // Tries name.unreadable, then name.unreadable.2 up to .unreadable.9999; when all are taken,
    // the last name still exists and the copy is refused.
    for (int n = 2; copy.exists() && n < 10000; ++n)
        copy = file.getSiblingFile (file.getFileName() + ".unreadable." + juce::String (n));

    // The file is copied, not moved, so the original stays in place; an empty File tells the
    // caller the copy failed.
    if (copy.exists() || ! file.copyFileTo (copy))
    {
        log ("Unreadable settings file could not be kept aside: " + file.getFullPathName());
        return {};
    }

    log ("Unreadable settings file kept as: " + copy.getFullPathName());
    return copy;
}

//==============================================================================
AppSettings::AppSettings (const juce::PropertiesFile::Options& options)
    : m_appSettings (IDs::AppSettings),
      m_uiState (IDs::UiState),
      m_windowPos (IDs::WindowPos),
      m_layout (IDs::Layout),
      m_markerLabelSets (IDs::MarkerLabelSets),
      m_externalConnections (IDs::ExternalConnections),
      m_pianoBar (IDs::PianoBar),
      m_songSheet (IDs::SongSheet),
      m_audioSettings (IDs::AudioSettings)
{
    m_recentFiles.setMaxNumberOfItems (maxRecentFiles);
    m_recentPlaylists.setMaxNumberOfItems (maxRecentFiles);

    // Must run first: it creates the properties file and fills the trees that every later step
    // reads.
    loadFromFile (options);
    m_appTheme.setThemesFolder (m_propertiesFile->getFile().getSiblingFile ("themes"));

    // Read after loading, since it depends on the loaded AppSettings tree and on whether the file
    // was set aside.
    const auto storedVersion = readSettingsVersion();
    installFirstRunFiles (storedVersion);

    // Conversions run only for older files; a set-aside file reports the current version, so
    // nothing is converted.
    if (storedVersion < currentSettingsVersion)
        convertFromVersion (storedVersion);

    // Also rewritten when the stored value does not read back as storedVersion. That happens for a
    // set-aside file, whose empty tree reads as 0, and for a rejected version text. jmax never
    // lowers a version above the current one.
    if (storedVersion < currentSettingsVersion || (int) m_appSettings[IDs::SettingsVersion] != storedVersion)
        m_appSettings.setProperty (IDs::SettingsVersion, juce::jmax (storedVersion, currentSettingsVersion), nullptr);

    // Folder paths are corrected before saving, so the corrected values are what gets stored.
    checkFolderSettings();
    save();

    log ("  Song  Dir: " + getSongDir());
    log ("  Audio Dir: " + getAudioDir());
    log ("  Other Dir: " + getOtherDir());
    log ("  Playl Dir: " + getPlaylistDir());

    // Attached last, so none of the changes above triggers a save of its own; m_uiState and
    // m_windowPos are not in the list.
    for (auto* tree : getListenedTrees())
        tree->addListener (this);
}

AppSettings::~AppSettings()
{
    for (auto* tree : getListenedTrees())
        tree->removeListener (this);

    // Writes all trees, including the UI-state and window-position trees that no listener saves.
    save();

    // The recent lists, key mappings and the explicit file save happen only when
    // m_keyMappingsRestored is set; otherwise those stored entries stay as they were.
    if (m_keyMappingsRestored)
    {
        saveRecentFiles();
        saveRecentPlaylists();
        saveKeyMappings();
        m_propertiesFile->saveIfNeeded();
    }
}

std::vector<juce::ValueTree*> AppSettings::getListenedTrees()
{
    return { &m_appSettings, &m_layout, &m_markerLabelSets, &m_externalConnections,
             &m_pianoBar, &m_songSheet, &m_audioSettings };
}

//==============================================================================
void AppSettings::loadFromFile (const juce::PropertiesFile::Options& options)
{
    const auto path = options.getDefaultFile();
    // Cleared on each load and set again only by replaceWithDefaults.
    m_fileSetAside = false;

    // Defaults take the place of a file that cannot be read, but it is no first run, so nothing the
    // user made beside it is replaced. Where no copy can be kept, the defaults are not saved over it.
    const auto replaceWithDefaults = [&]
    {
        // Makes readSettingsVersion report the current version, so no conversion runs, and
        // installs happen only where a folder is missing.
        m_fileSetAside = true;

        // A fresh file at the real path is used only when a numbered copy exists and the original
        // was deleted.
        if (setAsideUnreadableFile (path) != juce::File() && path.deleteFile())
        {
            m_propertiesFile = std::make_unique<juce::PropertiesFile> (options);
            return;
        }

        auto unsaved = options;
        unsaved.doNotSave = true;
        // Named like the original with ".defaults" appended; with doNotSave set, nothing is ever
        // written there.
        m_propertiesFile = std::make_unique<juce::PropertiesFile> (path.getSiblingFile (path.getFileName() + ".defaults"),
                                                                   unsaved);
    };

    // Checked before the framework's parser sees it: a deeply nested file would crash every start-up.
    const auto why = path.existsAsFile() ? whyNotParsable (path) : juce::String();

    if (why.isNotEmpty())
    {
        log ("Settings file cannot be read: " + why);
        replaceWithDefaults();
    }
    else
    {
        // Constructing the properties file parses it; isValidFile below tells whether that worked.
        m_propertiesFile = std::make_unique<juce::PropertiesFile> (options);

        // Garbage, binary, empty, cut short or the wrong root.
        if (! m_propertiesFile->isValidFile())
            replaceWithDefaults();
    }

    auto& file = *m_propertiesFile;

    // MarkerLabelSets is absent from this list, because loadMarkerLabelSets loads it with its own
    // checks.
    const std::pair<const juce::Identifier&, juce::ValueTree&> trees[] = {
        { IDs::AppSettings, m_appSettings }, { IDs::UiState, m_uiState }, { IDs::WindowPos, m_windowPos },
        { IDs::Layout, m_layout }, { IDs::PianoBar, m_pianoBar }, { IDs::SongSheet, m_songSheet },
        { IDs::AudioSettings, m_audioSettings }, { IDs::ExternalConnections, m_externalConnections },
    };

    for (auto& [key, tree] : trees)
    {
        // A tree is replaced only when its entry parses and its root tag equals the key; otherwise
        // it keeps the empty tree of its type from the constructor.
        if (auto xml = readXmlValue (file, key.toString()))
        {
            if (xml->hasTagName (key.toString()))
                tree = juce::ValueTree::fromXml (*xml);
            else
                log ("Settings entry '" + key.toString() + "' is ignored: it holds <" + xml->getTagName() + ">");
        }
    }

    loadMarkerLabelSets();

    m_songExportPdfOptions = file.getValue ("SongExportPdfOptions");
    m_songExportTextOptions = file.getValue ("SongExportTextOptions");
    m_musicXmlExport = file.getValue ("MusicXmlExport");
    m_ignoreThisReleaseVersion = file.getValue ("IgnoreThisReleaseVersion");

    m_lastGeneratedStems.clear();
    // Cleared first, then filled from the stored value, one entry per line.
    m_lastGeneratedStems.addLines (file.getValue (lastGeneratedStemsKey));

    m_recentFiles.restoreFromString (file.getValue (recentFilesKey));
    // Entries whose files no longer exist are dropped right after restoring.
    m_recentFiles.removeNonExistentFiles();
    m_recentPlaylists.setMaxNumberOfItems (maxRecentPlaylists);
    m_recentPlaylists.restoreFromString (file.getValue (recentPlaylistsKey));
    m_recentPlaylists.removeNonExistentFiles();

    // Writes the resolved audio folder, stored or default, back into the tree, so the property is
    // always present.
    m_appSettings.setProperty (IDs::AudioDir, getAudioDir(), nullptr);
}

void AppSettings::loadMarkerLabelSets()
{
    const auto key = IDs::MarkerLabelSets.toString();
    // Noted before reading, because a missing key also leads to the defaults below.
    const bool stored = m_propertiesFile->containsKey (key);

    // A stored tree without the waveform scheme, or one that fails the test, is replaced by the
    // built-in schemes: keeping it would leave the lanes without any scheme.
    const auto xml = readXmlValue (*m_propertiesFile, key);
    const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();

    // A stored tree is kept only if it has the waveform scheme and passes IsValidTree, and only
    // kept trees are migrated.
    if (tree.getChildWithName (IDs::WaveformLabelSet).isValid() && MarkerLabelSets::IsValidTree (tree))
    {
        m_markerLabelSets = tree;
        migrateMarkerLabelSets();
    }
    else
    {
        m_markerLabelSets = {};
    }

    // Defaults are created when nothing was stored or the stored tree was rejected.
    if (! stored || ! m_markerLabelSets.isValid() || ! m_markerLabelSets.hasType (IDs::MarkerLabelSets))
        createDefaultMarkerLabelSets();
}

void AppSettings::migrateMarkerLabelSets()
{
    // A tree without a version counts as version 1.
    const int storedVersion = m_markerLabelSets.getProperty (IDs::version, 1);

    // The steps fall through: version 1 gets all three and ends at 5, while version 3 or 4 gets
    // only the chord step.
    if (storedVersion <= 1)
    {
        m_markerLabelSets.setProperty (IDs::version, 2, nullptr);
        appendLabels (m_markerLabelSets, IDs::SectionLabelSet, sectionLabelsOfVersion2);
    }

    if (storedVersion <= 2)
    {
        m_markerLabelSets.setProperty (IDs::version, 3, nullptr);
        appendLabels (m_markerLabelSets, IDs::LyricLabelSet, lyricLabelsOfVersion3);
    }

    if (storedVersion <= 4)
    {
        m_markerLabelSets.setProperty (IDs::version, 5, nullptr);

        // When no chord scheme exists, the child is invalid and has no children, so the loop does
        // nothing.
        for (auto labelTree : m_markerLabelSets.getChildWithName (IDs::ChordLabelSet))
        {
            if (! labelTree.hasType (IDs::Label))
                continue;

            const auto labelName = labelTree[IDs::name].toString();

            // The colour changes only while it still holds the exact old value, so a colour the
            // user picked is kept.
            if (labelName == "*:m" && labelTree[IDs::color].toString() == "FFD8D8D8")
                labelTree.setProperty (IDs::color, "FFF7F7F7", nullptr);

            // Renames "*:maj*" to "*maj" and "*:m*" to "*m"; other names are left alone.
            if (labelName == "*:maj*")
                labelTree.setProperty (IDs::name, "*maj", nullptr);
            else if (labelName == "*:m*")
                labelTree.setProperty (IDs::name, "*m", nullptr);
        }
    }
}

void AppSettings::createDefaultMarkerLabelSets()
{
    auto xml = juce::parseXML (juce::String::createStringFromData (BinaryData::DefaultMarkerLabelSets_xml,
                                                                   BinaryData::DefaultMarkerLabelSets_xmlSize));
    // If the embedded XML does not parse, the current tree stays as it is.
    if (xml == nullptr)
        return;

    auto* app = TheApp::getApp();

    // With an app running, not shutting down and a song open, the defaults go into the app's live
    // label sets instead, and m_markerLabelSets is left unchanged.
    if (app != nullptr && ! app->m_shuttingDown && app->getCurrentSongFile() != juce::File())
    {
        app->m_labelSets.LoadFromTree (*xml);
        return;
    }

    if (! xml->getTagName().equalsIgnoreCase (IDs::MarkerLabelSets.toString()))
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (MarkerLabelSets::IsValidTree (tree))
    {
        m_markerLabelSets = tree;
        // Version 5 matches the last migration step, so these defaults are never migrated again.
        m_markerLabelSets.setProperty (IDs::version, 5, nullptr);
    }
}

//==============================================================================
int AppSettings::readSettingsVersion()
{
    // Defaults in place of an unreadable file are current: nothing is converted or installed over.
    if (m_fileSetAside)
        return currentSettingsVersion;

    // No stored version means a new or very old file, and 0 makes every conversion and install
    // run.
    if (! m_appSettings.hasProperty (IDs::SettingsVersion))
        return 0;

    const auto text = m_appSettings[IDs::SettingsVersion].toString().trim();

    // Only 1 to 6 digits are accepted, so getIntValue cannot overflow: "12" gives 12, while "-3",
    // "1.5" or "1234567" take the branch below.
    if (text.containsOnly ("0123456789") && text.length() <= 6 && text.isNotEmpty())
        return text.getIntValue();

    log ("Settings version '" + text + "' is not valid: taken as current, nothing is converted");
    // A copy of the file is kept aside, but the file itself stays in use.
    setAsideUnreadableFile (m_propertiesFile->getFile());
    return currentSettingsVersion;
}

void AppSettings::installFirstRunFiles (int settingsVersion)
{
    const auto settingsFile = m_propertiesFile->getFile();
    const auto themesFolder = settingsFile.getSiblingFile ("themes");

    // Themes are installed after any version upgrade or when their folder is missing.
    if (settingsVersion < currentSettingsVersion || ! themesFolder.isDirectory())
    {
        log ("Copying default themes to user directory: " + themesFolder.getFullPathName());
        AppTheme::installDefaultThemes (themesFolder);
    }

    const auto labelSetsFolder = settingsFile.getSiblingFile ("marker_label_sets");

    // Label sets are installed for versions below 7 or when their folder is missing, and the
    // unpack never overwrites existing files.
    if (settingsVersion < 7 || ! labelSetsFolder.isDirectory())
    {
        log ("Copying default marker label sets to user directory: " + labelSetsFolder.getFullPathName());

        if (! labelSetsFolder.isDirectory())
            labelSetsFolder.createDirectory();

        // Unpacked only when the folder exists or could be created; the archive's entries are
        // resolved against the settings folder.
        if (labelSetsFolder.isDirectory())
            unpackBuiltInMarkerLabelSets (settingsFile.getParentDirectory());
    }
}

void AppSettings::convertFromVersion (int settingsVersion)
{
    // As in the label-set migration, the steps are cumulative: a version-1 file runs every block
    // below.
    if (settingsVersion <= 1)
    {
        moveEntriesIntoTree (*m_propertiesFile, m_uiState, uiStateEntriesOfVersion1);
        moveEntriesIntoTree (*m_propertiesFile, m_windowPos, windowPosEntriesOfVersion1);
    }

    if (settingsVersion <= 2)
    {
        if (m_appSettings[IDs::ThemeFilename].toString() == "Quavero.theme")
            m_appSettings.setProperty (IDs::ThemeFilename, juce::String(), nullptr);

        // Removes the first label of the chord scheme named "*:m*" or "*m", then stops.
        auto chords = m_markerLabelSets.getChildWithName (IDs::ChordLabelSet);

        for (auto labelTree : chords)
        {
            const auto labelName = labelTree[IDs::name].toString();

            if (labelTree.hasType (IDs::Label) && (labelName == "*:m*" || labelName == "*m"))
            {
                chords.removeChild (labelTree, nullptr);
                break;
            }
        }
    }

    if (settingsVersion <= 5)
    {
        // The folder named cache beside the settings folder, not inside it.
        const auto cacheFolder = m_propertiesFile->getFile().getParentDirectory().getSiblingFile ("cache");

        if (! cacheFolder.isDirectory() && ! cacheFolder.createDirectory())
        {
            log ("Failed: to create cache directory - " + cacheFolder.getFullPathName());
        }
        else
        {
            log ("  Clearing data cache: " + cacheFolder.getFullPathName());

            // A failure while moving the folder to the trash is logged and does not stop the
            // constructor.
            try
            {
                if (cacheFolder.isDirectory())
                    cacheFolder.moveToTrash();
            }
            catch (...)
            {
                log ("  Unable to delete Cache: " + cacheFolder.getFullPathName());
            }
        }
    }

    if (settingsVersion <= 7)
        m_appSettings.setProperty (IDs::UseOpenGL, false, nullptr);

    // Keeps the stored value, clamped to 0..0xffff and 7 when missing or invalid, and sets bit
    // 0x200: a stored 3 becomes 515, and a missing value becomes 519.
    if (settingsVersion <= 8)
        m_appSettings.setProperty (IDs::MidiExpOptions, readClamped (m_appSettings, IDs::MidiExpOptions, 7, 0, 0xffff) | 0x200, nullptr);
}

void AppSettings::checkFolderSettings()
{
    for (const auto* key : { &IDs::AudioDir, &IDs::OtherDir, &IDs::SongDir, &IDs::PlaylistDir })
    {
        const auto path = m_appSettings.getProperty (*key, getDefaultDir (*key)).toString();

        // A relative path, or one that is not an existing folder, is replaced by the default:
        // "Music" or a deleted folder both fall back.
        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
            m_appSettings.setProperty (*key, getDefaultDir (*key), nullptr);
    }
}

//==============================================================================
void AppSettings::save()
{
    const std::pair<const juce::Identifier&, const juce::ValueTree&> trees[] = {
        { IDs::AppSettings, m_appSettings }, { IDs::UiState, m_uiState }, { IDs::WindowPos, m_windowPos },
        { IDs::Layout, m_layout }, { IDs::ExternalConnections, m_externalConnections },
        { IDs::MarkerLabelSets, m_markerLabelSets }, { IDs::PianoBar, m_pianoBar },
        { IDs::SongSheet, m_songSheet }, { IDs::AudioSettings, m_audioSettings },
    };

    for (auto& [key, tree] : trees)
    {
        // A tree with no XML is stored as an empty string, which readXmlValue treats as no entry
        // on the next start.
        if (auto xml = tree.createXml())
            m_propertiesFile->setValue (key.toString(), xml.get());
        else
            m_propertiesFile->setValue (key.toString(), juce::String());
    }
}

void AppSettings::saveRecentFiles()
{
    m_propertiesFile->setValue (recentFilesKey, m_recentFiles.toString());
}

void AppSettings::saveRecentPlaylists()
{
    m_propertiesFile->setValue (recentPlaylistsKey, m_recentPlaylists.toString());
}

void AppSettings::saveKeyMappings()
{
    // Without a command manager there is nothing to compare against: keep what is stored.
    auto* app = TheApp::getApp();

    if (app == nullptr)
        return;

    // The old entry is removed first, so no entry remains when there are no mappings or no XML is
    // produced. createXml(true) writes only the differences from the default mappings.
    m_propertiesFile->removeValue (keyMappingsKey);

    if (auto* mappings = app->m_commandManager.getKeyMappings())
        if (auto xml = mappings->createXml (true))
            m_propertiesFile->setValue (keyMappingsKey, xml.get());
}

//==============================================================================
juce::String AppSettings::getSongDir() const { return m_appSettings.getProperty (IDs::SongDir, getDefaultDir (IDs::SongDir)); }
juce::String AppSettings::getAudioDir() const { return m_appSettings.getProperty (IDs::AudioDir, getDefaultDir (IDs::AudioDir)); }
juce::String AppSettings::getOtherDir() const { return m_appSettings.getProperty (IDs::OtherDir, getDefaultDir (IDs::OtherDir)); }
juce::String AppSettings::getPlaylistDir() const { return m_appSettings.getProperty (IDs::PlaylistDir, getDefaultDir (IDs::PlaylistDir)); }

juce::String AppSettings::getStemCacheDir() const
{
    return m_appSettings.getProperty (IDs::StemCacheDir, getDefaultDir (IDs::StemCacheDir));
}

bool AppSettings::getMirrorAudioDirForSongs() const { return m_uiState.getProperty (IDs::MirrorAudioDirForSongs, true); }

juce::String AppSettings::getStemAudioFormat() const { return m_appSettings.getProperty (IDs::StemAudioFormat, "flac"); }

// Both lyric export folders default to the default audio folder, not to a stored AudioDir.
juce::String AppSettings::getLyricExpLrcDir() const
{
    return m_appSettings.getProperty (IDs::LyricExpLrcDir, getDefaultDir (IDs::AudioDir));
}

juce::String AppSettings::getLyricExpTextDir() const
{
    return m_appSettings.getProperty (IDs::LyricExpTextDir, getDefaultDir (IDs::AudioDir));
}

void AppSettings::setLyricExpLrcDir (const juce::String& path) { m_appSettings.setProperty (IDs::LyricExpLrcDir, path, nullptr); }
void AppSettings::setLyricExpTextDir (const juce::String& path) { m_appSettings.setProperty (IDs::LyricExpTextDir, path, nullptr); }

juce::String AppSettings::getDefaultDir (const juce::Identifier& key)
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    const auto ourDocuments = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quavero");

    // Audio and other folders default to the user's music folder. Song, playlist and stem folders
    // lie in a program folder under Documents, and unknown keys give an empty string.
    if (key == IDs::AudioDir || key == IDs::OtherDir)
        return music.getFullPathName();
    if (key == IDs::SongDir)
        return ourDocuments.getChildFile ("Songs").getFullPathName();
    if (key == IDs::PlaylistDir)
        return ourDocuments.getChildFile ("Playlist").getFullPathName();
    if (key == IDs::StemCacheDir)
        return ourDocuments.getChildFile ("Stems").getFullPathName();
    if (key == IDs::StemModelDir)
        return getAppResourcesDir().getFullPathName();

    return {};
}

//==============================================================================
int AppSettings::getAutoScroll() const { return readClamped (m_uiState, IDs::AutoScroll, 1, 0, 2); }
// These getters read through readClamped, so a missing, malformed or out-of-range value becomes
// the default or the nearest end of its range.
int AppSettings::getMouseWheelAction() const { return readClamped (m_uiState, IDs::MouseWheelAction, 1, 0, 1); }
int AppSettings::getZoomRefPt() const { return readClamped (m_uiState, IDs::ZoomRefPt, 3, 0, 3); }

void AppSettings::setAutoScroll (int mode)
{
    // The property is stored before the app is looked up, so it stays set even when the throw
    // below happens.
    m_uiState.setProperty (IDs::AutoScroll, mode, nullptr);

    auto* app = TheApp::getApp();

    if (app == nullptr)
        throw DataModelStore::notFoundText;

    // The view model takes the same value, cast to its auto-scroll enum.
    app->m_models.Get<ViewAreaDataModel> ("ViewArea")->autoScrollType = (ViewAreaDataModel::AutoScrollType) mode;
}

int AppSettings::getChordNotationFormat (const juce::ValueTree& settingsTree)
{
    return readClamped (settingsTree, IDs::ChordNotationFormat, 0, 0, 2);
}

void AppSettings::setUseGpu (juce::ValueTree settingsTree, bool shouldUseGpu)
{
    // Only true is written; a false request leaves the stored value as it was.
    if (shouldUseGpu)
        settingsTree.setProperty (IDs::UseGpu, true, nullptr);
}

//==============================================================================
void AppSettings::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { save(); }
// Every change to a listened tree rewrites all trees into the file, not just the one that changed.
void AppSettings::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { save(); }
void AppSettings::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { save(); }
void AppSettings::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { save(); }
void AppSettings::valueTreeParentChanged (juce::ValueTree&) { save(); }

//==============================================================================
AppSettings& getAppSettings()
{
    // Dereferences the app and its settings directly, so it may be called only while both exist.
    return *TheApp::getApp()->m_settings;
}

void makeSettingsFileOptions (juce::PropertiesFile::Options& options)
{
    options.applicationName = "Quavero";
    options.filenameSuffix = "settings.xml";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_MAC
    options.folderName = "BrevantSound/Quavero";
   #else
    // On macOS the folder name is relative to the library subfolder; elsewhere it is an absolute
    // path under the user's application data folder.
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("BrevantSound/Quavero").getFullPathName();
   #endif
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Changes are written to disk 3,000 ms after they are made rather than at once.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
}

juce::Identifier makeTipSuppressedKey (const juce::String& tipName)
{
    // "Intro" gives "Tip.Intro.Suppressed".
    return "Tip." + tipName + ".Suppressed";
}

juce::File getMarkerLabelSetsDir (const juce::File& settingsFile)
{
    const auto folder = settingsFile.getSiblingFile ("marker_label_sets");

    // An empty File when the folder is missing and cannot be created.
    if (! folder.isDirectory() && ! folder.createDirectory())
        return {};

    return folder;
}

juce::File getAppResourcesDir()
{
    // The program's own data files (the separation model) lie in "Resources" beside it.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory().getChildFile ("Resources");
}

juce::File getCurrentSongBundleDir()
{
    auto* app = TheApp::getApp();

    // Empty when there is no app or it is shutting down, and also when no song is open.
    if (app == nullptr || app->m_shuttingDown)
        return {};

    const auto songFile = app->getCurrentSongFile();
    return songFile == juce::File() ? juce::File() : getSongBundleDirFor (songFile);
}

juce::File getSongBundleDirFor (const juce::File& songFile)
{
    const auto folder = songFile.getParentDirectory();

    // A song already inside a folder ending in ".qvsong" (in any case) uses that folder. Otherwise
    // the folder is a sibling named after the song: "/m/Take.wav" gives "/m/Take.qvsong".
    if (folder.getFileName().endsWithIgnoreCase (".qvsong"))
        return folder;

    return folder.getChildFile (songFile.getFileNameWithoutExtension() + ".qvsong");
}
