/*
 * Builds the main window's content, with a control bar along the top and a workspace below it, and
 * acts as the command target for the main commands. The list of commands and their fixed texts
 * come from MainCommandTable. applyRules then decides, on every query, whether each command is
 * active or ticked, based on the transport, the work area and the data models. perform refuses
 * most commands while no song is open, then offers the invocation to a chain of perform… handlers;
 * the first one that returns true has handled it. Navigation and loop commands share the bar
 * arithmetic helpers, which work over the beats model's timings. m_asdKeysControlNotes mirrors an
 * app setting through a ValueTree listener and decides which command several combined commands
 * resolve to.
 */
#include "ui/main/MainComponent.h"

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "audio/SongAudioPlayer.h"
#include "document/AppSettings.h"
#include "document/SongDocument.h"
#include "jobs/Analyzers.h"
#include "lyrics/LyricImportDialog.h"
#include "ui/main/MainCommandTable.h"
#include "ui/main/MainWindow.h"
#include "ui/practice/CountInComponent.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/SimplifyChordOptions.h"
#include "ui/workspace/WaveformWorkArea.h"
#include "ui/workspace/WorkspaceComponent.h"

namespace
{
namespace ids = MainCommandIDs;
using PlayState = TransportModel::PlayState;

// Two times closer than this count as equal, so float rounding around a beat or loop edge does not
// make a time land just before or after it.
constexpr double timeTolerance = 0.00001;

// For example, 1.000004 and 1.0 are the same time; 1.00002 and 1.0 are not.
bool sameTime (double a, double b)
{
    return std::abs (a - b) < timeTolerance;
}

// For callers that need the application object; a missing one only trips the debug assertion.
TheApp& app()
{
    auto* a = TheApp::getApp();
    jassert (a != nullptr);
    return *a;
}

// Returns an invalid tree when the app or its settings object is missing, so reads through
// setting() fall back to the default they pass.
juce::ValueTree appSettingsTree()
{
    auto* a = TheApp::getApp();
    return a != nullptr && a->m_settings != nullptr ? a->m_settings->m_appSettings : juce::ValueTree();
}

// Reads a boolean application setting; the default is used when the property is absent.
bool setting (const juce::Identifier& key, bool defaultValue)
{
    return (bool) appSettingsTree().getProperty (key, defaultValue);
}

void setSetting (const juce::Identifier& key, const juce::var& value)
{
    appSettingsTree().setProperty (key, value, nullptr);
}

/** The wanted state of a toggle: the opposite of the current one, or keyDown with the set-state method. */
bool toggled (const juce::ApplicationCommandTarget::InvocationInfo& info, bool current)
{
    // Example: when a ticked toggle is chosen from a menu, current is true and the result is
    // false. A set-state invocation ignores current and takes the key's down state.
    return info.invocationMethod == ids::setStateInvocation ? info.isKeyDown : ! current;
}

bool inRange (juce::CommandID id, juce::CommandID first, juce::CommandID last)
{
    // Both ends are inclusive, so a range from first to last covers last - first + 1 ids.
    return id >= first && id <= last;
}

/** The range of the marker of a timings tree at an index; empty for an index outside it. */
juce::Range<float> markerRange (const juce::ValueTree& timings, int index)
{
    const auto marker = timings.getChild (index);
    if (! marker.isValid())
        return {};
    // Both times are read as floats from the marker child's properties.
    const float start = marker.getProperty (IDs::startTime);
    const float end = marker.getProperty (IDs::endTime);
    // The end is clamped to the start, so a marker with start 12 and end 10 gives the empty range
    // {12, 12} rather than a reversed one.
    return { start, juce::jmax (start, end) };
}

/** Index of the beat where the bar at x starts; -1 for an empty list. */
int barStartIndex (const BeatTimings& beats, double x)
{
    // Finds the first beat lying clearly after x, steps back one to the beat at or before x, then
    // walks back to that bar's downbeat (beat number 1).
    if (beats.empty())
        return -1;

    int firstAfter = (int) beats.size();
    for (int i = 0; i < (int) beats.size(); ++i)
    {
        // A beat within timeTolerance of x counts as at x, not after it, so an x sitting on a bar
        // line returns that bar rather than the one before.
        if (beats[(size_t) i].time > x && ! sameTime (beats[(size_t) i].time, x))
        {
            firstAfter = i;
            break;
        }
    }

    // When x lies before the first beat, firstAfter is 0 and the search starts at index 0. When x
    // lies after the last beat, it starts at the last index.
    int i = juce::jmax (0, firstAfter - 1);
    // Example: for beats numbered 1,2,3,4,1 at 0, 0.5, 1.0, 1.5, 2.0 and x = 1.2, firstAfter is 3,
    // i starts at 2 and walks back to 0. The walk stops at index 0 even if that beat is not a
    // downbeat, which is why stepBeat checks the beat number of the result.
    while (i > 0 && beats[(size_t) i].beat != 1)
        --i;
    return i;
}

/** Index of the first beat after the bar starting at index i with another bar number; the last when none. */
int nextBarIndex (const BeatTimings& beats, int i)
{
    // Compares bar numbers rather than beat numbers, so the first beat whose bar field differs
    // from beat i's marks the next bar.
    for (auto j = (size_t) i + 1; j < beats.size(); ++j)
        if (beats[j].bar != beats[(size_t) i].bar)
            return (int) j;
    // For the final bar no later bar exists, so the last beat stands in as its end. A bar that
    // starts on the last beat therefore has zero length.
    return (int) beats.size() - 1;
}
} // namespace

//==============================================================================
MainComponent::MainComponent (TransportModel& transportModel, BeatsDataModel& beatsModel,
                              PhraseTrainerDataModel& phraseTrainerModel, ViewAreaDataModel& viewAreaModel,
                              SongAudioPlayer& songPlayer)
    : transport (transportModel),
      beats (beatsModel),
      phraseTrainer (phraseTrainerModel),
      player (songPlayer),
      viewArea (viewAreaModel),
      m_controlBar (TheApp::model<DspDataModel> ("Dsp"), transportModel, beatsModel, TheApp::model<ChordsDataModel> ("Chords"),
                    app().m_commandManager)
{
    // The key-mode flag is cached here and kept current by valueTreePropertyChanged; the listener
    // must be added for that to work.
    m_appSettings = appSettingsTree();
    m_asdKeysControlNotes = (bool) m_appSettings.getProperty (IDs::ASD_KeysControlNotes, true);
    m_appSettings.addListener (this);

    addAndMakeVisible (m_controlBar);
    setWantsKeyboardFocus (true);
    setOpaque (true);

    // Starts at 1280×720 but is clipped to the primary display's user area, so the window fits on
    // a smaller screen.
    auto size = juce::Rectangle<int> (1280, 720);
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        size = size.getIntersection (display->userArea.withZeroOrigin());
    setSize (size.getWidth(), size.getHeight());

    // Created after the control bar is added; createWorkspace calls resized itself, so the
    // workspace gets its bounds at once.
    createWorkspace();
}

MainComponent::~MainComponent()
{
    // Stops listening before any member goes away, then destroys the count-in overlay and the
    // workspace explicitly, in that order, before the remaining members are destroyed.
    m_appSettings.removeListener (this);
    m_countInComponent.reset();
    m_workspace.reset();
}

WaveformWorkArea* MainComponent::getWorkArea() const
{
    // Null whenever the workspace is absent; many commands below treat a null work area as
    // "disabled" or "do nothing".
    return m_workspace != nullptr ? &m_workspace->getWorkArea() : nullptr;
}

//==============================================================================
void MainComponent::lookAndFeelChanged()
{
    // A theme switch must reach the windows outside the main window too.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window != nullptr && ! window->isParentOf (this))
            window->sendLookAndFeelChange();

    // After a theme change, the song info model recomputes its cover colours from the track info
    // it already holds.
    if (auto* a = TheApp::getApp())
        a->m_songInfoModel.ComputeCoverColours (a->m_songInfoModel.m_trackInfo);
}

void MainComponent::paint (juce::Graphics& g)
{
    // The component is opaque, so it must fill its whole area itself.
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

bool MainComponent::keyPressed (const juce::KeyPress&)
{
    // Key presses are left unhandled, so they travel on to parent components and key listeners,
    // where command key mappings can catch them.
    return false;
}

void MainComponent::resized()
{
    // The control bar is at most 80 pixels high, or the full height if the component is shorter.
    // The workspace takes whatever height remains below it.
    const auto barHeight = juce::jmin (getHeight(), 80);
    m_controlBar.setBounds (0, 0, getWidth(), barHeight);
    if (m_workspace != nullptr)
        m_workspace->setBounds (0, barHeight, juce::jmax (getWidth(), 0), getHeight() - barHeight);
}

//==============================================================================
juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    // Commands this target does not handle pass to the nearest parent component that is a command
    // target.
    return findFirstTargetParentComponent();
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // Commands are registered in the table's order, which is also the order the key-mapping editor
    // uses.
    for (const auto& row : MainCommandTable::getRows())
        commands.add (row.id);
}

void MainComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // Ids that are not in the table get no texts or rules from here.
    if (const auto* row = MainCommandTable::find (commandID))
    {
        MainCommandTable::fillInfo (*row, result);
        // fillInfo leaves the flags at 0, so the active and ticked states come only from
        // applyRules.
        applyRules (commandID, result);
    }

    // While a count-in is running, every command asked about here is reported inactive, including
    // ids that are not main commands.
    if (TheApp::model<MetronomeDataModel> ("Metronome").m_countInRunning)
        result.setActive (false);
}

