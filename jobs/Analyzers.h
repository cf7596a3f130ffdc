#pragma once

#include "ui/main/MainCommandIDs.h"
#include "analysis/beats/BarDetectorTask.h"
#include "analysis/chords/ChordEstimatorTask.h"
#include "analysis/sections/SectionDetectTask.h"
#include "analysis/sections/SectionLsdDetectTask.h"
#include "models/BeatTimings.h"
#include "models/TimeSignature.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BarReferenceMarkerTrack;
class ChordReferenceMarkerTrack;
class ExtraSectionMarkerTrack;


/**
    The analysis commands and whether analysis is running: the controller's chain (algorithmsIdle)
    and each single re-analysis (the computing flags), which keep the commands from starting twice.

    The commands re-run one analysis outside the chain (into the song, or into a new reference lane),
    re-run them all, switch, generate, save and show the stems, and edit the beat grid. The application
    object is their command target and hands them here.

    No instance: static state for the whole program run, not tied to a song. Message thread only.
*/
class Analyzers
{
public:
    /** Stores whether the chain is idle and asks the command manager to refresh the command states
        (asynchronously), also when the value does not change. */
    static void SetAlgorithmsIdle (bool idle);

    /** Asks the application's command manager to refresh every command's state, later. */
    static void refreshCommandStates();

    static inline bool algorithmsIdle = true;
    static inline bool computingSections = false;
    static inline bool computingChords = false;
    static inline bool computingBeats = false;
    static inline bool computingKey = false;

    //==============================================================================
    // The commands.

    enum CommandIDs
    {
        reanalyzeSectionsCommand = MainCommandIDs::reanalyseSections,
        reanalyzeBeatsCommand = MainCommandIDs::reanalyseBeats,
        reanalyzeChordsCommand = MainCommandIDs::reanalyseChords,
        reanalyzeKeyCommand = 0x301003,
        rerunAllCommand = 0x301004,
        toggleStemsCommand = 0x301005,
        generateStemsCommand = MainCommandIDs::generateStems,
        saveStemsCommand = MainCommandIDs::saveStems,
        revealStemsCommand = MainCommandIDs::revealStems,
        halveBpmCommand = MainCommandIDs::halveBpm,
        doubleBpmCommand = MainCommandIDs::doubleBpm,
        shiftBeatsLeftCommand = MainCommandIDs::shiftBeatsLeft,
        shiftBeatsRightCommand = MainCommandIDs::shiftBeatsRight,
        editBarTimesCommand = MainCommandIDs::editBarTimes,
        editFixedBpmCommand = MainCommandIDs::editAsFixedBpm,
        modifyLoopBarsCommand = MainCommandIDs::modifyBarsInLoop
    };

    /** The command ids, in the order the application lists them. */
    static void getAllCommands (juce::Array<juce::CommandID>& commands);

    /** Fills the info of one of the commands and returns true; false for any other id. Every id is
        reported disabled while the count-in display is up. */
    static bool getCommandInfo (int commandID, juce::ApplicationCommandInfo& info);

    /** Carries out one of the commands and returns true (also when its analysis already runs); false
        for any other id. */
    static bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

    /** Re-analyses the beats of the song; nothing while a beat re-analysis runs. The result always
        goes into the song; a reference lane, when asked for, shows the run's progress. */
    static void computeBeats (int beatOption, bool intoReferenceLane);
    /** Re-analyses the chords, into the song or into a new reference lane; nothing while one runs. */
    static void computeChords (int chordOption, bool intoReferenceLane, std::string chordModelName);
    /** Re-analyses the sections with the application's section algorithm; nothing while one runs. */
    static void computeSections (bool intoReferenceLane);
    /** Derives the key from the chord markers, in the transaction "Analyze Key", with no transpose. */
    static void computeKey (const juce::ValueTree& chordsTree);

    //==============================================================================
    // The result callbacks of the re-analyses, public for the tests. Status 1 applies the result,
    // 2 and 3 remove the run's reference lane; after 1, 2 or 3 the computing flag is cleared. Any
    // other status changes nothing.

