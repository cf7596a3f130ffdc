#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The ids of the song commands that the main component serves, and of the few other commands it
    invokes. Every class that binds a button, a menu item or a key to one of these takes the id from
    here, so that a renumbering can never leave two parts of the program disagreeing. */
namespace MainCommandIDs
{
using ID = juce::CommandID;

// Standard editing commands (the framework's ids).
constexpr ID cut = juce::StandardApplicationCommandIDs::cut;
constexpr ID copy = juce::StandardApplicationCommandIDs::copy;
constexpr ID paste = juce::StandardApplicationCommandIDs::paste;
constexpr ID undo = juce::StandardApplicationCommandIDs::undo;
constexpr ID redo = juce::StandardApplicationCommandIDs::redo;

// File, import and export.
constexpr ID saveSong = 0x100003;
constexpr ID exportLyricLrc = 0x100021, exportLyricText = 0x100022;
constexpr ID importLyricLrc = 0x100030, importLyricText = 0x100031, downloadLyrics = 0x100032;
constexpr ID showSongInFileBrowser = 0x100050, showAudioInFileBrowser = 0x100051, replaceAudio = 0x100052;

// View.
constexpr ID sidePanel = 0x200004, dockSidePanel = 0x200005, bottomPanel = 0x200006;
constexpr ID timeSigTrack = 0x200007, sectionTrack = 0x200008, chordTrack = 0x200009, noteTrack = 0x20000a,
             subSectionTrack = 0x200012, lyricTrack = 0x20001a;
constexpr ID showWaveform = 0x200014, showStems = 0x200015, showPitches = 0x200016;
constexpr ID showToolsPanel = 0x200017, showAnalyzersPanel = 0x200018;
constexpr ID toggleOnscreenPiano = 0x20001c;
constexpr ID minimumScrolling = 0x20001e, continuousScrolling = 0x20001f, noScrolling = 0x200020;
constexpr ID mainWindowToFront = 0x200021;
constexpr ID songInfo = 0x200100, expandAllSections = 0x200101, collapseAllSections = 0x200102,
             autoExpandSections = 0x200103;
constexpr ID firstSongSheetZoom = 0x200110, lastSongSheetZoom = 0x200119;

// Transport and navigation.
constexpr ID playResume = 0x300030, playFromLast = 0x300031, pausePlaying = 0x300034, gotoStart = 0x300035,
             setLastPlayFrom = 0x300036;
constexpr ID nextBar = 0x300038, previousBar = 0x300039, nextSection = 0x300040, previousSection = 0x300041,
             gotoEnd = 0x300042;
constexpr ID previousNoteOrSubSection = 0x300043, nextNoteOrSubSection = 0x300044;
constexpr ID previousNote = 0x300045, nextNote = 0x300046, previousSubSection = 0x300047, nextSubSection = 0x300048;
constexpr ID toggleLoop = 0x300050;
constexpr ID loopBar = 0x300054, loopSection = 0x300055, loopBetweenNotes = 0x300056, loopSubSection = 0x300057,
             loopNoteOrSubSection = 0x300058;
constexpr ID asdKeysNavigateNotes = 0x300059;
constexpr ID zoomIn = 0x300071, zoomOut = 0x300072, zoomReset = 0x300073, scrollLeft = 0x300074,
             scrollRight = 0x300075;
constexpr ID zoomToFitSection = 0x300076, zoomToFitNotes = 0x300077, zoomToFitLoop = 0x300078;
constexpr ID toggleCountIn = 0x300103;
constexpr ID toggleGrid = 0x300110;

// Analysis (served by the analysis commands' own target).
constexpr ID reanalyseChords = 0x301002;

// Section, chord and note editing.
constexpr ID tidySections = 0x301300, deleteAllSections = 0x301301, tidySubSections = 0x301302,
             deleteAllSubSections = 0x301303;
constexpr ID tidyChords = 0x301400, deleteAllChords = 0x301401;
constexpr ID copyChordsInSection = 0x301402, copyChordsToAllSections = 0x301403, pasteChordsToSection = 0x301404;
constexpr ID simplifyAllChords = 0x301405, simplifyChordsOptions = 0x301406;
constexpr ID traditionalNotation = 0x301407, romanNotation = 0x301408, nashvilleNotation = 0x301409;
constexpr ID clickPlaysChords = 0x30140a, autoPlayChords = 0x30140b, autoTidyChords = 0x30140c;
constexpr ID copyNotesInSection = 0x30140d, copyNotesToAllSections = 0x30140e, pasteNotesToSection = 0x30140f;
constexpr ID insertNoteMarker = 0x301500;

// Loop moves, widening and narrowing.
constexpr ID moveLoopLeftAtEnd = 0x301800, moveLoopRightAtEnd = 0x301801, moveLoopBarLeft = 0x301802,
             moveLoopBarRight = 0x301803;
constexpr ID spacebarAction = 0x301904;
constexpr ID previousBeat = 0x301905, nextBeat = 0x301906, nudgePlayheadBackward = 0x301907,
             nudgePlayheadForward = 0x301908, startPlaying = 0x301909;
constexpr ID expandLoopEndToNextSection = 0x30190a, expandLoopStartToPreviousSection = 0x30190b,
             expandLoopStartToPreviousNoteOrSub = 0x30190c, expandLoopEndToNextNoteOrSub = 0x30190d,
             expandLoopEndToNextBar = 0x30190e, expandLoopStartToPreviousBar = 0x30190f,
             expandLoopEndBit = 0x301912, expandLoopStartBit = 0x301913;
constexpr ID reduceLoopStartToNextSection = 0x301914, reduceLoopEndToPreviousSection = 0x301915,
             reduceLoopStartToNextNoteOrSub = 0x301916, reduceLoopEndToPreviousNoteOrSub = 0x301917,
             reduceLoopEndToPreviousBar = 0x301918, reduceLoopStartToNextBar = 0x301919,
             reduceLoopEndBit = 0x30191c, reduceLoopStartBit = 0x30191d;
constexpr ID expandLoopStartToPreviousNote = 0x30191e, expandLoopEndToNextNote = 0x30191f,
             reduceLoopStartToNextNote = 0x301920, reduceLoopEndToPreviousNote = 0x301921;
constexpr ID expandLoopEndToNextSubSection = 0x301922, expandLoopStartToPreviousSubSection = 0x301923,
             reduceLoopEndToPreviousSubSection = 0x301924, reduceLoopStartToNextSubSection = 0x301925;

// Speed presets and steps.
constexpr ID speed100 = 0x301900, speed75 = 0x301901, speed50 = 0x301902, speed25 = 0x301903;
constexpr ID speed90 = 0x301926, speed80 = 0x301927, speed70 = 0x301928, speed60 = 0x301929, speed40 = 0x30192a,
             speed30 = 0x30192b, speed20 = 0x30192c, speed10 = 0x30192d;
constexpr ID speedUp1Bpm = 0x302100, speedUp5Bpm = 0x302101, speedDown1Bpm = 0x302102, speedDown5Bpm = 0x302103;

// Stem lanes.
constexpr ID resetTrackHeights = 0x305026, resetTrackOrdering = 0x305027, showStereoAsMono = 0x305029,
             showColourBackground = 0x30502a;

// Playlist.
constexpr ID playPreviousSong = 0x306000, playNextSong = 0x306001, toggleRandomPlay = 0x306002,
             playFromTop = 0x306003, showPlaylist = 0x306004, toggleAutoAdvance = 0x306005;

/** The invocation method with which a caller sets a toggle command to the state in isKeyDown
    instead of flipping it. */
constexpr int setStateInvocation = 99;
} // namespace MainCommandIDs

