/*
 * Keeps one song as a juce::ValueTree inside a juce::FileBasedDocument and connects it to the
 * app's shared data models, its audio loading and its automatic analysis. The usual order of calls
 * is construction, then loadDocument (or nothing, for a new song), then Activate, which binds the
 * models to the song's child trees and starts loading its audio. Finally Deactivate runs, or the
 * destructor calls it. Loader callbacks and model listeners decide when the song counts as
 * changed, when playback starts and which analyses still run, often through deferred calls that
 * check the document is still alive and active. Saving moves an old bare song file into a bundle,
 * stores stems and an optional audio copy, copies model state back into the tree and writes it
 * through a temporary file.
 */
#include "document/SongDocument.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "audio/AudioEngine.h"
#include "audio/SongAudioPlayer.h"
#include "analysis/sections/SectionLsdDetectTask.h"
#include "document/PerSongSettings.h"
#include "ui/main/MainWindow.h"
#include "ui/workspace/WaveformWorkArea.h"
#include "document/SongFileReader.h"
#include "jobs/Analyzers.h"
#include "stems/AudioFilesInFolder.h"

#include <iostream>

// Shared by every document. It is set on the first construction that finds settings, moved by
// locateAudioFile to the folder of each chosen file, and used as the start folder of the file
// choosers.
juce::String SongDocument::m_lastAudioFolder;

namespace
{
// The children of a song, in the order a new song receives them ("Analyzers" last, bound apart).
const juce::Identifier* const childOrder[] = { &IDs::Sections, &IDs::Tonal,   &IDs::Markers,    &IDs::Lyric,    &IDs::ControllerData,
                                               &IDs::TimeSigs, &IDs::Beats,   &IDs::DspData,    &IDs::Transport, &IDs::Metronome,
                                               &IDs::Keyboard, &IDs::Stems,   &IDs::Trainers,   &IDs::KeyTrainer, &IDs::Workspace,
                                               &IDs::PitchViewer };

// View state that is kept in the song but is not a change of it.
bool isViewState (const juce::Identifier& property)
{
    // valueTreePropertyChanged skips these properties, so changing the viewer, the bottom tab or a
    // collapse state never marks the song changed. A new view-only property must be added here to
    // stay out of change tracking.
    return property == IDs::MainViewerDisplaying || property == IDs::BottomPanelActiveTab || property == IDs::collapsed
        || property == IDs::AutoExpand;
}

// Returns an invalid tree when there is no app or no settings; reading a property of an invalid
// tree gives the supplied default, so callers fall back to their defaults without checking.
juce::ValueTree appSettingsTree()
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_settings != nullptr ? app->m_settings->m_appSettings : juce::ValueTree();
}

/** No song source to play, or the read position that the audio thread publishes has reached the
    source's end (it may step past it by part of a block). */
bool playerHasPlayedToEnd (SongAudioPlayer* player)
{
    // With no player or no current source the song counts as played to the end. A source without a
    // processor counts as not at the end. Example: a source 1000 samples long and a published
    // position of 1024 after the last block gives true.
    const auto source = player != nullptr ? player->getCurrentSource() : nullptr;
    if (source == nullptr)
        return true;

    const auto* processor = player->getProcessorIfSet();
    return processor != nullptr && processor->getSourcePosition() >= source->getTotalLength();
}

// Returns null when the app is gone, so the destructor and the helper calls below can run without
// an app and skip the model.
template <typename Model>
Model* findModel (const char* name)
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_models.Get<Model> (name) : nullptr;
}
} // namespace

// The song tree starts as an empty SongData node with no children and no bindings; bindSongTree
// fills it later, from loadDocument or from Activate.
SongDocument::SongDocument (AudioDataModel& audioModel, const juce::File& songFile, int startPlayingMode)
    : juce::FileBasedDocument (".song", "*.song", "Load Song", "Save Song"),
      m_songTree (IDs::SongData),
      m_audioModel (audioModel),
      m_startPlayingMode (startPlayingMode)
{
    // The app and its settings may be absent; then neither the settings tree nor the last audio
    // folder is set here.
    auto* app = TheApp::getApp();

    if (app != nullptr && app->m_settings != nullptr)
    {
        m_appSettingsTree = app->m_settings->m_appSettings;

        // Only the first document sets the folder. getChildFile resolves a relative audio folder
        // setting against the working directory and keeps an absolute one as it is.
        if (m_lastAudioFolder.isEmpty())
            m_lastAudioFolder = juce::File::getCurrentWorkingDirectory().getChildFile (app->m_settings->getAudioDir()).getFullPathName();
    }

    // Only an existing song is given a file; a new song keeps the default empty file until it is
    // saved.
    if (songFile != juce::File())
        setFile (songFile);

    // Registers for audio loading callbacks and for its own change messages; the destructor
    // removes both registrations.
    m_audioModel.addListener (this);
    addChangeListener (this);

    if (app != nullptr)
    {
        // Song info and pitch listeners last for the whole life of the document, unlike the
        // per-song listeners that Activate adds and Deactivate removes.
        app->m_models.Get<SongInfoDataModel> ("SongInfo")->addListener (this);
        app->m_models.Get<PitchDataModel> ("Pitch")->addListener (this);
        // Prompts come from the app; with no app they stay as they are and the dialog paths below
        // return early.
        m_prompts = app->m_alerts;
    }

    // The automatic download after a load: quiet, and only for the song that is open.
    m_fetchLyrics = [this] (const juce::String&, const juce::String&, const juce::String&)
    {
        // The three names are ignored. The lyric model's own fields are used, and nothing is
        // fetched when the app now holds a different document.
        if (auto* current = TheApp::getApp(); current != nullptr && current->m_songDocument.get() == this)
            current->m_lyricModel.FetchAndImportLyrics (false, false);
    };
}

// Listeners are removed before Deactivate clears the audio source, so clearing the source does not
// call back into a document that is being destroyed.
SongDocument::~SongDocument()
{
    if (auto* pitch = findModel<PitchDataModel> ("Pitch"))
        pitch->removeListener (this);
    if (auto* songInfo = findModel<SongInfoDataModel> ("SongInfo"))
        songInfo->removeListener (this);

    m_audioModel.removeListener (this);
    removeChangeListener (this);
    m_songTree.removeListener (this);

    // Does nothing for a document that was never activated.
    Deactivate();
}

//==============================================================================
juce::String SongDocument::makeSongId()
{
    // Builds a six-character id. The first character is drawn from the 52 letters only, so an id
    // never starts with a digit; the other five come from all 62 characters.
    static const juce::String alphabet ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    juce::String id;

    for (int i = 0; i < 6; ++i)
    {
        // A new generator is made and seeded for each character.
        juce::Random random;
        random.setSeedRandomly();
        id += alphabet[random.nextInt (i == 0 ? 52 : 62)];
    }

    return id;
}

// Returns the first child of that type, or appends an empty one without the undo manager, so
// creating it cannot be undone. A ValueTree parameter shares its node, so the append changes the
// caller's tree.
juce::ValueTree SongDocument::findOrAppendChild (juce::ValueTree parent, const juce::Identifier& type)
{
    auto child = parent.getChildWithName (type);

    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        parent.appendChild (child, nullptr);
    }

    return child;
}

