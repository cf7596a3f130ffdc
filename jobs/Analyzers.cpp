/*
 * Parses text label and beat files into marker trees and bar timings, offers the analysis,
 * tempo-edit and stem commands to the application's command manager, starts beat, chord and
 * section analyses through the function objects in jobStarters, and applies their results either
 * to the song's models or to a freshly made reference lane. Each analysis is guarded by its
 * computing flag: a compute method sets it, the job's callback passes the result to the matching
 * handler, and the handler clears it once a status from isResultStatus arrives. Every flag change,
 * and every change of algorithmsIdle, makes the command manager re-query getCommandInfo, which
 * greys out commands while their analysis runs. Callbacks capture a RunSong so that a result
 * arriving after its song was closed or replaced is discarded but still clears its flag and lane.
 */
#include "jobs/Analyzers.h"
#include "jobs/BarReferenceMarkerTrack.h"
#include "jobs/ChordReferenceMarkerTrack.h"
#include "jobs/ExtraMarkerTrack.h"
#include "jobs/ExtraSectionMarkerTrack.h"

#include "analysis/beats/ApplyDetectedBeats.h"
#include "analysis/sections/SectionDetectJob.h"
#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/SongDocument.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/Identifiers.h"
#include "models/KeyEstimation.h"
#include "models/ChordNames.h"
#include "stems/AudioStemController.h"
#include "ui/workspace/MixPanel.h"
#include "ui/workspace/WaveformWorkArea.h"

#include <cstdlib>
#include <limits>
#include <string>

// The flag is read by getCommandInfo, so the refresh that follows is what makes menus and buttons
// reflect the new state.
void Analyzers::SetAlgorithmsIdle (bool idle)
{
    algorithmsIdle = idle;
    refreshCommandStates();
}

// When there is no application object, nothing is refreshed.
void Analyzers::refreshCommandStates()
{
    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}

