#pragma once

#include "models/BeatTimings.h"
#include "models/ModelListenerList.h"
#include "models/SnappingInterface.h"
#include "models/TimeSignatureDataModel.h"

#include <array>
#include <memory>
#include <vector>

class PromptService;

/** The song's bar grid and tempo: the bar lines (BeatTimings), the song tempo ("Bpm"), the tempo
    measured from the bar lines ("AvgBpm"), the audio length the grid must cover, and the editor's
    snapping and grid settings, bound to the song's "Beats" tree.

    A list, once published, is never changed: every change builds a new one and swaps the shared
    pointer, so listeners and the audio thread may keep old snapshots. Bar numbering follows the time
    signatures of the attached TimeSignatureDataModel (4/4 without one). Lookups are linear scans with
    a tolerance of barTolerance. Message thread only.
*/
class BeatsDataModel : public SnappingInterface,
                       public juce::ValueTree::Listener,
                       public TimeSignatureDataModel::Listener
{
public:
    /** Told about changes of the list and of the properties; every callback may be left out. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The list or its bar numbering changed. isRefreshOnly asks only for a redraw. */
        virtual void beatTimingsChanged (std::shared_ptr<const BeatTimings> beats, bool isTransient, bool isRefreshOnly)
        {
            juce::ignoreUnused (beats, isTransient, isRefreshOnly);
        }
        virtual void bpmChanged (float bpm) { juce::ignoreUnused (bpm); }
        virtual void snappingChanged (SnappingValue value) { juce::ignoreUnused (value); }
        virtual void avgBpmChanged (float avgBpm) { juce::ignoreUnused (avgBpm); }
        virtual void showGridChanged (bool show) { juce::ignoreUnused (show); }
    };

    /** Where SnapToBeatDivision put a time: the snapped time, the bar's number and the step's index in it. */
    struct SnapPosition
    {
        float time = 0.0f;
        int bar = 0;
        int index = 0;
    };

    /** The bar line nearest a time, and how far the time lies from the start of its bar. */
    struct NearestBarLine
    {
        const BeatTimingEntry* entry = nullptr;
        double offset = 0.0;
    };

    /** Starts with a "Beats" tree of its own. */
    BeatsDataModel();
    explicit BeatsDataModel (juce::ValueTree beatsTree);
    ~BeatsDataModel() override;

    //==============================================================================
    // Wiring.

    /** Attaches the time-signature model (may be null) and listens to it. */
    void SetTimeSignatureDataModel (TimeSignatureDataModel* timeSigModel);
    TimeSignatureDataModel* GetTimeSignatureDataModel() const noexcept { return m_timeSigModel; }

    /** Binds the model to a song's "Beats" tree: re-binds the properties (a song without them has
        "AvgBpm" 1 and shows the grid), adopts or creates its "BeatTimings", reads it anchoring the time
        signatures by bar number, and replays the property callbacks to the listeners. */
    void BindToSong (juce::ValueTree beatsTree);

    /** The rate at which sample positions are computed; 0 until a song is bound. */
    void SetSampleRate (float sampleRate) noexcept { m_sampleRate = sampleRate; }
    float GetSampleRate() const noexcept { return m_sampleRate; }

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    /** Where the whole-song tempo change asks before moving every bar line (may be null: then it is
        never done, since nobody could agree to it). */
    void SetPromptService (PromptService* prompts) noexcept { m_prompts = prompts; }

    //==============================================================================
    // Snapping.

    SnappingValue GetSnapping() const override { return m_snapping.get(); }
    int ResolveSnapping (int type) const override;
    float Snap (int type, double time, double tolerance) const override;
    void SetSnapping (SnappingValue value, juce::UndoManager* undoManager) override;
    int GetSnapDivisionsPerBar (int beatsPerBar, int autoType) const override;
    float GetSnapStep (int type, double time) const override;
    double SnapToBarIfClose (double time, double tolerance) const override;
    bool GetShowGrid() const override { return m_showGrid.get(); }
    void SetShowGrid (bool show) override { m_showGrid = show; }
    float GetAvgBpm() const override { return m_avgBpm.get(); }

    /** The time on the grid of `beats` beats per step (2 means half a bar) in the bar at the time. */
    SnapPosition SnapToBeatDivision (double time, double beats) const;

    /** Sets each marker's "startTime" on the grid; markers meeting on one grid point are kept `step`
        apart, and a marker at 0 stays where it is. */
    static void SnapMarkersToGrid (const SnappingInterface& snapper, juce::ValueTree parent, int type,
                                   juce::UndoManager* undoManager, double step);

    //==============================================================================
    // Queries; each answers for any time, also with an empty list.

    /** The bar and beat (1..numerator) at the time and the bar's tempo; returns the beat length. */
    double GetBarBeatAt (int& bar, int& beat, float& bpm, double time) const;

    /** The start of the bar holding the time, or of the bar before when the time lies on a bar line;
        0 before the first line. Works on any range [first, last) of a list. */
    static float GetBarStartAt (const BeatTimingEntry* first, const BeatTimingEntry* last, double time);

    /** The bar line nearest the time in [first, last) (the later on a tie); needs a non-empty range. */
    static NearestBarLine FindNearestBarLine (const BeatTimingEntry* first, const BeatTimingEntry* last, double time);

    /** The signature of the bar holding the time; 4/4 without time signatures or bar lines. */
    TimeSignature GetTimeSignatureAt (double time) const;

    /** The length of one beat of the first bar. */
    float GetFirstBeatDuration() const;

    /** Every beat time, each bar divided into as many beats as its signature says; built once per change. */
    std::shared_ptr<std::vector<double>> GetBeatTimes() const;

    /** The tempo of the beat times in [first, last), from their median interval and the beat's note value. */
    double ComputeAverageBpm (const double* first, const double* last) const;

    /** Divides the bars into beats: signatureBarIndices gets the index of each bar where a signature takes
        effect (0 first), beatNumbers (when given) each beat's number in its bar. */
    static void ExpandBarsToBeats (const BeatTimings& bars, const TimeSignature* firstSignature,
                                   const TimeSignature* lastSignature, std::vector<double>& beats,
                                   std::vector<int>& signatureBarIndices, std::vector<int>* beatNumbers);

    //==============================================================================
    // The list.

    std::shared_ptr<const BeatTimings> GetBeatTimings() const noexcept { return m_beatTimings; }
    bool HasBeats() const noexcept { return ! m_beatTimings->empty(); }

    /** Makes a stored list the model's list after repairing it (lead-in bar, equal last times, reaching
        past the audio end, numbering); used when a song is bound and when undo puts an old list back. */
    void ReadBeatTimingsFromTree (juce::ValueTree beatTimingsTree, bool anchorByBarNumber);

    /** Makes a new list (detection, import, edits) the model's list: adds a lead-in bar, fits it to the
        audio length, numbers the bars and replaces the stored list through the undo manager. */
    void SetBeatTimings (std::shared_ptr<BeatTimings> list, bool anchorByBarNumber, juce::UndoManager* undoManager,
                         bool notifyTimeSignatures);

    /** Writes the in-memory list into the "BeatTimings" tree (before saving) and returns that tree. */
    juce::ValueTree StoreBeatTimingsInTree();

    /** Replaces the children of the tree by one "BarBeat" per entry. */
    static void WriteBeatTimingsToTree (const BeatTimings& list, juce::ValueTree& tree);

    /** Ends the list with one bar line past the audio end: drops the lines beyond that one, or adds
        lines of the last bar's length. */
    void FitBeatTimingsToAudioLength (BeatTimings& list) const;

    static std::shared_ptr<BeatTimings> CopyBeatTimings (const BeatTimings& list);

    /** Asks every listener to redraw the list. */
    void NotifyBeatsChanged();

    /** Makes an edited list the model's list exactly as it is (no lead-in, fitting or renumbering),
        replacing the stored list through the undo manager. */
    void SetBeatTimingsAsIs (std::shared_ptr<BeatTimings> list, bool anchorByBarNumber, juce::UndoManager* undoManager,
                             bool notifyTimeSignatures);

    //==============================================================================
    // Bar and beat edits. Those given an undo manager record the list's replacement and the moves of the
    // time signatures in it; notify ends them with the time signatures' announcement, which reaches every
    // listener's beatTimingsChanged.

    /** Equal bars at the tempo from bar firstBar to bar lastBar (to the audio end when lastBar is the last
        line). For the whole song with askForWholeSong the user is asked first; "Cancel" changes nothing. */
    void SetBpm (juce::UndoManager* undoManager, int firstBar, int lastBar, bool askForWholeSong, float bpm);

    /** Bar lines of the tempo (30..250) and the signature at start from start to end; a range ending at
        the audio end gets one line past it, any other one a closing line at end unless one lies close. */
    void SetTempoForRange (juce::UndoManager* undoManager, bool notify, double start, double end, float bpm);

    /** Puts the lines in place of the bar lines between start and end; lines lying 0.2 s or more
        outside the range are kept. */
    void ReplaceBarsInRange (const std::vector<float>& lines, juce::UndoManager* undoManager, bool notify,
                             double start, double end);

    /** count equal bars from start to end. */
    void InsertEqualBars (int count, juce::UndoManager* undoManager, bool notify, double start, double end);

    /** Adds one bar line, in the published list only; the caller stores and announces the change. */
    void InsertBarAt (bool notify, float time);

    /** Removes one entry, in the published list only; the caller announces it (NotifyChanged of the
        time signatures). An index outside the list does nothing. */
    void DeleteBeat (int index);

    /** Moves every bar line one beat earlier (direction < 1) or later; the signatures keep their bars. */
    void ShiftBeats (int direction, juce::UndoManager* undoManager);

    /** Whether the first bar line may move to the time (the shift commands' enabling test). */
    bool CanMoveBarStart (int index, float time) const;

    /** Keeps every second bar line (from the bar the first signature names); with an undo manager as
        one step named after its command, "Halve BPM". Nothing below 40 BPM or with too few lines; returns
        whether it changed. */
    bool HalveBpm (juce::UndoManager* undoManager);

    /** Adds a bar line between each two; with an undo manager as one step "Double BPM". Nothing above
        200 BPM or without two bars to divide; returns whether it changed. */
    bool DoubleBpm (juce::UndoManager* undoManager);

    /** Moves the selected bar lines (first and last index) together so that the first lies at the time,
        keeping 0.1 s from the lines around them; with an undo manager as one step "Change bar timings".
        The selection follows the list when the run reaches its end. */
    void RepositionSelectedBeats (std::array<int, 2>& selection, juce::UndoManager* undoManager, bool notify, float time);

    //==============================================================================
    // Properties and trees.

    float GetBpm() const { return m_bpm.get(); }
    double GetAudioLength() const { return m_audioLength.get(); }
    void SetAudioLength (double seconds) { m_audioLength = seconds; }

    /** Sets "Bpm" through the undo manager; no bar line moves. */
    void SetBpmValue (float bpm, juce::UndoManager* undoManager) { m_bpm.setValue (bpm, undoManager); }

    juce::ValueTree& GetBeatsTree() noexcept { return m_beatsTree; }
    juce::ValueTree& GetBeatTimingsTree() noexcept { return m_beatTimingsTree; }

    static constexpr double barTolerance = 0.00001;
    static constexpr float defaultSnapStep = 0.05f;

    /** The tempo range of every tempo edit. */
    const float m_minBpm = 30.0f;
    const float m_maxBpm = 250.0f;

    /** The bar that the shift commands test; always the first. */
    int m_currentBarIndex = 0;

    /** The analysis panel's beat-analysis option, read when a beat analysis starts. */
    bool m_beatAnalysisOption = false;

    /** Set by the analysis panel's "new Track" switch: beat analysis writes into a new lane. */
    bool analyzeIntoNewTrack = false;