// Called by loadDocument after the tree is replaced, or by Activate when the tree was never bound;
// a valid m_analyzers marks a bound tree. The listener goes on first, so the writes below count as
// changes until Activate's deferred step or loadDocument resets the flag.
void SongDocument::bindSongTree()
{
    m_songTree.addListener (this);

    // A fresh id is made on every call but written only when the tree has none, so a loaded song
    // keeps its id. A new song gets its id stored in the tree, not just held as a default.
    const auto candidate = makeSongId();
    uuid.referTo (m_songTree, IDs::uuid, &m_undoManager, candidate);
    audioFilename.referTo (m_songTree, IDs::audioFilename, &m_undoManager, juce::String());
    externalStem.referTo (m_songTree, IDs::externalStem, &m_undoManager, false);
    songName.referTo (m_songTree, IDs::songName, &m_undoManager, juce::String());
    albumNameMeta.referTo (m_songTree, IDs::albumNameMeta, &m_undoManager, juce::String());
    artistNameMeta.referTo (m_songTree, IDs::artistNameMeta, &m_undoManager, juce::String());

    if (! m_songTree.hasProperty (IDs::uuid))
        m_songTree.setProperty (IDs::uuid, candidate, &m_undoManager);

    // A tree without a version reads as the current version.
    version.referTo (m_songTree, IDs::version, &m_undoManager, currentVersion);

    // Each handle must sit at the same index as its identifier in childOrder. The assertion checks
    // only that the counts match, not which handle is paired with which identifier.
    juce::ValueTree* const handles[] = { &m_sections, &m_tonal,    &m_markers, &m_lyric, &m_controllerData, &m_timeSigs,
                                         &m_beats,    &m_dspData,  &m_transport, &m_metronome, &m_keyboard, &m_stems,
                                         &m_trainers, &m_keyTrainer, &m_workspace, &m_pitchViewer };
    static_assert (std::size (handles) == std::size (childOrder));

    for (size_t i = 0; i < std::size (childOrder); ++i)
        *handles[i] = findOrAppendChild (m_songTree, *childOrder[i]);

    // The wave view is a child of Workspace, not of the song root.
    m_waveView = findOrAppendChild (m_workspace, IDs::WaveView);

    // The volume in use, not the one the file was saved with.
    if (auto* dsp = findModel<DspDataModel> ("Dsp"))
        m_dspData.setProperty (IDs::masterVolume, (double) dsp->masterVolume.get(), nullptr);

    // The first time signature must start at bar 0. With none, or with the first one at another
    // bar (say bar 8), a "4" marker at bar 0 is inserted before the others.
    if (m_timeSigs.getNumChildren() == 0 || static_cast<int> (m_timeSigs.getChild (0)[IDs::barNumber]) != 0)
        m_timeSigs.addChild (juce::ValueTree (IDs::Marker, { { IDs::markerText, "4" }, { IDs::startTime, 0.0 }, { IDs::endTime, 0.0 },
                                                             { IDs::addedBar, false }, { IDs::barNumber, 0 } }),
                             0, &m_undoManager);

    // Bound without the undo manager, so turning the analysis flags on or off never enters the
    // undo history. Its validity also tells Activate and songInfoChanged that the tree is bound.
    m_analyzers = findOrAppendChild (m_songTree, IDs::Analyzers);
    // Each flag defaults to true, so a song that stores no flags asks for every analysis.
    computeTuning.referTo (m_analyzers, IDs::computeTuning, nullptr, true);
    computeBeats.referTo (m_analyzers, IDs::computeBeats, nullptr, true);
    computeChords.referTo (m_analyzers, IDs::computeChords, nullptr, true);
    computeSections.referTo (m_analyzers, IDs::computeSections, nullptr, true);
    computeKey.referTo (m_analyzers, IDs::computeKey, nullptr, true);
}

//==============================================================================
void SongDocument::Activate()
{
    // A song that was neither read from a file nor created as a bundle gets its children here: the
    // models would otherwise be bound to trees that belong to no song, and lose what is put in them.
    if (! m_analyzers.isValid())
        bindSongTree();

    // m_resetAfterLoad makes the first finished audio (or stems) load reset the changed flag and
    // the undo history; Deactivate clears it again.
    m_isActive = true;
    m_changedWhileLoading = false;
    m_resetAfterLoad = true;

    // Without an app only the state flags change and nothing is bound.
    auto* app = TheApp::getApp();
    if (app == nullptr)
        return;

    auto& models = app->m_models;

    // The wave view's stored area is restored, with the app settings as its fallback.
    PerSongSettings::restoreViewArea (*models.Get<ViewAreaDataModel> ("ViewArea"), m_waveView,
                                      PerSongSettings::ViewSettings::fromAppSettings (app->m_settings.get()));

    auto* sections = models.Get<SectionsDataModel> ("Sections");
    sections->BindToSong (m_sections);
    sections->NotifySongBound (&m_undoManager);
    sections->addListener (this);

    auto* chords = models.Get<ChordsDataModel> ("Chords");
    // The chords model registers with the DSP model once for its whole life, not once per song.
    if (chords->m_needsDspRegistration)
    {
        chords->m_needsDspRegistration = false;
        models.Get<DspDataModel> ("Dsp")->addListener (chords);
    }

    {
        const auto settings = appSettingsTree();
        const auto chordsTree = m_tonal.getChildWithName (IDs::Chords);
        // A song that already holds more than one chord uses level 3. Otherwise the setting is
        // used, clamped to 0..3 with 2 by default. Example: a setting of 7 gives 3, -1 gives 0,
        // and no setting gives 2.
        const auto simplifyTo = chordsTree.isValid() && chordsTree.getNumChildren() > 1
                                    ? 3
                                    : juce::jlimit (0, 3, static_cast<int> (settings.getProperty (IDs::SimplifyChords, 2)));
        chords->SetTonalTree (m_tonal, AppSettings::getChordNotationFormat (settings), simplifyTo);

        // The chord list is stretched to the song bounds only after the tonal tree is bound.
        auto extended = chords->GetChordsTree();
        chords->ExtendChordsToSongBounds (extended);

        // The key the model reads from the newly bound tree is set back on it before the chords
        // model is told that a song is bound.
        auto key = chords->GetKey();
        chords->SetKey (key, true, false, nullptr);
        chords->NotifySongBound (&m_undoManager);
        chords->addListener (this);
    }

    auto* notes = models.Get<NotesDataModel> ("Markers");
    notes->SetTree (m_markers, &m_undoManager);
    notes->addListener (this);

    auto* lyrics = models.Get<LyricDataModel> ("Lyric");
    lyrics->SetTree (m_lyric, &m_undoManager);
    lyrics->addListener (this);

    auto* timeSignatures = models.Get<TimeSignatureDataModel> ("TimeSignatures");
    timeSignatures->SetTree (m_timeSigs, &m_undoManager);
    timeSignatures->addListener (this);

    // The beats model needs the time signature model before it binds the beats tree. Its sample
    // rate is set to 44100 only when it differs.
    auto* beats = models.Get<BeatsDataModel> ("Bars");
    beats->SetTimeSignatureDataModel (timeSignatures);
    if (beats->GetSampleRate() != 44100.0f)
        beats->SetSampleRate (44100.0f);
    beats->BindToSong (m_beats);
    beats->addListener (this);

    models.Get<StemsDataModel> ("Stems")->addListener (this);

    // Runs after notes, lyrics, time signatures and beats are bound, since the sheet reads all of
    // those trees.
    bindSongSheet();
    models.Get<SongSheetDataModel> ("SongSheet")->ListenToModels (&m_audioModel, models.Get<SongInfoDataModel> ("SongInfo"));

    PerSongSettings::restoreMetronome (*models.Get<MetronomeDataModel> ("Metronome"), m_metronome);
    PerSongSettings::restorePianoBar (*models.Get<PianoBarDataModel> ("PianoBar"), m_keyboard);

    auto* stems = models.Get<StemsDataModel> ("Stems");
    stems->activateFromSongTree (m_stems);
    // Worked out before the stems load is started. While it is true, the play start and the
    // changed-flag reset wait for onStemsLoaded, and pitch changes do not mark the song changed.
    m_stemsLoading = stems->m_stemsEnabled.get() && stems->hasStemFiles();
    stems->LoadGeneratedStems (false, false, true);

    // The DSP settings are restored after the chords model is bound, since the restore is passed
    // that model.
    PerSongSettings::restoreDsp (*models.Get<DspDataModel> ("Dsp"), m_dspData, chords);

    auto* transport = models.Get<TransportModel> ("Transport");
    PerSongSettings::restoreTransport (*transport, m_transport, app->m_audioEngine.get());
    PerSongSettings::restorePhraseTrainer (*models.Get<PhraseTrainerDataModel> ("PhraseTrainer"), m_trainers);
    PerSongSettings::restoreKeyTrainer (*models.Get<KeyTrainerDataModel> ("KeyTrainer"), m_keyTrainer);

    models.Get<PitchDataModel> ("Pitch")->BuildPitchViewerTree (m_pitchViewer);

    // Asked to play from the top once loaded.
    if (m_startPlayingMode == 2)
    {
        // Looping is turned off so the playhead set to 0 plays on from the top.
        transport->SetLooping (false);
        transport->lastPlayheadStartTime = 0.0;
        transport->SetPlayheadTime (true, 0.0);
    }

    // The analyses the song still needs; a flag the song stored as set stays set.
    if (! beats->HasBeats())
        computeBeats = true;

    // Read after the forced setting. A pending beat analysis also forces sections, chords and key,
    // so all of them are redone. Example: a song with beats and chords whose key is "-" gets only
    // computeKey set, plus any flag it stored as set.
    const bool needsBeats = computeBeats.get();
    if (needsBeats || m_sections.getNumChildren() == 0)
        computeSections = true;

    // A song with no Chords child also counts as having no chords, since an invalid tree has zero
    // children.
    if (const auto chordList = m_tonal.getChildWithName (IDs::Chords); needsBeats || chordList.getNumChildren() == 0)
        computeChords = true;

    if (const auto realKey = chords->GetRealKey(); needsBeats || realKey.isEmpty() || realKey == "-")
        computeKey = true;

    // Fills only the lyric fields that are empty.
    fillLyricsInfo();

    if (auto* window = app->getMainWindow())
        if (auto* content = window->getContentComponent())
            content->grabKeyboardFocus();

    // Loading starts last, after every model is bound, because the loader callbacks assume the
    // models hold this song.
    loadAudio();

    // What binding wrote (migrations, defaults, repairs, restores) is neither a change nor undoable;
    // a replacement audio file chosen meanwhile, or a song still to be saved, stays a change.
    callAsyncWhileActive ([] (SongDocument& document)
    {
        // Runs after every write made while binding, including ones from synchronous callbacks.
        // Example: a new song made for an audio file stays changed, while an opened file with only
        // repaired defaults becomes unchanged.
        document.setChangedFlag (document.m_changedWhileLoading || (document.m_isNewSong && document.hasChangedSinceSaved()));
        document.m_undoManager.clearUndoHistory();
    });
}