//==============================================================================
namespace
{
// One colour given to every marker that ReadLabelFile builds, sections and chords alike.
const juce::String beige = juce::Colour (0xfff5f5dc).toString(); // "fff5f5dc"

// Reads a float at pos (skipping white space first), as the C library does; false when none is there.
bool readFloat (const char*& pos, float& value)
{
    // strtof leaves end at the first character that is not part of the number, so pos moves past
    // it; for " 1.5 2.0 A:min" the value is 1.5 and pos is left at " 2.0 A:min".
    char* end = nullptr;
    value = std::strtof (pos, &end);
    if (end == pos)
        return false;
    pos = end;
    return true;
}

// Splits on '\n' only, so a '\r' before it stays at the end of the line. A final newline adds no
// empty line ("a\nb\n" gives "a", "b"), but a blank line in the middle does ("a\n\nb" gives "a",
// "", "b").
std::vector<std::string> linesOf (const juce::File& file)
{
    std::vector<std::string> lines;
    const auto text = file.loadFileAsString().toStdString(); // missing, unreadable or a folder: empty
    size_t start = 0;
    while (start < text.size())
    {
        auto end = text.find ('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
    return lines;
}

juce::ValueTree makeMarker (double start, double end, const std::string& label)
{
    return juce::ValueTree (IDs::Marker, { { IDs::startTime, start },
                                           { IDs::endTime, end },
                                           { IDs::markerText, juce::String::fromUTF8 (label.c_str()) } });
}
} // namespace

// The extension test is case-sensitive and also matches longer extensions containing "sec"; folder
// names are lower-cased first, so a folder "Sections" counts. Every ancestor up to, but not
// including, the root is tested.
bool Analyzers::IsSectionLabelFile (const juce::File& file)
{
    if (file.getFileExtension().contains ("sec"))
        return true;

    for (auto folder = file.getParentDirectory();; folder = folder.getParentDirectory())
    {
        // Stops at the root, or where a folder is its own parent, so the walk always ends.
        if (folder.isRoot() || folder == folder.getParentDirectory())
            return false;
        const auto name = folder.getFileNameWithoutExtension().toLowerCase();
        if (name.contains ("section") || name.contains ("seglab") || name.contains ("segment"))
            return true;
    }
}

// Each usable line is "start end label". For sections every line becomes a marker. For chords,
// consecutive lines with the same label merge into one marker: "0 1 C", "1 2 C", "2 3 G" give C
// from 0 to 2 and G from 2 to 3. A line with an empty label never yields a chord marker, but it
// still ends the run before it.
juce::ValueTree Analyzers::ReadLabelFile (const juce::File& file)
{
    const bool sections = IsSectionLabelFile (file);
    juce::ValueTree tree (sections ? IDs::SectionTimings : IDs::Chords);

    // The chord run being merged; it is written out only when a different label arrives, or after
    // the last line.
    struct Pending { std::string label; double start = 0.0, end = 0.0; } pending;

    for (const auto& line : linesOf (file))
    {
        const char* pos = line.c_str();
        // Times are parsed as floats, then widened to double when the marker is made.
        float start = 0.0f, end = 0.0f;
        if (! readFloat (pos, start) || ! readFloat (pos, end))
            continue; // blank, header or comment line
        // Whatever follows the two numbers, trimmed, is the label.
        std::string label (pos);
        trimInPlace (label);

        if (sections)
        {
            tree.appendChild (makeMarker (start, end, label), nullptr);
            continue;
        }

        // Also true for empty labels while nothing is pending, which only stretches an unlabelled
        // run that is never written.
        if (label == pending.label)
        {
            pending.end = end;
            continue;
        }
        if (! pending.label.empty())
            tree.appendChild (makeMarker (pending.start, pending.end, pending.label), nullptr);
        pending = { label, start, end };
    }
    // The last chord run has no following label to flush it, so it is written here.
    if (! sections && ! pending.label.empty())
        tree.appendChild (makeMarker (pending.start, pending.end, pending.label), nullptr);

    // The colour is set after the loop so that it reaches every marker built in either mode.
    tree.setProperty (IDs::LabFilename, file.getFullPathName(), nullptr);
    for (auto child : tree)
        child.setProperty (IDs::markerColor, beige, nullptr);
    return tree;
}

// Each line is "time [number]"; times and numbers always grow together, so they keep equal
// lengths. "0.5 3" gives time 0.5 and number 3; "0.5" or "0.5 x" gives number -1.
Analyzers::BeatFileContents Analyzers::ReadBeatFile (const juce::File& file)
{
    BeatFileContents beats;
    for (const auto& line : linesOf (file))
    {
        const char* pos = line.c_str();
        float time = 0.0f;
        if (! readFloat (pos, time))
            continue; // empty, white space only, header or comment
        char* end = nullptr;
        const auto number = std::strtol (pos, &end, 10);
        beats.times.push_back (time);
        beats.numbers.push_back (end == pos ? -1 : (int) number);
    }
    return beats;
}

// At each beat numbered 1, the number of the beat before it is the length of the bar that just
// ended. A signature is added whenever that length differs from the last one, starting where that
// bar began. For numbers 1 2 3 4 1 2 3 1 at times 0 to 7, it adds a 4-beat signature at 0 and a
// 3-beat one at 4; the final bar, which no later downbeat closes, adds nothing.
std::vector<TimeSignature> Analyzers::TimeSignaturesFromBeatNumbers (const BeatFileContents& beats)
{
    std::vector<TimeSignature> signatures;
    int length = -1;
    double barStart = 0.0;
    for (size_t j = 0; j < beats.times.size(); ++j)
    {
        if (beats.numbers[j] != 1)
            continue;
        // A downbeat on the very first line gives -1, which equals the starting length, so it adds
        // nothing. A file opening mid-bar (3 4 1) adds a 4-beat signature at 0.0, because barStart
        // has not been set yet.
        const int previous = j == 0 ? -1 : beats.numbers[j - 1];
        if (previous != length)
        {
            signatures.push_back ({ barStart, previous, 4, -1, false });
            length = previous;
        }
        barStart = beats.times[j];
    }
    return signatures;
}

// Counts beats and starts a bar at every count of 1, numbering bars 1, 2, 3 in order. With
// numbers, the count starts from the first beat's number, so a first beat numbered 3 in 4/4 puts
// the first bar on the third beat. The first signature applies from the first beat whatever its
// start time; without signatures, bars have four beats. For six beats at 0 to 5 in 4/4 and no
// numbers, bars 1 and 2 start at 0 and 4.
BeatTimings Analyzers::BarsFromBeats (const BeatFileContents& beats, bool useNumbers, const std::vector<TimeSignature>& signatures)
{
    // The change time used once the signatures run out, so the test below never fires again.
    constexpr auto never = std::numeric_limits<double>::max();
    BeatTimings bars;
    if (beats.times.empty())
        return bars;

    int beatInBar = useNumbers ? beats.numbers.front() : 1;
    int beatsPerBar = signatures.empty() ? 4 : signatures.front().numerator;
    size_t nextIndex = 1;
    double nextChange = nextIndex < signatures.size() ? signatures[nextIndex].startTime : never;

    for (const auto t : beats.times)
    {
        // A beat at or after a signature's start switches to its length and restarts the count, so
        // that beat always opens a bar.
        if (t >= nextChange)
        {
            beatsPerBar = signatures[nextIndex].numerator;
            ++nextIndex;
            nextChange = nextIndex < signatures.size() ? signatures[nextIndex].startTime : never;
            beatInBar = 1;
        }
        if (beatInBar == 1)
            bars.push_back ({ (float) t, (int32_t) bars.size() + 1, 1, 0 });
        beatInBar = beatInBar == beatsPerBar ? 1 : beatInBar + 1;
    }
    return bars;
}

//==============================================================================
// The commands.

namespace
{
TheApp& app()
{
    // Requires the application object to exist.
    return *TheApp::getApp();
}

// The open song's undo manager; null while no song is open.
juce::UndoManager* songUndoManager()
{
    auto& document = app().m_songDocument;
    return document != nullptr ? &document->m_undoManager : nullptr;
}

void beginTransaction (juce::UndoManager* undo, const juce::String& name)
{
    if (undo != nullptr)
        undo->beginNewTransaction (name);
}

// Gives the fallback when there are no settings or the key is absent.
juce::var setting (const juce::Identifier& key, const juce::var& fallback)
{
    auto& settings = app().m_settings;
    return settings != nullptr ? settings->m_appSettings.getProperty (key, fallback) : fallback;
}

void addReferenceLane (std::shared_ptr<ExtraMarkerTrack> lane, const juce::String& title)
{
    if (auto* workArea = WaveformWorkArea::getActive())
        workArea->addReferenceTrack (std::move (lane), title);
}

// Only a non-null lane is removed, and only when a work area is active.
void removeReferenceLane (ExtraMarkerTrack* lane)
{
    if (lane != nullptr)
        if (auto* workArea = WaveformWorkArea::getActive())
            workArea->removeReferenceTrack (lane);
}

BarTrack* barsLane()
{
    auto* workArea = WaveformWorkArea::getActive();
    return workArea != nullptr ? workArea->getBarTrack() : nullptr;
}

// These three callback statuses end a run; every handler below ignores any other status and leaves
// its computing flag set.
bool isResultStatus (int status)
{
    return status == 1 || status == 2 || status == 3;
}

void setFlag (bool& flag, bool value)
{
    // Every change to a computing flag goes through here, so command enablement follows it at
    // once.
    flag = value;
    Analyzers::refreshCommandStates();
}

/** The song a re-analysis was started for. Its result belongs to that song only: when the song was
    closed or replaced meanwhile, the run counts as stopped (its undo manager is gone too). */
struct RunSong
{
    // Captured when the job starts: the raw pointer identifies the song, and the weak pointer
    // tells a replacement song at the same address from the original.
    RunSong() : document (app().m_songDocument.get()), weak (app().m_songDocument) {}

    bool isStillOpen() const
    {
        auto* application = TheApp::getApp();
        // A run started with no song open stays "open" only while there is still no song.
        return application != nullptr && application->m_songDocument.get() == document && (document == nullptr || ! weak.expired());
    }

    // The undo manager of the song captured at start, used only after isStillOpen has been
    // checked.
    juce::UndoManager* undoManager() const { return document != nullptr ? &document->m_undoManager : nullptr; }

    SongDocument* document;
    std::weak_ptr<SongDocument> weak;
};

// The time of the first beat when it starts bar 0; -1 otherwise; 0 without beats.
float firstBarStart (const BeatsDataModel& beats)
{
    // Bar 0 is taken as the first bar; the shift commands ask whether its start can move by one
    // beat.
    const auto timings = beats.GetBeatTimings();
    if (timings == nullptr || timings->empty())
        return 0.0f;
    return timings->front().bar == 0 ? timings->front().time : -1.0f;
}
} // namespace

void Analyzers::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // getCommandInfo and perform both filter on this list, so a new command must be added here as
    // well as to their switches.
    commands.addArray ({ rerunAllCommand, reanalyzeSectionsCommand, reanalyzeBeatsCommand, reanalyzeChordsCommand,
                         reanalyzeKeyCommand, halveBpmCommand, doubleBpmCommand, shiftBeatsLeftCommand, shiftBeatsRightCommand,
                         editBarTimesCommand, editFixedBpmCommand, modifyLoopBarsCommand, toggleStemsCommand,
                         generateStemsCommand, saveStemsCommand, revealStemsCommand });
}

bool Analyzers::getCommandInfo (int commandID, juce::ApplicationCommandInfo& info)
{
    juce::Array<juce::CommandID> ours;
    getAllCommands (ours);
    if (! ours.contains (commandID))
        return false; // asks no model: the application's own commands are looked at before the models exist

    const auto& transport = TheApp::model<TransportModel> ("Transport");
    const auto& beats = TheApp::model<BeatsDataModel> ("Bars");
    const auto& stems = TheApp::model<StemsDataModel> ("Stems");
    const bool loaded = transport.playState.get() != TransportModel::PlayState::NoSource;
    // Analyses and grid edits need a loaded source and the algorithms idle; beat edits also need
    // no beat analysis running.
    const bool free = loaded && algorithmsIdle;
    const bool beatsFree = free && ! computingBeats;
    auto* lane = barsLane();

    const auto set = [&info] (const char* name, const char* description, bool enabled, const char* category = "Analyzers")
    {
        info.setInfo (name, description, category, 0);
        info.setActive (enabled);
    };

    switch (commandID)
    {
        case reanalyzeSectionsCommand: set ("Re-Analyze Sections", "", free && ! computingSections); break;
        case reanalyzeBeatsCommand:    set ("Re-Analyze beats", "", beatsFree); break;
        case reanalyzeChordsCommand:   set ("Re-Analyze Chords", "", free && ! computingChords); break;
        case reanalyzeKeyCommand:      set ("Re-Analyze Key", "", free && ! computingKey); break;
        case rerunAllCommand:
            // Re-running everything is refused while any single analysis is still running.
            set ("Re-run all algorithms", "", free && ! (computingSections || computingBeats || computingChords || computingKey));
            break;
        case toggleStemsCommand: set ("Toggle Stem activation", "", loaded, "Tools"); break;
        case generateStemsCommand:
            set ("Generate Stems", "", loaded && stems.m_generatedStems && ! stems.m_generating && ! stems.m_saving);
            break;
        case saveStemsCommand: set ("Save Stems", "", loaded && ! stems.m_generating && ! stems.m_stemsSaved); break;
        case revealStemsCommand:
            set ("Open Folder Containing Stems", "", loaded && stems.m_generatedStems && stems.m_mixer != nullptr);
            break;
        case halveBpmCommand:
            // Requires an average of at least 40 BPM, so halving gives at least 20, and exactly
            // one time signature marker.
            set ("Halve BPM", "Cut in half the current bpm rate",
                 beatsFree && beats.GetAvgBpm() >= 40.0f
                     && TheApp::model<TimeSignatureDataModel> ("TimeSignatures").GetTree().getNumChildren() == 1);
            break;
        case doubleBpmCommand: set ("Double BPM", "Double the current bpm rate", beatsFree && beats.GetAvgBpm() < 200.0f); break;
        case shiftBeatsLeftCommand:
        case shiftBeatsRightCommand:
        {
            const bool left = commandID == shiftBeatsLeftCommand;
            const auto step = beats.GetFirstBeatDuration();
            // t0 is -1 when the first beat does not start bar 0, so the test then asks about a
            // position near -1 seconds.
            const auto t0 = firstBarStart (beats);
            set (left ? "Shift Beats Left" : "Shift Beats Right",
                 left ? "Bump the calculated beats one beat to the left (earlier in time)"
                      : "Bump the calculated beats one beat to the right (later in time)",
                 beatsFree && beats.CanMoveBarStart (0, left ? t0 - step : t0 + step));
            break;
        }
        case editBarTimesCommand:
            set ("Edit bar times", "Enter bar edit mode where individual bar lines may be repositioned", beatsFree && lane != nullptr);
            info.setTicked (lane != nullptr && lane->m_editBarTimes);
            break;
        case editFixedBpmCommand:
            set ("Edit as fixed bpm", "Enter mode where all bars can be interactively modified to a designated length", beatsFree);
            info.setTicked (lane != nullptr && lane->m_editFixedBpm);
            break;
        case modifyLoopBarsCommand:
            set ("Modify bars in loop region", "Display the dialog to change the number of bars in a loop region",
                 beatsFree && transport.isLooping.get());
            break;
        default:
            return false;
    }

    // Nothing analyses or edits the grid while the count-in counts.
    if (TheApp::model<MetronomeDataModel> ("Metronome").m_countInRunning)
        info.setActive (false);

    return true;
}

bool Analyzers::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    juce::Array<juce::CommandID> ours;
    getAllCommands (ours);
    if (! ours.contains (info.commandID))
        return false;

