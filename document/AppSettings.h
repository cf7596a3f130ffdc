#pragma once

#include "ui/look/AppTheme.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_extra/juce_gui_extra.h>

/** Every setting that is not part of a song: nine section trees, the recent-file lists, a few
    texts and the key mappings, all kept in one XML properties file in the user's settings folder.

    Other parts read and write the section trees directly; any change inside the listened trees
    rewrites them into the properties file, which writes itself 3000 ms after the last change.
    Message thread only.
*/
class AppSettings : public juce::ValueTree::Listener
{
public:
    /** Loads the file, installs the built-in themes and label-colour schemes on a first run or
        after an upgrade (never over an existing file), converts older settings and checks the folder
        settings. A file that cannot be read (damaged, too large, too deeply nested) is kept aside as a
        numbered ".unreadable" copy and defaults take its place; that is not a first run. */
    explicit AppSettings (const juce::PropertiesFile::Options& options);
    ~AppSettings() override;

    //==============================================================================
    /** Builds the properties file from the options and fills the trees, lists and texts from it. */
    void loadFromFile (const juce::PropertiesFile::Options& options);

    /** Copies an unreadable settings file to the first free name of "<name>.unreadable",
        "<name>.unreadable.2", ...; returns the copy, or none when it could not be made. */
    static juce::File setAsideUnreadableFile (const juce::File& file);

    /** Writes the nine trees into the properties file. */
    void save();

    /** Write the lists and mappings; callers do so only once `m_keyMappingsRestored` is set. */
    void saveRecentFiles();
    void saveRecentPlaylists();
    void saveKeyMappings();

    //==============================================================================
    juce::String getSongDir() const;
    juce::String getAudioDir() const;
    juce::String getOtherDir() const;
    juce::String getPlaylistDir() const;
    juce::String getLyricExpLrcDir() const;
    juce::String getLyricExpTextDir() const;
    void setLyricExpLrcDir (const juce::String& path);
    juce::String getStemCacheDir() const;
    /** Whether new songs mirror their audio file's folder below the songs folder ("MirrorAudioDirForSongs"). */
    bool getMirrorAudioDirForSongs() const;
    /** The format name of saved stem files ("StemAudioFormat"), "flac" by default. */
    juce::String getStemAudioFormat() const;
    void setLyricExpTextDir (const juce::String& path);

    /** The default folder of a folder key ("SongDir", "AudioDir", ...); empty for other keys. */
    static juce::String getDefaultDir (const juce::Identifier& key);

    //==============================================================================
    /** Clamped to the values the views know; a value that is not a number reads as the default. */
    int getAutoScroll() const;
    int getMouseWheelAction() const;
    int getZoomRefPt() const;

    /** Stores the auto-scroll mode and hands it to the view-area model. */
    void setAutoScroll (int mode);

    static int getChordNotationFormat (const juce::ValueTree& settingsTree);

    /** Only switches the GPU on: false leaves the setting as it is. */
    static void setUseGpu (juce::ValueTree settingsTree, bool useGpu);

    /** Installs the built-in label-colour schemes. */
    void createDefaultMarkerLabelSets();

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;

    static constexpr int currentSettingsVersion = 10;

    //==============================================================================
    // The section trees; each is replaced as a whole when the file holds it.
    juce::ValueTree m_appSettings;
    juce::ValueTree m_uiState;
    juce::ValueTree m_windowPos;
    juce::ValueTree m_layout;
    juce::ValueTree m_markerLabelSets;
    juce::ValueTree m_externalConnections;
    juce::ValueTree m_pianoBar;
    juce::ValueTree m_songSheet;
    juce::ValueTree m_audioSettings;

    // In-memory copies of entries that their own features write.
    juce::StringArray m_lastGeneratedStems;
    juce::RecentlyOpenedFilesList m_recentFiles;
    juce::RecentlyOpenedFilesList m_recentPlaylists;
    juce::String m_songExportPdfOptions;
    juce::String m_songExportTextOptions;
    juce::String m_musicXmlExport;
    juce::String m_ignoreThisReleaseVersion;

    std::unique_ptr<juce::PropertiesFile> m_propertiesFile;
    AppTheme m_appTheme;
    juce::Array<juce::uint32> m_swatchColours; // the theme editor's swatches, ARGB; not saved

    /** Set by start-up once it has tried to restore the key mappings: until then nothing may
        write the recent lists or the mappings, so an early failure cannot empty them. */
    bool m_keyMappingsRestored = false;

    /** True when the file could not be read and was kept aside for defaults. */
    bool wasFileSetAside() const noexcept { return m_fileSetAside; }

private:
    bool m_fileSetAside = false;

    std::vector<juce::ValueTree*> getListenedTrees();
    void loadMarkerLabelSets();
    void migrateMarkerLabelSets();
    int readSettingsVersion();
    void installFirstRunFiles (int settingsVersion);
    void convertFromVersion (int settingsVersion);
    void checkFolderSettings();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppSettings)
};

//==============================================================================
/** The application object's settings. */
AppSettings& getAppSettings();

/** Fills the options of the one settings file; the folder follows the platform's convention
    for application data (on Linux ~/.config/BrevantSound/Quavero). */
void makeSettingsFileOptions (juce::PropertiesFile::Options& options);

/** The "UiState" key that remembers that a tip should no longer be shown. */
juce::Identifier makeTipSuppressedKey (const juce::String& tipName);

/** The folder "marker_label_sets" beside the settings file, created when missing; empty when
    it cannot be created. */
juce::File getMarkerLabelSetsDir (const juce::File& settingsFile);

/** The application's resources folder: "Resources" beside the executable. */
juce::File getAppResourcesDir();

/** The ".qvsong" bundle folder of the open song; empty when none is open or while shutting down. */
juce::File getCurrentSongBundleDir();

/** The ".qvsong" bundle folder a song file belongs to, whether it exists or not. */
juce::File getSongBundleDirFor (const juce::File& songFile);