void SongDocument::bindSongSheet()
{
    // The notes and the lyric lines are the sheet's two kinds of timed text.
    if (auto* sheet = findModel<SongSheetDataModel> ("SongSheet"))
        sheet->SetSourceTrees (m_beats, m_tonal, m_timeSigs, m_sections, m_markers, m_lyric);
}

// Each lyric field is filled from the song only while it is empty; a field that already holds text
// is kept.
void SongDocument::fillLyricsInfo()
{
    auto* app = TheApp::getApp();
    if (app == nullptr)
        return;

    auto& lyrics = app->m_lyricModel;
    if (lyrics.m_title.get().isEmpty())
        lyrics.m_title = songName.get().toString();
    if (lyrics.m_album.get().isEmpty())
        lyrics.m_album = albumNameMeta.get().toString();
    if (lyrics.m_artist.get().isEmpty())
        lyrics.m_artist = artistNameMeta.get().toString();
}

// Can be called more than once. Clearing m_isActive first also turns any pending
// callAsyncWhileActive call into a no-op.
void SongDocument::Deactivate()
{
    if (! m_isActive)
        return;

    m_isActive = false;
    m_stemsLoading = false;
    m_resetAfterLoad = false;

    auto* app = TheApp::getApp();
    if (app == nullptr)
        return;

    auto* transport = app->m_models.Get<TransportModel> ("Transport");
    // The transport stops before the listeners go, and it is set to no source only after they are
    // removed.
    transport->SetPlayState (TransportModel::PlayState::Stopped);

    app->m_models.Get<SectionsDataModel> ("Sections")->removeListener (this);
    app->m_models.Get<TimeSignatureDataModel> ("TimeSignatures")->removeListener (this);
    app->m_models.Get<ChordsDataModel> ("Chords")->removeListener (this);
    app->m_models.Get<NotesDataModel> ("Markers")->removeListener (this);
    app->m_models.Get<BeatsDataModel> ("Bars")->removeListener (this);
    app->m_models.Get<LyricDataModel> ("Lyric")->removeListener (this);
    // The pitch and song info listeners stay on; only the destructor removes them.
    app->m_models.Get<StemsDataModel> ("Stems")->removeListener (this);

    transport->SetLooping (false);
    transport->SetPlayState (TransportModel::PlayState::NoSource);

    // Clearing the source is reported with the Cleared status, which onAudioFileFinishedLoading
    // does not treat as a failure.
    m_audioModel.SetAudioSource ({}, nullptr, false, AudioFileLoader::Cleared);
}

// Needs the document to be owned by a std::shared_ptr: otherwise weak_from_this is empty and the
// function never runs. The function also runs only while the document is active.
void SongDocument::callAsyncWhileActive (std::function<void (SongDocument&)> function)
{
    // A weak reference: the call may come after the document was closed and destroyed.
    juce::MessageManager::callAsync ([weak = weak_from_this(), function = std::move (function)]
    {
        if (const auto document = weak.lock(); document != nullptr && document->m_isActive)
            function (*document);
    });
}

void SongDocument::applyAnalysisResult (const std::function<void()>& write)
{
    // noteChange reads this flag, so the changes written during the call leave
    // m_onlyAnalysisChanges as it is. The setter restores the old value even if write throws.
    const juce::ScopedValueSetter<bool> applying (m_applyingAnalysisResult, true);
    write();
}

// m_onlyAnalysisChanges is true only when nothing was unsaved as the run started; askToSaveChanges
// then drops the changed flag while the run goes on.
void SongDocument::beginAutomaticAnalysis (std::unique_ptr<AlgoController> controller)
{
    m_algoController = std::move (controller);
    m_onlyAnalysisChanges = ! hasChangedSinceSaved();
}

// The old run is destroyed before the new one starts. Unlike the automatic run, this path leaves
// m_onlyAnalysisChanges as it is.
void SongDocument::runAllAlgorithms (bool userRequest)
{
    m_algoController.reset();
    m_algoController = AlgoController::runAllAlgorithms (this, &m_undoManager, userRequest, hooksOfThisDocument());
    updateLaneControlsEnabled();
}

// The lane update goes through a weak reference, so a run that ends after the document is gone
// does nothing. updateLaneControlsEnabled checks m_isActive itself.
AlgoController::Hooks SongDocument::hooksOfThisDocument()
{
    auto hooks = analysisHooks();

    // A run may end after its document was closed, or while it is being destroyed.
    hooks.updateLaneControls = [weak = weak_from_this()]
    {
        if (const auto document = weak.lock())
            document->updateLaneControlsEnabled();
    };
    return hooks;
}

// All four lanes are shown busy while a run is going or when fewer than two beats exist (say one
// beat, or none). Otherwise each lane follows its own compute flag.
void SongDocument::updateLaneControlsEnabled()
{
    // Only the open song's state is shown in the lanes.
    auto* workArea = WaveformWorkArea::getActive();
    auto* beats = findModel<BeatsDataModel> ("Bars");
    if (workArea == nullptr || beats == nullptr || ! m_isActive)
        return;

    const auto beatTimes = beats->GetBeatTimings();
    if (isAnalysisRunning() || beatTimes == nullptr || beatTimes->size() <= 1)
        workArea->setTracksBusy (true, true, true, true, false);
    else
        workArea->setTracksBusy (computeBeats.get(), computeChords.get(), computeSections.get(), computeKey.get(), true);
}