void MainComponent::applyRules (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    // Each condition is sampled once per query, so all the cases below see the same snapshot of
    // the transport and the work area.
    const auto state = transport.playState.get();
    const bool noAudio = state == PlayState::NoSource;
    const bool notLooping = ! transport.isLooping.get();
    auto* area = getWorkArea();
    const bool noWorkArea = area == nullptr;
    const bool noWorkspace = m_workspace == nullptr;
    const auto inner = transport.loopInnerRegion.get();

    bool disabled = false, ticked = false;

    // A lane counts as shown only when the work area exists and the lane component exists and is
    // visible.
    const auto laneVisible = [area] (juce::Component* lane) { return area != nullptr && lane != nullptr && lane->isVisible(); };
    // Speed changes are refused without a work area, or when the phrase trainer is enabled while a
    // loop is on.
    const auto speedRefused = [&] { return noWorkArea || (phraseTrainer.isEnabled() && ! notLooping); };
    // Marker clean-up is refused without audio, while any analysis algorithm is busy, or while
    // sections are being computed.
    const auto editingRefused = [&] { return noAudio || ! Analyzers::algorithmsIdle || Analyzers::computingSections; };
    // The stem view commands need the work area's audio header and a player that is using stems.
    const auto stemsNotShown = [&] { return area == nullptr || area->getAudioHeader() == nullptr || ! player.isUsingStems(); };

    switch (id)
    {
        // Ticked in every state except Stopped, which includes NoDevice.
        case ids::playResume: disabled = noAudio; ticked = state != PlayState::Stopped; break;
        case ids::startPlaying:
        // Starting and pausing also need an audio device, unlike the play/resume toggle above.
        case ids::pausePlaying: disabled = noAudio || state == PlayState::NoDevice; break;

        case ids::reduceLoopStartToNextSection: case ids::reduceLoopEndToPreviousSection:
        case ids::reduceLoopStartToNextNoteOrSub: case ids::reduceLoopEndToPreviousNoteOrSub:
        case ids::reduceLoopEndToPreviousSubSection: case ids::reduceLoopStartToNextSubSection:
        case ids::reduceLoopStartToNextNote: case ids::reduceLoopEndToPreviousNote:
        case ids::reduceLoopEndToPreviousBar: case ids::reduceLoopStartToNextBar:
        case ids::reduceLoopEndBit: case ids::reduceLoopStartBit:
        case ids::expandLoopEndToNextSection: case ids::expandLoopStartToPreviousSection:
        case ids::expandLoopStartToPreviousNoteOrSub: case ids::expandLoopEndToNextNoteOrSub:
        case ids::expandLoopEndToNextSubSection: case ids::expandLoopStartToPreviousSubSection:
        case ids::expandLoopStartToPreviousNote: case ids::expandLoopEndToNextNote:
        case ids::expandLoopEndToNextBar: case ids::expandLoopStartToPreviousBar:
        case ids::expandLoopEndBit: case ids::expandLoopStartBit:
            // Every command that grows or shrinks a loop edge needs a song and a loop that is
            // switched on.
            disabled = noAudio || notLooping;
            break;

        case ids::asdKeysNavigateNotes: disabled = noAudio; ticked = m_asdKeysControlNotes; break;
        case ids::toggleGrid: disabled = noAudio || ! beats.HasBeats(); ticked = beats.GetShowGrid(); break;
        case ids::toggleLoop: disabled = noAudio; ticked = ! notLooping; break;
        case ids::spacebarAction: disabled = noAudio; ticked = transport.m_spacebarPlaysFromLast; break;

        case ids::moveLoopLeftAtEnd:
        // Refused when the inner loop already starts at 0 or earlier, since there is nothing
        // further left to move to.
        case ids::moveLoopBarLeft: disabled = notLooping || inner.getStart() <= 0.0f; break;
        case ids::moveLoopRightAtEnd:
        // Refused when the inner loop already reaches the song's length.
        case ids::moveLoopBarRight: disabled = notLooping || inner.getEnd() >= songLength(); break;

        case ids::loopBetweenNotes:
            // The order of the checks matters: area is dereferenced only after noWorkArea is known
            // to be false.
            disabled = noAudio || noWorkArea || area->getNotesTrack() == nullptr || area->getNotesTrack()->getNumMarkers() == 0;
            break;

        case ids::zoomToFitLoop: disabled = notLooping; break;
        case ids::zoomToFitNotes: disabled = TheApp::model<NotesDataModel> ("Markers").GetTree().getNumChildren() == 0; break;

        case ids::sidePanel:
        case ids::dockSidePanel: disabled = noWorkspace; ticked = ! noWorkspace && isSidePanelDocked(); break;
        case ids::bottomPanel: disabled = noWorkspace; ticked = ! noWorkspace && isBottomPanelVisible(); break;

        case ids::timeSigTrack: disabled = noWorkArea; ticked = ! noWorkArea && laneVisible (area->getTimeSigTrack()); break;
        case ids::sectionTrack: disabled = noWorkArea; ticked = ! noWorkArea && laneVisible (area->getSectionTrack()); break;
        case ids::subSectionTrack: disabled = noWorkArea; ticked = ! noWorkArea && laneVisible (area->getSubSectionTrack()); break;
        case ids::chordTrack: disabled = noWorkArea; ticked = ! noWorkArea && laneVisible (area->getChordTrack()); break;
        case ids::noteTrack: disabled = noWorkArea; ticked = ! noWorkArea && laneVisible (area->getNotesTrack()); break;
        case ids::lyricTrack: disabled = noWorkArea; ticked = ! noWorkArea && laneVisible (area->getLyricTrack()); break;
        // Main viewer mode 0 is the waveform and mode 1 the stems; performViewCommand sets these
        // same values through showMainViewer.
        case ids::showWaveform: disabled = noWorkArea; ticked = ! noWorkArea && area->getMainViewerDisplaying() == 0; break;
        case ids::showStems: disabled = noWorkArea; ticked = ! noWorkArea && area->getMainViewerDisplaying() == 1; break;
        case ids::showPitches: disabled = true; break;
        case ids::showToolsPanel:
        case ids::showAnalyzersPanel:
        case ids::mainWindowToFront: break;
        // Never disabled; it only reflects whether the piano bar model is shown.
        case ids::toggleOnscreenPiano: ticked = TheApp::model<PianoBarDataModel> ("PianoBar").m_shown.get(); break;

        case ids::songInfo:
        case ids::expandAllSections:
        case ids::collapseAllSections: disabled = noAudio || noWorkArea; break;
        case ids::autoExpandSections:
            disabled = noAudio || noWorkArea;
            // The auto-expand value is stored as a number; any nonzero value ticks the command.
            ticked = (int) TheApp::model<SectionsDataModel> ("Sections").m_autoExpand.get() != 0;
            break;

        // Auto-scroll codes: 0 is none, 1 is minimum and 2 is continuous. setAutoScroll writes
        // these same codes.
        case ids::minimumScrolling: disabled = noWorkArea; ticked = (int) viewArea.autoScrollType.get() == 1; break;
        case ids::continuousScrolling: disabled = noWorkArea; ticked = (int) viewArea.autoScrollType.get() == 2; break;
        case ids::noScrolling: disabled = noWorkArea; ticked = (int) viewArea.autoScrollType.get() == 0; break;

        case ids::tidySections: case ids::deleteAllSections:
        case ids::tidySubSections: case ids::deleteAllSubSections: disabled = editingRefused(); break;

        // Notation format codes: 0 is traditional, 1 is Nashville and 2 is Roman.
        // performEditingCommand sets them with the same values.
        case ids::traditionalNotation: disabled = noAudio; ticked = TheApp::model<ChordsDataModel> ("Chords").GetChordNotationFormat() == 0; break;
        case ids::romanNotation: disabled = noAudio; ticked = TheApp::model<ChordsDataModel> ("Chords").GetChordNotationFormat() == 2; break;
        case ids::nashvilleNotation: disabled = noAudio; ticked = TheApp::model<ChordsDataModel> ("Chords").GetChordNotationFormat() == 1; break;
        // The defaults here (true, false, true) must match those the toggles in
        // performToolsCommand read, or the tick would not match the stored value.
        case ids::clickPlaysChords: disabled = noAudio; ticked = setting (IDs::ClickPlaysChords, true); break;
        case ids::autoPlayChords: disabled = noAudio; ticked = setting (IDs::AutoPlayChords, false); break;
        case ids::autoTidyChords: disabled = noAudio; ticked = setting (IDs::AutoTidyChords, true); break;

        case ids::speed100: case ids::speed75: case ids::speed50: case ids::speed25:
        case ids::speed90: case ids::speed80: case ids::speed70: case ids::speed60:
        case ids::speed40: case ids::speed30: case ids::speed20: case ids::speed10:
        case ids::speedUp1Bpm: case ids::speedUp5Bpm: case ids::speedDown1Bpm: case ids::speedDown5Bpm:
            // Every fixed speed and every bpm step shares one rule, so they are enabled and
            // disabled together.
            disabled = speedRefused();
            break;

        case ids::resetTrackHeights:
        case ids::resetTrackOrdering: disabled = stemsNotShown(); break;
        case ids::showStereoAsMono:
            disabled = stemsNotShown();
            // The tick is worked out on its own and does not depend on the command being enabled.
            ticked = area != nullptr && area->getWaveformView() != nullptr && area->getWaveformView()->getStemsAsMono();
            break;
        case ids::showColourBackground:
            disabled = stemsNotShown();
            ticked = area != nullptr && area->getWaveformView() != nullptr && area->getWaveformView()->getStemsColorBg();
            break;

        case ids::playFromTop:
        {
            // Needs an active playlist that holds at least one song.
            const auto& playlist = TheApp::model<PlaylistsDataModel> ("Playlists").getActivePlaylist();
            disabled = playlist == nullptr || playlist->getNumSongs() == 0;
            break;
        }
        case ids::playPreviousSong: disabled = ! TheApp::model<PlaylistsDataModel> ("Playlists").canPlayPrevious(); break;
        case ids::playNextSong: disabled = ! TheApp::model<PlaylistsDataModel> ("Playlists").canPlayNext(); break;
        case ids::toggleRandomPlay: disabled = noWorkArea; ticked = TheApp::model<PlaylistsDataModel> ("Playlists").isRandomPlayback(); break;
        case ids::toggleAutoAdvance: disabled = noWorkArea; ticked = TheApp::model<PlaylistsDataModel> ("Playlists").isAutoAdvance(); break;
        case ids::showPlaylist: disabled = noWorkArea; break;

        case ids::showSongInFileBrowser:
        case ids::showAudioInFileBrowser:
        // These commands need the application's song document, checked through hasOpenSong.
        case ids::replaceAudio: disabled = ! hasOpenSong(); break;

        case ids::undo:
        case ids::redo:
        {
            const bool isUndo = id == ids::undo;
            // The undo manager belongs to the song document held by this component, which may not
            // be the application's current one.
            auto* um = undoManager();
            const bool analysing = m_songDocument != nullptr && m_songDocument->m_algoController != nullptr
                                   && m_songDocument->m_algoController->isRunning();
            // The menu text is rebuilt on every query. For example, after "delete all chord
            // markers" the entry reads "Undo delete all chord markers"; without an undo manager it
            // is just "Undo ".
            info.shortName = juce::String (isUndo ? "Undo " : "Redo ")
                             + (um == nullptr ? juce::String() : (isUndo ? um->getUndoDescription() : um->getRedoDescription()));
            // Also disabled while the document's analysis controller is running.
            disabled = um == nullptr || ! (isUndo ? um->canUndo() : um->canRedo()) || analysing;
            break;
        }

        case ids::cut:
        case ids::copy:
        case ids::paste: disabled = true; break;

        default:
            // The song sheet zoom levels are active only when the main viewer shows mode 3 and a
            // song with a work area is present.
            if (inRange (id, ids::firstSongSheetZoom, ids::lastSongSheetZoom))
                disabled = noAudio || noWorkArea || area->getMainViewerDisplaying() != 3;
            else
                disabled = noAudio; // every other row is refused only without song audio
            break;
    }

    // Both flags are set on every path, so a case that leaves them false explicitly clears them.
    info.setActive (! disabled);
    info.setTicked (ticked);
}

