/*
 * Tests AppSettings, which loads a properties file into value trees when it is constructed,
 * converts older settings versions and label schemes, and replaces bad values and missing folders.
 * It also keeps unreadable files aside and writes the file after a delay or when it is destroyed.
 * Each test first points HOME at a fresh folder through TemporaryHome, so the file path from
 * makeSettingsFileOptions falls inside it. The helpers write or read that file directly with
 * juce::PropertiesFile and the same options. Tests that need the command manager or the view-area
 * model also create a ScopedApp.
 */
#include "document/AppSettings.h"

#include "app/TheApp.h"

#include "support/LogCapture.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{
using testsupport::LogCapture;
using testsupport::ScopedApp;

/** Points HOME at a fresh folder (with a trash can) for one test, so that the settings file,
    the Music and Documents folders and the trash all live inside it. */
class TemporaryHome
{
public:
    // The folder comes from freshOutputFolder with the test's name, so each test starts without a
    // settings file, themes or schemes.
    explicit TemporaryHome (const juce::String& name)
        : m_home (testsupport::freshOutputFolder ("AppSettings_" + name).getChildFile ("home"))
    {
        // The old value is kept so the destructor can put it back for the tests that follow.
        if (const char* home = std::getenv ("HOME"))
            m_previousHome = home;

        // createDirectory also makes the missing parent folders. The first-run test expects the
        // old cache folder to end up here once it is moved to the trash.
        m_home.getChildFile (".local/share/Trash/files").createDirectory();
        setenv ("HOME", m_home.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", m_previousHome.toRawUTF8(), 1);
    }

    juce::File getChildFile (const juce::String& path) const { return m_home.getChildFile (path); }

private:
    juce::File m_home;
    juce::String m_previousHome;
};

// Built by the same function the application uses, so the tests and AppSettings agree on the
// file's name and folder.
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    makeSettingsFileOptions (options);
    return options;
}

// Computed again on every call, so it follows whichever HOME the current TemporaryHome has set.
juce::File settingsFile() { return settingsOptions().getDefaultFile(); }

/** Writes a settings file holding the given entries (values that are XML are stored as XML). */
void writeSettingsFile (const std::map<juce::String, juce::String>& entries)
{
    juce::PropertiesFile file (settingsOptions());
    for (const auto& [key, value] : entries)
        file.setValue (key, value);
    // Because this helper returns void, a failed ASSERT_TRUE ends only the helper, not the calling
    // test.
    ASSERT_TRUE (file.save());
}

/** The entries of the settings file as they are on disk. */
juce::StringPairArray readSettingsFile()
{
    auto options = settingsOptions();
    // With doNotSave set, destroying this PropertiesFile never writes back, so reading cannot
    // change the file a test goes on to inspect.
    options.doNotSave = true;
    juce::PropertiesFile file (options);
    return file.getAllProperties();
}

// Builds a scheme tree with TimeSig, Section, Chord, Note and, optionally, Waveform children, and
// every chord label is coloured FF123456. A version of 0 or less leaves the property out, which
// the migration test treats as version 1.
juce::ValueTree makeLabelSets (int version, std::initializer_list<const char*> chordLabels, bool withWaveform = true)
{
    juce::ValueTree sets ("MarkerLabelSets");
    if (version > 0)
        sets.setProperty ("version", version, nullptr);
    sets.appendChild (juce::ValueTree ("TimeSigLabelSet"), nullptr);
    sets.appendChild (juce::ValueTree ("SectionLabelSet"), nullptr);
    juce::ValueTree chords ("ChordLabelSet");
    for (auto* labelName : chordLabels)
        chords.appendChild (juce::ValueTree ("Label", { { "name", labelName }, { "color", "FF123456" } }), nullptr);
    sets.appendChild (chords, nullptr);
    sets.appendChild (juce::ValueTree ("NoteLabelSet"), nullptr);
    if (withWaveform)
        sets.appendChild (juce::ValueTree ("WaveformLabelSet"), nullptr);
    return sets;
}

// Single-line text without a header, so it fits in one properties value and is stored as XML again
// by writeSettingsFile.
juce::String toText (const juce::ValueTree& tree)
{
    return tree.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Collects each child's "name" property in child order, for comparing label lists.
juce::StringArray labelNames (const juce::ValueTree& scheme)
{
    juce::StringArray names;
    for (const auto& label : scheme)
        names.add (label["name"]);
    return names;
}

// Counts only files, not subfolders, directly inside the folder that match the wildcard pattern.
int countFiles (const juce::File& folder, const juce::String& pattern)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, pattern);
}