private:
    struct Bar
    {
        const BeatTimingEntry* start;
        const BeatTimingEntry* end;
    };

    static Bar findBar (const BeatTimingEntry* first, const BeatTimingEntry* last, double time);
    Bar findBar (double time) const;
    int numeratorAt (double time) const;
    double barMidpoint (const Bar& bar) const;
    int32_t samplePositionOf (float time) const;
    float averageBpmOfList() const;
    void publish (std::shared_ptr<BeatTimings> list);
    void dropBeatTimes() { m_beatTimesCache.reset(); }
    void announceAvgBpmAndList (bool notifyTimeSignatures);
    void replaceList (std::shared_ptr<BeatTimings> list, bool anchorByBarNumber, juce::UndoManager* undoManager,
                      bool notifyTimeSignatures);
    static size_t nearestBarLineIndex (const BeatTimings& list, double time);
    bool askForWholeSongTempo() const;
    bool halveBpm();
    bool doubleBpm();
    void repositionSelectedBeats (std::array<int, 2>& selection, bool notify, float time);
    void bindProperties (float defaultAvgBpm, bool defaultShowGrid);

    void timeSignaturesChanged (const juce::ValueTree& timeSigsTree, juce::UndoManager* undoManager) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

    juce::ValueTree m_beatsTree;
    juce::ValueTree m_beatTimingsTree;
    juce::CachedValue<float> m_bpm;
    juce::CachedValue<float> m_avgBpm;
    juce::CachedValue<double> m_audioLength;
    juce::CachedValue<SnappingValue> m_snapping;
    juce::CachedValue<bool> m_showGrid;
    TimeSignatureDataModel* m_timeSigModel = nullptr;
    PromptService* m_prompts = nullptr;
    float m_sampleRate = 0.0f;
    std::shared_ptr<const BeatTimings> m_beatTimings;
    mutable std::shared_ptr<std::vector<double>> m_beatTimesCache;
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatsDataModel)
};