    auto& application = app();
    auto* undo = songUndoManager();
    auto& beats = TheApp::model<BeatsDataModel> ("Bars");
    auto& stems = TheApp::model<StemsDataModel> ("Stems");

    switch ((int) info.commandID)
    {
        case reanalyzeSectionsCommand: computeSections (TheApp::model<SectionsDataModel> ("Sections").analyzeIntoNewTrack); break;
        case reanalyzeBeatsCommand:    computeBeats (application.beatAnalysisOption, beats.analyzeIntoNewTrack); break;
        case reanalyzeChordsCommand:
            computeChords (application.chordAnalysisOption, TheApp::model<ChordsDataModel> ("Chords").GetAnalyzeIntoNewTrack(),
                           setting (IDs::ChordModel, "Best").toString().toStdString());
            break;

        case reanalyzeKeyCommand:
        {
            // Key estimation runs at once on this thread; the flag is set and cleared around it
            // only so that command states refresh.
            if (computingKey)
                break;
            setFlag (computingKey, true);
            const auto chords = TheApp::model<ChordsDataModel> ("Chords").GetChordsTree();
            // With fewer than two chords no key is estimated and the key stays as it was.
            if (chords.getNumChildren() >= 2)
                computeKey (chords);
            setFlag (computingKey, false);
            break;
        }

        case rerunAllCommand:
            if (! computingSections && ! application.m_shuttingDown && application.m_songDocument != nullptr)
                application.m_songDocument->runAllAlgorithms (true);
            break;

        case toggleStemsCommand:
        {
            // When invoked through the stems model's state method, the key state gives the target
            // state; otherwise the command flips the current state.
            const bool active = (int) info.invocationMethod == StemsDataModel::stateInvocationMethod ? info.isKeyDown
                                                                                                    : ! stems.m_stemsEnabled.get();
            stems.LoadGeneratedStems (active, false, true);
            break;
        }

        case generateStemsCommand:
            if (application.m_stemController != nullptr)
                if (auto* panel = application.m_stemController->getPanel())
                    panel->ShowGenerateStemsDialog();
            break;

        case saveStemsCommand: stems.saveCurrentStems(); break;

        case revealStemsCommand:
            if (const auto folder = StemsDataModel::getStemFolder (true); ! folder.empty())
                revealFolder (juce::File (juce::String::fromUTF8 (folder.c_str())));
            break;

        case halveBpmCommand:
            // The BPM change and its undo entries go into this named step.
            beginTransaction (undo, "Halve BPM");
            beats.HalveBpm (undo);
            beginTransaction (undo, {}); // the next edit is a step of its own
            break;

        case doubleBpmCommand:
            beginTransaction (undo, "Double BPM");
            beats.DoubleBpm (undo);
            break;

        case shiftBeatsLeftCommand:
        case shiftBeatsRightCommand:
        {
            const bool left = (int) info.commandID == shiftBeatsLeftCommand;
            beginTransaction (undo, left ? "Shift Beats Left" : "Shift Beats Right");
            beats.ShiftBeats (left ? -1 : 1, undo);
            break;
        }

        // The bars lane's own menu items switch its modes.
        case editBarTimesCommand:
            if (auto* lane = barsLane())
                lane->popupMenuResult (BarTrack::editBarTimesItem);
            break;
        case editFixedBpmCommand:
            if (auto* lane = barsLane())
                lane->popupMenuResult (BarTrack::editFixedBpmItem);
            break;
        case modifyLoopBarsCommand:
            if (auto* lane = barsLane())
                lane->ShowBarEditorForLoopedRegions();
            break;

        default:
            return false;
    }