// The top-level keys that the test expects for each settings tree, both in memory and on disk
// after closing.
const char* const treeKeys[] = { "AppSettings", "UiState", "WindowPos", "Layout", "MarkerLabelSets",
                                 "ExternalConnections", "PianoBar", "SongSheet", "AudioSettings" };
} // namespace

//==============================================================================
TEST (AppSettings, FirstRunInstallsDefaultsIntoAnEmptyHome)
{
    TemporaryHome home ("FirstRun");
    // Created before AppSettings so the start-up log lines, including the song folder, are
    // captured.
    LogCapture log;
    // Held by pointer so the test can destroy the settings midway and trigger the final write.
    auto settings = std::make_unique<AppSettings> (settingsOptions());

    // Shows that the options place the file under the current HOME's .config folder.
    EXPECT_EQ (settingsFile(), home.getChildFile (".config/BrevantSound/Quavero/Quavero.settings.xml"));
    EXPECT_EQ ((int) settings->m_appSettings["SettingsVersion"], 10);
    EXPECT_EQ ((int) settings->m_appSettings["MidiExpOptions"], 519);
    EXPECT_FALSE ((bool) settings->m_appSettings["UseOpenGL"]);

    // With no folders stored, the defaults come from HOME: Documents for songs and playlists,
    // Music for audio and other files.
    EXPECT_EQ (settings->getSongDir(), home.getChildFile ("Documents/Quavero/Songs").getFullPathName());
    EXPECT_EQ (settings->getPlaylistDir(), home.getChildFile ("Documents/Quavero/Playlist").getFullPathName());
    EXPECT_EQ (settings->getAudioDir(), home.getChildFile ("Music").getFullPathName());
    EXPECT_EQ (settings->getOtherDir(), home.getChildFile ("Music").getFullPathName());
    EXPECT_TRUE (log.contains ("  Song  Dir: " + home.getChildFile ("Documents/Quavero/Songs").getFullPathName()));

    const auto folder = settingsFile().getParentDirectory();
    // A first run copies the bundled files: 5 chord, 12 section and 6 stem scheme files, plus 14
    // themes.
    EXPECT_EQ (countFiles (folder.getChildFile ("marker_label_sets/Chords"), "*.mset"), 5);
    EXPECT_EQ (countFiles (folder.getChildFile ("marker_label_sets/Sections"), "*.mset"), 12);
    EXPECT_EQ (countFiles (folder.getChildFile ("marker_label_sets/Stems"), "*.mset"), 6);
    EXPECT_EQ (countFiles (folder.getChildFile ("themes"), "*.theme"), 14);

    // The cache folder of old versions was made and thrown away.
    EXPECT_FALSE (folder.getSiblingFile ("cache").exists());
    // The trash folder made by TemporaryHome is where the cache folder is expected to end up.
    EXPECT_TRUE (home.getChildFile (".local/share/Trash/files/cache").isDirectory());

    // Fresh label sets come at scheme version 5 with seven child sets.
    EXPECT_EQ ((int) settings->m_markerLabelSets["version"], 5);
    EXPECT_EQ (settings->m_markerLabelSets.getNumChildren(), 7);

    // Every tree is put into the in-memory properties file during construction, before anything is
    // saved.
    for (auto* key : treeKeys)
        EXPECT_TRUE (settings->m_propertiesFile->containsKey (key)) << key;

    // Nothing reaches the disk before the save delay, everything when the settings close.
    EXPECT_FALSE (settingsFile().exists());
    // Destroying the settings writes the file, so every tree key must now be on disk.
    settings.reset();
    const auto stored = readSettingsFile();
    for (auto* key : treeKeys)
        EXPECT_TRUE (stored.containsKey (key)) << key;
}

