#pragma once

#include "audio/AudioDataModel.h"
#include "jobs/AlgoController.h"
#include "lyrics/LyricDataModel.h"
#include "models/BeatsDataModel.h"
#include "models/ChordsDataModel.h"
#include "models/NotesDataModel.h"
#include "models/PitchDataModel.h"
#include "models/SectionsDataModel.h"
#include "models/SongInfoDataModel.h"
#include "models/TimeSignatureDataModel.h"
#include "stems/StemsDataModel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

class PromptService;
class TheApp;

/** The open song: owns the "SongData" tree and the song's undo manager, reads and writes the song file,
    listens to its own tree and to the song models, and keeps the changed flag and the analysis flags up
    to date. Held through a shared pointer, so that deferred work can tell whether it still exists.
    Message thread only.
*/
class SongDocument : public juce::FileBasedDocument,
                     public SectionsDataModel::Listener,
                     public ChordsDataModel::Listener,
                     public NotesDataModel::Listener,
                     public TimeSignatureDataModel::Listener,
                     public BeatsDataModel::Listener,
                     public LyricDataModel::Listener,
                     public juce::ValueTree::Listener,
                     public juce::ChangeListener,
                     public AudioDataModel::Listener,
                     public SongInfoDataModel::Listener,
                     public PitchDataModel::Listener,
                     public StemsDataModel::Listener,
                     public std::enable_shared_from_this<SongDocument>
{
public:
    /** A document for the song file (none: a new song), with the start-playing mode of its audio loading
        (0 none, 1 play a new song once loaded, 2 rewind and play once loaded). Joins the audio, "SongInfo"
        and "Pitch" models. */
    SongDocument (AudioDataModel& audioModel, const juce::File& songFile, int startPlayingMode);
    ~SongDocument() override;

    //==============================================================================
    /** Makes the current root tree the document's: listens to it, gives it an id, every model's child
        in order, the current master volume, a first time-signature marker at bar 0 and the analysis flags. */
    void bindSongTree();

    /** Makes the song the current one: binds the song models to its trees (completing and repairing
        older songs), copies its settings into the application's own models, sets the analyses it still
        needs and starts loading its audio. What this writes leaves the song unchanged and not undoable,
        once the message loop has run. */
    void Activate();

    /** Leaves the models and clears the player's song; nothing when the document is not active. */
    void Deactivate();

    /** Sets the song's name, album and artist (only the empty ones when asked) and the song-information
        record's title, album and artist, then tells the song-information listeners. */
    void updateSongMetadata (const juce::String& title, const juce::String& album, const juce::String& artist,
                             bool onlyWhereEmpty);

    /** Asks whether to save a changed song before it is closed: 0 saved or nothing to save (go on),
        1 cancelled by the user, 2 the save failed. */
    int askToSaveChanges();

    /** Runs the function later on the message thread, only if the document still exists and is active
        then. */
    void callAsyncWhileActive (std::function<void (SongDocument&)> function);

    /** Writes made while this runs are an analysis result, not the user's edits: closing during the
        automatic post-load run may then skip the question. */
    void applyAnalysisResult (const std::function<void()>& write);

    /** Marks the automatic analysis run after a load as started (the document is unchanged by the user then). */
    void beginAutomaticAnalysis (std::unique_ptr<AlgoController> controller);
    /** Starts every analysis of the song afresh with a new controller (the old one is dropped); a
        user's request records the results as the undo step "Run All Algorithms". */
    void runAllAlgorithms (bool userRequest);

    /** The main component's "Show Waveform", invoked for a new song. */
    static constexpr juce::CommandID showWaveformCommand = 0x200014;

    /** Enables the open song's analysis lanes whose results are in; all of them wait (and the other
        lanes with them) while an analysis runs or the song has no beats yet. */
    void updateLaneControlsEnabled();

    /** What the analysis controller cannot reach by itself: the section analysis. */
    static AlgoController::Hooks analysisHooks();

    //==============================================================================
    /** "songName", or the song file's name without extension when that is empty. */
    juce::String getSongName() const;

    void setSongName (const juce::String& name, bool notify);
    void setAlbumName (const juce::String& album, bool notify);
    void setArtistName (const juce::String& artist, bool notify);

    /** The open song's metadata, as the song-information model lays it over the tags. */
    SongInfoDataModel::SongMetadata getSongMetadata();

    /** Where the closing question's "Save" asks for a file when the song has none; empty: cancelled. */
    std::function<juce::File()> m_chooseSaveFile;

    void SetPromptService (PromptService* prompts) noexcept { m_prompts = prompts; }

    //==============================================================================
    juce::ValueTree m_songTree;
    juce::UndoManager m_undoManager { 30000, 30 };

    juce::ValueTreePropertyWithDefault uuid, audioFilename, externalStem, songName, albumNameMeta, artistNameMeta, version;
    juce::ValueTreePropertyWithDefault computeTuning, computeBeats, computeChords, computeSections, computeKey;

    juce::ValueTree m_sections, m_tonal, m_markers, m_lyric, m_controllerData, m_timeSigs, m_beats, m_dspData, m_transport,
        m_metronome, m_keyboard, m_stems, m_trainers, m_keyTrainer, m_workspace, m_waveView, m_pitchViewer, m_analyzers;

    std::unique_ptr<AlgoController> m_algoController;
    AudioDataModel& m_audioModel;
    juce::ValueTree m_appSettingsTree; // the settings the closing question reads ("PromptToSave")

    bool m_isClosing = false;
    bool m_isActive = false;
    bool m_changedWhileLoading = false;
    bool m_hadNoViewState = false;
    bool m_isNewSong = false;
    bool m_stemsLoading = false;
    bool m_resetAfterLoad = false;
    int m_startPlayingMode = 0;
    int m_audioLoadStatus = 6;

    /** Where a missing-audio chooser starts; shared by every document, set once from the "AudioDir" setting. */
    static juce::String m_lastAudioFolder;

    static constexpr const char* currentVersion = "5.0.03";

    /** A new song id: six characters of letters and digits, the first a letter. */
    static juce::String makeSongId();

    //==============================================================================
    juce::String getDocumentTitle() override;
    juce::Result loadDocument (const juce::File& file) override;

    /** Reads a song file into the tree without touching any document; the failures of loadDocument. */
    static juce::Result readSongFile (const juce::File& file, juce::ValueTree& tree);
    juce::Result saveDocument (const juce::File& file) override;
    juce::File getLastDocumentOpened() override;

    /** Writes a newly created song to its file without any question, creating the song's folder for a
        new song; "Couldn't write to the file" when nothing, or not all of it, could be written, and the
        file on disk is then as it was. */
    juce::Result writeSongFile();

    /** Where the song's audio is: a stored absolute path as it stands; a relative one as the file of its
        name beside the song, else below "AudioDir", else below "OtherDir"; empty when none exists. */
    static juce::String resolveAudioPath (const juce::String& stored, const juce::String& songFilePath);

    /** "audioFilename" resolved against the document's file. */
    juce::String getAudioFilePath() const;

    /** Stores the audio file relative to "AudioDir" or "OtherDir" when it lies inside one of them. */
    void setAudioFilename (const juce::String& path);

    /** Starts loading the song's audio (or its external stems); an unresolved name is reported at once. */
    void loadAudio();

    /** Tells the user why the audio did not load; for a missing file offers to find it until found or
        cancelled. */
    void showAudioLoadFailure();

    /** Lets the user choose the missing audio file; false when nothing usable was chosen. */
    bool locateAudioFile (const juce::String& title);

    /** Fills the lyrics' empty title, album and artist from the song's names. */
    void fillLyricsInfo();

    /** Beats, chords, sections or the key still wait for their analysis. */
    bool isAnyAnalysisEnabled() const;

    void onAudioFileFinishedLoading (AudioFileLoader::CallbackStatus status,
                                     std::shared_ptr<juce::PositionableAudioSource> source, double lengthSeconds) override;

    void onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double lengthSeconds,
                                      bool isStems, AudioFileLoader::CallbackStatus status) override;

    /** Copies the current song's state from the models into the song's tree before it is written: the
        per-song settings that the models keep in trees of their own, then the chords and the beats. */
    void storeModelsInSongTree (TheApp& app);

    /** The song's stems have loaded (the mixer may be empty): later, starts playback as the load asked
        and ends a load that waited for its stems. */
    void onStemsLoaded (std::shared_ptr<MultiMixer> mixer) override;

    /** The flags and undo history of a freshly loaded song: it reads as it did before the load. */
    void resetAfterLoad();

    /** Fetches the song's lyrics once it has loaded (title, album, artist); set by the lyrics service. */
    std::function<void (const juce::String&, const juce::String&, const juce::String&)> m_fetchLyrics;

    /** Where the missing-audio search asks for a file (title, start folder, wildcard); empty: dismissed. */
    std::function<juce::File (const juce::String&, const juce::File&, const juce::String&)> m_chooseAudioFile;

    std::shared_ptr<ProgressMonitorTask> m_audioLoadTask;

    /** Asks for the file of a new song that lies outside the songs folder; empty: cancelled. */
    std::function<juce::File (const juce::File& start)> m_chooseNewSongFile;
    void setLastDocumentOpened (const juce::File& file) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void sectionTimingsChanged (juce::ValueTree& sectionTimings, juce::UndoManager* um) override;
    void timeSignaturesChanged (const juce::ValueTree& timeSigsTree, juce::UndoManager* um) override;
    void chordsChanged (juce::ValueTree& chordsTree, juce::UndoManager* um) override;
    void keyChanged (const juce::String& realKey, int effectiveTranspose, const juce::String& key) override;
    void tuningChanged (float estimatedTuning, float centsOff) override;
    void notesChanged (juce::ValueTree& markersTree, juce::UndoManager* um) override;
    void beatTimingsChanged (std::shared_ptr<const BeatTimings> beats, bool isTransient, bool isRefreshOnly) override;
    void pitchSettingChanged (int code, const juce::String& text, float value) override;
    void songInfoChanged (SongInfoDataModel& model) override;
    void lyricsReplaced (LyricDataModel&, juce::ValueTree& lyricTree, juce::UndoManager*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    bool isAnalysisRunning() const { return m_algoController != nullptr && m_algoController->isRunning(); }
    AlgoController::Hooks hooksOfThisDocument();
    juce::ValueTree findOrAppendChild (juce::ValueTree parent, const juce::Identifier& type);
    void setRootText (juce::ValueTreePropertyWithDefault& property, const juce::String& text, bool notify);
    void noteChange();
    void forgetChangesIfNothingLoaded();
    juce::FileBasedDocument::SaveResult saveForClosing();
    void bindSongSheet();
    bool m_saveCancelled = false; // the last save ended because the user cancelled its file question

    PromptService* m_prompts = nullptr;
    bool m_applyingAnalysisResult = false;
    bool m_onlyAnalysisChanges = false; // every change since the automatic run began came from it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongDocument)
};
