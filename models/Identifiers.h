#pragma once

#include <juce_core/juce_core.h>

/** The value-tree type and property names shared by the whole program, each built once at start-up.

    A name is declared once, in the group of the model or subsystem that first uses it, and spelled
    exactly as it is stored; others simply use it from there. A name that is not a valid C++ name
    (such as "BP.ActiveTab") goes through QUAVERO_ID_AS.
*/
namespace IDs
{
#define QUAVERO_ID(name) inline const juce::Identifier name { #name };
#define QUAVERO_ID_AS(name, text) inline const juce::Identifier name { text };

//==============================================================================
// The song tree: its root, the child tree of every model and the trees models own.
QUAVERO_ID (SongData)
QUAVERO_ID (Sections)
QUAVERO_ID (Tonal)
QUAVERO_ID (Markers)
QUAVERO_ID (Lyric)
QUAVERO_ID (ControllerData)
QUAVERO_ID (TimeSigs)
QUAVERO_ID (Beats)
QUAVERO_ID (DspData)
QUAVERO_ID (Transport)
QUAVERO_ID (Metronome)
QUAVERO_ID (Keyboard)
QUAVERO_ID (Stems)
QUAVERO_ID (Trainers)
QUAVERO_ID (KeyTrainer)
QUAVERO_ID (Workspace)
QUAVERO_ID (WaveView)
QUAVERO_ID (PitchViewer)
QUAVERO_ID (Analyzers)
QUAVERO_ID (AudioData)
QUAVERO_ID (SongInfo)
QUAVERO_ID (AudioThumbnails)
QUAVERO_ID (PianoBar)
QUAVERO_ID (MarkerLabelSets)

//==============================================================================
// The "Marker" record kept by the chords, sections, notes and time-signature models.
QUAVERO_ID (Marker)
QUAVERO_ID (startTime)
QUAVERO_ID (endTime)
QUAVERO_ID (markerText)
QUAVERO_ID (markerColor)

//==============================================================================
// Transport model.
QUAVERO_ID (playheadTime)
QUAVERO_ID (playheadJumpedToTime)
QUAVERO_ID (lastPlayheadStartTime)
QUAVERO_ID (selectedRange)
QUAVERO_ID (playState)
QUAVERO_ID (loopRegion)
QUAVERO_ID (loopInnerRegion)
QUAVERO_ID (isLooping)
QUAVERO_ID (LooperCurrentLoop)
QUAVERO_ID (LooperNumRepeats)
QUAVERO_ID (loopMode)
QUAVERO_ID (LooperBeatsToMove)
QUAVERO_ID (LooperPercentOfLoop)

//==============================================================================
// Sound settings model.
QUAVERO_ID (speed)
QUAVERO_ID (pitch_scale)
QUAVERO_ID (tuning_semitones)
QUAVERO_ID (tuning_cents)
QUAVERO_ID (tuning_octaves)
QUAVERO_ID (songVolume)
QUAVERO_ID (songMuted)
QUAVERO_ID (masterVolume)
QUAVERO_ID (isoPan)
QUAVERO_ID (isoEQ)
QUAVERO_ID (isoEnabled)
QUAVERO_ID (centreFrequencyHz)

//==============================================================================
// View area model.
QUAVERO_ID (totalRange)
QUAVERO_ID (visibleRange)
QUAVERO_ID (autoScrollType)
QUAVERO_ID (zoomRefPoint)
QUAVERO_ID (jumpScrollZone)
QUAVERO_ID (playheadConstant)
QUAVERO_ID (mouseWheelAction)

//==============================================================================
// Beats model.
QUAVERO_ID (Bpm)
QUAVERO_ID (AvgBpm)
QUAVERO_ID (audioLength)
QUAVERO_ID (Snapping)
QUAVERO_ID (ShowGrid)
QUAVERO_ID (BeatTimings)
QUAVERO_ID (BarBeat)
QUAVERO_ID (time)
QUAVERO_ID (bar)
QUAVERO_ID (beat)

//==============================================================================
// Time signature model.
QUAVERO_ID (barNumber)
QUAVERO_ID (addedBar)
QUAVERO_ID (prevTime)

//==============================================================================
// Chords model ("ChordNotationFormat" is with the settings keys).
QUAVERO_ID (Chords)
QUAVERO_ID (EstimatedTuning)
QUAVERO_ID (EstimatedCentsOff)
QUAVERO_ID (Key)
QUAVERO_ID (RealKey)
QUAVERO_ID (PitchTranspose)
QUAVERO_ID (UserTranspose)
QUAVERO_ID (OctaveTranspose)
QUAVERO_ID (PitchChangesTranspose)
QUAVERO_ID (BeatSync)
QUAVERO_ID (AnalyzeBassRoot)
QUAVERO_ID (SimplifyTo)

//==============================================================================
// Stems model.
QUAVERO_ID (StemTrack)
QUAVERO_ID (StemName)
QUAVERO_ID (StemIgnore)
// Stem track settings, stem files and the stem settings.
QUAVERO_ID (StemsEnabled)
QUAVERO_ID (StemMute)
QUAVERO_ID (StemHeightScale)
QUAVERO_ID (StemOrder)
QUAVERO_ID (StemRightOrder)
QUAVERO_ID (StemAudioFormat)
QUAVERO_ID (SaveStemsToSongFolder)
QUAVERO_ID (StemQuality)
QUAVERO_ID (StemModelId)
QUAVERO_ID (LastGeneratedStems)
QUAVERO_ID (externalStem)

//==============================================================================
// Song document and settings: the settings' section trees and their keys.
QUAVERO_ID (AppSettings)
QUAVERO_ID (UiState)
QUAVERO_ID (WindowPos)
QUAVERO_ID (Layout)
QUAVERO_ID (ExternalConnections)
QUAVERO_ID (SongSheet)
QUAVERO_ID (AudioSettings)
QUAVERO_ID (SettingsVersion)
QUAVERO_ID (SongDir)
QUAVERO_ID (AudioDir)
QUAVERO_ID (OtherDir)
QUAVERO_ID (PlaylistDir)
QUAVERO_ID (StemCacheDir)
QUAVERO_ID (StemModelDir)
QUAVERO_ID (LyricExpLrcDir)
QUAVERO_ID (LyricExpTextDir)
QUAVERO_ID (ThemeFilename)
QUAVERO_ID (UseOpenGL)
QUAVERO_ID (MidiExpOptions)
QUAVERO_ID (UseGpu)
QUAVERO_ID (ChordNotationFormat)
QUAVERO_ID (SpacebarPlaysFromLast)
QUAVERO_ID (mainOutChannels)
QUAVERO_ID (metroOutChannels)

// Label-colour schemes ("MarkerLabelSets") and colour themes ("ColorTheme").
QUAVERO_ID (TimeSigLabelSet)
QUAVERO_ID (SectionLabelSet)
QUAVERO_ID (ChordLabelSet)
QUAVERO_ID (NoteLabelSet)
QUAVERO_ID (ExtControllersLabelSet)
QUAVERO_ID (WaveformLabelSet)
QUAVERO_ID (LyricLabelSet)
QUAVERO_ID (Label)
QUAVERO_ID (version)
QUAVERO_ID (name)
QUAVERO_ID (color)
QUAVERO_ID (ColorTheme)
QUAVERO_ID (COLOR)
QUAVERO_ID (UiFontName)
QUAVERO_ID (MarkerColorSchemeName)

//==============================================================================
// Audio, stems and the other song-level models.
QUAVERO_ID (sampleRate)
QUAVERO_ID (audioFilename)
QUAVERO_ID (largeThumnail) // spelled so in stored trees
QUAVERO_ID (smallThumbnail)
QUAVERO_ID (stemsThumbnail)

//==============================================================================
// Metronome, phrase trainer, key trainer and piano bar: their song values and their settings.
QUAVERO_ID (MetronomeEnabled)
QUAVERO_ID (MetronomeAutoOnPlay)
QUAVERO_ID (MetronomeVolume)
QUAVERO_ID (MetronomePan)
QUAVERO_ID (MetronomeBPM)
QUAVERO_ID (CountIn)
QUAVERO_ID (CountInNumBars)
QUAVERO_ID (MetroSubdivisions)
QUAVERO_ID (MetroSnds)
QUAVERO_ID (PB_Shown)
QUAVERO_ID (PB_UseExtController)
QUAVERO_ID (PB_Volume)
QUAVERO_ID (PB_Pan)
QUAVERO_ID (PB_Mute)
QUAVERO_ID (PB_Tone)
QUAVERO_ID (PB_SoundSet)
QUAVERO_ID (midiConnDeviceName)
QUAVERO_ID (midiConnDeviceIdentifier)
QUAVERO_ID (AutoPlayChords)
QUAVERO_ID (PhraseStartBpm)
QUAVERO_ID (PhraseEndBpm)
QUAVERO_ID (PhraseNumRepeats)
QUAVERO_ID (PhraseIncBpm)
QUAVERO_ID (PhrasePreTempo)
QUAVERO_ID (PhraseTrainerEnabled)
QUAVERO_ID (KeyTrainerRepeatKey)
QUAVERO_ID (KeyTrainerRepeatSequence)
QUAVERO_ID (KeyTrainerPreSemitones)
QUAVERO_ID (KeyTrainerPredefinedSeq)
QUAVERO_ID (KeyTrainerEnabled)
QUAVERO_ID (KeyTrainerSequence)

//==============================================================================
// User interface state.
QUAVERO_ID (AutoScroll)
QUAVERO_ID (MouseWheelAction)
QUAVERO_ID (ZoomRefPt)

//==============================================================================
// Pitch view model ("PitchViewer" is with the song tree's children) and the stem-track values it reads.
QUAVERO_ID (PitchGroup)
QUAVERO_ID (ShowBgKeys)
QUAVERO_ID (EditingInstrument)
QUAVERO_ID (SaveMidiRegion)
QUAVERO_ID (MidiEditMode)
QUAVERO_ID (ExportMidiTrack)
QUAVERO_ID (ExportMidiMeta)
QUAVERO_ID (VisibleArea)
QUAVERO_ID (GroupName)
QUAVERO_ID (StemDisplayName)
QUAVERO_ID (ShowSpectrogram)
QUAVERO_ID (ShowNotes)
QUAVERO_ID (ShowMidi)
QUAVERO_ID (PitchAlgoName)
QUAVERO_ID (Profile)
QUAVERO_ID (NoteStart)
QUAVERO_ID (NoteEnd)
QUAVERO_ID (NoteAmp)
QUAVERO_ID (ShowPitchbends)
QUAVERO_ID (PlayMidi)
QUAVERO_ID (MidiVol)
QUAVERO_ID (MidiPan)
QUAVERO_ID (NotesEdited)
QUAVERO_ID (StemVolume)
QUAVERO_ID (StemPan)

//==============================================================================
// Sections model.
QUAVERO_ID (Hierarchy)
QUAVERO_ID (SectionTimings)
QUAVERO_ID (SubSectionTimings)
QUAVERO_ID (MainIndex)
QUAVERO_ID (SubIndex)
QUAVERO_ID (RestoreCollapsed)
QUAVERO_ID (AutoExpand)
QUAVERO_ID (Level)
QUAVERO_ID (Id)
QUAVERO_ID (Times)
QUAVERO_ID (Labels)
QUAVERO_ID (Colors)
QUAVERO_ID (numBars)

//==============================================================================
// Song document: root properties, analysis flags, view-state properties and the settings it reads.
QUAVERO_ID (uuid)
QUAVERO_ID (songName)
QUAVERO_ID (albumNameMeta)
QUAVERO_ID (artistNameMeta)
QUAVERO_ID (songFormatVersion)
QUAVERO_ID (AttDwnLyrics)
QUAVERO_ID (computeTuning)
QUAVERO_ID (computeBeats)
QUAVERO_ID (computeChords)
QUAVERO_ID (computeSections)
QUAVERO_ID (computeKey)
QUAVERO_ID (MainViewerDisplaying)
QUAVERO_ID (BottomPanelActiveTab)
QUAVERO_ID (collapsed)
QUAVERO_ID (PromptToSave)

//==============================================================================
// Application start-up and shell.
QUAVERO_ID (OnAudioSongLoadedShowTab)
QUAVERO_ID (OnPlaylistLoadedShowTab)
QUAVERO_ID (MainWindowPosition)
QUAVERO_ID (PLRandomize)
QUAVERO_ID (PLAutoAdvance)
QUAVERO_ID (ActivePlaylist)
QUAVERO_ID (KaraokeShown)
QUAVERO_ID (OnAudioSongLoadedStartPlaying)

//==============================================================================
// Lyric tags.
QUAVERO_ID (Title)
QUAVERO_ID (Artist)
QUAVERO_ID (Album)
QUAVERO_ID (LyricAuthor)
QUAVERO_ID (Length)
QUAVERO_ID (Offset)

//==============================================================================
// Settings read by the analysis controller.
QUAVERO_ID (AutoTidyChords)
QUAVERO_ID (AutoPitchNewSongs)
QUAVERO_ID (ChordModel)

//==============================================================================
// Song file load and save.
QUAVERO_ID (TempoAdvance)
QUAVERO_ID (CopyAudioToSongFolder)
QUAVERO_ID (DownloadLyrics)

//==============================================================================
// Waveform view settings.
QUAVERO_ID (StemsAsMono)
QUAVERO_ID (StemsColorBg)
QUAVERO_ID (ReverseMouseWheel)

// Song activation and new songs.
QUAVERO_ID (SimplifyChords)
QUAVERO_ID (MirrorAudioDirForSongs)
QUAVERO_ID (ZoomLevel)

// The General settings page.
QUAVERO_ID (StemFormatQ)
QUAVERO_ID (CacheStems)
QUAVERO_ID (LoadLastSong)
QUAVERO_ID (ShowNumBarsInSection)
QUAVERO_ID (MarkerTracksScaleFactor)
QUAVERO_ID (BottomPanelScaleFactor)

// The notes lane.
QUAVERO_ID (NotesNumTextLines)

// Reference lanes read from the user's label and beat files.
QUAVERO_ID (LabFilename)
QUAVERO_ID (BeatsFilename)

//==============================================================================
// Help windows.
QUAVERO_ID (KeyCommandsHelpUrl)

#undef QUAVERO_ID
#undef QUAVERO_ID_AS
} // namespace IDs