TEST (AppSettings, ConvertsSettingsOfOlderVersions)
{
    {
        // A version 8 file has its stored MidiExpOptions of 3 rewritten to 515. Its other
        // attributes and its top-level AutoScroll entry stay, and no cache folder is made or moved
        // to the trash.
        SCOPED_TRACE ("version 8: only the MIDI export options change");
        TemporaryHome home ("Version8");
        writeSettingsFile ({ { "AppSettings", R"(<AppSettings SettingsVersion="8" MidiExpOptions="3" UseOpenGL="1" ThemeFilename="Quavero.theme"/>)" },
                             { "AutoScroll", "2" } });
        AppSettings settings (settingsOptions());

        EXPECT_EQ ((int) settings.m_appSettings["MidiExpOptions"], 515);
        EXPECT_EQ ((int) settings.m_appSettings["SettingsVersion"], 10);
        EXPECT_TRUE ((bool) settings.m_appSettings["UseOpenGL"]);
        EXPECT_EQ (settings.m_appSettings["ThemeFilename"].toString(), "Quavero.theme");
        EXPECT_TRUE (settings.m_propertiesFile->containsKey ("AutoScroll"));
        EXPECT_FALSE (settingsFile().getParentDirectory().getSiblingFile ("cache").exists());
        EXPECT_FALSE (home.getChildFile (".local/share/Trash/files/cache").exists());
    }
    {
        // Version 1 kept AutoScroll and MainWindowPosition at the top level. The conversion moves
        // them into UiState and WindowPos, removes the old keys and adds no ZoomRefPt.
        SCOPED_TRACE ("version 1: top-level entries move into their trees");
        TemporaryHome home ("Version1");
        writeSettingsFile ({ { "AppSettings", R"(<AppSettings SettingsVersion="1"/>)" },
                             { "AutoScroll", "2" }, { "MainWindowPosition", "10 20 800 600" } });
        AppSettings settings (settingsOptions());

        EXPECT_EQ (settings.m_uiState["AutoScroll"].toString(), "2");
        // The getter reads the value that was moved into UiState.
        EXPECT_EQ (settings.getAutoScroll(), 2);
        EXPECT_FALSE (settings.m_propertiesFile->containsKey ("AutoScroll"));
        EXPECT_EQ (settings.m_windowPos["MainWindowPosition"].toString(), "10 20 800 600");
        EXPECT_FALSE (settings.m_uiState.hasProperty ("ZoomRefPt"));
    }
    {
        // The label-set folder exists but is empty, and it stays empty after loading, while the 14
        // themes are still copied in. A missing MidiExpOptions ends at the default 519.
        SCOPED_TRACE ("version 7 with a scheme folder: themes are copied, schemes are not");
        TemporaryHome home ("Version7");
        writeSettingsFile ({ { "AppSettings", R"(<AppSettings SettingsVersion="7"/>)" } });
        const auto labelSetsFolder = settingsFile().getSiblingFile ("marker_label_sets");
        labelSetsFolder.createDirectory();
        AppSettings settings (settingsOptions());

        EXPECT_EQ (countFiles (settingsFile().getSiblingFile ("themes"), "*.theme"), 14);
        EXPECT_EQ (labelSetsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ ((int) settings.m_appSettings["MidiExpOptions"], 519);
    }
    {
        // Already at version 10 with both folders present, the stored options are kept as 3 and
        // nothing is copied into the empty themes folder.
        SCOPED_TRACE ("version 10 with its folders: nothing is copied or converted");
        TemporaryHome home ("Version10");
        writeSettingsFile ({ { "AppSettings", R"(<AppSettings SettingsVersion="10" MidiExpOptions="3"/>)" } });
        settingsFile().getSiblingFile ("themes").createDirectory();
        settingsFile().getSiblingFile ("marker_label_sets").createDirectory();
        AppSettings settings (settingsOptions());

        EXPECT_EQ ((int) settings.m_appSettings["MidiExpOptions"], 3);
        EXPECT_EQ (countFiles (settingsFile().getSiblingFile ("themes"), "*.theme"), 0);
    }
}

TEST (AppSettings, ReplacesFolderSettingsThatPointNowhere)
{
    TemporaryHome home ("Folders");
    const auto existing = home.getChildFile ("Elsewhere");
    existing.createDirectory();
    // SongDir names a folder that does not exist, OtherDir names one that does, and PlaylistDir is
    // relative. Only the first and last are expected to fall back to their defaults.
    writeSettingsFile ({ { "AppSettings", "<AppSettings SettingsVersion=\"10\" SongDir=\"" + home.getChildFile ("Gone").getFullPathName()
                                              + "\" OtherDir=\"" + existing.getFullPathName() + "\" PlaylistDir=\"relative/path\"/>" } });
    LogCapture log;
    AppSettings settings (settingsOptions());

    const auto defaultSongDir = home.getChildFile ("Documents/Quavero/Songs").getFullPathName();
    EXPECT_EQ (settings.getSongDir(), defaultSongDir);
    EXPECT_TRUE (log.contains ("  Song  Dir: " + defaultSongDir));
    EXPECT_EQ (settings.getOtherDir(), existing.getFullPathName());
    EXPECT_EQ (settings.getPlaylistDir(), home.getChildFile ("Documents/Quavero/Playlist").getFullPathName());
    // A folder is only substituted as a path; the default folder is not created on disk.
    EXPECT_FALSE (juce::File (defaultSongDir).exists()) << "no folder is created";
}

TEST (AppSettings, MigratesStoredLabelSchemes)
{
    {
        // Settings version 2 and scheme version 4. The chord labels "*:m*", "*:maj*", "*:m*" are
        // expected to end as "*maj", "*m", so the colon forms are rewritten and the repeated label
        // is dropped.
        SCOPED_TRACE ("settings version 2, scheme version 4 with two \"*:m*\" labels");
        TemporaryHome home ("Schemes4");
        writeSettingsFile ({ { "AppSettings", R"(<AppSettings SettingsVersion="2"/>)" },
                             { "MarkerLabelSets", toText (makeLabelSets (4, { "*:m*", "*:maj*", "*:m*" })) } });
        AppSettings settings (settingsOptions());

        const auto chords = settings.m_markerLabelSets.getChildWithName ("ChordLabelSet");
        EXPECT_EQ (labelNames (chords), juce::StringArray ({ "*maj", "*m" }));
        EXPECT_EQ ((int) settings.m_markerLabelSets["version"], 5);
    }
    {
        // Migrating from scheme version 3 rewrites the chord label but adds no LyricLabelSet.
        SCOPED_TRACE ("scheme version 3 without lyric labels");
        TemporaryHome home ("Schemes3");
        writeSettingsFile ({ { "AppSettings", R"(<AppSettings SettingsVersion="10"/>)" },
                             { "MarkerLabelSets", toText (makeLabelSets (3, { "*:m*" })) } });
        AppSettings settings (settingsOptions());

        EXPECT_FALSE (settings.m_markerLabelSets.getChildWithName ("LyricLabelSet").isValid());
        EXPECT_EQ (labelNames (settings.m_markerLabelSets.getChildWithName ("ChordLabelSet")), juce::StringArray ({ "*m" }));
        EXPECT_EQ ((int) settings.m_markerLabelSets["version"], 5);
    }
    {
        // Without a version property, the scheme goes through every step from version 1. The steps
        // are expected to add 14 section labels and the lyric set, and to replace the chord colour
        // FFD8D8D8 with FFF7F7F7.
        SCOPED_TRACE ("a tree without version counts as version 1 and passes every step");
        TemporaryHome home ("Schemes1");
        auto sets = makeLabelSets (0, { "*:m" });
        sets.getChildWithName ("ChordLabelSet").getChild (0).setProperty ("color", "FFD8D8D8", nullptr);
        writeSettingsFile ({ { "AppSettings", R"(<AppSettings SettingsVersion="10"/>)" }, { "MarkerLabelSets", toText (sets) } });
        AppSettings settings (settingsOptions());

        const auto& stored = settings.m_markerLabelSets;
        EXPECT_EQ ((int) stored["version"], 5);
        EXPECT_EQ (stored.getChildWithName ("SectionLabelSet").getNumChildren(), 14);
        EXPECT_EQ (stored.getChildWithName ("SectionLabelSet").getChild (0)["color"].toString(), "ffAE9FFF");
        EXPECT_EQ (labelNames (stored.getChildWithName ("LyricLabelSet")),
                   juce::StringArray ({ "<default>", "...", "male", "female", "duet" }));
        EXPECT_EQ (stored.getChildWithName ("ChordLabelSet").getChild (0)["color"].toString(), "FFF7F7F7");
    }
    // Both trees are expected to be replaced whole by the built-in sets. One lacks the waveform
    // scheme; the other has it but lacks the time-signature set.
    for (const auto withWaveform : { false, true })
    {
        SCOPED_TRACE (withWaveform ? "a tree that fails the validity test" : "no waveform scheme");
        TemporaryHome home ("SchemesBuiltIn");
        auto sets = makeLabelSets (5, { "Mine" }, withWaveform);
        if (withWaveform)
            sets.removeChild (sets.getChildWithName ("TimeSigLabelSet"), nullptr);
        writeSettingsFile ({ { "AppSettings", R"(<AppSettings SettingsVersion="10"/>)" }, { "MarkerLabelSets", toText (sets) } });
        AppSettings settings (settingsOptions());

        EXPECT_EQ (settings.m_markerLabelSets.getNumChildren(), 7);
        EXPECT_EQ (labelNames (settings.m_markerLabelSets.getChildWithName ("WaveformLabelSet")),
                   juce::StringArray ({ "vocals*", "drums*", "guitar*", "bass*", "piano*", "the rest" }));
        EXPECT_EQ (settings.m_markerLabelSets.getChildWithName ("SectionLabelSet").getNumChildren(), 29);
    }
}

TEST (AppSettings, RecentListsAndKeyMappingsWaitForStartUp)
{
    TemporaryHome home ("Lists");
    const auto folder = home.getChildFile ("songs");
    juce::StringArray playlists, songs;
    // Five playlist files are created on disk. Of the two songs, only the first file is created,
    // so the second stands for a deleted song.
    for (int i = 0; i < 5; ++i)
    {
        playlists.add (folder.getChildFile ("list" + juce::String (i) + ".qvpl").getFullPathName());
        juce::File (playlists[i]).create();
    }
    songs.add (folder.getChildFile ("kept.song").getFullPathName());
    songs.add (folder.getChildFile ("deleted.song").getFullPathName());
    juce::File (songs[0]).create();

    // The recent lists are stored as newline-joined paths, and the key mappings as XML.
    const std::map<juce::String, juce::String> entries {
        { "AppSettings", R"(<AppSettings SettingsVersion="10"/>)" },
        { "RecentFiles", songs.joinIntoString ("\n") },
        { "RecentPlaylists", playlists.joinIntoString ("\n") },
        { "KeyMappings", R"(<KEYMAPPINGS><MAPPING commandId="1001" description="Open" key="ctrl + O"/></KEYMAPPINGS>)" },
    };
    writeSettingsFile (entries);

    auto settings = std::make_unique<AppSettings> (settingsOptions());
    // Only three of the five playlists are loaded, in stored order, and the song whose file is
    // missing is left out.
    EXPECT_EQ (settings->m_recentPlaylists.getNumFiles(), 3);
    EXPECT_EQ (settings->m_recentPlaylists.getFile (0).getFullPathName(), playlists[0]);
    EXPECT_EQ (settings->m_recentFiles.getNumFiles(), 1);
    EXPECT_EQ (settings->m_recentFiles.getFile (0).getFullPathName(), songs[0]);

    // Start-up never reached the key mappings: the stored lists and mappings stay as they were.
    settings.reset();
    const auto stored = readSettingsFile();
    for (auto* key : { "RecentFiles", "RecentPlaylists" })
        EXPECT_EQ (stored[key], entries.at (key)) << key;
    EXPECT_TRUE (stored["KeyMappings"].contains ("ctrl + O"));

    // Once they were restored, closing writes the lists and the command manager's mappings.
    ScopedApp scoped;
    settings = std::make_unique<AppSettings> (settingsOptions());
    settings->m_keyMappingsRestored = true;
    settings.reset();
    const auto rewritten = readSettingsFile();
    // After closing, the lists are written as loaded: the first three playlists and the one
    // existing song. The mappings are replaced by the command manager's own.
    EXPECT_EQ (rewritten["RecentPlaylists"], playlists.joinIntoString ("\n", 0, 3));
    EXPECT_EQ (rewritten["RecentFiles"], songs[0]);
    EXPECT_EQ (rewritten["KeyMappings"], "<KEYMAPPINGS basedOnDefaults=\"1\"/>");
}

TEST (AppSettings, UnreadableFileIsKeptAsideAndDefaultsAreUsed)
{
    TemporaryHome home ("Unreadable");
    settingsFile().getParentDirectory().createDirectory();
    // A cut-off XML document that cannot be parsed as settings.
    settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"AppSettings\"");

    auto settings = std::make_unique<AppSettings> (settingsOptions());
    // The constructor falls back to the defaults instead of failing.
    EXPECT_EQ ((int) settings->m_appSettings["SettingsVersion"], 10);
    EXPECT_EQ (settings->m_markerLabelSets.getNumChildren(), 7);
    settings.reset();

    // The broken file is renamed with an ".unreadable" suffix, and its content is kept unchanged.
    EXPECT_EQ (settingsFile().getSiblingFile ("Quavero.settings.xml.unreadable").loadFileAsString(),
               "<PROPERTIES><VALUE name=\"AppSettings\"");
    EXPECT_TRUE (readSettingsFile().containsKey ("AppSettings")) << "the defaults are saved in its place";
}