//==============================================================================
juce::String SongDocument::getSongName() const
{
    // Falls back to the file name without its extension, so "Take 3.song" gives "Take 3". A new
    // song with no name and no file gives an empty string.
    const auto name = songName.get().toString();
    return name.isNotEmpty() ? name : getFile().getFileNameWithoutExtension();
}

// Does nothing when the text is unchanged. With notify the write is undoable and marks a change.
// Without notify the listener is detached, so the write goes into the undo history but does not
// mark the song changed.
void SongDocument::setRootText (juce::ValueTreePropertyWithDefault& property, const juce::String& text, bool notify)
{
    if (property.get().toString() == text)
        return;

    if (notify)
    {
        property.setValue (text, &m_undoManager);
        noteChange();
        return;
    }

    // Filled in from the file's tags: not an edit of the user's.
    m_songTree.removeListener (this);
    property.setValue (text, &m_undoManager);
    m_songTree.addListener (this);
}

void SongDocument::setSongName (const juce::String& name, bool notify) { setRootText (songName, name, notify); }
void SongDocument::setAlbumName (const juce::String& album, bool notify) { setRootText (albumNameMeta, album, notify); }
void SongDocument::setArtistName (const juce::String& artist, bool notify) { setRootText (artistNameMeta, artist, notify); }

// Returns the display name, the file's name, album and artist, and the document itself.
SongInfoDataModel::SongMetadata SongDocument::getSongMetadata()
{
    return { getSongName(), getFile().getFileNameWithoutExtension(), albumNameMeta.get().toString(),
             artistNameMeta.get().toString(), this };
}

// The title check uses getSongName, which falls back to the file name, so a song that has a file
// counts as named even when songName is empty.
void SongDocument::updateSongMetadata (const juce::String& title, const juce::String& album, const juce::String& artist,
                                       bool onlyWhereEmpty)
{
    if (! onlyWhereEmpty || getSongName().isEmpty())
        setSongName (title, true);
    if (! onlyWhereEmpty || albumNameMeta.get().toString().isEmpty())
        setAlbumName (album, true);
    if (! onlyWhereEmpty || artistNameMeta.get().toString().isEmpty())
        setArtistName (artist, true);

    auto* songInfo = findModel<SongInfoDataModel> ("SongInfo");
    if (songInfo == nullptr)
        return;

    // The record's tags take all three given values, whatever onlyWhereEmpty is.
    if (auto info = songInfo->m_trackInfo)
    {
        info->tags.title = title;
        info->tags.artist = artist;
        info->tags.album = album;
    }

    // This document has just decided its own names: it must not take the record's title back as its name.
    songInfo->removeListener (this);
    songInfo->NotifyListeners();
    songInfo->addListener (this);
}

//==============================================================================
int SongDocument::askToSaveChanges()
{
    // The setter sets m_hadNoViewState to false now and again on exit. While closing, saveDocument
    // therefore asks where to put a new song outside the songs folder.
    const juce::ScopedValueSetter<bool> clearViewState (m_hadNoViewState, false, false);

    // With prompting off, unsaved changes are dropped and the close goes ahead without writing
    // anything.
    if (! static_cast<bool> (m_appSettingsTree.getProperty (IDs::PromptToSave, true)))
    {
        if (hasChangedSinceSaved())
            setChangedFlag (false);
        return juce::FileBasedDocument::savedOk;
    }

    // Only what the automatic run after loading wrote may go unasked: the user's edits are kept.
    if (isAnalysisRunning() && m_onlyAnalysisChanges)
        setChangedFlag (false);

    if (! hasChangedSinceSaved())
        return juce::FileBasedDocument::savedOk;

    // With no prompt service the close is cancelled, so changes are never lost without asking.
    auto* prompts = m_prompts;
    if (prompts == nullptr)
        return juce::FileBasedDocument::userCancelledSave;

    const auto answer = prompts->ask ({ PromptService::Icon::question, "Closing document...",
                                        "Do you want to save the changes to \"" + getDocumentTitle() + "\"?",
                                        { "Save", "Discard changes", "Cancel" } });

    // Answer 0 is Save and 1 is Discard; any other answer, including Cancel, cancels the close.
    if (answer == 0)
        return saveForClosing();

    return answer == 1 ? juce::FileBasedDocument::savedOk : juce::FileBasedDocument::userCancelledSave;
}

// A song with a file is saved there. Otherwise an installed chooser, or the standard dialog, picks
// the file, and the extension is forced to ".song".
juce::FileBasedDocument::SaveResult SongDocument::saveForClosing()
{
    auto file = getFile();

    if (file == juce::File())
    {
        if (m_chooseSaveFile != nullptr)
        {
            file = m_chooseSaveFile();
        }
        else
        {
            juce::FileChooser chooser ("Save Song", juce::File (m_lastAudioFolder), "*.song");
            if (chooser.browseForFileToSave (false))
                file = chooser.getResult().withFileExtension (".song");
        }

        // A dismissed chooser, or "Cancel" in the overwrite question, is the user's cancel: the song
        // stays changed and stays open.
        if (file == juce::File())
            return userCancelledSave;

        // An existing file is overwritten only when the user confirms. With no prompt service it
        // is never overwritten.
        if (file.exists() && (m_prompts == nullptr || ! MarkerLabelSet::ConfirmOverwrite (file.getFullPathName(), *m_prompts)))
            return userCancelledSave;
    }

    // The overwrite question and the failure message are handled here, so juce's own are all
    // turned off.
    const auto result = saveAs (file, false, false, false, false);

    // saveDocument sets m_saveCancelled when the user declined to choose a place, so that failure
    // becomes a cancel and shows no error.
    if (result == failedToWriteToFile && m_saveCancelled)
        return userCancelledSave;

    if (result == failedToWriteToFile && m_prompts != nullptr)
        m_prompts->ask ({ PromptService::Icon::warning, "Error writing to file...",
                          "An error occurred while trying to save \"" + getDocumentTitle() + "\" to the file: "
                              + file.getFullPathName(),
                          { "Ok" } });

    return result;
}

//==============================================================================
juce::String SongDocument::getDocumentTitle()
{
    const auto name = getSongName();
    return name.isNotEmpty() ? name : juce::String ("Untitled");
}

// A file that cannot be read reaches the parser as zero bytes, and the parser's result is returned
// as it is.
juce::Result SongDocument::readSongFile (const juce::File& file, juce::ValueTree& tree)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return SongFileReader::parse (bytes.getData(), bytes.getSize(), tree);
}

// On a failed parse the current tree and file are left untouched.
juce::Result SongDocument::loadDocument (const juce::File& file)
{
    juce::ValueTree tree;
    if (const auto result = readSongFile (file, tree); result.failed())
        return result;

    // The listener is taken off the old tree before it is replaced; bindSongTree adds it to the
    // new one.
    m_songTree.removeListener (this);
    m_songTree = tree;
    bindSongTree();
    // Cleared after binding, because binding writes defaults and repairs that count as changes.
    setChangedFlag (false);
    return juce::Result::ok();
}

namespace
{
bool isAbsolutePathText (const juce::String& text)
{
    // Only '/' and '~' count as absolute, so a path such as "C:\x" is treated as a stored name.
    return text.startsWithChar ('/') || text.startsWithChar ('~');
}

juce::XmlElement::TextFormat lineFormat()
{
    juce::XmlElement::TextFormat format;
    // saveDocument wraps lines at 120 columns; writeSongFile uses its own 60-column format.
    format.lineWrapLength = 120;
    return format;
}

void logLine (const juce::String& text)
{
    // Goes to the installed logger when one exists, otherwise to standard error.
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (text);
    else
        std::cerr << text << std::endl;
}

} // namespace