// Application, window, metronome and help commands that the main menu lists.
namespace MainCommandIDs
{
constexpr ID openSongFile = 0x100001, openAudioFile = 0x100002, saveSongCopy = 0x100004, clearRecentFiles = 0x100007;
constexpr ID deleteSelection = juce::StandardApplicationCommandIDs::del;
constexpr ID selectAll = juce::StandardApplicationCommandIDs::selectAll;
constexpr ID checkForNewVersion = 0x20000c, documentation = 0x20000f, showKeyboardHelp = 0x200011,
             karaokeLyricsWindow = 0x200013, videoTutorials = 0x200019;
constexpr ID playMetronome = 0x300100, metronomeOnPlay = 0x300104, metronomeOptions = 0x300105;

// The analysis commands' own ids besides reanalyseChords.
constexpr ID reanalyseSections = 0x301000, reanalyseBeats = 0x301001, generateStems = 0x301006, saveStems = 0x301007,
             revealStems = 0x301008;
constexpr ID halveBpm = 0x301020, doubleBpm = 0x301021, shiftBeatsLeft = 0x301022, shiftBeatsRight = 0x301023,
             editBarTimes = 0x301024, editAsFixedBpm = 0x301025, modifyBarsInLoop = 0x301026;
} // namespace MainCommandIDs