    return true;
}

//==============================================================================
void Analyzers::computeBeats (int beatOption, bool intoReferenceLane)
{
    // A beat analysis already running makes this a no-op; beatsAnalysed clears the flag.
    if (computingBeats)
        return;
    setFlag (computingBeats, true);

    auto& audio = TheApp::model<AudioDataModel> ("Audio");
    // The analysis works on the song's mono 11 kHz audio and is also given the primary source.
    auto monoAudio = audio.GetMonoAudio11k();
    std::shared_ptr<juce::PositionableAudioSource> source = audio.primarySource;

    std::shared_ptr<BarReferenceMarkerTrack> lane;
    std::string jobName;
    if (intoReferenceLane && WaveformWorkArea::getActive() != nullptr)
    {
        // The lane is made and shown before the job starts, and its task name filter is passed as
        // the job name.
        lane = makeBarReference (songUndoManager());
        jobName = lane->lane->getTaskNameFilter();
        addReferenceLane (lane, "bars");
    }

    jobStarters.beats (std::move (monoAudio), std::move (source), beatOption, jobName,
                       [run = RunSong(), lane] (juce::ValueTree, std::shared_ptr<std::vector<double>> times, float,
                                                BarDetectorTask::CallbackStatus status)
                       {
                           // When the song has gone, a result status still reaches the handler as
                           // aborted with no undo manager, so the flag is cleared and the lane
                           // removed; other statuses are dropped.
                           if (run.isStillOpen())
                               beatsAnalysed (run.undoManager(), lane, std::move (times), status);
                           else if (isResultStatus ((int) status))
                               beatsAnalysed (nullptr, lane, {}, BarDetectorTask::CallbackStatus::aborted);
                       });
}

