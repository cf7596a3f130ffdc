#pragma once

#include "analysis/beats/BarDetectorTask.h"
#include "analysis/chords/ChordEstimatorTask.h"
#include "analysis/chords/TuningEstimator.h"
#include "models/LambdaTimer.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AudioDataModel;
class BeatsDataModel;
class ChordsDataModel;

/**
    Runs the analyses of one song in order and writes every result into the song's models: tuning
    alone, then beats alone (with a first choice of bars), then chords and sections together, the
    key as soon as the chords are known, and the meter once beats, chords and sections all are;
    then reports analysis idle.

    Owned by the song document; message thread only. The jobs' result callbacks hold a weak
    reference, so results for a controller that was replaced or destroyed are dropped, and results
    arriving after AbortProcessing are ignored.

    What the program does not have yet is reached through Hooks: the section analysis (without
    it sections are skipped) and the marker lanes' tidying and simplifying (skipped without them).
*/
class AlgoController
{
public:
    /** The analyses, as bits of the pending and started sets. */
    enum Analysis
    {
        tuning = 0x01,
        beats = 0x02,
        chords = 0x04,
        timeSignature = 0x08,
        sections = 0x10,
        key = 0x20,
        allAnalyses = 0x3f
    };

    /** What a section analysis gets from the controller. */
    struct SectionsRequest
    {
        std::shared_ptr<const std::vector<double>> audio;   // mono, 11,025 Hz
        std::shared_ptr<std::vector<double>> beatTimes;     // seconds
        float averageBpm = 0.0f;
        double referenceFrequency = 0.0;
        float tuningDeviation = 0.0f;
        juce::UndoManager* undoManager = nullptr;           // the run's, null for an automatic run
    };

    /** How a section analysis ended: its status (1 finished, 2 stopped, 3 failed) and, when finished,
        the sections model's tree, after the hook has stored the sections in it. Message thread. */
    using SectionsCallback = std::function<void (juce::ValueTree sectionsInfo, int status)>;

    struct Hooks
    {
        /** Starts a section analysis that reports through the callback; none: sections are skipped. */
        std::function<void (const SectionsRequest&, SectionsCallback)> startSections;
        /** Colours chord markers with the chord label scheme. */
        std::function<void (juce::ValueTree& chords)> colourChordMarkers;
        /** After the meter: the section lanes' tidying, the chord lane's simplifying and tidying. */
        std::function<void()> tidySectionLanes;
        std::function<void()> simplifyChordLane;
        std::function<void()> tidyChordLane;
        /** The document refreshes its lane controls when a run ends. */
        std::function<void()> updateLaneControls;
    };

    /** A controller for the document (may be null) whose undo manager is given. With undo, every
        result is recorded in that undo manager; without, the document is marked unchanged 300 ms
        after the run. The "Chords", "Bars" and "Audio" models are looked up here. */
    AlgoController (juce::FileBasedDocument* document, juce::UndoManager* documentUndoManager, bool withUndo,
                    Hooks hooks = {});
    ~AlgoController();

    /** Begins "Run All Algorithms" on the undo manager when the user asked for it, makes a controller
        and starts it: what the song document does to analyse a song as a whole. */
    static std::unique_ptr<AlgoController> runAllAlgorithms (juce::FileBasedDocument* document,
                                                             juce::UndoManager* documentUndoManager,
                                                             bool userRequest, Hooks hooks = {});

    /** Reports analysis busy, marks the run running and starts what is due. */
    void Start();

    /** Starts or performs whatever is due; ends the run when nothing is left. */
    void RunPendingAlgorithms();

    /** Derives the key from the chord markers and stores it. */
    void computeKey (const juce::ValueTree& chords);

    /** Stops the run's bookkeeping: results arriving later are ignored. The caller stops the jobs. */
    void AbortProcessing();

    //==============================================================================
    bool isRunning() const noexcept            { return m_running; }
    bool isAborted() const noexcept            { return m_aborted; }
    int getPending() const noexcept            { return m_pending; }
    int getStarted() const noexcept            { return m_started; }
    const std::string& getKeyName() const      { return m_keyName; }
    double getReferenceFrequency() const       { return m_referenceFrequency; }

    /** The DSP correction in cents for an estimated tuning: 0 when within 4 cents of equal
        temperament at 440 Hz, else the negated deviation (440 gives 0, 445 gives -20, 430 gives 40). */
    static int pitchCorrectionCents (float estimatedTuningHz);

    static constexpr int notDirtyDelayMs = 300;

private:
    void computeTuning();
    void computeBeats();
    void computeChords();
    void computeSections();
    void computeTimeSignature();
    void endRun();
    void markDocumentUnchanged();
    bool acceptsResults() const noexcept { return m_running && ! m_aborted && m_pending != 0; }
    void done (int analysis) noexcept    { m_pending &= ~analysis; m_started &= ~analysis; }

    void onTuning (double referenceHz, double deviation, TuningEstimator::CallbackStatus status);
    void onBeats (std::shared_ptr<std::vector<double>> beatTimes, BarDetectorTask::CallbackStatus status);
    void onChords (const juce::ValueTree& chordsTree, ChordEstimatorTask::CallbackStatus status, juce::UndoManager* undo);
    void onSections (juce::ValueTree sectionsInfo, int status);

    std::shared_ptr<const std::vector<double>> monoAudio();

    juce::FileBasedDocument* m_document;
    juce::UndoManager* m_documentUndoManager;
    Hooks m_hooks;

    juce::UndoManager* m_undoManager;
    bool m_running = false;
    bool m_aborted = false;
    int m_pending = allAnalyses;
    int m_started = 0;
    double m_referenceFrequency = 0.0;
    float m_tuningDeviation = 0.0f;
    std::shared_ptr<std::vector<double>> m_beatTimes;
    float m_averageBpm = 0.0f;
    std::string m_keyName;
    juce::ValueTree m_chordsTree;
    int m_beatJobOption = 0;
    int m_chordJobOption = 0;
    ChordsDataModel* m_chordsModel;
    BeatsDataModel* m_beatsModel;
    AudioDataModel* m_audioModel;
    juce::ValueTree m_sectionsInfo;
    LambdaTimer m_setDocNotDirtyTimer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AlgoController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlgoController)
};