// An absolute path is returned without checking that it exists. A stored name is tried beside the
// song file, then in the audio folder, then in the other folder, and the first existing file wins.
// Example: "rock/take.wav" for "/s/a.qvsong/a.song" tries "/s/a.qvsong/take.wav", then
// "<audio>/rock/take.wav", then "<other>/rock/take.wav".
juce::String SongDocument::resolveAudioPath (const juce::String& stored, const juce::String& songFilePath)
{
    if (stored.isEmpty())
        return {};

    if (isAbsolutePathText (stored))
        return stored;

    juce::Array<juce::File> candidates;
    if (songFilePath.isNotEmpty() && juce::File::isAbsolutePath (songFilePath))
        candidates.add (juce::File (songFilePath).getSiblingFile (stored.fromLastOccurrenceOf ("/", false, false)));

    // A stored name must stay inside the folder it is relative to.
    if (! stored.contains (".."))
        if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
            for (const auto& folder : { app->m_settings->getAudioDir(), app->m_settings->getOtherDir() })
                if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
                    candidates.add (juce::File (folder).getChildFile (stored));

    for (const auto& candidate : candidates)
        if (candidate.existsAsFile())
            return candidate.getFullPathName();

    // Empty when no candidate exists; loadAudio treats that as a missing audio file.
    return {};
}

juce::String SongDocument::getAudioFilePath() const
{
    // The song file's path may be empty for a new song; then only the configured folders are
    // searched.
    return resolveAudioPath (audioFilename.get().toString(), getFile().getFullPathName());
}

void SongDocument::setAudioFilename (const juce::String& path)
{
    // A path inside the audio or the other folder is stored relative to it. When both match, the
    // other folder is checked last and wins. A relative result starting with '.' (such as
    // "../x.wav") lies outside the folder, and the absolute path is kept.
    auto name = path;

    if (isAbsolutePathText (path))
        if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
            for (const auto& folder : { app->m_settings->getAudioDir(), app->m_settings->getOtherDir() })
                if (folder.isNotEmpty())
                    if (const auto relative = juce::File (path).getRelativePathFrom (juce::File (folder));
                        ! relative.startsWithChar ('/') && ! relative.startsWithChar ('~') && ! relative.startsWithChar ('.'))
                        name = relative;

    // Only a case-insensitive difference marks a change, but the property is always written,
    // through the undo manager.
    if (! name.equalsIgnoreCase (audioFilename.get().toString()))
        setChangedFlag (true);

    m_songTree.setProperty (IDs::audioFilename, name, &m_undoManager);
}

void SongDocument::loadAudio()
{
    // Stored before anything else so showAudioLoadFailure can tell which message applies.
    m_audioLoadStatus = 6;
    const auto path = getAudioFilePath();
    logLine ("Loading Audio: " + path);

    // With no path found, the failure prompt is shown at once and no loader callback follows.
    if (path.isEmpty())
    {
        forgetChangesIfNothingLoaded();
        showAudioLoadFailure();
        return;
    }

    // For stems the stored path may be the folder itself or one file in it; either way the whole
    // folder is loaded.
    if ((bool) m_songTree.getProperty (IDs::externalStem, false))
    {
        const juce::File named (path);
        const auto folder = named.isDirectory() ? named : named.getParentDirectory();
        // The task is kept until the loader's callback drops it.
        m_audioLoadTask = m_audioModel.LoadStems (folder.getFullPathName(), findAudioFilesInFolder (folder));
    }
    else
    {
        m_audioLoadTask = m_audioModel.LoadPrimaryAudio (path);
    }
}

// Only the beat, chord, section and key flags are checked.
bool SongDocument::isAnyAnalysisEnabled() const
{
    // The tuning alone starts no run: it comes with the others.
    for (const auto* flag : { &computeBeats, &computeChords, &computeSections, &computeKey })
        if ((bool) flag->get())
            return true;
    return false;
}

void SongDocument::onAudioFileFinishedLoading (AudioFileLoader::CallbackStatus status,
                                               std::shared_ptr<juce::PositionableAudioSource>, double lengthSeconds)
{
    // The task is dropped first, whatever the status.
    m_audioLoadTask.reset();

    // A cancelled load, a closed document or one being closed is ignored, so it changes neither
    // the flags nor the transport.
    if (! m_isActive || status == AudioFileLoader::Cancelled || m_isClosing)
        return;

    if (status == AudioFileLoader::ReaderFailed || status == 5)
    {
        // The stored status picks the message: ReaderFailed reports an unreadable file, and any
        // other status asks the user to find the file. The prompt is deferred so it shows after
        // this callback returns.
        m_audioLoadStatus = static_cast<int> (status);
        forgetChangesIfNothingLoaded();
        callAsyncWhileActive ([] (SongDocument& document) { document.showAudioLoadFailure(); });
        return;
    }

    auto* app = TheApp::getApp();
    // The transport leaves the no-source state once audio exists.
    if (app != nullptr && app->m_transportModel.playState.get() == TransportModel::PlayState::NoSource)
        app->m_transportModel.SetPlayState (TransportModel::PlayState::Stopped);

    if (m_startPlayingMode == 1 || m_startPlayingMode == 2 || m_stemsLoading)
    {
        callAsyncWhileActive ([] (SongDocument& document)
        {
            if (document.m_stemsLoading)
            {
                // With stems pending, the stems are loaded again and the play start waits for
                // onStemsLoaded.
                if (auto* application = TheApp::getApp())
                    application->m_stemsModel.LoadGeneratedStems (true, false, true);
            }
            else if (document.m_startPlayingMode != 0)
            {
                if (auto* application = TheApp::getApp();
                    application != nullptr && (document.m_startPlayingMode == 2 || document.m_isNewSong))
                    application->m_transportModel.SetPlayState (TransportModel::PlayState::Playing);
                document.m_startPlayingMode = 0;
            }

            // With stems pending the reset waits for onStemsLoaded instead.
            if (document.m_resetAfterLoad && ! document.m_stemsLoading)
                document.resetAfterLoad();
        });
    }
    else if (m_resetAfterLoad)
    {
        callAsyncWhileActive ([] (SongDocument& document) { document.resetAfterLoad(); });
    }

    // Too short to hold beats, chords, sections or a key.
    if (lengthSeconds < 1.0)
        for (auto* flag : { &computeKey, &computeSections, &computeChords, &computeBeats })
            flag->setValue (false, nullptr);

    // A run already held by the document is not replaced. The automatic run goes through
    // beginAutomaticAnalysis, so askToSaveChanges knows whether it made the only changes.
    if (! isAnyAnalysisEnabled())
        Analyzers::SetAlgorithmsIdle (true);
    else if (m_algoController == nullptr)
        beginAutomaticAnalysis (AlgoController::runAllAlgorithms (this, &m_undoManager, false, hooksOfThisDocument()));

    // Lyrics lying beside the audio (take.lrc for take.wav) fill a song that has none.
    if (app != nullptr && m_lyric.getNumChildren() <= 1 && m_audioModel.audioFilename.get().isNotEmpty())
    {
        // A lyric tree with at most one child counts as empty here.
        const auto lrc = juce::File (m_audioModel.audioFilename.get()).withFileExtension ("lrc");
        if (lrc.existsAsFile())
            app->m_lyricModel.ImportLrcLyrics (lrc.loadFileAsString(), (float) lengthSeconds);
    }

    // The lyric lane is shown whenever the lyric tree has any child.
    if (m_lyric.getNumChildren() > 0)
        if (auto* workArea = WaveformWorkArea::getActive())
            workArea->setTrackVisible (WaveformWorkArea::lyricTrack, true);

    // One attempt per song at fetching its lyrics, and only with all three names to search by.
    const auto settings = appSettingsTree();
    // The attempt is recorded even when a name is missing and nothing is fetched, so the fetch is
    // not retried on later loads of a saved song.
    if (! (bool) m_songTree.getProperty (IDs::AttDwnLyrics, false) && m_lyric.getNumChildren() <= 1
        && (bool) settings.getProperty (IDs::DownloadLyrics, false))
    {
        const auto title = getSongName();
        const auto album = albumNameMeta.get().toString();
        const auto artist = artistNameMeta.get().toString();

        if (title.isNotEmpty() && album.isNotEmpty() && artist.isNotEmpty() && (float) lengthSeconds > 0.0f
            && m_fetchLyrics != nullptr)
            m_fetchLyrics (title, album, artist);

        // Written without undo, so the flag cannot be undone.
        m_songTree.setProperty (IDs::AttDwnLyrics, true, nullptr);
    }

    updateLaneControlsEnabled();
}