    static void beatsAnalysed (juce::UndoManager* undo, std::shared_ptr<BarReferenceMarkerTrack> lane,
                               std::shared_ptr<std::vector<double>> beatTimes, BarDetectorTask::CallbackStatus status);
    static void chordsAnalysed (juce::UndoManager* undo, bool intoReferenceLane, std::shared_ptr<ChordReferenceMarkerTrack> lane,
                                juce::ValueTree chords, ChordEstimatorTask::CallbackStatus status);
    static void sectionsDetected (juce::UndoManager* undo, bool intoReferenceLane, std::shared_ptr<ExtraSectionMarkerTrack> lane,
                                  juce::ValueTree sectionTimings, SectionDetectTask::CallbackStatus status);
    static void sectionHierarchyDetected (juce::UndoManager* undo, bool intoReferenceLane,
                                          std::shared_ptr<ExtraSectionMarkerTrack> lane, juce::ValueTree hierarchy,
                                          SectionLsdDetectTask::CallbackStatus status);

    /** Added to every re-analysed beat time. */
    static constexpr double beatTimeOffset = 0.011609977;

    //==============================================================================
    /** How the re-analyses start their jobs: the real start functions, unless a test puts its own in
        to deliver results without running an analysis. */
    struct JobStarters
    {
        std::function<void (std::shared_ptr<const std::vector<double>> monoAudio, std::shared_ptr<juce::PositionableAudioSource> source,
                            int option, std::string jobName, BarDetectorTask::Callback)> beats;
        std::function<void (std::shared_ptr<const std::vector<double>> monoAudio, int option, std::string modelName,
                            std::shared_ptr<const std::vector<double>> beatTimes, std::string jobName, float tuning,
                            float centsOff, ChordEstimatorTask::Callback)> chords;
        std::function<void (std::shared_ptr<const std::vector<double>> monoAudio, std::shared_ptr<std::vector<double>> beatTimes,
                            int beatsPerBar, const SectionLsdParams& params, float averageBpm, double tuning, float centsOff,
                            SectionLsdDetectTask::Callback)> sectionHierarchy;
        std::function<void (juce::String jobName, int algorithm, double tuning, float centsOff, SectionDetectTask::Callback)> sections;
    };

    static JobStarters realJobStarters();
    static inline JobStarters jobStarters = realJobStarters();

    /** The section analysis's settings for the algorithm: 0 "Fusion" labels its sections, 1 "Reindex" not. */
    static SectionLsdParams sectionParams (int algorithm);

    /** Shows a folder in the desktop's file manager; tests replace it. */
    static inline std::function<void (const juce::File&)> revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };

    //==============================================================================
    // Reference lanes from the user's own label and beat files (only read, never written).

    /** A label file is a section file when its extension contains "sec" (case-sensitive), or when a
        folder above it has "section", "seglab" or "segment" in its lowercased name; else a chord file. */
    static bool IsSectionLabelFile (const juce::File& file);

    /** Reads a label file ("start end label" per line) into a "SectionTimings" or "Chords" tree of
        beige markers with "LabFilename"; a chord file merges equal labels in a row. Lines without two
        readable times are skipped. A missing or unreadable file gives a tree without markers. */
    static juce::ValueTree ReadLabelFile (const juce::File& file);

    /** Beat times (32-bit values widened) and their numbers in the bar (-1 for none). */
    struct BeatFileContents
    {
        std::vector<double> times;
        std::vector<int> numbers;
    };

    /** Reads "time [number]" lines; empty lines and lines whose time cannot be read are skipped. */
    static BeatFileContents ReadBeatFile (const juce::File& file);

    /** One signature for every bar whose length (its last beat's number) differs from the bar before. */
    static std::vector<TimeSignature> TimeSignaturesFromBeatNumbers (const BeatFileContents& beats);

    /** The bar starts of the beats under the signatures; with none, bars of 4 beats. */
    static BeatTimings BarsFromBeats (const BeatFileContents& beats, bool useNumbers,
                                      const std::vector<TimeSignature>& signatures);

    /** Adds a "sections" or "chords" reference lane with the label file's markers to the active work
        area (a new lane on every call; a lane without markers for an unreadable file). */
    static void ImportSectionLabelFile (const juce::File& file);

    /** Adds a "bars" reference lane with the beat file's bars to the active work area; a file without
        beats adds nothing. */
    static void ImportBeatFile (const juce::File& file);

    //==============================================================================
    // Reference lanes on the song's models, for a re-analysis or an import.

    static std::shared_ptr<ExtraSectionMarkerTrack> makeSectionReference();
    static std::shared_ptr<ChordReferenceMarkerTrack> makeChordReference();
    static std::shared_ptr<BarReferenceMarkerTrack> makeBarReference (juce::UndoManager* undo);

    Analyzers() = delete;
};