//==============================================================================
bool MainComponent::isGatedCommand (juce::CommandID id) const
{
    // These commands work without an open song. The hex values are inclusive id spans compared by
    // number, so they follow the ids' numeric values, not their names.
    const bool freeViewCommand = id == ids::sidePanel || inRange (id, 0x200006, 0x20000b) || id == ids::subSectionTrack
                                 || inRange (id, 0x200014, 0x200018) || inRange (id, 0x20001a, 0x200021);
    // The playlist span playPreviousSong to toggleAutoAdvance is always free;
    // performPlaylistCommand tests the same span.
    return ! freeViewCommand && ! inRange (id, ids::playPreviousSong, ids::toggleAutoAdvance);
}

bool MainComponent::hasOpenSong() const
{
    auto* a = TheApp::getApp();
    // Counts as no song while the application is shutting down, even if a document is still held.
    return a != nullptr && ! a->m_shuttingDown && a->m_songDocument != nullptr;
}

juce::UndoManager* MainComponent::undoManager() const
{
    return m_songDocument != nullptr ? &m_songDocument->m_undoManager : nullptr;
}

double MainComponent::songLength() const
{
    // The length comes from the audio model, not from the song document.
    return TheApp::model<AudioDataModel> ("Audio").audioLength.get();
}

bool MainComponent::perform (const InvocationInfo& info)
{
    // Returning false here reports the command as not performed, so a gated command does nothing
    // until a song is open.
    if (isGatedCommand (info.commandID) && ! hasOpenSong())
        return false;

    // Each handler returns true only for ids it claims. The first one that claims an id performs
    // it and the rest are never asked, so an id handled in two places goes to the earlier one.
    if (performViewCommand (info) || performEditingCommand (info) || performToolsCommand (info)
        || performPlaylistCommand (info) || performFileCommand (info) || performTransportCommand (info)
        || performLoopCommand (info))
        return true;

    // Last in the chain, because it is the only handler that also answers the standard delete and
    // select-all ids.
    return performEditCommand (info);
}

bool MainComponent::performEditCommand (const InvocationInfo& info)
{
    auto* um = undoManager();
    // This transaction boundary is set before the id is checked, so it is set for every id that
    // reaches this method.
    if (um != nullptr)
        um->beginNewTransaction ({});

    switch (info.commandID)
    {
        // These ids are accepted and consumed here without doing anything.
        case juce::StandardApplicationCommandIDs::del:
        case ids::cut:
        case ids::copy:
        case ids::paste:
        case juce::StandardApplicationCommandIDs::selectAll:
            break;

        case ids::undo:
        case ids::redo:
            if (um != nullptr)
            {
                // Undo steps back over the whole previous transaction, which the boundary above
                // has just closed.
                if (info.commandID == ids::undo)
                    um->undo();
                else
                    um->redo();
            }
            break;

        default:
            return false;
    }

    // A second boundary after the undo or redo, so the next edit starts its own transaction
    // instead of joining this one.
    if (um != nullptr)
        um->beginNewTransaction ({});
    return true;
}

void MainComponent::reinvoke (juce::CommandID commandID)
{
    // Marked as a direct invocation, so toggled() and loopUnit do not read the key state of the
    // original press for the resolved command.
    InvocationInfo info (commandID);
    info.invocationMethod = InvocationInfo::direct;
    // Sent asynchronously through this target, so the resolved command goes back through perform,
    // including the open-song check, on a later message.
    invoke (info, true);
}

//==============================================================================
bool MainComponent::performViewCommand (const InvocationInfo& info)
{
    const auto id = info.commandID;
    auto* area = getWorkArea();

    switch (id)
    {
        // Each panel and lane toggle gets the whole invocation, so a set-state key press can set a
        // state instead of flipping it.
        case ids::sidePanel: toggleSidePanel (info); return true;
        case ids::dockSidePanel: dockSidePanel (info); return true;
        case ids::bottomPanel: toggleBottomPanel (info); return true;
        case ids::timeSigTrack: toggleTrackVisible (WaveformWorkArea::timeSigTrack, info.invocationMethod, info.isKeyDown); return true;
        case ids::sectionTrack: toggleTrackVisible (WaveformWorkArea::sectionTrack, info.invocationMethod, info.isKeyDown); return true;
        case ids::chordTrack: toggleTrackVisible (WaveformWorkArea::chordTrack, info.invocationMethod, info.isKeyDown); return true;
        case ids::noteTrack: toggleTrackVisible (WaveformWorkArea::notesTrack, info.invocationMethod, info.isKeyDown); return true;
        case ids::subSectionTrack: toggleTrackVisible (WaveformWorkArea::subSectionTrack, info.invocationMethod, info.isKeyDown); return true;
        case ids::lyricTrack: toggleTrackVisible (WaveformWorkArea::lyricTrack, info.invocationMethod, info.isKeyDown); return true;

        case ids::showWaveform:
        case ids::showStems:
        {
            // Without a work area the command is consumed but does nothing.
            if (area == nullptr)
                return true;
            const bool stems = id == ids::showStems;
            // The stems model is told which view is wanted before the viewer mode is switched to
            // it.
            TheApp::model<StemsDataModel> ("Stems").LoadGeneratedStems (stems, false, true);
            showMainViewer (stems ? 1 : 0);
            return true;
        }

        case ids::showPitches: return true;
        // The analysis panel is the bottom panel's third tab (index 2).
        case ids::showToolsPanel: showBottomPanelTab (0); return true;
        case ids::showAnalyzersPanel: showBottomPanelTab (2); return true;

        case ids::toggleOnscreenPiano:
            if (m_workspace != nullptr)
            {
                auto& piano = TheApp::model<PianoBarDataModel> ("PianoBar");
                // Only flips the piano bar while the workspace exists; otherwise the command is
                // consumed with no change.
                piano.setShown (toggled (info, piano.m_shown.get()));
            }
            return true;

        case ids::minimumScrolling: setAutoScroll (1); return true;
        case ids::noScrolling: setAutoScroll (0); return true;
        case ids::continuousScrolling:
            setAutoScroll (2);
            // The one-time OpenGL advice is offered only when a work area was present, the same
            // condition setAutoScroll needs to change anything.
            if (area != nullptr)
                showContinuousScrollingAdvice();
            return true;

        case ids::mainWindowToFront:
            // Raises the application's main window, which may not be the one holding this
            // component.
            if (auto* window = app().getMainWindow())
                window->toFront (true);
            return true;

        case ids::expandAllSections: TheApp::model<SongSheetDataModel> ("SongSheet").ExpandAllSections(); return true;
        case ids::collapseAllSections: TheApp::model<SongSheetDataModel> ("SongSheet").CollapseAllSections(); return true;
        case ids::autoExpandSections:
        {
            auto& sections = TheApp::model<SectionsDataModel> ("Sections");
            // Writes the opposite of the current number: 0 becomes on and any nonzero value
            // becomes off.
            sections.SetAutoExpand ((int) sections.m_autoExpand.get() == 0);
            return true;
        }

        case ids::resetTrackHeights:
            if (area != nullptr && area->getAudioHeader() != nullptr)
                area->getAudioHeader()->refreshStemTrackHeaders();
            return true;
        case ids::resetTrackOrdering:
            if (area != nullptr && area->getAudioHeader() != nullptr && area->getAudioHeader()->getStemsModel() != nullptr)
                area->getAudioHeader()->getStemsModel()->updateStemOrder();
            return true;
        case ids::showStereoAsMono:
            if (area != nullptr && area->getWaveformView() != nullptr)
                area->getWaveformView()->setStemsAsMono (! area->getWaveformView()->getStemsAsMono());
            return true;
        case ids::showColourBackground:
            if (area != nullptr && area->getWaveformView() != nullptr)
                area->setStemsColorBg (! area->getWaveformView()->getStemsColorBg());
            return true;

        case ids::zoomIn:
        case ids::zoomOut:
        case ids::zoomReset:
            // Zooming acts on the work area reported as active, which need not be this
            // component's.
            if (auto* active = WaveformWorkArea::getActive())
            {
                if (id == ids::zoomIn)
                    active->zoomIn();
                else if (id == ids::zoomOut)
                    active->zoomOut();
                else
                    active->zoomToFit();
            }
            return true;
        case ids::scrollLeft: viewArea.ScrollBack(); return true;
        case ids::scrollRight: viewArea.ScrollForward(); return true;

        case ids::zoomToFitSection:
        case ids::zoomToFitNotes:
        case ids::zoomToFitLoop:
            // The range is taken around the playhead at the moment of the command.
            getZoomToFitRange (id, transport.playheadTime.get());
            return true;

        default: break;
    }

    if (inRange (id, ids::firstSongSheetZoom, ids::lastSongSheetZoom))
    {
        // The command's offset from firstSongSheetZoom indexes this ten-entry table; for example,
        // firstSongSheetZoom + 2 gives 100.
        static constexpr int levels[] = { 150, 120, 100, 90, 80, 70, 60, 50, 40, 30 };
        auto& sheet = TheApp::model<SongSheetDataModel> ("SongSheet");
        // The level is clamped to 10–200 before use.
        const auto level = juce::jlimit (10, 200, levels[id - ids::firstSongSheetZoom]);
        // The model is written only when the level really changes.
        if (level != sheet.GetZoomLevel())
            sheet.SetZoomLevel (level);
        return true;
    }

    return false;
}