void Analyzers::computeChords (int chordOption, bool intoReferenceLane, std::string chordModelName)
{
    // Same guard as computeBeats; chordsAnalysed clears the flag.
    if (computingChords)
        return;
    setFlag (computingChords, true);

    std::shared_ptr<ChordReferenceMarkerTrack> lane;
    std::string jobName;
    if (intoReferenceLane && WaveformWorkArea::getActive() != nullptr)
    {
        lane = makeChordReference();
        jobName = lane->lane->getTaskNameFilter();
        addReferenceLane (lane, "chords");
    }

    const auto& chords = TheApp::model<ChordsDataModel> ("Chords");
    // The chord job also gets the current beat times and the estimated tuning and cents offset.
    jobStarters.chords (TheApp::model<AudioDataModel> ("Audio").GetMonoAudio11k(), chordOption, std::move (chordModelName),
                        TheApp::model<BeatsDataModel> ("Bars").GetBeatTimes(), jobName, chords.GetEstimatedTuning(),
                        chords.GetEstimatedCentsOff(),
                        [run = RunSong(), intoReferenceLane, lane] (const juce::ValueTree& tree, ChordEstimatorTask::CallbackStatus status)
                        {
                            if (run.isStillOpen())
                                chordsAnalysed (run.undoManager(), intoReferenceLane, lane, tree, status);
                            else if (isResultStatus ((int) status))
                                chordsAnalysed (nullptr, intoReferenceLane, lane, {}, ChordEstimatorTask::CallbackStatus::cancelled);
                        });
}