// Acts only while the first load is still pending; after the reset, later failures leave the
// changed flag alone.
void SongDocument::forgetChangesIfNothingLoaded()
{
    // A song made for audio that has never loaded holds nothing of the user's: closing it asks nothing.
    if (m_isNewSong && m_resetAfterLoad)
    {
        m_changedWhileLoading = false;
        setChangedFlag (false);
    }
}

// The changed flag becomes m_changedWhileLoading, for example true after locateAudioFile picked a
// replacement. The undo history is cleared so the load's own writes cannot be undone.
void SongDocument::resetAfterLoad()
{
    m_resetAfterLoad = false;
    setChangedFlag (m_changedWhileLoading);
    m_changedWhileLoading = false;
    m_undoManager.clearUndoHistory();
}

void SongDocument::onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double lengthSeconds,
                                                bool, AudioFileLoader::CallbackStatus)
{
    auto* app = TheApp::getApp();
    if (! m_isActive || source == nullptr || app == nullptr)
        return;

    // A negative length is clamped to 0 for the view's total range, but the beats model gets the
    // raw value.
    const auto length = std::max (lengthSeconds, 0.0);
    auto& view = app->m_viewAreaModel;
    if (view.totalRange.get() != juce::Range<double> (0.0, length))
        view.totalRange.setValue ({ 0.0, length }, nullptr);

    if (app->m_beatsModel.GetAudioLength() != lengthSeconds)
        app->m_beatsModel.SetAudioLength (lengthSeconds);

    // A visible range longer than 1 ms counts as a stored view.
    const bool hasView = view.visibleRange.get().getLength() > 0.001;
    if (hasView && ! m_isNewSong)
    {
        m_hadNoViewState = false;
        setChangedFlag (m_changedWhileLoading);
    }
    else
    {
        // A loaded song with no stored view is treated as new and sets m_hadNoViewState. Example:
        // a 200 s song shows 0–30 s, and saveDocument then keeps its file without asking. A new
        // song shows its first 30 s, or all of it when shorter.
        m_hadNoViewState = hasView ? false : ! m_isNewSong;
        m_isNewSong = true;
        setChangedFlag (true);
        view.SetVisibleRange (nullptr, { 0.0, std::min (length, 30.0) });
    }

    // While stems load, the waveform switch and the source change are skipped here; the stems path
    // sets up playback.
    if (m_stemsLoading)
        return;

    // A new song starts on its waveform, whatever the last song showed.
    if (m_isNewSong)
        if (auto* application = TheApp::getApp())
            application->m_commandManager.invokeDirectly (showWaveformCommand, true);

    // The player's source is chosen later, according to whether stems are enabled.
    callAsyncWhileActive ([] (SongDocument&)
    {
        if (auto* application = TheApp::getApp(); application != nullptr && application->m_player != nullptr)
            application->m_player->SetAudioSource ((bool) application->m_stemsModel.m_stemsEnabled.get());
    });
}

// Ignored after Deactivate; the deferred call also checks that the document is still alive.
void SongDocument::onStemsLoaded (std::shared_ptr<MultiMixer> mixer)
{
    if (! m_isActive)
        return;

    callAsyncWhileActive ([mixer] (SongDocument& document)
    {
        auto* application = TheApp::getApp();
        // A missing mixer skips the play start but still runs the reset below. Mode 2 first moves
        // the playhead to 0.
        if (application != nullptr && mixer != nullptr && (document.m_startPlayingMode == 1 || document.m_startPlayingMode == 2))
        {
            auto& transport = application->m_transportModel;
            if (document.m_startPlayingMode == 2)
                transport.SetPlayheadTime (false, 0.0);
            if (document.m_isNewSong || document.m_startPlayingMode == 2)
                transport.SetPlayState (TransportModel::PlayState::Playing);
            document.m_startPlayingMode = 0;
        }

        // The reset runs only if the audio callback left it for the stems.
        if (document.m_resetAfterLoad && document.m_stemsLoading)
            document.resetAfterLoad();

        // Cleared last, so pitch changes mark the song changed again from here on.
        document.m_stemsLoading = false;
    });
}

// Does nothing without a prompt service.
void SongDocument::showAudioLoadFailure()
{
    if (m_prompts == nullptr)
        return;

    const auto stored = audioFilename.get().toString();

    if (m_audioLoadStatus == AudioFileLoader::ReaderFailed)
    {
        m_prompts->ask ({ PromptService::Icon::warning, "Unable to load Audio file",
                          "We were unable to load:\n\n" + stored
                              + "\n\nThe audio file format may not be supported or the audio file is corrupt.",
                          { "Ok" } });
        return;
    }

    const auto text = "For the song file:\n    " + getFile().getFullPathName() + "\n\n" + "the audio file:\n    " + stored
                      + "\n\nwas not found in your Audio or Other path specified in the Settings dialog."
                      + "\n\nWould you like to find the audio file?";

    // Asks again after each failed attempt, until the user cancels or picks a usable file.
    while (m_prompts->confirm ("Audio file not found", text, "Find File...", "Cancel"))
        if (locateAudioFile ("Find the missing audio file..."))
            return;
}

bool SongDocument::locateAudioFile (const juce::String& title)
{
    auto* app = TheApp::getApp();
    auto* engine = app != nullptr ? app->m_audioEngine.get() : nullptr;
    // The filter lists every format the engine reads plus "*.mogg". Without an engine the filter
    // is "*.wav;*.mogg", but no file is accepted.
    const auto wildcard = (engine != nullptr ? engine->getFormatManager().getWildcardForAllFormats() : juce::String ("*.wav"))
                          + ";*.mogg";

    juce::File chosen;
    if (m_chooseAudioFile != nullptr)
    {
        chosen = m_chooseAudioFile (title, juce::File (m_lastAudioFolder), wildcard);
    }
    else
    {
        juce::FileChooser chooser (title, juce::File (m_lastAudioFolder), wildcard);
        if (chooser.browseForFileToOpen())
            chosen = chooser.getResult();
    }

    // The chosen file must exist and have a format the engine can read; otherwise nothing changes.
    if (chosen == juce::File() || ! chosen.existsAsFile() || engine == nullptr || engine->findFormatForFile (chosen) == nullptr)
        return false;

    if (app->m_transportModel.playState.get() == TransportModel::PlayState::Playing)
        app->m_transportModel.SetPlayState (TransportModel::PlayState::Stopped);

    m_lastAudioFolder = chosen.getParentDirectory().getFullPathName();
    setAudioFilename (chosen.getFullPathName());
    loadAudio();
    // Set after the load has started, so the reset after that load keeps the song changed.
    m_changedWhileLoading = true;
    setChangedFlag (true);
    return true;
}