TEST (AppSettings, ADamagedOrHostileFileNeverReplacesTheUserFilesBesideIt)
{
    TemporaryHome home ("Damaged");
    const auto folder = settingsFile().getParentDirectory();
    // A first run creates the themes and schemes and saves the file once. The temporary
    // AppSettings is then destroyed.
    AppSettings (settingsOptions()).m_propertiesFile->saveIfNeeded();

    // What a user has made since the first run.
    const auto theme = folder.getChildFile ("themes").findChildFiles (juce::File::findFiles, false, "*.theme")[0];
    const auto labelSet = folder.getChildFile ("marker_label_sets/Chords").findChildFiles (juce::File::findFiles, false, "*.mset")[0];
    ASSERT_TRUE (theme.replaceWithText ("my own theme"));
    ASSERT_TRUE (labelSet.replaceWithText ("my own labels"));
    const auto cache = folder.getSiblingFile ("cache");
    ASSERT_TRUE (cache.getChildFile ("analysis.bin").create());

    const auto header = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n");
    juce::MemoryBlock binary;
    binary.setSize (3000);
    // A fixed seed makes the 3000 random bytes the same on every run.
    juce::Random (8).fillBitsRandomly (binary.getData(), binary.getSize());
    juce::MemoryOutputStream manyAttributes;
    // Builds the 200,000 attributes for the attribute-count case.
    for (int i = 0; i < 200000; ++i)
        manyAttributes << " a" << i << "=\"1\"";

    // Each case has a description, the file content and a fragment the log must contain.
    struct Case { const char* what; juce::String content; const char* logged; };
    // The nesting, size and attribute cases check loading limits. The size case repeats a
    // 16-character comment 350,000 times, which comes to 5,600,000 characters. The last two cases
    // are well-formed files whose version is not a valid number.
    for (auto c : { Case { "garbage", "Not settings at all { ] >", "Unreadable settings file kept as" },
                    Case { "binary", binary.toString(), "Unreadable settings file kept as" },
                    Case { "empty", "", "Unreadable settings file kept as" },
                    Case { "cut short", header + "<VALUE name=\"AppSettings\"><AppSettings SettingsVer", "kept as" },
                    Case { "wrong root", header.replace ("PROPERTIES", "Banana") + "</Banana>", "kept as" },
                    Case { "10,000 nested elements",
                           header + "<VALUE name=\"Layout\">" + juce::String::repeatedString ("<a>", 10000), "nested" },
                    Case { "5 MB", header + juce::String::repeatedString ("<!-- padding -->", 350000) + "</PROPERTIES>",
                           "larger than" },
                    Case { "200,000 attributes", header + "<VALUE name=\"UiState\"><UiState" + manyAttributes.toString() + "/></VALUE></PROPERTIES>",
                           "attributes" },
                    Case { "a text version", header + "<VALUE name=\"AppSettings\"><AppSettings SettingsVersion=\"abc\"/></VALUE></PROPERTIES>",
                           "Settings version 'abc' is not valid" },
                    Case { "a negative version", header + "<VALUE name=\"AppSettings\"><AppSettings SettingsVersion=\"-3\"/></VALUE></PROPERTIES>",
                           "Settings version '-3' is not valid" } })
    {
        // Counted before each case so the test can check that every failure adds one more backup
        // instead of replacing an earlier one.
        const auto backupsBefore = countFiles (folder, "Quavero.settings.xml.unreadable*");
        ASSERT_TRUE (settingsFile().replaceWithText (c.content)) << c.what;

        LogCapture log;
        // Each case must finish within five seconds, so oversized or deeply nested content has to
        // be rejected quickly rather than parsed in full.
        const auto started = juce::Time::getMillisecondCounter();
        {
            AppSettings settings (settingsOptions());
            EXPECT_EQ ((int) settings.m_appSettings["SettingsVersion"], 10) << c.what;
            EXPECT_TRUE (settings.m_uiState.hasType ("UiState")) << c.what;
        }
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u) << c.what;

        EXPECT_EQ (theme.loadFileAsString(), "my own theme") << c.what;
        EXPECT_EQ (labelSet.loadFileAsString(), "my own labels") << c.what;
        EXPECT_TRUE (cache.getChildFile ("analysis.bin").existsAsFile()) << c.what;
        EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains (c.logged)) << c.what << ": " << log.getLines().joinIntoString ("\n");

        // Every failure keeps its own copy.
        EXPECT_EQ (countFiles (folder, "Quavero.settings.xml.unreadable*"), backupsBefore + 1) << c.what;
    }
}