void MainComponent::toggleTrackVisible (int laneType, int invocationMethod, bool keyDown)
{
    auto* area = getWorkArea();
    if (area == nullptr)
        return;

    // Maps the lane type to the work area's lane component.
    juce::Component* lane = nullptr;
    switch (laneType)
    {
        case WaveformWorkArea::timeSigTrack: lane = area->getTimeSigTrack(); break;
        case WaveformWorkArea::sectionTrack: lane = area->getSectionTrack(); break;
        case WaveformWorkArea::chordTrack: lane = area->getChordTrack(); break;
        case WaveformWorkArea::notesTrack: lane = area->getNotesTrack(); break;
        case WaveformWorkArea::subSectionTrack: lane = area->getSubSectionTrack(); break;
        case WaveformWorkArea::lyricTrack: lane = area->getLyricTrack(); break;
        default: break;
    }

    // A type without a lane is always shown.
    if (lane == nullptr)
    {
        // Without a lane component there is no visibility to read, so the type is simply set to
        // shown.
        area->setTrackVisible (laneType, true);
        return;
    }

    const bool visible = lane->isVisible();
    // A set-state press that asks for the state the lane already has is ignored; for example, key
    // down on a visible lane does nothing.
    if (invocationMethod == ids::setStateInvocation && keyDown == visible)
        return;
    area->setTrackVisible (laneType, ! visible);
}

void MainComponent::setAutoScroll (int type)
{
    // Without a work area neither the view model nor the saved setting changes.
    if (getWorkArea() == nullptr)
        return;
    viewArea.SetAutoScrollType (type);
    // The choice is also saved to the settings object when one exists.
    if (auto* a = TheApp::getApp(); a != nullptr && a->m_settings != nullptr)
        a->m_settings->setAutoScroll (type);
}

void MainComponent::showContinuousScrollingAdvice()
{
    auto settings = appSettingsTree();
    // The count is stored as text with a default of "0" and read back as a number.
    const int asked = settings.getProperty (IDs::OpenGLAsks, "0").toString().getIntValue();

    // Shown at most once, and never when OpenGL is already enabled.
    if (asked > 0 || (bool) settings.getProperty (IDs::UseOpenGL, false))
        return;

    // The count is raised before the alert, so this advice is not repeated on the next switch to
    // continuous scrolling.
    settings.setProperty (IDs::OpenGLAsks, asked + 1, nullptr);
    app().m_alerts->tell ({ PromptService::Icon::info, "Continous Scrolling Performance",
                            "You may be able to improve scrolling performance by enabling the OpenGL renderer in Settings dialog.",
                            { "OK" } });
}

//==============================================================================
bool MainComponent::performEditingCommand (const InvocationInfo& info)
{
    // The work area, undo manager and chords model are looked up once and shared by the cases
    // below.
    auto* area = getWorkArea();
    auto* um = undoManager();
    auto& chords = TheApp::model<ChordsDataModel> ("Chords");

    switch (info.commandID)
    {
        case ids::tidySections:
            if (area != nullptr && area->getSectionTrack() != nullptr)
                area->getSectionTrack()->tidyUpTimings (0, true);
            return true;
        case ids::tidySubSections:
            if (area != nullptr && area->getSubSectionTrack() != nullptr)
                area->getSubSectionTrack()->tidyUpTimings (0, true);
            return true;
        case ids::deleteAllSections:
        case ids::deleteAllSubSections:
        {
            const bool main = info.commandID == ids::deleteAllSections;
            // The transaction name becomes the Undo menu text that applyRules builds.
            if (um != nullptr)
                um->beginNewTransaction (main ? "delete all section markers" : "delete all sub-section markers");
            // The same undo manager is passed on, so the clearing is recorded as one undoable
            // step.
            TheApp::model<SectionsDataModel> ("Sections").ClearSections (main, um);
            return true;
        }
        case ids::tidyChords:
            if (area != nullptr && area->getChordTrack() != nullptr)
                area->getChordTrack()->tidyUpTimings (7, true);
            return true;
        case ids::deleteAllChords:
            if (um != nullptr)
                um->beginNewTransaction ("delete all chord markers");
            // The chords are cleared through the undo manager, so the clearing can be undone.
            chords.ClearChords (um);
            return true;
        case ids::simplifyAllChords:
            if (area != nullptr && area->getChordTrack() != nullptr)
                area->getChordTrack()->SimplifyChords (true, true);
            return true;
        case ids::simplifyChordsOptions:
        {
            // The dialog finishes later; the SafePointer becomes null if this component is deleted
            // first, and the callback then does nothing.
            juce::Component::SafePointer<MainComponent> safe (this);
            // The dialog opens with the chords model's current simplify level and the saved
            // show-bass setting (default true).
            SimplifyChordOptions::ShowDialog ((Chords::SimplifyChordsTo) chords.GetSimplifyTo(),
                                              setting (IDs::SimplifyChordsShowBass, true),
                                              [safe] (int result, Chords::SimplifyChordsTo level, bool showBass)
                                              {
                                                  if (safe != nullptr)
                                                      safe->simplifyChordsDialogFinished (result, level, showBass);
                                              });
            return true;
        }
        // The codes passed here match the ones applyRules compares for the ticks.
        case ids::traditionalNotation: chords.SetChordNotationFormat (0); return true;
        case ids::romanNotation: chords.SetChordNotationFormat (2); return true;
        case ids::nashvilleNotation: chords.SetChordNotationFormat (1); return true;
        // Opens the song info dialog with an empty argument.
        case ids::songInfo: TheApp::model<SongInfoDataModel> ("SongInfo").ShowSongInfoDialog ({}); return true;
        default: return false;
    }
}

void MainComponent::simplifyChordsDialogFinished (int result, Chords::SimplifyChordsTo level, bool showBass)
{
    // A cancelled dialog changes nothing: the choices shown in it were never confirmed.
    if (result <= 0)
        return;

    auto settings = appSettingsTree();
    // The previous level is read before being overwritten and clamped to 0–3, with 2 used when
    // nothing is stored.
    const auto previousLevel = juce::jlimit (0, 3, (int) settings.getProperty (IDs::SimplifyChords, 2));
    const bool previousShowBass = settings.getProperty (IDs::SimplifyChordsShowBass, true);

    // The new choices are saved and given to the model before any question is asked, so they stay
    // even if the reanalysis below is declined.
    settings.setProperty (IDs::SimplifyChords, (int) level, nullptr);
    settings.setProperty (IDs::SimplifyChordsShowBass, showBass, nullptr);
    TheApp::model<ChordsDataModel> ("Chords").SetSimplifyTo ((int) level);

    // Applies at once when the level does not rise and show-bass is not being switched on.
    // Example: previous 2, new 1, bass unchanged simplifies directly; previous 1, new 3, or bass
    // going from off to on, asks first.
    if ((int) level <= previousLevel && ! (! previousShowBass && showBass))
    {
        if (auto* area = getWorkArea(); area != nullptr && area->getChordTrack() != nullptr)
            area->getChordTrack()->SimplifyChords (true, true);
        return;
    }

    // Coarser chords cannot give the finer ones back: only a new analysis can.
    if (app().m_alerts->confirm ("Simplify Chords", "By continuing this action any changes you made to chords will be lost.\n\nContinue?",
                                 "OK", "Cancel", PromptService::Icon::question))
        app().m_commandManager.invoke (juce::ApplicationCommandTarget::InvocationInfo (ids::reanalyseChords), true);
}

//==============================================================================
bool MainComponent::performToolsCommand (const InvocationInfo& info)
{
    struct Preset { juce::CommandID id; float speed; };
    // A speed command is found by a linear search over this table and sets the playback speed to
    // its factor; for example, speed75 sets 0.75.
    static constexpr Preset presets[] = { { ids::speed100, 1.0f }, { ids::speed90, 0.9f }, { ids::speed80, 0.8f },
                                          { ids::speed70, 0.7f },  { ids::speed60, 0.6f }, { ids::speed75, 0.75f },
                                          { ids::speed50, 0.5f },  { ids::speed40, 0.4f }, { ids::speed30, 0.3f },
                                          { ids::speed25, 0.25f }, { ids::speed20, 0.2f }, { ids::speed10, 0.1f } };

    for (const auto& preset : presets)
    {
        if (preset.id == info.commandID)
        {
            TheApp::model<DspDataModel> ("Dsp").SetSpeed (preset.speed);
            return true;
        }
    }

    switch (info.commandID)
    {
        // The bpm steps are turned into a speed factor by changeSpeedByBpm.
        case ids::speedUp1Bpm: changeSpeedByBpm (1.0f); return true;
        case ids::speedUp5Bpm: changeSpeedByBpm (5.0f); return true;
        case ids::speedDown1Bpm: changeSpeedByBpm (-1.0f); return true;
        case ids::speedDown5Bpm: changeSpeedByBpm (-5.0f); return true;

        case ids::clickPlaysChords:
            if (m_workspace != nullptr)
                setSetting (IDs::ClickPlaysChords, toggled (info, setting (IDs::ClickPlaysChords, true)));
            return true;
        case ids::autoPlayChords:
            if (m_workspace != nullptr)
            {
                const bool on = toggled (info, setting (IDs::AutoPlayChords, false));
                setSetting (IDs::AutoPlayChords, on);
                // No chord may stay held once the piano bar stops following the chords.
                if (! on)
                    TheApp::model<PianoBarDataModel> ("PianoBar").parseChordSymbol ({}, 0, false);
            }
            return true;
        case ids::autoTidyChords:
            if (m_workspace != nullptr)
                setSetting (IDs::AutoTidyChords, toggled (info, setting (IDs::AutoTidyChords, true)));
            return true;
        default: return false;
    }
}

//==============================================================================
bool MainComponent::performPlaylistCommand (const InvocationInfo& info)
{
    // Only the playlist id span is handled here; every other id passes on down the chain.
    if (! inRange (info.commandID, ids::playPreviousSong, ids::toggleAutoAdvance))
        return false;

    if (info.commandID == ids::showPlaylist)
    {
        // Showing the playlist page is allowed even while a modal component is open, because it is
        // checked before the modal test.
        showPlaylistPage();
        return true;
    }

    // While any modal component is open, the other playlist commands are consumed without acting.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() != 0)
        return true;

    auto& playlists = TheApp::model<PlaylistsDataModel> ("Playlists");
    const bool active = playlists.getActivePlaylist() != nullptr;

    switch (info.commandID)
    {
        // Previous and next need an active playlist; the random and auto-advance toggles and
        // play-from-top do not check for one.
        case ids::playPreviousSong: if (active) playlists.playPreviousSong(); break;
        case ids::playNextSong: if (active) playlists.playNextSong(); break;
        case ids::toggleRandomPlay: playlists.setRandomPlayback (! playlists.isRandomPlayback()); break;
        case ids::playFromTop: playlists.playFirstSong(); break;
        case ids::toggleAutoAdvance: playlists.setAutoAdvance (! playlists.isAutoAdvance()); break;
        default: break;
    }
    return true;
}