// Copies each model's tree into the song's child when the two differ, without undo. The tonal and
// beats trees are swapped in only when the model holds a detached tree of its own.
void SongDocument::storeModelsInSongTree (TheApp& app)
{
    auto& models = app.m_models;
    const std::pair<juce::ValueTree*, juce::ValueTree> snapshots[] {
        { &m_dspData, models.Get<DspDataModel> ("Dsp")->GetTree() },
        { &m_metronome, models.Get<MetronomeDataModel> ("Metronome")->GetTree() },
        { &m_keyboard, models.Get<PianoBarDataModel> ("PianoBar")->getKeyboardTree() },
        { &m_stems, models.Get<StemsDataModel> ("Stems")->m_tree },
        { &m_pitchViewer, models.Get<PitchDataModel> ("Pitch")->GetTree() },
        { &m_transport, models.Get<TransportModel> ("Transport")->GetTree() },
        { &m_waveView, models.Get<ViewAreaDataModel> ("ViewArea")->GetTree() },
        { &m_trainers, models.Get<PhraseTrainerDataModel> ("PhraseTrainer")->GetTree() },
        { &m_keyTrainer, models.Get<KeyTrainerDataModel> ("KeyTrainer")->GetTree() },
    };

    for (const auto& [child, source] : snapshots)
        if (child->isValid() && source.isValid() && *child != source)
            child->copyPropertiesAndChildrenFrom (source, nullptr);

    auto replaceChild = [this] (juce::ValueTree& child, const juce::ValueTree& current)
    {
        // A model bound to the song's own child has nothing to put in.
        if (! current.isValid() || current == child || current.getParent().isValid())
            return;

        // A child that is not in the song gives index -1; addChild then appends the new tree at
        // the end.
        const auto index = m_songTree.indexOf (child);
        if (index >= 0)
            m_songTree.removeChild (index, &m_undoManager);
        m_songTree.addChild (current, index, &m_undoManager);
        child = current;
    };

    replaceChild (m_tonal, models.Get<ChordsDataModel> ("Chords")->GetTonalTree());

    auto* beats = models.Get<BeatsDataModel> ("Bars");
    // The beat timings are written into the beats tree before it is taken from the model.
    beats->StoreBeatTimingsInTree();
    replaceChild (m_beats, beats->GetBeatsTree());
}