TEST (AppSettings, BadValuesInAReadableFileAreDroppedWithALogLineOrClamped)
{
    TemporaryHome home ("BadValues");
    // ChordNotationFormat is far out of range, UiState has the wrong root element, and Layout is
    // plain text rather than XML.
    writeSettingsFile ({ { "AppSettings", R"(<AppSettings SettingsVersion="10" ChordNotationFormat="1e30"/>)" },
                         { "UiState", R"(<Banana ZoomRefPt="1"/>)" },
                         { "Layout", "not a tree at all" } });

    LogCapture log;
    AppSettings settings (settingsOptions());
    EXPECT_TRUE (settings.m_uiState.hasType ("UiState"));
    EXPECT_FALSE (settings.m_uiState.hasProperty ("ZoomRefPt"));
    EXPECT_TRUE (log.contains ("Settings entry 'UiState' is ignored: it holds <Banana>"));
    EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("Settings entry 'Layout' is ignored: it is not well-formed XML"));
    // The oversized notation format is clamped to 2 instead of being dropped.
    EXPECT_EQ (AppSettings::getChordNotationFormat (settings.m_appSettings), 2);

    struct Case { const char* key; const char* stored; int expected; };
    // The getters check the value when they read it. ZoomRefPt is clamped to 0 to 3 and AutoScroll
    // to 0 to 2, and a non-numeric or empty MouseWheelAction reads as 1.
    for (auto c : { Case { "ZoomRefPt", "-99999999999999", 0 }, Case { "ZoomRefPt", "99999999999999", 3 },
                    Case { "ZoomRefPt", "2", 2 }, Case { "AutoScroll", "7", 2 }, Case { "AutoScroll", "-1", 0 },
                    Case { "MouseWheelAction", "abc", 1 }, Case { "MouseWheelAction", "", 1 } })
    {
        // The value is written straight into the tree, so only the getter that follows stands
        // between it and the caller.
        settings.m_uiState.setProperty (c.key, c.stored, nullptr);
        const auto read = juce::String (c.key) == "ZoomRefPt"    ? settings.getZoomRefPt()
                          : juce::String (c.key) == "AutoScroll" ? settings.getAutoScroll()
                                                                 : settings.getMouseWheelAction();
        EXPECT_EQ (read, c.expected) << c.key << " = " << c.stored;
    }
}