//==============================================================================
bool MainComponent::performFileCommand (const InvocationInfo& info)
{
    // Uses the application's current document, not the one this component holds.
    auto* document = app().m_songDocument.get();

    switch (info.commandID)
    {
        case ids::insertNoteMarker:
            if (auto* area = getWorkArea(); area != nullptr && area->getNotesTrack() != nullptr)
            {
                // The transaction named "added note" is started only when an undo manager exists.
                if (auto* um = undoManager())
                    um->beginNewTransaction ("added note");
                // The new note marker is placed at the current playhead time.
                area->getNotesTrack()->addMarker (-1, -1, nullptr, (float) transport.playheadTime.get());
            }
            return true;

        case ids::showSongInFileBrowser:
            if (document != nullptr)
                document->getFile().revealToUser();
            return true;
        case ids::showAudioInFileBrowser:
            // Nothing is revealed when the document has no audio path.
            if (document != nullptr && document->getAudioFilePath().isNotEmpty())
                juce::File (document->getAudioFilePath()).revealToUser();
            return true;
        case ids::replaceAudio:
            // Asks the document to let the user pick a new audio file.
            if (document != nullptr)
                document->locateAudioFile ("Select Audio file");
            return true;

        case ids::importLyricLrc: importLyrics ("Import LRC/Synchronized Lyric", "LRC", "*.lrc", true); return true;
        case ids::importLyricText: importLyrics ("Import TEXT Lyric", "TEXT", "*.txt", false); return true;
        case ids::downloadLyrics:
            // The lyrics service installs the fetch on the document; without it there is nothing to ask.
            if (document != nullptr && document->m_fetchLyrics != nullptr)
                document->m_fetchLyrics (document->songName.get().toString(), document->albumNameMeta.get().toString(),
                                         document->artistNameMeta.get().toString());
            return true;
        case ids::exportLyricLrc:
            // The identifier chooses which saved folder the export starts in and which folder
            // setting is updated afterwards.
            exportLyrics (IDs::LyricExpLrcDir, ".lrc", "Save lyric to LRC file...", "*.lrc", true);
            return true;
        case ids::exportLyricText:
            exportLyrics (IDs::LyricExpTextDir, ".txt", "Export lyric text to file...", "*.txt", false);
            return true;
        default: return false;
    }
}

void MainComponent::importLyrics (const juce::String& title, const juce::String& typeName, const juce::String& pattern, bool asLrc)
{
    auto& lyrics = TheApp::model<LyricDataModel> ("Lyric");
    // The dialog reports back later; the callback captures the lyric model by reference, not this
    // component.
    LyricImportDialog::ShowDialog (lyrics, title, typeName, pattern,
                                   [&lyrics, asLrc] (int result, const juce::String& text)
                                   {
                                       // Only a result of 1 imports; any other result leaves the
                                       // lyrics unchanged.
                                       if (result != 1)
                                           return;
                                       // The song length is read when the dialog finishes, not
                                       // when it opened.
                                       const auto length = (float) TheApp::model<AudioDataModel> ("Audio").audioLength.get();
                                       if (asLrc)
                                           lyrics.ImportLrcLyrics (text, length);
                                       else
                                           lyrics.ImportTextLyrics (text, length);
                                   });
}

void MainComponent::exportLyrics (const juce::Identifier& folderKey, const juce::String& extension, const juce::String& title,
                                  const juce::String& pattern, bool asLrc)
{
    auto* a = TheApp::getApp();
    if (a == nullptr || a->m_settings == nullptr)
        return;

    auto& settings = *a->m_settings;
    // Any key other than the LRC folder key selects the text export folder.
    const juce::File folder (folderKey == IDs::LyricExpLrcDir ? settings.getLyricExpLrcDir() : settings.getLyricExpTextDir());
    auto* document = a->m_songDocument.get();
    // The proposed name is the audio file's name with the new extension; for example, "song.mp3"
    // becomes "song.lrc" in the saved folder. Without a document it is just the extension.
    const auto audioName = document != nullptr ? juce::File (document->getAudioFilePath()).getFileNameWithoutExtension() : juce::String();
    const auto proposed = folder.getChildFile (audioName + extension);

    juce::FileChooser chooser (title, proposed, pattern);
    // The true argument asks the chooser to warn before overwriting; cancelling ends the export
    // with nothing written.
    if (! chooser.browseForFileToSave (true))
        return;

    const auto file = chooser.getResult();
    // The chosen file's folder is saved as the next starting folder before the file is written.
    if (folderKey == IDs::LyricExpLrcDir)
        settings.setLyricExpLrcDir (file.getParentDirectory().getFullPathName());
    else
        settings.setLyricExpTextDir (file.getParentDirectory().getFullPathName());

    auto& lyrics = TheApp::model<LyricDataModel> ("Lyric");
    const auto text = asLrc ? lyrics.ExportLrc() : lyrics.getLyricsAsText (true);
    // The text is passed on with whatever line endings it has; writeLyricFile normalises them.
    const auto written = writeLyricFile (file, text);

    if (written.failed())
        a->m_alerts->tell ({ PromptService::Icon::warning, "Export Lyrics", written.getErrorMessage(), { "OK" } });
}

juce::Result MainComponent::writeLyricFile (const juce::File& file, const juce::String& text)
{
    // Normalises all line endings to CRLF: CRLF and lone CR become LF first, then every LF becomes
    // CRLF. For example, "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n". Without the first two steps an
    // existing CRLF would turn into CR CR LF.
    const auto crlf = text.replace ("\r\n", "\n").replace ("\r", "\n").replace ("\n", "\r\n");

    // Through a temporary file, so that a failed write leaves the old file as it was.
    juce::TemporaryFile temp (file);
    // The null line-ending argument keeps the CRLF endings as they are. Either a failed write or a
    // failed swap returns the failure.
    if (! temp.getFile().replaceWithText (crlf, false, false, nullptr) || ! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Couldn't write the lyrics to \"" + file.getFullPathName() + "\".");
    return juce::Result::ok();
}

//==============================================================================
// Workspace reach.

void MainComponent::createWorkspace()
{
    auto* a = TheApp::getApp();
    // Uses the saved layout tree when settings exist; otherwise the workspace gets a new, empty
    // Layout tree.
    auto layout = a != nullptr && a->m_settings != nullptr ? a->m_settings->m_layout : juce::ValueTree (IDs::Layout);
    m_workspace = std::make_unique<WorkspaceComponent> (layout, TheApp::model<AudioDataModel> ("Audio"), TheApp::model<DspDataModel> ("Dsp"));
    addAndMakeVisible (*m_workspace);
    // Lays out again so the new workspace is placed below the control bar at once.
    resized();
}

bool MainComponent::isSidePanelDocked() const
{
    return m_workspace != nullptr && m_workspace->isSidePanelDocked.get();
}

bool MainComponent::isBottomPanelVisible() const
{
    return m_workspace != nullptr && m_workspace->isBottomPanelVisible.get();
}

void MainComponent::toggleSidePanel (const InvocationInfo& info)
{
    if (m_workspace == nullptr)
        return;

    // While the panel is docked, this command undocks it. Only a set-state press with the key down
    // keeps it docked.
    if (isSidePanelDocked())
    {
        m_workspace->setSidePanelDocked (info.invocationMethod == ids::setStateInvocation && info.isKeyDown);
        return;
    }

    auto& sliding = m_workspace->slidingPanel;
    // When undocked, the command shows or hides the sliding panel instead.
    sliding.showPanel (toggled (info, sliding.isPanelShowing()));
}

void MainComponent::dockSidePanel (const InvocationInfo& info)
{
    if (m_workspace != nullptr)
        m_workspace->setSidePanelDocked (info.invocationMethod == ids::setStateInvocation ? info.isKeyDown : true);
}

void MainComponent::toggleBottomPanel (const InvocationInfo& info)
{
    // Flips the bottom panel, or sets it from the key state on a set-state press.
    if (m_workspace != nullptr)
        m_workspace->setBottomPanelVisible (toggled (info, isBottomPanelVisible()));
}

void MainComponent::showMainViewer (int mode)
{
    // Modes 0 and 1 are the waveform and the stems, as passed by performViewCommand.
    if (m_workspace != nullptr)
        m_workspace->setMainViewerDisplaying (mode);
}

void MainComponent::showBottomPanelTab (int tab)
{
    // Switches tabs only when a work area exists as well as the workspace.
    if (m_workspace != nullptr && getWorkArea() != nullptr)
        m_workspace->mainPanels.getBottomPanel().setCurrentTabIndex (tab);
}

void MainComponent::showPlaylistPage()
{
    if (m_workspace == nullptr)
        return;
    // Tab 1 of the side bar holds the playlist page.
    m_workspace->sideBar.setCurrentTabIndex (1);
    // When the panel is docked it is already visible; only the sliding panel has to be opened.
    if (! isSidePanelDocked())
        m_workspace->slidingPanel.showPanel (true);
}

//==============================================================================
void MainComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Keeps the cache in step with the setting when it is changed elsewhere, including the echo of
    // this component's own setSetting.
    if (property == IDs::ASD_KeysControlNotes)
        m_asdKeysControlNotes = (bool) tree.getProperty (property, true);
}

//==============================================================================
// Playback and navigation.