void Analyzers::computeSections (bool intoReferenceLane)
{
    if (computingSections)
        return;
    setFlag (computingSections, true);

    // Algorithm values above 1 use SectionDetectJob; 0 and 1 use the hierarchy detection, with
    // labels only for 0.
    const auto algorithm = app().sectionAlgorithm;
    const auto& chords = TheApp::model<ChordsDataModel> ("Chords");
    const double tuning = chords.GetEstimatedTuning();
    const float centsOff = chords.GetEstimatedCentsOff();

    std::shared_ptr<ExtraSectionMarkerTrack> lane;
    if (intoReferenceLane && WaveformWorkArea::getActive() != nullptr)
    {
        lane = makeSectionReference();
        addReferenceLane (lane, "sections");
    }

    if (algorithm > 1)
    {
        auto name = lane != nullptr ? juce::String (lane->lane->getTaskNameFilter()) : juce::String();
        // Without a lane, or when its filter is empty, the default job name is used.
        jobStarters.sections (name.isEmpty() ? juce::String (SectionLsdDetectTask::defaultJobName) : name, algorithm, tuning, centsOff,
                              [run = RunSong(), intoReferenceLane, lane] (juce::ValueTree& tree, SectionDetectTask::CallbackStatus status)
                              {
                                  if (run.isStillOpen())
                                      sectionsDetected (run.undoManager(), intoReferenceLane, lane, tree, status);
                                  else if (isResultStatus ((int) status))
                                      sectionsDetected (nullptr, intoReferenceLane, lane, {}, SectionDetectTask::CallbackStatus::Cancelled);
                              });
        return;
    }

    auto& beats = TheApp::model<BeatsDataModel> ("Bars");
    // The beats per bar are read at 1.0 seconds into the song.
    jobStarters.sectionHierarchy (TheApp::model<AudioDataModel> ("Audio").GetMonoAudio11k(), beats.GetBeatTimes(),
                                  TheApp::model<TimeSignatureDataModel> ("TimeSignatures").GetBeatsPerBarAt (1.0), sectionParams (algorithm),
                                  beats.GetAvgBpm(), tuning, centsOff,
                                  [run = RunSong(), intoReferenceLane, lane] (juce::ValueTree& tree, SectionLsdDetectTask::CallbackStatus status)
                                  {
                                      if (run.isStillOpen())
                                          sectionHierarchyDetected (run.undoManager(), intoReferenceLane, lane, tree, status);
                                      else if (isResultStatus ((int) status))
                                          sectionHierarchyDetected (nullptr, intoReferenceLane, lane, {},
                                                                    SectionLsdDetectTask::CallbackStatus::Cancelled);
                                  });
}

void Analyzers::computeKey (const juce::ValueTree& chordsTree)
{
    auto& chords = TheApp::model<ChordsDataModel> ("Chords");
    auto* undo = songUndoManager();
    // The key comes from the chords tree and is turned into a name before the transaction begins.
    auto name = juce::String (keyIndexToName (estimateKeyFromChords (chordsTree)));
    beginTransaction (undo, "Analyze Key");
    // The transpose is reset to 0 and the key set in the same "Analyze Key" step.
    chords.SetPitchTranspose (0, undo);
    chords.SetKey (name, false, false, undo);
}

SectionLsdParams Analyzers::sectionParams (int algorithm)
{
    SectionLsdParams params; // 7, 1, 13, 1, 128, 13, true, -1, false, 5, ..., 1, -1, 10, 30
    // Only labelSections depends on the algorithm; every other parameter keeps the struct's
    // defaults.
    params.labelSections = algorithm == 0;
    return params;
}

// The compute methods call only through jobStarters, so whatever is stored there decides how jobs
// are started; these versions start the real tasks.
Analyzers::JobStarters Analyzers::realJobStarters()
{
    JobStarters starters;
    starters.beats = [] (auto monoAudio, auto source, int option, std::string jobName, BarDetectorTask::Callback callback)
    { BarDetectorTask::Start (std::move (monoAudio), std::move (source), {}, option, std::move (jobName), std::move (callback)); };

    starters.chords = [] (auto monoAudio, int option, std::string modelName, auto beatTimes, std::string jobName, float tuning,
                          float centsOff, ChordEstimatorTask::Callback callback)
    {
        ChordEstimatorTask::Start (std::move (monoAudio), {}, option, std::move (modelName), std::move (beatTimes), std::move (jobName),
                                   tuning, centsOff, std::move (callback));
    };

    starters.sectionHierarchy = [] (auto monoAudio, auto beatTimes, int beatsPerBar, const SectionLsdParams& params, float averageBpm,
                                    double tuning, float centsOff, SectionLsdDetectTask::Callback callback)
    {
        // The hierarchy job always gets an empty job name, so the reference lane's filter is not
        // used for it.
        std::string jobName;
        SectionLsdDetectTask::Start (std::move (monoAudio), std::move (beatTimes), beatsPerBar, 0, -1.0f, params, {}, averageBpm, tuning,
                                     centsOff, jobName, std::move (callback));
    };

    // The older detection reads the song's audio and beats itself; it has a single algorithm.
    starters.sections = [] (juce::String jobName, int, double tuning, float centsOff, SectionDetectTask::Callback callback)
    { app().getJobPool().AddJob (std::make_unique<SectionDetectJob> (jobName, tuning, centsOff, std::move (callback))); };

    return starters;
}