TEST (AppSettings, WritesTheFileThreeSecondsAfterTheLastChangeOfAListenedTree)
{
    TemporaryHome home ("Saving");
    AppSettings settings (settingsOptions());
    // Writes the first-run file and then deletes it, so that the next write can be detected.
    settings.m_propertiesFile->saveIfNeeded();
    ASSERT_TRUE (settingsFile().deleteFile());

    // UiState is not a tree whose changes start the save delay, so even after 3.5 seconds nothing
    // is written.
    settings.m_uiState.setProperty ("SB.ActiveTab", 2, nullptr);
    testsupport::pumpMessagesFor (3500);
    EXPECT_FALSE (settingsFile().exists()) << "a change of the UI state alone is not written";

    // Timed from the last change itself, not from after a pump that a busy machine can stretch.
    juce::uint32 lastChange = 0;
    // Ten Layout changes about 100 ms apart. Each one restarts the delay, so the write must follow
    // the last change, not the first.
    for (int i = 0; i < 10; ++i)
    {
        testsupport::pumpMessagesFor (100);
        settings.m_layout.setProperty ("Width", i, nullptr);
        lastChange = juce::Time::getMillisecondCounter();
    }

    // Waits up to 6 seconds, then expects the write between 2.8 and 4 seconds after the last
    // change.
    testsupport::pumpMessagesUntil ([&] { return settingsFile().exists(); }, 6000);
    const auto delay = (int) (juce::Time::getMillisecondCounter() - lastChange);
    ASSERT_TRUE (settingsFile().exists());
    EXPECT_GE (delay, 2800);
    EXPECT_LE (delay, 4000);

    const auto stored = readSettingsFile();
    EXPECT_TRUE (stored["Layout"].contains ("Width=\"9\""));
    // The single write saves the whole file, including the UiState change that did not start a
    // save by itself.
    EXPECT_TRUE (stored["UiState"].contains ("SB.ActiveTab=\"2\""));

    // One write: the file is not touched again.
    const auto written = settingsFile().getLastModificationTime();
    // With no further changes, a second more of message pumping must not touch the file again.
    testsupport::pumpMessagesFor (1000);
    EXPECT_EQ (settingsFile().getLastModificationTime(), written);
}