bool MainComponent::performTransportCommand (const InvocationInfo& info)
{
    // The transport state and the presence of beats, sections and notes are sampled once before
    // the switch.
    const auto playing = transport.playState.get() == PlayState::Playing;
    const auto playhead = transport.playheadTime.get();
    const auto beatList = beats.GetBeatTimings();
    const bool hasBeats = ! beatList->empty();
    auto& sections = TheApp::model<SectionsDataModel> ("Sections");
    auto& notes = TheApp::model<NotesDataModel> ("Markers");
    const bool hasSections = sections.m_sectionTimings.getNumChildren() > 0;
    const bool hasSubSections = sections.m_subSectionTimings.getNumChildren() > 0;
    const bool hasNotes = notes.GetTree().getNumChildren() > 0;

    switch (info.commandID)
    {
        case ids::playResume: togglePlayPause(); return true;
        case ids::startPlaying: startPlayback(); return true;
        case ids::pausePlaying:
            // Pausing acts only while playing; in any other state it is consumed without effect.
            if (playing)
                transport.SetPlayState (PlayState::Stopped);
            return true;
        case ids::playFromLast: playFromLast(); return true;
        case ids::setLastPlayFrom:
            // Stores the current playhead as the start point and, when stopped, plays from it at
            // once.
            transport.SetLastPlayheadStartTime (playhead);
            if (transport.playState.get() == PlayState::Stopped)
                playFromLast();
            return true;
        case ids::spacebarAction: transport.SetSpacebarPlaysFromLast (! transport.m_spacebarPlaysFromLast); return true;
        case ids::asdKeysNavigateNotes:
            // Flips the cache first, then saves it; the listener's echo then writes the same value
            // back.
            m_asdKeysControlNotes = ! m_asdKeysControlNotes;
            setSetting (IDs::ASD_KeysControlNotes, m_asdKeysControlNotes);
            return true;

        case ids::gotoStart:
        {
            const auto loopStart = (double) transport.loopRegion.get().getStart();
            // While looping, the first press goes to the loop start and a second press, made at
            // the loop start, goes to 0. Example: loop from 30, playhead 45 gives 30, then 0.
            movePlayhead (transport.isLooping.get() && ! sameTime (playhead, loopStart) ? loopStart : 0.0);
            return true;
        }
        case ids::gotoEnd: movePlayhead (songLength()); return true;

        // Each bar, beat, section and note step does nothing when its data is empty.
        case ids::nextBar: if (hasBeats) gotoNextBar(); return true;
        case ids::previousBar:
            if (hasBeats)
                movePlayhead (BeatsDataModel::GetBarStartAt (beatList->data(), beatList->data() + beatList->size(), getReferenceTime()));
            return true;
        case ids::nextBeat: if (hasBeats) stepBeat (1); return true;
        case ids::previousBeat: if (hasBeats) stepBeat (-1); return true;

        // Forward steps search from the playhead itself; backward steps use the reference time.
        case ids::nextSection: if (hasSections) movePlayhead (sections.GetNextSectionStart (playhead)); return true;
        case ids::previousSection:
            if (hasSections)
                movePlayhead (sections.GetSectionRangeAt (getReferenceTime()).getStart());
            return true;
        case ids::nextSubSection: if (hasSubSections) movePlayhead (sections.GetNextSubSectionStart (playhead)); return true;
        case ids::previousSubSection:
            if (hasSubSections)
                movePlayhead (sections.GetSubSectionRangeAt (getReferenceTime()).getStart());
            return true;
        case ids::nextNote: if (hasNotes) movePlayhead (notes.GetNextMarkerTime (playhead)); return true;
        case ids::previousNote: if (hasNotes) movePlayhead (notes.GetPreviousMarkerTime (false, getReferenceTime())); return true;
        // The combined commands resolve to the note or sub-section command according to the cached
        // key mode, then send it again.
        case ids::nextNoteOrSubSection: reinvoke (m_asdKeysControlNotes ? ids::nextNote : ids::nextSubSection); return true;
        case ids::previousNoteOrSubSection:
            reinvoke (m_asdKeysControlNotes ? ids::previousNote : ids::previousSubSection);
            return true;

        // Moves by one pixel's worth of time, which is 0 when there is no waveform view.
        case ids::nudgePlayheadForward: if (hasBeats) movePlayhead (playhead + getPixelTime()); return true;
        case ids::nudgePlayheadBackward:
            // Going backward moves two pixels' worth while playing and one otherwise.
            if (hasBeats)
                movePlayhead (playhead - getPixelTime() * (playing ? 2.0 : 1.0));
            return true;
        default: return false;
    }
}

double MainComponent::getReferenceTime() const
{
    const auto playhead = transport.playheadTime.get();
    // While playing, lookups use a time 0.4 before the playhead; otherwise they use the playhead
    // itself.
    return transport.playState.get() == PlayState::Playing ? playhead - 0.4 : playhead;
}

double MainComponent::getPixelTime() const
{
    auto* area = getWorkArea();
    auto* view = area != nullptr ? area->getWaveformView() : nullptr;
    // Returns 0 without a waveform view or with zero width, so the division below never meets a
    // zero width.
    if (view == nullptr || view->getWidth() <= 0)
        return 0.0;
    // The visible time span divided by the view width; for example, 20 over 1000 pixels is 0.02
    // per pixel.
    return viewArea.visibleRange.get().getLength() / view->getWidth();
}

void MainComponent::movePlayhead (double time)
{
    // Negative times are ignored, so lookups that report "not found" with -1 leave the playhead
    // where it is.
    if (time >= 0.0)
        transport.SetPlayheadTime (true, time);
}

void MainComponent::gotoNextBar()
{
    const auto list = beats.GetBeatTimings();
    const auto playhead = transport.playheadTime.get();
    const auto start = barStartAt (*list, playhead);
    // The bar start lies after the playhead only when the playhead is before the first beat, which
    // then jumps to the first beat (first beat at 2.0, playhead 0.5 gives 2.0). Otherwise it goes
    // to the next bar start.
    movePlayhead (start > playhead && ! sameTime (start, playhead) ? (double) start : (double) nextBarStartAfter (*list, playhead));
}

void MainComponent::stepBeat (int direction)
{
    const auto list = beats.GetBeatTimings();
    const auto& b = *list;
    const auto t = getReferenceTime();

    float step = 0.0f;
    // When the found bar does not start on a downbeat (a partial bar before the first full one),
    // the next bar is used; -1 leaves a step of 0.
    auto i = barStartIndex (b, t);
    if (i >= 0 && b[(size_t) i].beat != 1)
    {
        const auto next = nextBarIndex (b, i);
        i = b[(size_t) next].bar != b[(size_t) i].bar ? next : -1;
    }

    if (i >= 0)
    {
        const auto start = b[(size_t) i].time;
        // The bar length runs to the next bar's start; for the last bar that is the last beat,
        // which can give a step of 0.
        const auto length = b[(size_t) nextBarIndex (b, i)].time - start;
        auto* signatures = beats.GetTimeSignatureDataModel();
        // Beats per bar are read at the bar's midpoint, at least 1, and 4 when there is no
        // time-signature model.
        const auto perBar = juce::jmax (1, signatures != nullptr ? signatures->GetBeatsPerBarAt (start + length / 2.0f) : 4);
        // Example: a bar from 10.0 to 12.0 in 4/4 gives a step of 0.5.
        step = length / (float) perBar;
    }

    // The stepped time is then snapped by the beats model; with a step of 0, the reference time
    // itself is snapped.
    movePlayhead (beats.SnapToBeatDivision (t + direction * (double) step, 1.0).time);
}

void MainComponent::togglePlayPause()
{
    switch (transport.playState.get())
    {
        case PlayState::NoSource: break;
        case PlayState::Stopped: startPlayback(); break;
        case PlayState::Playing:
        // A NoDevice state is also sent to Stopped, the same as playing.
        case PlayState::NoDevice: transport.SetPlayState (PlayState::Stopped); break;
    }
}

void MainComponent::playFromLast()
{
    // Jumps to the stored start point first and starts playback only when stopped.
    transport.SetPlayheadTime (false, transport.lastPlayheadStartTime.get());
    if (transport.playState.get() == PlayState::Stopped)
        startPlayback();
}

void MainComponent::startPlayback()
{
    // Only starts from Stopped; the NoSource, NoDevice and Playing states return at once.
    if (transport.playState.get() != PlayState::Stopped)
        return;

    auto& a = app();
    if (a.m_audioEngine == nullptr || a.m_audioEngine->hasNoDevice())
    {
        juce::Logger::writeToLog ("Command play: No audio device");
        // An attempt is made to restore the device. Either way the method returns, so a restored
        // device is used on the next play command.
        if (a.m_audioEngine == nullptr || ! a.m_audioEngine->RestoreAudioDevice())
        {
            a.m_alerts->tell ({ PromptService::Icon::warning, "Audio device", "Audio device was lost - Please reconnect", { "OK" } });
            SettingsDialog::showSettings();
        }
        return;
    }

    // The player's read position belongs to the audio thread; the playhead at the song's end says the same.
    const auto length = songLength();
    // A length of 0 does not block playback; only a known length that the playhead has reached
    // does.
    if (! player.hasSongSource() || (length > 0.0 && transport.playheadTime.get() >= length))
        return;

    // In spacebar mode playback always restarts from the stored start point; otherwise the current
    // playhead becomes the new start point.
    if (transport.m_spacebarPlaysFromLast)
        transport.SetPlayheadTime (false, transport.lastPlayheadStartTime.get());
    else
        transport.SetLastPlayheadStartTime (transport.playheadTime.get());

    // The document held by this component takes precedence over the application's.
    auto* document = m_songDocument != nullptr ? m_songDocument : a.m_songDocument.get();
    const bool analysing = document != nullptr && document->isAnyAnalysisEnabled();

    // A count-in needs it to be enabled, no analysis running and at least two beats.
    if (TheApp::model<MetronomeDataModel> ("Metronome").isCountInEnabled() && ! analysing && beats.GetBeatTimings()->size() >= 2)
    {
        int bar = 0, beat = 1;
        float bpm = 0.0f;
        // The bar, beat and tempo at the playhead come back through the reference arguments; bar
        // starts at 0 and beat at 1 in case they are left unset.
        beats.GetBarBeatAt (bar, beat, bpm, transport.playheadTime.get());
        // Without a tempo there is nothing to count in: play at once.
        if (bpm > 0.0f && std::isfinite (bpm))
        {
            startCountIn();
            return;
        }
    }

    transport.SetPlayState (PlayState::Playing);
}