//==============================================================================
void Analyzers::beatsAnalysed (juce::UndoManager* undo, std::shared_ptr<BarReferenceMarkerTrack> lane,
                               std::shared_ptr<std::vector<double>> beatTimes, BarDetectorTask::CallbackStatus status)
{
    if (! isResultStatus ((int) status))
        return;

    if (status == BarDetectorTask::CallbackStatus::finished)
    {
        std::vector<double> times;
        if (beatTimes != nullptr)
            times = *beatTimes;
        // Each detected time is moved by beatTimeOffset before it is applied.
        for (auto& t : times)
            t += beatTimeOffset;

        beginTransaction (undo, "Analyze Beats");
        const auto chords = TheApp::model<ChordsDataModel> ("Chords").GetChordsTree();
        const auto sections = TheApp::model<SectionsDataModel> ("Sections").m_sectionTimings;

        const auto signatures = TheApp::model<TimeSignatureDataModel> ("TimeSignatures").GetTimeSignatures();
        // A one-element array, so its begin and end form a range holding just the first
        // signature's numerator, or 4 when there are none.
        const int32_t numerator[] { signatures.empty() ? 4 : signatures.front().numerator };

        // The time signature lane's markers are all deleted before the new beats are applied.
        if (auto* workArea = WaveformWorkArea::getActive())
            if (auto* timeSigLane = workArea->getTimeSigTrack())
                timeSigLane->deleteAllMarkers();

        // Chords and sections are passed along with the new beats so that ApplyDetectedBeats can
        // update them in the same step.
        ApplyDetectedBeats (times, std::begin (numerator), std::end (numerator), &chords, sections, undo);
    }
    else
    {
        // A result status other than finished removes the reference lane made for this run.
        removeReferenceLane (lane.get());
    }

    setFlag (computingBeats, false);
}

void Analyzers::chordsAnalysed (juce::UndoManager* undo, bool intoReferenceLane, std::shared_ptr<ChordReferenceMarkerTrack> lane,
                                juce::ValueTree chords, ChordEstimatorTask::CallbackStatus status)
{
    if (! isResultStatus ((int) status))
        return;

    if (status == ChordEstimatorTask::CallbackStatus::finished)
    {
        // "Analyze Key" renames the step before anything is recorded: key, transpose and chords are one step.
        beginTransaction (undo, "Analyze Chords");
        // computeKey begins "Analyze Key" before recording anything, so the key, the transpose and
        // the chords below form one undo step under that name.
        computeKey (chords);

        // The chord label set, when present, is applied to the markers before they are stored
        // anywhere.
        if (auto& chordSet = app().m_labelSets.m_chordSet)
            chordSet->ApplyToMarkers (chords);

        // A reference lane gets the chords only; the song's chords and chord lane stay untouched.
        if (intoReferenceLane)
        {
            if (lane != nullptr)
                lane->lane->setMarkerTree (chords, undo);
        }
        else
        {
            TheApp::model<ChordsDataModel> ("Chords").SetChords (chords, undo);

            auto* workArea = WaveformWorkArea::getActive();
            if (auto* chordLane = workArea != nullptr ? workArea->getChordTrack() : nullptr)
            {
                // Simplifying is done when the setting is 2 or below, 2 when unset; tidying is on
                // unless switched off.
                if ((int) setting (IDs::SimplifyChords, 2) <= 2)
                    chordLane->SimplifyChords (false, true);
                if ((bool) setting (IDs::AutoTidyChords, true))
                    chordLane->tidyUpTimings (7, false);
            }
        }
    }
    else
    {
        removeReferenceLane (lane.get());
    }

    setFlag (computingChords, false);
}

void Analyzers::sectionsDetected (juce::UndoManager* undo, bool intoReferenceLane, std::shared_ptr<ExtraSectionMarkerTrack> lane,
                                  juce::ValueTree sectionTimings, SectionDetectTask::CallbackStatus status)
{
    if (! isResultStatus ((int) status))
        return;

    if (status == SectionDetectTask::CallbackStatus::Finished)
    {
        auto& beats = TheApp::model<BeatsDataModel> ("Bars");
        // Snapping is done with no undo manager, before the transaction opens, so it changes only
        // the tree that is about to be stored.
        BeatsDataModel::SnapMarkersToGrid (beats, sectionTimings, 2, nullptr, 0.5);
        beginTransaction (undo, "Analyze Sections");

        if (auto& sectionSet = app().m_labelSets.m_sectionSet)
            sectionSet->ApplyToMarkers (sectionTimings);

        if (intoReferenceLane)
        {
            if (lane != nullptr)
            {
                // The reference lane's own sections model and its displayed markers both get the
                // result.
                lane->sections.SetSectionTimings (sectionTimings, undo);
                lane->lane->setMarkerTree (sectionTimings, undo);
            }
        }
        else
        {
            TheApp::model<SectionsDataModel> ("Sections").SetSectionTimings (sectionTimings, undo);
        }
    }
    else
    {
        removeReferenceLane (lane.get());
    }

    setFlag (computingSections, false);
}

void Analyzers::sectionHierarchyDetected (juce::UndoManager* undo, bool intoReferenceLane,
                                          std::shared_ptr<ExtraSectionMarkerTrack> lane, juce::ValueTree hierarchy,
                                          SectionLsdDetectTask::CallbackStatus status)
{
    if (! isResultStatus ((int) status))
        return;

    if (status == SectionLsdDetectTask::CallbackStatus::Finished)
    {
        // a reference lane keeps what it shows: the hierarchy has no place there
        if (! intoReferenceLane)
        {
            auto& sections = TheApp::model<SectionsDataModel> ("Sections");
            beginTransaction (undo, "Analyze Sections");
            // The hierarchy is stored first, then the default main and sub indices are chosen from
            // it, all in one step.
            sections.SetHierarchy (hierarchy, undo);
            sections.SetMainIndex (sections.GetDefaultHierarchyIndex(), undo);
            sections.SetSubIndex (sections.GetDefaultSubIndex(), undo);
        }
    }
    else
    {
        removeReferenceLane (lane.get());
    }

    setFlag (computingSections, false);
}