juce::Result SongDocument::saveDocument (const juce::File& file)
{
    static const juce::String writeFailure ("Couldn't write to the file");
    // Reset on every save; only the new-song choice below sets it.
    m_saveCancelled = false;

    if (! m_songTree.isValid())
        return juce::Result::fail (writeFailure);

    auto* app = TheApp::getApp();
    const auto settings = appSettingsTree();

    // 1. An old bare song file moves into a bundle of its own, never over another song's bundle.
    bool migrated = false;
    // A song file whose folder is not a ".qvsong" bundle is moved into one. An existing bundle
    // folder that lacks the song file is reused.
    if (! file.getParentDirectory().getFileExtension().equalsIgnoreCase (".qvsong"))
    {
        auto bundle = file.getSiblingFile (file.getFileNameWithoutExtension() + ".qvsong");
        auto target = bundle.getChildFile (file.getFileNameWithoutExtension() + ".song");

        // Example: "/s/Song.song" when "/s/Song.qvsong/Song.song" exists becomes "/s/Song
        // (2).qvsong/Song (2).song".
        for (int n = 2; bundle.existsAsFile() || target.exists(); ++n)
        {
            const auto name = file.getFileNameWithoutExtension() + " (" + juce::String (n) + ")";
            bundle = file.getSiblingFile (name + ".qvsong");
            target = bundle.getChildFile (name + ".song");
        }

        // Creating a folder that already exists succeeds.
        if (! bundle.createDirectory())
            return juce::Result::fail (writeFailure);

        // From here on the document's file points into the bundle, whether or not the write below
        // succeeds.
        setFile (target);
        logLine ("Migrated song file to new .qvsong format: " + bundle.getFullPathName());
        migrated = true;
    }

    // 2. From here on the target is the document's file.
    auto target = getFile();

    // 3. Stems.
    if (app != nullptr && m_isActive)
    {
        auto& stems = app->m_stemsModel;
        // Unsaved generated stems are saved. Otherwise the cached stems move into the bundle when
        // the setting asks for that.
        if (stems.m_generatedStems && ! stems.m_stemsSaved)
            stems.saveCurrentStems();
        else if ((bool) settings.getProperty (IDs::SaveStemsToSongFolder, false))
            stems.moveCachedStemsIntoBundle (target);
    }

    // 4. A copy of the song's audio, only of a file that is audio.
    if ((bool) settings.getProperty (IDs::CopyAudioToSongFolder, false))
    {
        const juce::File audio (getAudioFilePath());
        // The copy is named after the audio file and never overwrites an existing file.
        const auto copy = target.getSiblingFile (audio.getFileName());
        const bool isAudio = app != nullptr && app->m_audioEngine != nullptr
                             && app->m_audioEngine->findFormatForFile (audio) != nullptr;

        if (isAudio && audio.existsAsFile() && ! copy.exists())
            audio.copyFileTo (copy);
    }

    // 5. A song opened without a view of its own that has played to its end starts from the top again.
    if (app != nullptr && m_isActive && m_hadNoViewState && playerHasPlayedToEnd (app->m_player.get()))
        app->m_transportModel.SetPlayheadTime (true, 0.0);

    // 6. A new song outside the songs folder asks where it goes.
    if (m_isNewSong)
    {
        // The folder is created before asking, and removed again on a cancel only if this save
        // created it.
        const auto folder = target.getParentDirectory();
        const bool folderExisted = folder.isDirectory();
        folder.createDirectory();

        // A target at any depth below the songs folder counts as inside it.
        const bool insideSongDir = app != nullptr && app->m_settings != nullptr
                                   && target.isAChildOf (juce::File (app->m_settings->getSongDir()));

        if (! insideSongDir && ! m_hadNoViewState)
        {
            // Without an installed chooser the result is empty, which cancels the save.
            auto chosen = m_chooseNewSongFile != nullptr ? m_chooseNewSongFile (target) : juce::File();
            if (chosen != juce::File() && ! chosen.hasFileExtension ("song"))
                chosen = chosen.withFileExtension (".song");

            if (chosen != juce::File() && chosen.exists()
                && (m_prompts == nullptr || ! MarkerLabelSet::ConfirmOverwrite (chosen.getFullPathName(), *m_prompts)))
                chosen = juce::File();

            if (chosen == juce::File())
            {
                if (! folderExisted)
                    folder.deleteRecursively();
                // Tells saveForClosing that this failure is a cancel by the user.
                m_saveCancelled = true;
                return juce::Result::fail ("The song was not saved.");
            }

            target = chosen;
        }

        // Cleared so later saves do not ask again.
        setFile (target);
        m_isNewSong = false;
    }

    // 7. The version.
    m_songTree.setProperty (IDs::version, currentVersion, nullptr);
    // Both version properties are written without undo.
    m_songTree.setProperty (IDs::songFormatVersion, "1.0", nullptr);

    // 8.-10. The models of the open song hold its current state; another song's document keeps its own.
    if (app != nullptr && m_isActive)
        storeModelsInSongTree (*app);

    // 11. Written beside the target and moved over it only when complete: a failed write leaves the old song.
    const auto xml = m_songTree.createXml();
    if (xml == nullptr)
        return juce::Result::fail (writeFailure);

    {
        // The temporary file lies beside the target and is deleted when it goes out of scope,
        // whether or not the move happened.
        juce::TemporaryFile temporary (target);
        bool written = false;
        {
            juce::FileOutputStream out (temporary.getFile(), 32768);
            if (out.openedOk())
            {
                xml->writeTo (out, lineFormat());
                out.flush();
                // The status is read after the flush, so an error in the final write is caught.
                written = out.getStatus().wasOk();
            }
        }

        if (! written || ! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail (writeFailure);
    }

    // 12.-13.
    setLastDocumentOpened (target);

    // The old bare file goes to the trash only after a successful write and only if it is not the
    // target. It also leaves the recent files, where the target was just added.
    if (migrated && file.existsAsFile() && file != target)
    {
        file.moveToTrash();
        if (app != nullptr && app->m_settings != nullptr)
        {
            app->m_settings->m_recentFiles.removeFile (file);
            app->m_settings->saveRecentFiles();
        }
    }

    return juce::Result::ok();
}

// A lighter write than saveDocument: no bundle move, stems, audio copy or model state, and lines
// wrap at 60 columns.
juce::Result SongDocument::writeSongFile()
{
    static const juce::String writeFailure ("Couldn't write to the file");
    const auto target = getFile();

    if (m_isNewSong)
    {
        target.getParentDirectory().createDirectory();
        // m_isNewSong is cleared before the validity check, so a failed write here still leaves
        // the song marked as not new.
        m_isNewSong = false;
    }

    // Reporting success without writing would leave the caller believing a song exists on disk.
    if (! m_songTree.isValid() || target == juce::File())
        return juce::Result::fail (writeFailure);

    m_songTree.setProperty (IDs::version, currentVersion, nullptr);
    m_songTree.setProperty (IDs::songFormatVersion, "1.0", nullptr);

    const auto xml = m_songTree.createXml();
    if (xml == nullptr)
        return juce::Result::fail (writeFailure);

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;

    juce::TemporaryFile temporary (target);
    bool written = false;
    {
        juce::FileOutputStream out (temporary.getFile(), 32768);
        if (out.openedOk())
        {
            xml->writeTo (out, format);
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (writeFailure);

    return juce::Result::ok();
}

juce::File SongDocument::getLastDocumentOpened()
{
    auto* app = TheApp::getApp();
    // The most recent file, or an empty file when there are no settings or no recent files.
    return app != nullptr && app->m_settings != nullptr ? app->m_settings->m_recentFiles.getFile (0) : juce::File();
}

void SongDocument::setLastDocumentOpened (const juce::File& file)
{
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
    {
        app->m_settings->m_recentFiles.addFile (file);
        app->m_settings->saveRecentFiles();
    }
}

//==============================================================================
void SongDocument::noteChange()
{
    // Any change outside applyAnalysisResult means the song holds more than the automatic run's
    // results.
    if (! m_applyingAnalysisResult)
        m_onlyAnalysisChanges = false;

    // changed() raises the changed flag and sends a change message to the document's listeners.
    changed();
}

void SongDocument::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // View-state properties neither mark a change nor clear m_onlyAnalysisChanges.
    if (! isViewState (property))
        noteChange();
}

void SongDocument::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { noteChange(); }
void SongDocument::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { noteChange(); }
void SongDocument::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { noteChange(); }

void SongDocument::sectionTimingsChanged (juce::ValueTree& sectionTimings, juce::UndoManager*)
{
    // Non-empty sections mean the section analysis is done for this song.
    if (sectionTimings.isValid() && sectionTimings.getNumChildren() > 0)
    {
        computeSections = false;
        updateLaneControlsEnabled();
    }
}

void SongDocument::timeSignaturesChanged (const juce::ValueTree&, juce::UndoManager*)
{
    // Follows the same rule as noteChange but raises the flag directly.
    if (! m_applyingAnalysisResult)
        m_onlyAnalysisChanges = false;
    setChangedFlag (true);
}

void SongDocument::chordsChanged (juce::ValueTree& chordsTree, juce::UndoManager*)
{
    // A non-empty chord list clears the chord flag.
    if (chordsTree.isValid() && chordsTree.getNumChildren() > 0)
    {
        computeChords = false;
        updateLaneControlsEnabled();
    }
}

void SongDocument::keyChanged (const juce::String&, int, const juce::String&)
{
    // Only a key set while a run is going counts as computed; a key the user sets otherwise leaves
    // the flag alone.
    if (isAnalysisRunning())
    {
        computeKey = false;
        updateLaneControlsEnabled();
    }
}

void SongDocument::tuningChanged (float, float)
{
    // Only a tuning set while a run is going clears its flag.
    if (isAnalysisRunning())
        computeTuning = false;
}

void SongDocument::notesChanged (juce::ValueTree& markersTree, juce::UndoManager*)
{
    // The song's own markers tree needs nothing.
    if (markersTree == m_markers)
        return;

    // The new tree takes the old one's place: removed there and inserted at the same index, or
    // appended when the old tree was missing. Every step is undoable.
    const auto index = m_songTree.indexOf (m_markers);
    if (index >= 0)
        m_songTree.removeChild (index, &m_undoManager);

    // A tree that belongs elsewhere is moved, not shared between two parents.
    if (auto parent = markersTree.getParent(); parent.isValid())
        parent.removeChild (markersTree, &m_undoManager);

    m_songTree.addChild (markersTree, index, &m_undoManager);
    m_markers = markersTree;

    // The sheet is rebound because it holds the old markers tree.
    if (m_isActive)
        bindSongSheet();
}

void SongDocument::beatTimingsChanged (std::shared_ptr<const BeatTimings> beats, bool isTransient, bool isRefreshOnly)
{
    // Transient, refresh-only or empty beat lists are ignored; any other beat list clears the beat
    // flag and counts as a change.
    if (isTransient || isRefreshOnly || beats == nullptr || beats->empty())
        return;

    computeBeats = false;
    updateLaneControlsEnabled();
    noteChange();
}

void SongDocument::lyricsReplaced (LyricDataModel&, juce::ValueTree&, juce::UndoManager*)
{
    // A lyric replacement always marks a change, even while an analysis runs.
    setChangedFlag (true);
    updateLaneControlsEnabled();
}

void SongDocument::pitchSettingChanged (int, const juce::String&, float)
{
    // Pitch changes made while stems load are not counted as changes.
    if (! m_stemsLoading)
        setChangedFlag (true);
}

void SongDocument::songInfoChanged (SongInfoDataModel& model)
{
    const auto info = model.m_trackInfo;

    // Nothing happens without a title tag or before the tree is bound.
    if (info == nullptr || info->tags.title.isEmpty() || ! m_analyzers.isValid())
        return;

    const auto& tags = info->tags;
    // Only empty fields are filled, and without notify, so tags read from the file never mark the
    // song changed. Album and artist need tags that are not empty.
    if (songName.get().toString().isEmpty())
        setSongName (tags.title, false);
    if (tags.album.isNotEmpty() && albumNameMeta.get().toString().isEmpty())
        setAlbumName (tags.album, false);
    if (tags.artist.isNotEmpty() && artistNameMeta.get().toString().isEmpty())
        setArtistName (tags.artist, false);
}

// Only the section hook is set here; hooksOfThisDocument adds the lane update.
AlgoController::Hooks SongDocument::analysisHooks()
{
    AlgoController::Hooks hooks;

    // Sections come from the section analysis; a finished one becomes the sections model's hierarchy.
    hooks.startSections = [] (const AlgoController::SectionsRequest& request, AlgoController::SectionsCallback done)
    {
        auto* app = TheApp::getApp();
        // The beats per bar come from the time signature at 0 s, or 4 without an app.
        const auto beatsPerBar = app != nullptr ? app->m_timeSignatureModel.GetBeatsPerBarAt (0.0) : 4;
        std::string jobName;
        SectionLsdDetectTask::Start (request.audio, request.beatTimes, beatsPerBar, 0, 0.0f, SectionLsdParams(), {},
                                     request.averageBpm, 0.0, 0.0f, jobName,
                                     [done, undo = request.undoManager] (juce::ValueTree& hierarchy,
                                                                         SectionLsdDetectTask::CallbackStatus status)
                                     {
                                         auto* sectionsApp = TheApp::getApp();
                                         if (status != SectionLsdDetectTask::CallbackStatus::Finished || sectionsApp == nullptr)
                                         {
                                             // Gives status 2 for a cancel and 3 for any other
                                             // failure or when the app is gone; a finished run
                                             // gives 1 with the sections tree.
                                             done ({}, status == SectionLsdDetectTask::CallbackStatus::Cancelled ? 2 : 3);
                                             return;
                                         }

                                         // As the re-analysis command does: the default levels become the
                                         // section lanes, which also marks the sections as computed.
                                         auto& sections = sectionsApp->m_sectionsModel;
                                         // The hierarchy and both level choices are written
                                         // through the request's undo manager.
                                         sections.SetHierarchy (hierarchy, undo);
                                         sections.SetMainIndex (sections.GetDefaultHierarchyIndex(), undo);
                                         sections.SetSubIndex (sections.GetDefaultSubIndex(), undo);
                                         done (sections.m_sectionsTree, 1);
                                     });
    };

    return hooks;
}