TEST (AppSettings, HearsEveryListenedTreeThroughTheModelsCopiesAndNothingAfterItIsGone)
{
    TemporaryHome home ("Listeners");
    auto settings = std::make_unique<AppSettings> (settingsOptions());
    struct Shared { const char* key; juce::ValueTree tree; };
    // juce::ValueTree copies share their data, so these copies stand for the ones that models
    // keep.
    std::vector<Shared> shared { { "AppSettings", settings->m_appSettings }, { "Layout", settings->m_layout },
                                 { "MarkerLabelSets", settings->m_markerLabelSets },
                                 { "ExternalConnections", settings->m_externalConnections },
                                 { "PianoBar", settings->m_pianoBar }, { "SongSheet", settings->m_songSheet },
                                 { "AudioSettings", settings->m_audioSettings } };

    // Models hold copies of these trees: a change through a copy reaches the stored settings at once.
    for (auto& [key, tree] : shared)
    {
        tree.setProperty ("Changed", key, nullptr);
        // Checked without pumping messages, so the tree's XML must reach the properties file as
        // part of setProperty itself.
        EXPECT_TRUE (settings->m_propertiesFile->getValue (key).contains ("Changed=\"" + juce::String (key) + "\"")) << key;
    }

    // The copies outlive the settings; a change must then reach no listener of theirs. (Its listener
    // lists belong to its own tree members and go with them, so a dead listener could only come from a
    // tree it does not own; an AddressSanitizer build reports that as a use after free.)
    settings.reset();
    // Destroying the settings wrote the file. Later changes through the copies must leave it
    // unchanged even after messages are pumped.
    const auto written = settingsFile().loadFileAsString();
    for (auto& [key, tree] : shared)
        tree.setProperty ("ChangedLater", true, nullptr);
    testsupport::pumpMessagesFor (100);
    EXPECT_EQ (settingsFile().loadFileAsString(), written);
    EXPECT_FALSE (written.contains ("ChangedLater"));
}