void MainComponent::startCountIn()
{
    auto& metronome = TheApp::model<MetronomeDataModel> ("Metronome");
    const auto list = beats.GetBeatTimings();
    const auto playhead = transport.playheadTime.get();

    int bar = 0, beat = 1;
    float bpm = 0.0f;
    beats.GetBarBeatAt (bar, beat, bpm, playhead);
    // The numerator of the signature at the playhead, at least 1.
    const auto perBar = juce::jmax (1, (int) beats.GetTimeSignatureAt (playhead).numerator);
    auto* signatures = beats.GetTimeSignatureDataModel();

    // Gives the time of beat n in bar b, or -1 when no beat carries that bar number. Example: bar
    // from 8.0 to 10.0 with 4 beats, n = 3 gives 8.0001 + 2 × 0.5 = 9.0001.
    const auto beatTime = [&] (int b, int n) -> double
    {
        const auto barStart = barTime (*list, b);
        if (barStart < 0.0f)
            return -1.0;
        if (n <= 1 || signatures == nullptr)
            return barStart;
        const auto m = juce::jmax (1, signatures->GetBeatsPerBarAt (barStart));
        const auto next = nextBarStartAfter (*list, barStart);
        return barStart + 0.0001 + (juce::jmin (n, m) - 1) * (double) (next - barStart) / m;
    };

    auto target = beatTime (bar, beat);
    if (target < 0.0)
    {
        // When the bar is not found, the beat moves forward one; when beat + 1 reaches the beats
        // per bar, it moves to beat 1 of the next bar. Example with 4 per bar: beat 2 becomes 3,
        // and beat 3 becomes bar + 1, beat 1.
        if (beat + 1 < perBar)
            ++beat;
        else
        {
            ++bar;
            beat = 1;
        }
        target = beatTime (bar, beat);
    }
    // The playhead is set 0.005 before the target beat before the count-in starts.
    transport.SetPlayheadTime (false, target - 0.005);

    // The overlay is centred on this component, or on the waveform view's centre converted to this
    // component's coordinates when the view exists.
    juce::Point<float> centre = getLocalBounds().getCentre().toFloat();
    if (auto* area = getWorkArea(); area != nullptr && area->getWaveformView() != nullptr)
    {
        auto* view = area->getWaveformView();
        centre = getLocalPoint (view, view->getLocalBounds().getCentre()).toFloat();
    }

    // The overlay's inputs combine bars to count, tempo, current speed, subdivisions and the beat
    // to start on.
    const auto inputs = CountInComponent::makeInputs (centre, perBar, metronome.getCountInBars(), bpm,
                                                      TheApp::model<DspDataModel> ("Dsp").speed.get(), metronome.getSubdivisions(),
                                                      beat);
    // The overlay remembers whether the metronome ran before it switches it off for the count-in.
    CountInComponent::StartCountIn (m_countInComponent, *this, inputs, metronome, transport, app().m_metronomeSource.get());
    // The metronome is switched off only after StartCountIn has been given it.
    metronome.setEnabled (false);
}

void MainComponent::changeSpeedByBpm (float deltaBpm)
{
    const auto tempo = beats.GetBpm();
    // A tempo that is zero, negative or NaN fails the first test and changes nothing.
    if (! (tempo > 0.0f) || ! std::isfinite (tempo))
        return;

    auto& dsp = TheApp::model<DspDataModel> ("Dsp");
    // Works in bpm at the current speed. Example: tempo 120 at speed 1.0 with +5 gives 125 / 120 ≈
    // 1.0417.
    auto speed = (dsp.speed.get() * tempo + deltaBpm) / tempo;
    // Snaps to exactly 1 so that matching up and down steps return to normal speed without a
    // rounding remainder.
    if (std::abs (speed - 1.0f) < 0.00001f)
        speed = 1.0f;
    dsp.SetSpeed (speed);
}

//==============================================================================
// Bar arithmetic.

float MainComponent::barStartAt (const BeatTimings& list, double x)
{
    const auto i = barStartIndex (list, x);
    // An empty list gives 0.
    return i >= 0 ? list[(size_t) i].time : 0.0f;
}

float MainComponent::nextBarStartAfter (const BeatTimings& list, double x)
{
    const auto i = barStartIndex (list, x);
    // The start of the bar after the one containing x; for the last bar this is the last beat, and
    // for an empty list 0.
    return i >= 0 ? list[(size_t) nextBarIndex (list, i)].time : 0.0f;
}

juce::Range<float> MainComponent::barRangeAt (const BeatTimings& list, double x)
{
    const auto start = barStartAt (list, x);
    // The end is clamped so the range is never reversed.
    return { start, juce::jmax (start, nextBarStartAfter (list, x)) };
}

float MainComponent::barTime (const BeatTimings& list, int bar)
{
    // An empty list gives 0, not -1, so callers testing for a negative result treat it as found at
    // 0.
    if (list.empty())
        return 0.0f;
    // Returns the time of the first beat carrying that bar number.
    for (const auto& entry : list)
        if (entry.bar == bar)
            return entry.time;
    return -1.0f;
}

juce::Range<float> MainComponent::noteRangeAt (double x) const
{
    auto& notes = TheApp::model<NotesDataModel> ("Markers");
    const auto& tree = notes.GetTree();
    if (tree.getNumChildren() == 0)
        return {};

    const auto index = notes.GetMarkerIndexAt (x);
    // When GetMarkerIndexAt returns -1, the range starts at 0 and ends at the first marker.
    // Example with markers at 5, 12 and 20: x = 13 gives 12–20, and x = 2 gives 0–5.
    const float start = index >= 0 ? (float) tree.getChild (index).getProperty (IDs::startTime) : 0.0f;
    // The last marker's range runs to the song's end.
    const float end = index + 1 < tree.getNumChildren() ? (float) tree.getChild (index + 1).getProperty (IDs::startTime)
                                                        : (float) songLength();
    return { start, juce::jmax (start, end) };
}

juce::Range<float> MainComponent::sectionAt (bool sub, double x) const
{
    auto& sections = TheApp::model<SectionsDataModel> ("Sections");
    const auto index = sub ? sections.GetSubSectionIndexAt (x) : sections.GetSectionIndexAt (x);
    // A negative index gives an empty range, which the callers treat as nothing to loop or zoom.
    return index >= 0 ? markerRange (sub ? sections.m_subSectionTimings : sections.m_sectionTimings, index)
                      : juce::Range<float>();
}

//==============================================================================
// Loops.

bool MainComponent::performLoopCommand (const InvocationInfo& info)
{
    const auto id = info.commandID;

    switch (id)
    {
        case ids::toggleLoop: toggleLoop (info); return true;
        case ids::toggleGrid: beats.SetShowGrid (! beats.GetShowGrid()); return true;
        case ids::loopBar: loopBar (info.invocationMethod, info.isKeyDown); return true;
        case ids::loopSection: loopSection (info, false); return true;
        case ids::loopSubSection: loopSection (info, true); return true;
        case ids::loopBetweenNotes: loopBetweenNotes (info); return true;
        case ids::loopNoteOrSubSection: reinvoke (m_asdKeysControlNotes ? ids::loopBetweenNotes : ids::loopSubSection); return true;

        // The bar moves always step by bar; the at-end moves use the transport's current loop
        // mode.
        case ids::moveLoopBarLeft: transport.MoveLoopRegion (false, (int) TransportModel::LoopMode::ByBar); return true;
        case ids::moveLoopBarRight: transport.MoveLoopRegion (true, (int) TransportModel::LoopMode::ByBar); return true;
        case ids::moveLoopLeftAtEnd: transport.MoveLoopRegion (false, (int) transport.loopMode.get()); return true;
        case ids::moveLoopRightAtEnd: transport.MoveLoopRegion (true, (int) transport.loopMode.get()); return true;

        // The arguments are toCurrent, startEdge and expand: false here means adjust an edge of
        // the existing loop rather than loop the current unit.
        case ids::expandLoopStartToPreviousBar: setLoopByBar (false, true, true); return true;
        case ids::expandLoopEndToNextBar: setLoopByBar (false, false, true); return true;
        case ids::reduceLoopStartToNextBar: setLoopByBar (false, true, false); return true;
        case ids::reduceLoopEndToPreviousBar: setLoopByBar (false, false, false); return true;
        case ids::expandLoopStartToPreviousSection: setLoopBySection (false, true, true); return true;
        case ids::expandLoopEndToNextSection: setLoopBySection (false, false, true); return true;
        case ids::reduceLoopStartToNextSection: setLoopBySection (false, true, false); return true;
        case ids::reduceLoopEndToPreviousSection: setLoopBySection (false, false, false); return true;
        case ids::expandLoopStartToPreviousSubSection: setLoopBySubSection (false, true, true); return true;
        case ids::expandLoopEndToNextSubSection: setLoopBySubSection (false, false, true); return true;
        case ids::reduceLoopStartToNextSubSection: setLoopBySubSection (false, true, false); return true;
        case ids::reduceLoopEndToPreviousSubSection: setLoopBySubSection (false, false, false); return true;
        case ids::expandLoopStartToPreviousNote: setLoopByNote (false, true, true); return true;
        case ids::expandLoopEndToNextNote: setLoopByNote (false, false, true); return true;
        case ids::reduceLoopStartToNextNote: setLoopByNote (false, true, false); return true;
        case ids::reduceLoopEndToPreviousNote: setLoopByNote (false, false, false); return true;

        case ids::expandLoopStartToPreviousNoteOrSub:
            reinvoke (m_asdKeysControlNotes ? ids::expandLoopStartToPreviousNote : ids::expandLoopStartToPreviousSubSection);
            return true;
        case ids::expandLoopEndToNextNoteOrSub:
            reinvoke (m_asdKeysControlNotes ? ids::expandLoopEndToNextNote : ids::expandLoopEndToNextSubSection);
            return true;
        case ids::reduceLoopStartToNextNoteOrSub:
            reinvoke (m_asdKeysControlNotes ? ids::reduceLoopStartToNextNote : ids::reduceLoopStartToNextSubSection);
            return true;
        case ids::reduceLoopEndToPreviousNoteOrSub:
            reinvoke (m_asdKeysControlNotes ? ids::reduceLoopEndToPreviousNote : ids::reduceLoopEndToPreviousSubSection);
            return true;

        // Each nudge moves one edge by one pixel's worth of time.
        case ids::expandLoopStartBit: nudgeLoopEdge (true, true); return true;
        case ids::expandLoopEndBit: nudgeLoopEdge (false, true); return true;
        case ids::reduceLoopStartBit: nudgeLoopEdge (true, false); return true;
        case ids::reduceLoopEndBit: nudgeLoopEdge (false, false); return true;
        default: return false;
    }
}

void MainComponent::applyLoop (juce::Range<float> loop)
{
    const auto s = loop.getStart();
    // The inner and outer loops are set to the same range, looping is switched on, and the start
    // point moves to the loop start.
    const auto e = juce::jmax (s, loop.getEnd());
    transport.SetLoopRegion (nullptr, s, e);
    transport.SetLoopInnerRegion ({ s, e }, nullptr);
    transport.SetLooping (true);
    transport.SetLastPlayheadStartTime (s);
}

void MainComponent::setEmptyLoopAtPlayhead()
{
    // Makes a zero-length loop at the playhead without touching the stored start point.
    const auto p = (float) transport.playheadTime.get();
    transport.SetLoopRegion (nullptr, p, p);
    transport.SetLoopInnerRegion ({ p, p }, nullptr);
    transport.SetLooping (true);
}

