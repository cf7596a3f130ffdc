/*
 * Holds the main commands' static description table and serves it to the command manager. makeRows
 * lists each command's id, name, category, optional description and default key presses. getRows
 * builds that vector on first use and keeps it for the program's life. find looks rows up by id
 * through a hash index built once from the same vector, and fillInfo copies a row into the
 * framework's command info. The pointers find returns point into that static vector, so they stay
 * valid while the program runs.
 */
#include "ui/main/MainCommandTable.h"

#include <unordered_map>

namespace
{
using juce::KeyPress;
using juce::ModifierKeys;
namespace ids = MainCommandIDs;

// Modifier masks, combined with | and passed to key; none binds the bare key.
constexpr int none = 0;
// Shift alone turns a navigation letter into a loop-widening key, e.g. Shift+Q moves the loop
// start to the previous section.
constexpr int shift = ModifierKeys::shiftModifier;
// The plain Ctrl bit, used with Shift for the loop-narrowing keys.
constexpr int ctrlShift = ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier;
// Alt marks the view toggles, e.g. Alt+P for the side panel and Alt+S for the section track, plus
// two scrolling modes and auto-play chords.
constexpr int alt = ModifierKeys::altModifier;
// The framework's command modifier, which it maps to Command on macOS and to Ctrl elsewhere; the
// editing shortcuts use it. Where it is Ctrl, redo's Cmd+Shift+Z is the same press as
// Ctrl+Shift+Z, which no row binds.
constexpr int cmd = ModifierKeys::commandModifier;

// Builds a default key press from a key code and a modifier mask, with no text character; letters
// are given as upper-case codes such as 'Q'.
KeyPress key (int code, int modifiers = none)
{
    return KeyPress (code, ModifierKeys (modifiers), 0);
}

// Category names under which the command manager groups the commands; several rows share each one.
constexpr const char* transport = "Transport";
constexpr const char* looping = "Looping";
constexpr const char* view = "View";
constexpr const char* editing = "Editing";
constexpr const char* tools = "Tools";
constexpr const char* general = "General";
constexpr const char* playlist = "Playlist";
constexpr const char* exporting = "Export";
constexpr const char* importing = "Import";

// One description shared by every speed preset row.
constexpr const char* speedText = "Change the playback speed";

// Builds the table as a fresh vector. It sits in an unnamed namespace and only getRows calls it,
// so it runs once. Rows keep the order they are listed in: the first block, then the song-sheet
// zoom rows, then the rest.
std::vector<MainCommandTable::Row> makeRows()
{
    // Each row gives the id, the name, the category, a description or nullptr, and the default
    // keys. A command can have several keys, as play/resume does with Space and the media play
    // key, or none. The letters Q/E move by section, Z/C by bar, A/D by note or sub-section, and
    // V/B nudge the playhead. Shift with those letters widens the loop and Ctrl+Shift narrows it:
    // Shift+E moves the loop end to the next section, while Ctrl+Shift+E moves the loop start to
    // it.
    std::vector<MainCommandTable::Row> rows {
        { ids::playResume, "Play/Resume Audio", transport, "Toggle Playing state between playing and paused",
          { key (KeyPress::spaceKey), key (KeyPress::playKey) } },
        { ids::startPlaying, "Start Playing", transport, nullptr, {} },
        { ids::pausePlaying, "Pause playing", transport, nullptr, { key (KeyPress::stopKey) } },
        { ids::playFromLast, "Play from Last", transport, nullptr, { key (',') } },
        { ids::setLastPlayFrom, "Set last play from", transport, nullptr, { key ('.') } },
        { ids::gotoStart, "Goto the beginning of track or loop", transport, nullptr, { key (KeyPress::homeKey) } },
        { ids::gotoEnd, "Goto the end of track", transport, nullptr, { key (KeyPress::endKey) } },
        { ids::previousSection, "Goto previous Section", transport, nullptr, { key ('Q') } },
        { ids::nextSection, "Goto next Section", transport, nullptr, { key ('E') } },
        { ids::previousBar, "Goto previous bar", transport, nullptr, { key ('Z'), key (KeyPress::rewindKey) } },
        { ids::nextBar, "Goto next bar", transport, nullptr, { key ('C'), key (KeyPress::fastForwardKey) } },
        { ids::previousNote, "Goto previous Note", transport, nullptr, {} },
        { ids::nextNote, "Goto next Note", transport, nullptr, {} },
        { ids::previousSubSection, "Goto previous Sub-section", transport, nullptr, {} },
        { ids::nextSubSection, "Goto next Sub-section", transport, nullptr, {} },
        { ids::previousNoteOrSubSection, "Goto previous Note/Sub-section", transport, nullptr, { key ('A') } },
        { ids::nextNoteOrSubSection, "Goto next Note/Sub-section", transport, nullptr, { key ('D') } },
        { ids::previousBeat, "Goto previous beat", transport, nullptr, {} },
        { ids::nextBeat, "Goto next beat", transport, nullptr, {} },
        { ids::nudgePlayheadBackward, "Nudge playhead backward", transport, nullptr, { key ('V') } },
        { ids::nudgePlayheadForward, "Nudge playhead forward", transport, nullptr, { key ('B') } },

        { ids::reduceLoopStartToNextSection, "Reduce loop start to next section", looping, nullptr, { key ('E', ctrlShift) } },
        { ids::reduceLoopEndToPreviousSection, "Reduce loop end to previous section", looping, nullptr, { key ('Q', ctrlShift) } },
        { ids::reduceLoopStartToNextNoteOrSub, "Reduce loop start to next Note/Sub-section", looping, nullptr, { key ('A', ctrlShift) } },
        { ids::reduceLoopEndToPreviousNoteOrSub, "Reduce loop end to previous Note/Sub-section", looping, nullptr, { key ('D', ctrlShift) } },
        { ids::reduceLoopEndToPreviousSubSection, "Reduce loop end to previous sub-section", looping, nullptr, {} },
        { ids::reduceLoopStartToNextSubSection, "Reduce loop start to next sub-section", looping, nullptr, {} },
        { ids::reduceLoopStartToNextNote, "Reduce loop start to next Note", looping, nullptr, {} },
        { ids::reduceLoopEndToPreviousNote, "Reduce loop end to previous Note", looping, nullptr, {} },
        { ids::reduceLoopEndToPreviousBar, "Reduce loop end to prev bar", looping, nullptr, { key ('C', ctrlShift) } },
        { ids::reduceLoopStartToNextBar, "Reduce loop start to next bar", looping, nullptr, {} },
        { ids::reduceLoopEndBit, "Reduce loop end a bit backward", looping, nullptr, { key ('B', ctrlShift) } },
        { ids::reduceLoopStartBit, "Reduce loop start a bit forward", looping, nullptr, { key ('V', ctrlShift) } },
        { ids::expandLoopEndToNextSection, "Expand loop end to next section", looping, nullptr, { key ('E', shift) } },
        { ids::expandLoopStartToPreviousSection, "Expand loop start to previous section", looping, nullptr, { key ('Q', shift) } },
        { ids::expandLoopStartToPreviousNoteOrSub, "Expand loop start to previous note/sub-section", looping, nullptr, { key ('A', shift) } },
        { ids::expandLoopEndToNextNoteOrSub, "Expand loop end to next note/sub-section", looping, nullptr, { key ('D', shift) } },
        { ids::expandLoopEndToNextSubSection, "Expand loop end to next sub-section", looping, nullptr, {} },
        { ids::expandLoopStartToPreviousSubSection, "Expand loop start to previous sub-section", looping, nullptr, {} },
        { ids::expandLoopStartToPreviousNote, "Expand loop start to previous Note", looping, nullptr, {} },
        { ids::expandLoopEndToNextNote, "Expand loop end to next Note", looping, nullptr, {} },
        { ids::expandLoopEndToNextBar, "Expand loop end to next bar", looping, nullptr, { key ('C', shift) } },
        { ids::expandLoopStartToPreviousBar, "Expand loop start to previous bar", looping, nullptr, { key ('Z', shift) } },
        { ids::expandLoopEndBit, "Expand loop end a bit forward", looping, nullptr, { key ('B', shift) } },
        { ids::expandLoopStartBit, "Expand loop start a bit backward", looping, nullptr, { key ('V', shift) } },

        { ids::asdKeysNavigateNotes, "A,S,D keys navigate Note markers", transport,
          "Toggle the 'Note' keys (A,S,D) between moving among Notes or Sub-Section markers", { key ('R') } },
        { ids::toggleGrid, "Toggle grid", looping, nullptr, {} },
        { ids::toggleLoop, "Toggle Loop", looping, nullptr, { key ('L') } },
        { ids::spacebarAction, "Spacebar action", transport,
          "Toggle Spacebar action between play from current position and play from last position", {} },
        { ids::moveLoopLeftAtEnd, "Move loop left by 'At End' setting", looping,
          "Move the loop to the Left according to the selected 'At end move' action (if 'stop' is selected then '% of loop' will be used).", {} },
        { ids::moveLoopRightAtEnd, "Move loop right by 'At End' setting", looping,
          "Move the loop to the Right according to the selected 'At end move' action (if 'stop' is selected then '% of loop' will be used).", {} },
        { ids::moveLoopBarLeft, "Move loop one bar left", looping, nullptr, { key ('F') } },
        { ids::moveLoopBarRight, "Move loop one bar right", looping, nullptr, { key ('G') } },
        { ids::loopBar, "Loop Bar", looping, nullptr, { key ('X') } },
        { ids::loopSection, "Loop Section", looping, nullptr, { key ('W') } },
        { ids::loopBetweenNotes, "Loop between Notes", looping, "Set loop to cover time between nearest note markers", {} },
        { ids::loopSubSection, "Loop Sub-Section", looping, nullptr, {} },
        { ids::loopNoteOrSubSection, "Loop Note or Sub-Section", looping, nullptr, { key ('S') } },

        { ids::zoomIn, "Zoom in", view, nullptr, { key (KeyPress::upKey) } },
        { ids::zoomOut, "Zoom out", view, nullptr, { key (KeyPress::downKey) } },
        { ids::zoomReset, "Zoom reset", view, nullptr, {} },
        { ids::scrollLeft, "Scroll left", view, nullptr, { key (KeyPress::leftKey) } },
        { ids::scrollRight, "Scroll right", view, nullptr, { key (KeyPress::rightKey) } },
        { ids::zoomToFitSection, "Zoom to fit Section", view, nullptr, {} },
        { ids::zoomToFitLoop, "Zoom to fit Loop", view, nullptr, {} },
        { ids::zoomToFitNotes, "Zoom to fit Notes", view, nullptr, {} },
        { ids::sidePanel, "Side panel", view, nullptr, { key ('P', alt) } },
        { ids::dockSidePanel, "Dock the Side Panel", view, nullptr, {} },
        { ids::bottomPanel, "Bottom panel", view, nullptr, { key ('B', alt) } },
        { ids::insertNoteMarker, "Insert Note marker", general, nullptr, { key ('N') } },
        { ids::timeSigTrack, "Time Signature track", view, nullptr, { key ('T', alt) } },
        { ids::sectionTrack, "Section track", view, nullptr, { key ('S', alt) } },
        { ids::subSectionTrack, "Sub-section track", view, nullptr, { key ('A', alt) } },
        { ids::chordTrack, "Chord track", view, nullptr, { key ('C', alt) } },
        { ids::noteTrack, "Note track", view, nullptr, { key ('N', alt) } },
        { ids::lyricTrack, "Lyric track", view, nullptr, { key ('Y', alt) } },
        { ids::showWaveform, "Show Waveform", view, nullptr, { key (KeyPress::F1Key) } },
        { ids::showStems, "Show Stems", view, nullptr, { key (KeyPress::F2Key) } },
        { ids::showPitches, "Show Pitches", view, nullptr, {} },
        { ids::showToolsPanel, "Show Tools Panel", view, nullptr, { key (KeyPress::F5Key) } },
        { ids::showAnalyzersPanel, "Show Analyzers Panel", view, nullptr, {} },
        { ids::toggleOnscreenPiano, "Toggle Onscreen Piano", view, nullptr, { key ('P') } },
        { ids::mainWindowToFront, "Main Window to front", view,
          "Attempt to make Quavero the top window (assign to midi control)", {} },
        { ids::songInfo, "Song Info...", editing, "Modify Song Information (i.e. title, album, artist)", {} },
        { ids::expandAllSections, "Expand all sections", view, nullptr, {} },
        { ids::collapseAllSections, "Collapse all sections", view, nullptr, {} },
        { ids::autoExpandSections, "Auto expand when playhead enters section", view,
          "Expand the section when the playhead enters", {} },
    };

    // Every id from 0x200110 to 0x200119 inclusive gets a row, ten in all, each with the same name
    // and description.
    for (auto id = ids::firstSongSheetZoom; id <= ids::lastSongSheetZoom; ++id)
        rows.push_back ({ id, "Set Song Sheet Zoom", view, "Zoom in/out in the Song Sheet viewer", {} });

    // Speed presets bind both number-row digits and numeric-pad keys. Pad digit n selects speed
    // n/10 and pad 0 selects 1.0. Row keys 1, 2, 3 and 4 select 1.0, 0.75, 0.5 and 0.25, so pad 5
    // and row 3 both give 0.5. Alt with 1 or 2 picks a scrolling mode instead, so the modifier
    // alone separates those presses from the speed keys.
    const std::vector<MainCommandTable::Row> rest {
        { ids::minimumScrolling, "Minimum view scrolling", view,
          "The main view will only scroll when the playhead is about to go out of view", { key ('1', alt) } },
        { ids::continuousScrolling, "Continuously scroll view", view,
          "The main view will keep the playhead centered in the view", { key ('2', alt) } },
        { ids::noScrolling, "Do not scroll", view, "The main view will not automatically scroll to show playhead", {} },
        { ids::tidySections, "Tidy Section Markers", editing, "Align section markers with the start of the nearest bar", {} },
        { ids::deleteAllSections, "Delete All", editing, "Delete all section markers", {} },
        { ids::tidySubSections, "Tidy Sub-section Markers", editing, "Align section markers with the start of the nearest bar", {} },
        { ids::deleteAllSubSections, "Delete All", editing, "Delete all sub-section markers", {} },
        { ids::tidyChords, "Tidy Chord Markers", editing, "Align chord markers with the nearest beat", {} },
        { ids::deleteAllChords, "Delete All", editing, "Delete all chord markers", {} },
        { ids::simplifyAllChords, "Simplify ALL Chords", editing, "Simplify chords using current options", {} },
        { ids::simplifyChordsOptions, "Simplify Chords...", editing, "Control the simplification of chord names", {} },
        { ids::traditionalNotation, "Use Traditional Notation", editing, nullptr, {} },
        { ids::romanNotation, "Use Roman Notation", editing, nullptr, {} },
        { ids::nashvilleNotation, "Use Nashville Notation", editing, nullptr, {} },
        { ids::clickPlaysChords, "Play chord when clicked", tools, "Play a chord on the Piano bar when clicked in Chord Track", {} },
        { ids::autoPlayChords, "Auto Play Chords", tools, "Play chords on Piano Bar when playing song", { key ('O', alt) } },
        { ids::autoTidyChords, "Auto Tidy Chords when Analyzed", tools, "When chords are analyzed, tidy them to nearest beat", {} },
        { ids::speed100, "Set speed = 1.0", tools, speedText, { key ('1'), key (KeyPress::numberPad0) } },
        { ids::speed75, "Set speed = 0.75", tools, speedText, { key ('2') } },
        { ids::speed50, "Set speed = 0.5", tools, speedText, { key ('3'), key (KeyPress::numberPad5) } },
        { ids::speed25, "Set speed = 0.25", tools, speedText, { key ('4') } },
        { ids::speed90, "Set speed = 0.9", tools, speedText, { key (KeyPress::numberPad9) } },
        { ids::speed80, "Set speed = 0.8", tools, speedText, { key (KeyPress::numberPad8) } },
        { ids::speed70, "Set speed = 0.7", tools, speedText, { key (KeyPress::numberPad7) } },
        { ids::speed60, "Set speed = 0.6", tools, speedText, { key (KeyPress::numberPad6) } },
        { ids::speed40, "Set speed = 0.4", tools, speedText, { key (KeyPress::numberPad4) } },
        { ids::speed30, "Set speed = 0.3", tools, speedText, { key (KeyPress::numberPad3) } },
        { ids::speed20, "Set speed = 0.2", tools, speedText, { key (KeyPress::numberPad2) } },
        { ids::speed10, "Set speed = 0.1", tools, speedText, { key (KeyPress::numberPad1) } },
        { ids::speedUp1Bpm, "Increment speed by 1 bpm", tools, nullptr, {} },
        { ids::speedUp5Bpm, "Increment speed by 5 bpm", tools, nullptr, {} },
        { ids::speedDown1Bpm, "Decrement speed by 1 bpm", tools, nullptr, {} },
        { ids::speedDown5Bpm, "Decrement speed by 5 bpm", tools, nullptr, {} },
        { ids::resetTrackHeights, "Reset track heights", view, "Reset the height of all the stem tracks", {} },
        { ids::resetTrackOrdering, "Reset track ordering", view, "Reset the ordering of stem tracks", {} },
        { ids::showStereoAsMono, "Show Stereo As Mono", view, "Display Stereo Stem tracks as Mono", {} },
        { ids::showColourBackground, "Show Color BG", view, nullptr, {} },
        { ids::playFromTop, "Play from top", playlist, nullptr, {} },
        { ids::playPreviousSong, "Play previous song", playlist, nullptr, {} },
        { ids::playNextSong, "Play next song", playlist, nullptr, {} },
        { ids::toggleRandomPlay, "Toggle Random Play", playlist, nullptr, {} },
        { ids::toggleAutoAdvance, "Toggle Auto Advance", playlist,
          "Automatically play the next song when playlist playback reaches the end", {} },
        { ids::showPlaylist, "Show playlist", playlist, "Show the playlist in the side panel", {} },
        { ids::exportLyricLrc, "Export Lyric to LRC...", exporting, nullptr, {} },
        { ids::exportLyricText, "Export Lyric to Text...", exporting, nullptr, {} },
        { ids::importLyricLrc, "Import Lyric LRC...", importing, nullptr, {} },
        { ids::importLyricText, "Import Lyric Text...", importing, nullptr, {} },
        { ids::downloadLyrics, "Download Lyrics", importing, "Attempt to find and download lyrics", {} },
        { ids::showSongInFileBrowser, "Show Song in Finder...", general, "Open up Finder to show the current song.", {} },
        { ids::showAudioInFileBrowser, "Show Audio in Finder...", general, "Open up Finder to show the current audio file.", {} },
        { ids::replaceAudio, "Replace Audio...", general, nullptr, {} },
        { ids::undo, "Undo ", editing, "Undo", { key ('Z', cmd) } },
        { ids::redo, "Redo ", editing, "Redo", { key ('Z', cmd | shift) } },
        { ids::cut, "Cut", editing, "", { key ('X', cmd) } },
        { ids::copy, "Copy", editing, "", { key ('C', cmd) } },
        { ids::paste, "Paste", editing, "", { key ('V', cmd) } },
    };

    // Appending after the zoom rows keeps those rows between the two listed blocks, which is the
    // order getRows hands to its callers.
    rows.insert (rows.end(), rest.begin(), rest.end());
    return rows;
}
} // namespace