TEST (AppSettings, SmallAccessors)
{
    struct Case { const char* songFile; const char* bundle; };
    // If the song's parent folder has a .qvsong extension, in any letter case, that folder is the
    // bundle. Otherwise the bundle is a sibling folder named after the song with that extension.
    for (auto c : { Case { "/music/My Song.qvsong/My Song.song", "/music/My Song.qvsong" },
                    Case { "/music/X/My Song.song", "/music/X/My Song.qvsong" },
                    Case { "/music/Y.QVSONG/Y.song", "/music/Y.QVSONG" } })
        EXPECT_EQ (getSongBundleDirFor (juce::File (c.songFile)), juce::File (c.bundle)) << c.songFile;

    EXPECT_EQ (getCurrentSongBundleDir(), juce::File()) << "no song is open";

    juce::ValueTree tree ("AppSettings");
    // Turning the GPU off adds no property to a tree that lacks one, but an existing property is
    // set to false.
    AppSettings::setUseGpu (tree, false);
    EXPECT_FALSE (tree.hasProperty ("UseGpu"));
    AppSettings::setUseGpu (tree, true);
    EXPECT_TRUE ((bool) tree["UseGpu"]);
    tree.setProperty ("UseGpu", false, nullptr);
    AppSettings::setUseGpu (tree, false);
    EXPECT_FALSE ((bool) tree["UseGpu"]);

    EXPECT_EQ (AppSettings::getChordNotationFormat (tree), 0);
    EXPECT_EQ (makeTipSuppressedKey ("Loops").toString(), "Tip.Loops.Suppressed");
    // An unknown name gives an empty string, and StemModelDir is the app's resources folder.
    EXPECT_EQ (AppSettings::getDefaultDir ("Unknown"), juce::String());
    EXPECT_EQ (AppSettings::getDefaultDir ("StemModelDir"), getAppResourcesDir().getFullPathName());

    // HOME is redirected only here, since the stem cache default and the instance below depend on
    // it.
    TemporaryHome home ("Accessors");
    AppSettings settings (settingsOptions());
    // The defaults with no stored values are a wheel action of 1, a zoom reference of 3 and an
    // auto-scroll of 1.
    EXPECT_EQ (settings.getMouseWheelAction(), 1);
    EXPECT_EQ (settings.getZoomRefPt(), 3);
    EXPECT_EQ (settings.getAutoScroll(), 1);
    EXPECT_EQ (settings.getLyricExpLrcDir(), home.getChildFile ("Music").getFullPathName());
    EXPECT_EQ (AppSettings::getDefaultDir ("StemCacheDir"), home.getChildFile ("Documents/Quavero/Stems").getFullPathName());
    EXPECT_EQ (getMarkerLabelSetsDir (settingsFile()), settingsFile().getSiblingFile ("marker_label_sets"));
}

TEST (AppSettings, AutoScrollReachesTheViewAreaModel)
{
    TemporaryHome home ("AutoScroll");
    AppSettings settings (settingsOptions());
    // Without an application, the model lookup throws a const char*. The value has already been
    // stored, as the next check shows.
    EXPECT_THROW (settings.setAutoScroll (2), const char*) << "no application, no model registry";
    EXPECT_EQ (settings.getAutoScroll(), 2);

    ScopedApp scoped;
    auto& viewArea = scoped.app->m_viewAreaModel;
    struct Counter : ViewAreaDataModel::Listener
    {
        void autoScrollTypeChanged (ViewAreaDataModel::AutoScrollType type) override { types.push_back (type); }
        std::vector<ViewAreaDataModel::AutoScrollType> types;
    } counter;
    viewArea.addListener (&counter);

    // Setting 2 twice notifies once, since an unchanged value is not passed on. The values 2 and 0
    // become Continuous and None.
    settings.setAutoScroll (2);
    settings.setAutoScroll (2);
    settings.setAutoScroll (0);
    EXPECT_EQ (counter.types, (std::vector { ViewAreaDataModel::AutoScrollType::Continuous, ViewAreaDataModel::AutoScrollType::None }));
    EXPECT_EQ (settings.getAutoScroll(), 0);
    // Removed before the counter goes out of scope, so the model keeps no dangling listener.
    viewArea.removeListener (&counter);
}