void MainComponent::applyEdge (juce::Range<float> inner, bool startEdge, float x, double minimumLength)
{
    const auto s = inner.getStart(), e = inner.getEnd();
    // The chosen edge moves to x. Passing the other edge collapses the loop to (x, x). Example
    // with inner 10–20: start to 12 gives 12–20, end to 8 gives (8, 8).
    const auto loop = startEdge ? (e < x ? juce::Range<float> (x, x) : juce::Range<float> (x, e))
                                : (x < s ? juce::Range<float> (x, x) : juce::Range<float> (s, x));

    // Empty loops or loops no longer than the minimum are not applied, so a collapsed edge move
    // leaves the loop unchanged.
    if (loop.getStart() < loop.getEnd() && loop.getLength() > minimumLength)
        applyLoop (loop);
}

void MainComponent::setLoopByBar (bool toCurrent, bool startEdge, bool expand)
{
    const auto list = beats.GetBeatTimings();
    const auto& b = *list;
    // With fewer than two beats there are no bars to measure, so an empty loop is made at the
    // playhead instead.
    if (b.size() < 2)
    {
        setEmptyLoopAtPlayhead();
        return;
    }

    // Bar-based loops must be longer than 0.1 to be applied.
    constexpr double minimumBar = 0.1;
    if (toCurrent)
    {
        const auto range = barRangeAt (b, transport.playheadTime.get());
        if (range.getLength() > minimumBar)
            applyLoop (range);
        return;
    }

    const auto inner = transport.loopInnerRegion.get();
    const auto edge = startEdge ? inner.getStart() : inner.getEnd();
    // Finds the bar containing x, then the bar of the beat just before it. With bars at 0, 2, 4
    // and 6, an x of 4 or of 5 both give 2; at the first beat it gives that beat's time.
    const auto startOfBarBefore = [&b] (double x)
    {
        const auto i = barStartIndex (b, x);
        return i > 0 ? b[(size_t) barStartIndex (b, b[(size_t) i - 1].time)].time : b[(size_t) juce::jmax (0, i)].time;
    };

    // Growing the start or shrinking the end moves the edge to an earlier bar; otherwise it moves
    // to the next bar start. Example with inner 4–8: grow start 2, shrink end 6, shrink start 6,
    // grow end 10.
    const float x = startEdge == expand ? startOfBarBefore (edge) : nextBarStartAfter (b, edge);
    applyEdge (inner, startEdge, x, minimumBar);
}

void MainComponent::setLoopBySection (bool toCurrent, bool startEdge, bool expand)
{
    auto& sections = TheApp::model<SectionsDataModel> ("Sections");
    // Unlike bars and notes, having no sections leaves the loop as it is.
    if (sections.m_sectionTimings.getNumChildren() == 0)
        return;

    if (toCurrent)
    {
        if (const auto range = sectionAt (false, transport.playheadTime.get()); ! range.isEmpty())
            applyLoop (range);
        return;
    }

    const auto inner = transport.loopInnerRegion.get();
    float x = 0.0f;
    if (startEdge)
        x = expand ? sections.GetSectionRangeAt (inner.getStart()).getStart() : sections.GetNextSectionStart (inner.getStart());
    else if (expand)
    {
        // Growing the end uses the next section start beyond it, or the song's length when none
        // lies beyond.
        const auto next = sections.GetNextSectionStart (inner.getEnd());
        x = next > inner.getEnd() ? next : (float) songLength();
    }
    else
        x = sections.GetSectionRangeAt (inner.getEnd()).getStart();
    applyEdge (inner, startEdge, x, 0.0);
}

void MainComponent::setLoopBySubSection (bool toCurrent, bool startEdge, bool expand)
{
    auto& sections = TheApp::model<SectionsDataModel> ("Sections");
    // No sub-sections leaves the loop as it is.
    if (sections.m_subSectionTimings.getNumChildren() == 0)
        return;

    if (toCurrent)
    {
        if (const auto range = sectionAt (true, transport.playheadTime.get()); ! range.isEmpty())
            applyLoop (range);
        return;
    }

    const auto inner = transport.loopInnerRegion.get();
    float x = 0.0f;
    if (startEdge)
        x = expand ? sections.GetSubSectionRangeAt (inner.getStart()).getStart() : sections.GetNextSubSectionStart (inner.getStart());
    else if (expand)
    {
        const auto next = sections.GetNextSubSectionStart (inner.getEnd());
        // Same rules as for sections, applied to the sub-section timings.
        x = next > inner.getEnd() ? next : (float) songLength();
    }
    else
        x = sections.GetSubSectionRangeAt (inner.getEnd()).getStart();
    applyEdge (inner, startEdge, x, 0.0);
}

void MainComponent::setLoopByNote (bool toCurrent, bool startEdge, bool expand)
{
    auto& notes = TheApp::model<NotesDataModel> ("Markers");
    // With no note markers, an empty loop is made at the playhead.
    if (notes.GetTree().getNumChildren() == 0)
    {
        setEmptyLoopAtPlayhead();
        return;
    }

    if (toCurrent)
    {
        if (const auto range = noteRangeAt (transport.playheadTime.get()); ! range.isEmpty())
            applyLoop (range);
        return;
    }

    const auto inner = transport.loopInnerRegion.get();
    const auto s = inner.getStart(), e = inner.getEnd();
    float x = 0.0f;
    if (startEdge)
    {
        const auto previous = notes.GetPreviousMarkerTime (false, s);
        // Growing the start uses the previous marker if it lies before the start, or 0; shrinking
        // it uses the next marker after the start.
        x = expand ? (previous < s ? previous : 0.0f) : notes.GetNextMarkerTime (s);
    }
    else if (expand)
    {
        const auto next = notes.GetNextMarkerTime (e);
        // Growing the end uses the next marker beyond it, or the song's length when none follows.
        x = next > e ? next : (float) songLength();
    }
    else
        x = notes.GetPreviousMarkerTime (false, e);
    applyEdge (inner, startEdge, x, 0.0);
}

void MainComponent::nudgeLoopEdge (bool startEdge, bool expand)
{
    const auto pixel = (float) getPixelTime();
    const auto inner = transport.loopInnerRegion.get();
    // Growing the start or shrinking the end moves the edge earlier. Example with a pixel of 0.02
    // and inner 10–20: shrink end gives 19.98.
    const auto outward = startEdge == expand ? -pixel : pixel;
    applyEdge (inner, startEdge, (startEdge ? inner.getStart() : inner.getEnd()) + outward, 0.0);
}

void MainComponent::toggleLoop (const InvocationInfo& info)
{
    const bool looping = transport.isLooping.get();
    const bool on = toggled (info, looping);

    // Switching on with no loop region and with beats present creates a default loop first.
    if (! looping && transport.loopRegion.get().isEmpty() && beats.HasBeats())
    {
        const auto list = beats.GetBeatTimings();
        const auto& b = *list;
        const auto i = barStartIndex (b, transport.playheadTime.get());
        // The default loop starts at the bar containing the playhead and spans four bars; for
        // example, bar 7 runs to bar 11's start.
        const auto bar = b[(size_t) i].bar;
        const auto start = barTime (b, bar);
        auto end = barTime (b, bar + 4);
        // Near the song's end four bars are not there: the loop runs to the last bar line instead of collapsing.
        if (end < 0.0f)
            end = b.back().time;
        end = juce::jmax (start, end);
        transport.SetLoopInnerRegion ({ start, end }, nullptr);
        transport.SetLoopRegion (nullptr, start, end);
        // The inner loop is set before the outer one here, and the start point moves to the loop
        // start.
        transport.SetLastPlayheadStartTime (start);
    }

    transport.SetLooping (on);
}

void MainComponent::loopUnit (const InvocationInfo& info, juce::Range<float> unit, const std::function<void()>& setLoop)
{
    const auto inner = transport.loopInnerRegion.get();
    // The unit counts as already looped when both inner edges lie within 0.0001 of the unit's
    // edges.
    const bool sameLoop = std::abs (inner.getStart() - unit.getStart()) < 0.0001f && std::abs (inner.getEnd() - unit.getEnd()) < 0.0001f;
    // Pressing a unit's loop command again while that same unit loops switches looping off; on a
    // different unit it moves the loop there. A set-state press follows the key.
    const bool on = info.invocationMethod == ids::setStateInvocation ? info.isKeyDown : (! transport.isLooping.get() || ! sameLoop);

    // The loop is set only when switching on; switching off keeps the existing region.
    if (on)
        setLoop();
    transport.SetLooping (on);
}

void MainComponent::loopBar (int invocationMethod, bool keyDown)
{
    // Rebuilds an invocation from the passed method and key state so loopUnit can read them.
    InvocationInfo info (ids::loopBar);
    info.invocationMethod = (InvocationInfo::InvocationMethod) invocationMethod;
    info.isKeyDown = keyDown;
    loopUnit (info, barRangeAt (*beats.GetBeatTimings(), transport.playheadTime.get()), [this] { setLoopByBar (true, true, true); });
}

void MainComponent::loopSection (const InvocationInfo& info, bool sub)
{
    // The unit is the section or sub-section at the playhead, depending on sub.
    loopUnit (info, sectionAt (sub, transport.playheadTime.get()),
              [this, sub]
              {
                  if (sub)
                      setLoopBySubSection (true, true, true);
                  else
                      setLoopBySection (true, true, true);
              });
}

void MainComponent::loopBetweenNotes (const InvocationInfo& info)
{
    // The unit runs from the note marker at the playhead to the next one.
    loopUnit (info, noteRangeAt (transport.playheadTime.get()), [this] { setLoopByNote (true, true, true); });
}

void MainComponent::getZoomToFitRange (juce::CommandID commandID, double time)
{
    juce::Range<float> range;
    if (commandID == ids::zoomToFitLoop)
        range = transport.loopRegion.get();
    else if (commandID == ids::zoomToFitNotes)
        range = noteRangeAt (time);
    else if (commandID == ids::zoomToFitSection)
    {
        auto* area = getWorkArea();
        // Zooms to the sub-section only when the sub-section track is the work area's active
        // track; otherwise to the section.
        const bool sub = area != nullptr && area->getSubSectionTrack() != nullptr
                         && area->getActiveTrack() == static_cast<TrackBaseComponent*> (area->getSubSectionTrack());
        range = sectionAt (sub, time);
    }
    else
        return;

    // An empty range, such as no loop or no unit at the time, leaves the view unchanged.
    if (range.getStart() == range.getEnd())
        return;

    const auto start = (double) range.getStart(), end = (double) range.getEnd();
    // Adds 2.5% of the range on each side; for example, 40–60 gives a margin of 0.5 and a view of
    // 39.5–60.5.
    const auto margin = (end - start) * 0.025;
    // The end margin is capped at the song's length, and the end is never placed before the start.
    viewArea.SetVisibleRange (nullptr, { start - margin, juce::jmax (end + juce::jmin (margin, songLength()), start - margin) });
}