// The table is built on the first call, which the language guards for function-local statics, and
// the same vector is returned from then on as a reference rather than a copy.
const std::vector<MainCommandTable::Row>& MainCommandTable::getRows()
{
    // Built only when first asked for, so the vector exists before find takes any row address.
    static const auto rows = makeRows();
    return rows;
}

// Looks up a row by command id in constant average time.
const MainCommandTable::Row* MainCommandTable::find (juce::CommandID id)
{
    // The index is built once from getRows and maps each id to its row's address. This holds only
    // because the static vector is const and never changes, so the addresses never move.
    static const auto index = []
    {
        std::unordered_map<juce::CommandID, const Row*> map;
        // emplace keeps the first row for a repeated id, so a later row with the same id cannot be
        // reached through find.
        for (const auto& row : getRows())
            map.emplace (row.id, &row);
        return map;
    }();

    // An id with no row, e.g. reanalyseChords, yields nullptr, which callers must check.
    const auto found = index.find (id);
    // The stored address points into getRows' vector.
    return found != index.end() ? found->second : nullptr;
}

// Fills the command info the command manager asks for: the name, the description, the category, no
// flags, and the row's default keys.
void MainCommandTable::fillInfo (const Row& row, juce::ApplicationCommandInfo& info)
{
    const juce::String name (row.name);
    // A null description falls back to the name, so Start Playing gets "Start Playing" as its
    // description.
    info.setInfo (name, row.description != nullptr ? juce::String (row.description) : name, row.category, 0);
    // Clears keys already on the info, so that filling the same info twice does not list each key
    // twice.
    info.defaultKeypresses.clearQuick();
    // Only the key code and the modifiers of each row key are passed on.
    for (const auto& k : row.keys)
        info.addDefaultKeypress (k.getKeyCode(), k.getModifiers());
}