//==============================================================================
std::shared_ptr<ExtraSectionMarkerTrack> Analyzers::makeSectionReference()
{
    // The reference owns its own sections model, linked to the song's beats, and the lane shows
    // that model's timings.
    auto ref = std::make_shared<ExtraSectionMarkerTrack>();
    auto& beats = TheApp::model<BeatsDataModel> ("Bars");
    ref->sections.SetBeatsDataModel (&beats);
    ref->lane = std::make_unique<SectionMarkerTrack> (ref->sections.m_sectionTimings, "Sections", &TheApp::model<ViewAreaDataModel> ("ViewArea"),
                                                      &beats, &TheApp::model<TransportModel> ("Transport"),
                                                      SectionMarkerTrack::createSectionMarker, "Section");
    ref->lane->initialise();
    return ref;
}

std::shared_ptr<ChordReferenceMarkerTrack> Analyzers::makeChordReference()
{
    auto ref = std::make_shared<ChordReferenceMarkerTrack>();
    // The reference's chords model gets the view area, which sets the end of the last chord.
    ref->chords.SetViewAreaDataModel (&TheApp::model<ViewAreaDataModel> ("ViewArea")); // the song's length ends the last chord
    ref->lane = std::make_unique<ChordMarkerTrack> (ref->chords.GetChordsTree(), "Chords", &TheApp::model<ViewAreaDataModel> ("ViewArea"),
                                                    &TheApp::model<BeatsDataModel> ("Bars"), ChordMarkerTrack::createChordMarker, "Chord");
    ref->lane->initialise();
    return ref;
}

std::shared_ptr<BarReferenceMarkerTrack> Analyzers::makeBarReference (juce::UndoManager* undo)
{
    auto ref = std::make_shared<BarReferenceMarkerTrack>();
    // The bar lane draws the reference's own beats model, not the song's; its edits are recorded
    // in the given undo manager.
    ref->lane = std::make_unique<BarTrack> (TheApp::model<ViewAreaDataModel> ("ViewArea"), TheApp::model<TransportModel> ("Transport"), ref->beats);
    ref->lane->m_undoManager = undo;
    return ref;
}

//==============================================================================
void Analyzers::ImportSectionLabelFile (const juce::File& file)
{
    // The tree's type, set by IsSectionLabelFile, decides whether a section or a chord lane is
    // made.
    auto parsed = ReadLabelFile (file);
    auto* undo = songUndoManager();

    if (parsed.hasType (IDs::SectionTimings))
    {
        auto ref = makeSectionReference();
        // The parsed tree goes both into the reference's model and into its lane.
        ref->sections.SetSectionTimings (parsed, undo);
        ref->lane->setMarkerTree (parsed, undo);
        addReferenceLane (ref, "sections");
        return;
    }

    auto ref = makeChordReference();
    ref->chords.SetChords (parsed, undo);
    ref->lane->setMarkerTree (parsed, undo);
    addReferenceLane (ref, "chords");
}

void Analyzers::ImportBeatFile (const juce::File& file)
{
    const auto beats = ReadBeatFile (file);
    // A file without any parsable beat adds no lane.
    if (beats.times.empty())
        return;

    // Beat numbers are used only when the first beat has one; otherwise the song's time signatures
    // decide the bar lengths.
    const bool useNumbers = beats.numbers.front() != -1;
    const auto signatures = useNumbers ? TimeSignaturesFromBeatNumbers (beats)
                                       : TheApp::model<TimeSignatureDataModel> ("TimeSignatures").GetTimeSignatures();

    auto ref = makeBarReference (songUndoManager());

    juce::ValueTree timeSigs (IDs::TimeSigs);
    for (const auto& signature : signatures)
        timeSigs.appendChild (TimeSignatureDataModel::CreateMarker (signature), nullptr);
    // The signatures are stored in the reference's own model and read back from it, so
    // BarsFromBeats sees them as that model keeps them.
    ref->timeSignatures.SetTree (timeSigs, nullptr);

    const auto bars = std::make_shared<BeatTimings> (BarsFromBeats (beats, useNumbers, ref->timeSignatures.GetTimeSignatures()));

    // The beats model is set to 44100 Hz when it holds another rate, and given the song's audio
    // length before the bars are stored.
    if (ref->beats.GetSampleRate() != 44100.0f)
        ref->beats.SetSampleRate (44100.0f);
    ref->beats.SetAudioLength (TheApp::model<AudioDataModel> ("Audio").audioLength.get());
    ref->beats.SetBeatTimings (bars, true, nullptr, true);
    // The source path is kept with the reference's beats.
    ref->beatsTree.setProperty (IDs::BeatsFilename, file.getFullPathName(), nullptr);

    addReferenceLane (ref, "bars");
}
