/*
 * Exercises the Analyzers command table: names, categories, enabled and ticked states, and what
 * each command does to the beats, chords, sections, key and stems models and to the song's undo
 * history. The fixture swaps Analyzers::jobStarters for StartedJobs, which only records each
 * requested job and its result callback. Tests then deliver results by calling those callbacks
 * with chosen data and statuses. Each test also gets a 60 s song with bars every 2 s in 4/4, and
 * the static computing flags are reset before and after it. One test switches back to the real job
 * starters and runs a beat analysis on a generated click file.
 */
#include "jobs/Analyzers.h"

#include "analysis/beats/ApplyDetectedBeats.h"
#include "analysis/beats/BeatModel.h"
#include "analysis/beats/BeatTestSupport.h"
#include "audio/AudioAppFixture.h"
#include "audio/MultiMixer.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "document/SongDocument.h"
#include "jobs/BarReferenceMarkerTrack.h"
#include "jobs/ChordReferenceMarkerTrack.h"
#include "jobs/ExtraSectionMarkerTrack.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/ChordNames.h"
#include "models/Identifiers.h"
#include "models/KeyEstimation.h"
#include "ui/workspace/AnalyzersPanel.h"
#include "ui/workspace/WaveformWorkArea.h"

#include "support/ScopedApp.h"

#include <gtest/gtest.h>

namespace
{
using Status = BarDetectorTask::CallbackStatus;

/** What the re-analyses asked for; the test answers the callbacks itself. */
struct StartedJobs
{
    // Each record keeps the arguments the tests check plus the callback, which a test later calls
    // to deliver a result.
    struct Beats { int option; std::string name; BarDetectorTask::Callback callback; };
    struct Chords { int option; std::string model, name; ChordEstimatorTask::Callback callback; };
    struct Hierarchy { SectionLsdParams params; int beatsPerBar; SectionLsdDetectTask::Callback callback; };
    struct Sections { juce::String name; int algorithm; SectionDetectTask::Callback callback; };

    std::vector<Beats> beats;
    std::vector<Chords> chords;
    std::vector<Hierarchy> hierarchies;
    std::vector<Sections> sections;

    // The lambdas take the same arguments as the real starters. Arguments the tests never inspect
    // are taken as auto and dropped, and no job is actually run.
    Analyzers::JobStarters starters()
    {
        Analyzers::JobStarters s;
        s.beats = [this] (auto, auto, int option, std::string name, BarDetectorTask::Callback cb) { beats.push_back ({ option, name, cb }); };
        s.chords = [this] (auto, int option, std::string model, auto, std::string name, float, float, ChordEstimatorTask::Callback cb)
        { chords.push_back ({ option, model, name, cb }); };
        s.sectionHierarchy = [this] (auto, auto, int beatsPerBar, const SectionLsdParams& params, float, double, float,
                                     SectionLsdDetectTask::Callback cb) { hierarchies.push_back ({ params, beatsPerBar, cb }); };
        s.sections = [this] (juce::String name, int algorithm, double, float, SectionDetectTask::Callback cb)
        { sections.push_back ({ name, algorithm, cb }); };
        return s;
    }
};

// Builds a Chords tree of markers from (start, end, text) entries; for example, {{0, 30, "C"}}
// gives one marker from 0 s to 30 s labelled C.
juce::ValueTree chordMarkers (std::initializer_list<std::tuple<double, double, const char*>> chords)
{
    juce::ValueTree tree (IDs::Chords);
    for (const auto& [start, end, text] : chords)
        tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, text } }),
                          nullptr);
    return tree;
}

// Gives evenly spaced times starting at from; for example, beatsEvery(0.5, 4) gives 0.5, 1.0, 1.5,
// 2.0.
std::vector<double> beatsEvery (double seconds, int count, double from = 0.5)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back (from + i * seconds);
    return times;
}

/** An open song of 60 s with a 4/4 grid of bars every 2 s, the application's models and a stand-in
    job start that hands the test every result callback. */
class AnalysisCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The computing flags are statics, so values left over from another test would wrongly
        // disable commands here.
        resetFlags();
        Analyzers::jobStarters = started.starters();
        // Revealing a folder is only recorded; the system file browser is never opened.
        Analyzers::revealFolder = [this] (const juce::File& folder) { revealed.push_back (folder); };

        // A new document with a 60 s audio length, a stopped transport and bars in place is what
        // the analysis commands need in order to be enabled. The visible range covers the first 20
        // s.
        theApp().m_songDocument = std::make_shared<SongDocument> (theApp().m_audioModel, juce::File(), 0);
        theApp().m_audioModel.audioLength = 60.0;
        theApp().m_viewAreaModel.totalRange = juce::Range<double> (0.0, 60.0);
        theApp().m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 20.0 });
        theApp().m_transportModel.SetPlayState (TransportModel::PlayState::Stopped);
        setBars (2.0f, 30);
    }

    void TearDown() override
    {
        workArea.reset();
        theApp().m_songDocument.reset();
        // The real job starters and folder reveal are restored so that later tests in the same
        // process get them.
        Analyzers::jobStarters = Analyzers::realJobStarters();
        Analyzers::revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };
        resetFlags();
    }

    static void resetFlags()
    {
        Analyzers::algorithmsIdle = true;
        Analyzers::computingSections = Analyzers::computingChords = Analyzers::computingBeats = Analyzers::computingKey = false;
    }

    // Adds one time-signature marker per entry, 20 s apart (0 s, 20 s, ...), and count bar entries
    // spaced seconds apart. For example, setBars(2.0f, 30) gives bars at 0, 2, ..., 58 s. An empty
    // signature list leaves the time-signature tree empty.
    void setBars (float seconds, int count, std::initializer_list<const char*> signatures = { "4/4" })
    {
        juce::ValueTree tree (IDs::TimeSigs);
        double start = 0.0;
        for (auto* text : signatures)
        {
            tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::markerText, text }, { IDs::barNumber, 0 } }),
                              nullptr);
            start += 20.0;
        }
        theApp().m_timeSignatureModel.SetTree (tree, nullptr);
        // The length is set before the timings, so checks that compare bar starts with the song's
        // end, such as the shift commands, see 60 s.
        beats().SetAudioLength (60.0);
        auto list = std::make_shared<BeatTimings>();
        for (int i = 0; i < count; ++i)
            list->push_back ({ (float) i * seconds, i, 1, 0 });
        beats().SetBeatTimings (list, true, nullptr, true);
    }

    void makeWorkArea()
    {
        workArea = std::make_unique<WaveformWorkArea> (layout, &theApp().m_viewAreaModel, &theApp().m_transportModel,
                                                       &theApp().m_audioThumbnailModel, &beats(), &theApp().m_audioModel,
                                                       &theApp().m_stemsModel);
        workArea->setSize (700, 400);
        // The new work area must become the active one, since commands that act on lanes find it
        // through getActive.
        ASSERT_EQ (WaveformWorkArea::getActive(), workArea.get());
    }

    juce::ApplicationCommandInfo info (int id)
    {
        juce::ApplicationCommandInfo result (id);
        // getCommandInfo must claim every id passed here; the hex id in the message names the
        // command that failed.
        EXPECT_TRUE (Analyzers::getCommandInfo (id, result)) << std::hex << id;
        return result;
    }

    // A command counts as enabled when its isDisabled flag is clear, and as ticked when isTicked
    // is set.
    bool enabled (int id) { return (info (id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }
    bool ticked (int id) { return (info (id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }

    bool perform (int id, int method = 0, bool keyDown = false)
    {
        juce::ApplicationCommandTarget::InvocationInfo invocation (id);
        // The method is cast from an int so a test can pass a model-specific value such as
        // StemsDataModel::stateInvocationMethod.
        invocation.invocationMethod = (juce::ApplicationCommandTarget::InvocationInfo::InvocationMethod) method;
        invocation.isKeyDown = keyDown;
        return Analyzers::perform (invocation);
    }

    static juce::Array<juce::CommandID> allCommands()
    {
        juce::Array<juce::CommandID> ids;
        Analyzers::getAllCommands (ids);
        return ids;
    }

    // The undo manager belongs to the open song document, so a new SongDocument brings a fresh
    // history.
    juce::UndoManager& undo() { return theApp().m_songDocument->m_undoManager; }
    juce::StringArray undoSteps() { return undo().getUndoDescriptions(); }
    TheApp& theApp() { return *app.app; }
    BeatsDataModel& beats() { return theApp().m_beatsModel; }
    void setAvgBpm (float bpm) { beats().GetBeatsTree().setProperty (IDs::AvgBpm, bpm, nullptr); }

    std::vector<float> barTimes()
    {
        std::vector<float> times;
        for (const auto& entry : *beats().GetBeatTimings())
            times.push_back (entry.time);
        return times;
    }

    audiotest::AudioApp app { "AnalysisCommands" };
    StartedJobs started;
    std::vector<juce::File> revealed;
    juce::ValueTree layout { "Layout" };
    std::unique_ptr<WaveformWorkArea> workArea;
};
} // namespace

// Checks the fixed table: each id's short name and category, whether it has a description, and
// that none has a default key. It then checks the gating: a running count-in disables every
// command, a running chain disables the analyses and tempo edits but not the stem toggle, and
// having no audio source disables everything.
TEST_F (AnalysisCommands, TableNamesAndStates)
{
    struct Row { int id; const char* name; const char* category; bool hasDescription; };
    const Row rows[] { { 0x301000, "Re-Analyze Sections", "Analyzers", false }, { 0x301001, "Re-Analyze beats", "Analyzers", false },
                       { 0x301002, "Re-Analyze Chords", "Analyzers", false },   { 0x301003, "Re-Analyze Key", "Analyzers", false },
                       { 0x301004, "Re-run all algorithms", "Analyzers", false }, { 0x301005, "Toggle Stem activation", "Tools", false },
                       { 0x301006, "Generate Stems", "Analyzers", false },      { 0x301007, "Save Stems", "Analyzers", false },
                       { 0x301008, "Open Folder Containing Stems", "Analyzers", false },
                       { 0x301020, "Halve BPM", "Analyzers", true },            { 0x301021, "Double BPM", "Analyzers", true },
                       { 0x301022, "Shift Beats Left", "Analyzers", true },     { 0x301023, "Shift Beats Right", "Analyzers", true },
                       { 0x301024, "Edit bar times", "Analyzers", true },       { 0x301025, "Edit as fixed bpm", "Analyzers", true },
                       { 0x301026, "Modify bars in loop region", "Analyzers", true } };

    // The order from getAllCommands is not numeric: re-run all comes first, then the analyses,
    // then the beat-grid edits, then the stem commands.
    EXPECT_EQ (allCommands(), (juce::Array<juce::CommandID> { 0x301004, 0x301000, 0x301001, 0x301002, 0x301003, 0x301020, 0x301021,
                                                              0x301022, 0x301023, 0x301024, 0x301025, 0x301026, 0x301005, 0x301006,
                                                              0x301007, 0x301008 }));
    for (const auto& row : rows)
    {
        const auto i = info (row.id);
        EXPECT_EQ (i.shortName, row.name);
        EXPECT_EQ (i.categoryName, row.category) << row.name;
        EXPECT_EQ (i.description.isNotEmpty(), row.hasDescription) << row.name;
        EXPECT_TRUE (i.defaultKeypresses.isEmpty());
    }
    EXPECT_EQ (info (0x301021).description, "Double the current bpm rate");

    // Other ids are not ours and stay as they were.
    juce::ApplicationCommandInfo other (0x301009);
    // An id outside the table must leave the given info untouched and must not be performed.
    other.shortName = "mine";
    EXPECT_FALSE (Analyzers::getCommandInfo (0x301009, other));
    EXPECT_EQ (other.shortName, "mine");
    EXPECT_FALSE (perform (0x301009));

    // A loaded idle song enables the analyses; the count-in display disables every command.
    EXPECT_TRUE (enabled (0x301000));
    EXPECT_TRUE (enabled (0x301005));
    theApp().m_metronomeModel.m_countInRunning = true;
    for (auto id : allCommands())
        EXPECT_FALSE (enabled (id)) << std::hex << id;
    theApp().m_metronomeModel.m_countInRunning = false;

    // Without a song, or while the chain runs, nothing analyses.
    Analyzers::algorithmsIdle = false;
    for (auto id : { 0x301000, 0x301001, 0x301002, 0x301003, 0x301004, 0x301020, 0x301021 })
        EXPECT_FALSE (enabled (id)) << std::hex << id;
    EXPECT_TRUE (enabled (0x301005));
    Analyzers::algorithmsIdle = true;
    // NoSource stands for no loaded song.
    theApp().m_transportModel.playState = TransportModel::PlayState::NoSource;
    for (auto id : allCommands())
        EXPECT_FALSE (enabled (id)) << std::hex << id;
}

// Halving is allowed down to 40 bpm and doubling only below 200 bpm. So 200.0 blocks doubling,
// 39.9 blocks halving, and 199.9 and 40.0 allow both.
TEST_F (AnalysisCommands, TempoAndShiftLimits)
{
    struct Case { float avgBpm; bool halve, twice; };
    for (auto c : { Case { 199.9f, true, true }, Case { 200.0f, true, false }, Case { 40.0f, true, true }, Case { 39.9f, false, true } })
    {
        setAvgBpm (c.avgBpm);
        EXPECT_EQ (enabled (Analyzers::halveBpmCommand), c.halve) << c.avgBpm;
        EXPECT_EQ (enabled (Analyzers::doubleBpmCommand), c.twice) << c.avgBpm;
    }

    setAvgBpm (120.0f);
    // A running beat analysis locks the beat-grid edits and re-run all, but chord re-analysis
    // stays available.
    Analyzers::computingBeats = true;
    EXPECT_FALSE (enabled (Analyzers::halveBpmCommand));
    EXPECT_FALSE (enabled (Analyzers::shiftBeatsRightCommand));
    EXPECT_TRUE (enabled (Analyzers::reanalyzeChordsCommand));
    EXPECT_FALSE (enabled (Analyzers::rerunAllCommand));
    Analyzers::computingBeats = false;

    // "Halve BPM" needs exactly one time signature.
    setBars (2.0f, 30, { "4/4", "3/4" });
    // Two signatures (at 0 s and 20 s) and no signature at all both disable halving.
    setAvgBpm (120.0f);
    EXPECT_FALSE (enabled (Analyzers::halveBpmCommand));
    setBars (2.0f, 30, {});
    setAvgBpm (120.0f);
    EXPECT_FALSE (enabled (Analyzers::halveBpmCommand));

    // The shift commands ask the beats model whether the first bar may start one beat earlier or later.
    setBars (2.0f, 30);
    // With bars every 2 s in 4/4, the first beat lasts 2 / 4 = 0.5 s.
    const auto d = beats().GetFirstBeatDuration();
    ASSERT_FLOAT_EQ (d, 0.5f);
    EXPECT_EQ (enabled (Analyzers::shiftBeatsLeftCommand), beats().CanMoveBarStart (0, -d));
    EXPECT_EQ (enabled (Analyzers::shiftBeatsRightCommand), beats().CanMoveBarStart (0, d));
    EXPECT_TRUE (enabled (Analyzers::shiftBeatsRightCommand));

    // With the song only 0.2 s long, moving the first bar from 0 s to 0.5 s would go past the end.
    beats().SetAudioLength (0.2);
    EXPECT_FALSE (enabled (Analyzers::shiftBeatsRightCommand)); // the song ends before t0 + d
}

// Halving 30 bars spaced 2 s apart leaves fewer than 20 entries, and doubling leaves more than 50.
// Each command is stored as one undo step named after the command, and after halving a separate
// ShiftBeats adds a step of its own. Shift Beats Right changes the bar times, and one undo brings
// them back exactly.
TEST_F (AnalysisCommands, BeatGridEditsAreTheirOwnUndoSteps)
{
    undo().clearUndoHistory();
    ASSERT_TRUE (perform (Analyzers::halveBpmCommand));
    EXPECT_LT (beats().GetBeatTimings()->size(), 20u);
    EXPECT_EQ (undo().getUndoDescription(), "Halve BPM"); // the command's own name
    beats().ShiftBeats (1, &undo()); // an edit without a transaction of its own
    EXPECT_EQ (undoSteps().size(), 2); // the beats model names its own step


    undo().clearUndoHistory();
    // The grid is reset because halving changed it.
    setBars (2.0f, 30);
    ASSERT_TRUE (perform (Analyzers::doubleBpmCommand));
    EXPECT_GT (beats().GetBeatTimings()->size(), 50u);
    EXPECT_EQ (undo().getUndoDescription(), "Double BPM");
    beats().ShiftBeats (1, &undo());
    // After doubling, the same ShiftBeats call leaves the history at one step.
    EXPECT_EQ (undoSteps().size(), 1);

    undo().clearUndoHistory();
    setBars (2.0f, 30);
    const auto before = barTimes();
    ASSERT_TRUE (perform (Analyzers::shiftBeatsRightCommand));
    EXPECT_NE (barTimes(), before);
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Shift Beats Right" }));
    undo().undo();
    EXPECT_EQ (barTimes(), before);
}

// For sections, beats and chords, the first perform sets the command's computing flag, starts one
// job and leaves the command disabled. A second perform still reports the command handled but
// starts nothing.
TEST_F (AnalysisCommands, ARunningAnalysisStartsNothingMore)
{
    struct Case { int id; bool* flag; std::function<size_t()> starts; };
    for (const auto& c : { Case { Analyzers::reanalyzeSectionsCommand, &Analyzers::computingSections, [this] { return started.hierarchies.size(); } },
                           Case { Analyzers::reanalyzeBeatsCommand, &Analyzers::computingBeats, [this] { return started.beats.size(); } },
                           Case { Analyzers::reanalyzeChordsCommand, &Analyzers::computingChords, [this] { return started.chords.size(); } } })
    {
        EXPECT_TRUE (perform (c.id));
        EXPECT_TRUE (*c.flag);
        EXPECT_EQ (c.starts(), 1u);
        EXPECT_FALSE (enabled (c.id));
        EXPECT_TRUE (perform (c.id)); // also the bars lane's own request would find the flag set
        EXPECT_EQ (c.starts(), 1u) << std::hex << c.id;
    }
    // An empty name lets the start function pick its own. Chords are requested with the model
    // "Best".
    EXPECT_EQ (started.beats[0].name, "");  // the start function's "Bars 1"
    EXPECT_EQ (started.chords[0].name, "");
    EXPECT_EQ (started.chords[0].model, "Best");
    // Calling computeBeats directly while the flag is set starts nothing either.
    Analyzers::computeBeats (0, false);
    EXPECT_EQ (started.beats.size(), 1u);
}

// Statuses 1, 2 and 3 end a run and clear its computing flag, while 0 and 4 leave it set; the
// expression status > 3 || status < 1 gives the expected flag. Each pass uses fresh recorders and
// cleared flags and restarts every analysis.
TEST_F (AnalysisCommands, OnlyStatusesOneTwoAndThreeEndARun)
{
    for (int status : { 0, 4, 1, 2, 3 })
    {
        started = {};
        Analyzers::jobStarters = started.starters();
        resetFlags();
        ASSERT_TRUE (perform (Analyzers::reanalyzeBeatsCommand));
        ASSERT_TRUE (perform (Analyzers::reanalyzeChordsCommand));
        ASSERT_TRUE (perform (Analyzers::reanalyzeSectionsCommand));
        // Algorithm 2 starts the older section detection instead of the hierarchy job, which gives
        // a second section callback to test. The flag is cleared first so this second request is
        // not refused.
        theApp().sectionAlgorithm = 2;
        Analyzers::computingSections = false;
        ASSERT_TRUE (perform (Analyzers::reanalyzeSectionsCommand));
        theApp().sectionAlgorithm = 0;

        juce::ValueTree empty;
        started.beats[0].callback ({}, std::make_shared<std::vector<double>> (beatsEvery (0.5, 20)), 0.0f, (Status) status);
        started.chords[0].callback (chordMarkers ({ { 0, 30, "C" }, { 30, 60, "G" } }), (ChordEstimatorTask::CallbackStatus) status);
        if (status != 1)
        {
            started.hierarchies[0].callback (empty, (SectionLsdDetectTask::CallbackStatus) status);
            EXPECT_EQ (Analyzers::computingSections, status > 3 || status < 1) << status;
        }
        EXPECT_EQ (Analyzers::computingBeats, status > 3 || status < 1) << status;
        EXPECT_EQ (Analyzers::computingChords, status > 3 || status < 1) << status;

        // The flag is set by hand so the older detection's callback is judged on its own, apart
        // from the hierarchy result.
        Analyzers::computingSections = true;
        auto timings = juce::ValueTree (IDs::SectionTimings);
        started.sections[0].callback (timings, (SectionDetectTask::CallbackStatus) status);
        EXPECT_EQ (Analyzers::computingSections, status > 3 || status < 1) << status;
    }
}

// A single chord gives no new key: the command runs, leaves the key and the history unchanged, and
// clears computingKey. A chord re-analysis with three chords sets the chords, the key and a
// transpose of 0 in one undo step named "Analyze Key", and undo restores the single chord and the
// old key.
TEST_F (AnalysisCommands, KeyNeedsTwoChordsAndIsOneStep)
{
    undo().clearUndoHistory();
    theApp().m_chordsModel.SetChords (chordMarkers ({ { 0, 60, "A:min" } }), nullptr);
    const auto key = theApp().m_chordsModel.GetRealKey();
    EXPECT_TRUE (perform (Analyzers::reanalyzeKeyCommand));
    EXPECT_EQ (theApp().m_chordsModel.GetRealKey(), key);
    EXPECT_FALSE (Analyzers::computingKey);
    EXPECT_TRUE (enabled (Analyzers::reanalyzeKeyCommand));
    EXPECT_TRUE (undoSteps().isEmpty());

    // A chord result: key, transpose and chords in one step named "Analyze Key".
    theApp().m_chordsModel.SetPitchTranspose (3, nullptr);
    ASSERT_TRUE (perform (Analyzers::reanalyzeChordsCommand));
    const auto result = chordMarkers ({ { 0, 20, "A:min" }, { 20, 40, "D:min" }, { 40, 60, "E" } });
    // The expected key comes from the same estimator. It must differ from the old key for the
    // check to mean anything.
    const auto expectedKey = juce::String (keyIndexToName (estimateKeyFromChords (result)));
    ASSERT_NE (expectedKey, key);
    started.chords[0].callback (result, ChordEstimatorTask::CallbackStatus::finished);
    EXPECT_EQ (theApp().m_chordsModel.GetChordsTree().getNumChildren(), 3);
    EXPECT_EQ (theApp().m_chordsModel.GetRealKey(), expectedKey);
    EXPECT_EQ (theApp().m_chordsModel.GetPitchTranspose(), 0);
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Analyze Key" }));
    undo().undo();
    EXPECT_EQ (theApp().m_chordsModel.GetChordsTree().getNumChildren(), 1);
    EXPECT_EQ (theApp().m_chordsModel.GetRealKey(), key);
}

// Re-run all is reported handled, but it creates no controller while the app is shutting down or
// while a section analysis is running.
TEST_F (AnalysisCommands, ReRunAllStartsTheChainUnlessShuttingDown)
{
    theApp().m_shuttingDown = true;
    EXPECT_TRUE (perform (Analyzers::rerunAllCommand));
    EXPECT_TRUE (Analyzers::algorithmsIdle);
    EXPECT_EQ (theApp().m_songDocument->m_algoController, nullptr);

    theApp().m_shuttingDown = false;
    Analyzers::computingSections = true;
    EXPECT_TRUE (perform (Analyzers::rerunAllCommand));
    EXPECT_EQ (theApp().m_songDocument->m_algoController, nullptr);
    Analyzers::computingSections = false;
}

// ApplyDetectedBeats without an undo manager gives the bar times that the chain would store for
// beats every 0.5 s. A beat re-analysis of the same times must give the same bars, each later by
// Analyzers::beatTimeOffset, in one step named "Analyze Beats", and must keep the single time
// signature.
TEST_F (AnalysisCommands, BeatResultLiesLaterThanTheChainsAndCopesWithoutSignatures)
{
    const auto times = beatsEvery (0.5, 100);
    // Four beats per bar, passed as a one-element range.
    const int32_t four[] { 4 };
    ApplyDetectedBeats (times, std::begin (four), std::end (four), nullptr, juce::ValueTree(), nullptr);
    const auto chain = barTimes();

    setBars (2.0f, 30);
    makeWorkArea();
    ASSERT_TRUE (perform (Analyzers::reanalyzeBeatsCommand));
    // The history is cleared after perform so that only the result's step is counted.
    undo().clearUndoHistory();
    started.beats[0].callback ({}, std::make_shared<std::vector<double>> (times), 0.0f, Status::finished);
    const auto redone = barTimes();
    ASSERT_EQ (redone.size(), chain.size());
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_NEAR (redone[i] - chain[i], Analyzers::beatTimeOffset, 1.0e-5) << i;
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Analyze Beats" }));
    EXPECT_EQ (theApp().m_timeSignatureModel.GetTimeSignatures().size(), 1u);

    // No signature and no time-signature lane: bars of 4 beats.
    workArea.reset();
    setBars (2.0f, 30, {});
    ASSERT_TRUE (theApp().m_timeSignatureModel.GetTimeSignatures().empty());
    ASSERT_TRUE (perform (Analyzers::reanalyzeBeatsCommand));
    started.beats[1].callback ({}, std::make_shared<std::vector<double>> (times), 0.0f, Status::finished);
    EXPECT_EQ (beats().GetBeatTimings()->size(), chain.size());
    EXPECT_EQ (theApp().m_timeSignatureModel.GetBeatsPerBarAt (10.0), 4);
}

// With analyzeIntoNewTrack set on all three models, each re-analysis adds a reference lane, in the
// order bars, chords, sections. Each lane's task-name filter equals the name the job was started
// with. Beat results still go into the song and leave the bar lane empty, chord results go into
// their lane only, and a failed or aborted run removes its lane.
TEST_F (AnalysisCommands, ReferenceLanesStayWithAResultAndGoWithout)
{
    makeWorkArea();
    beats().analyzeIntoNewTrack = true;
    theApp().m_chordsModel.SetAnalyzeIntoNewTrack (true);
    theApp().m_sectionsModel.analyzeIntoNewTrack = true;
    const auto songChords = theApp().m_chordsModel.GetChordsTree().createCopy();

    ASSERT_TRUE (perform (Analyzers::reanalyzeBeatsCommand));
    ASSERT_TRUE (perform (Analyzers::reanalyzeChordsCommand));
    theApp().sectionAlgorithm = 2;
    ASSERT_TRUE (perform (Analyzers::reanalyzeSectionsCommand));
    ASSERT_EQ (workArea->getReferenceTracks().size(), 3u);
    const auto& lanes = workArea->getReferenceTracks();
    auto* barLane = dynamic_cast<BarReferenceMarkerTrack*> (lanes[0].get());
    auto* chordLane = dynamic_cast<ChordReferenceMarkerTrack*> (lanes[1].get());
    auto* sectionLane = dynamic_cast<ExtraSectionMarkerTrack*> (lanes[2].get());
    ASSERT_TRUE (barLane != nullptr && chordLane != nullptr && sectionLane != nullptr);
    EXPECT_EQ (started.beats[0].name, barLane->lane->getTaskNameFilter());
    EXPECT_EQ (started.chords[0].name, chordLane->lane->getTaskNameFilter());
    EXPECT_EQ (started.sections[0].name, juce::String (sectionLane->lane->getTaskNameFilter()));
    EXPECT_EQ (workArea->getReferenceHeaders()[0]->getHeaderName(), "bars");

    // The beats go into the song; the bar lane stays empty.
    started.beats[0].callback ({}, std::make_shared<std::vector<double>> (beatsEvery (0.5, 100)), 0.0f, Status::finished);
    // Beats every 0.5 s in 4/4 give bars 2 s apart, and the first bar moves away from its old
    // place at 0 s.
    EXPECT_NEAR (barTimes()[1] - barTimes()[0], 2.0, 1.0e-4);
    EXPECT_NE (barTimes()[0], 0.0f);
    EXPECT_TRUE (barLane->beats.GetBeatTimings()->empty());

    // The chords go into the lane only.
    started.chords[0].callback (chordMarkers ({ { 0, 30, "C" }, { 30, 60, "G" } }), ChordEstimatorTask::CallbackStatus::finished);
    EXPECT_EQ (chordLane->lane->getNumMarkers(), 2);
    // The song's chords are compared with a copy made before the run.
    EXPECT_TRUE (theApp().m_chordsModel.GetChordsTree().isEquivalentTo (songChords));

    // A stopped section run takes its lane away.
    juce::ValueTree none (IDs::SectionTimings);
    started.sections[0].callback (none, SectionDetectTask::CallbackStatus::Failed);
    EXPECT_EQ (workArea->getReferenceTracks().size(), 2u);

    // So does a cancelled beat run.
    ASSERT_TRUE (perform (Analyzers::reanalyzeBeatsCommand));
    ASSERT_EQ (workArea->getReferenceTracks().size(), 3u);
    started.beats[1].callback ({}, {}, 0.0f, Status::aborted);
    EXPECT_EQ (workArea->getReferenceTracks().size(), 2u);
    theApp().sectionAlgorithm = 0;
}

// When the song document is replaced before a beat result arrives, the result is dropped: the bars
// stay unchanged, the flag is cleared and the reference lane is removed.
TEST_F (AnalysisCommands, AResultForASongNoLongerOpenIsDropped)
{
    makeWorkArea();
    beats().analyzeIntoNewTrack = true;
    ASSERT_TRUE (perform (Analyzers::reanalyzeBeatsCommand));
    ASSERT_EQ (workArea->getReferenceTracks().size(), 1u);
    const auto before = barTimes();

    theApp().m_songDocument = std::make_shared<SongDocument> (theApp().m_audioModel, juce::File(), 0);
    started.beats[0].callback ({}, std::make_shared<std::vector<double>> (beatsEvery (0.5, 100)), 0.0f, Status::finished);
    EXPECT_EQ (barTimes(), before);
    EXPECT_FALSE (Analyzers::computingBeats);
    EXPECT_TRUE (workArea->getReferenceTracks().empty());
}

// Algorithms 0 and 1 both start the hierarchy job and differ only in whether sections are
// labelled. The other parameters are the fixed set checked below, and beatsPerBar comes from the
// 4/4 signature. Algorithm 2 starts the older detection under the name "Section 1".
TEST_F (AnalysisCommands, SectionAlgorithmsAndTheirSettings)
{
    for (int algorithm : { 0, 1 })
    {
        resetFlags();
        theApp().sectionAlgorithm = algorithm;
        ASSERT_TRUE (perform (Analyzers::reanalyzeSectionsCommand));
    }
    ASSERT_EQ (started.hierarchies.size(), 2u);
    EXPECT_TRUE (started.hierarchies[0].params.labelSections);
    EXPECT_FALSE (started.hierarchies[1].params.labelSections);
    const auto& p = started.hierarchies[0].params;
    EXPECT_EQ (std::vector<int> ({ p.timeLagFilterWidth, p.recurrenceWidth, p.eigenSmoothWindow, p.embeddingLength, p.melBands, p.mfccCount,
                                   p.reservedA, p.widthDivisor, p.neighbourCount, p.reservedB, p.reservedC }),
               std::vector<int> ({ 7, 1, 13, 1, 128, 13, 5, 1, -1, 10, 30 }));
    EXPECT_TRUE (p.cosineDistance);
    EXPECT_FALSE (p.meanChroma);
    EXPECT_EQ (p.recurrenceWeight, -1.0f);
    EXPECT_EQ (started.hierarchies[0].beatsPerBar, 4);

    resetFlags();
    theApp().sectionAlgorithm = 2;
    ASSERT_TRUE (perform (Analyzers::reanalyzeSectionsCommand));
    ASSERT_EQ (started.sections.size(), 1u);
    EXPECT_EQ (started.sections[0].name, "Section 1");
    EXPECT_EQ (started.sections[0].algorithm, 2);
    theApp().sectionAlgorithm = 0;

    // The older detection's result is snapped to the beats and stored as one step.
    undo().clearUndoHistory();
    // With bars every 2 s, the marker at 19.9 s moves to the bar at 20 s. The whole result is
    // stored as one undo step named "Analyze Sections".
    auto timings = juce::ValueTree (IDs::SectionTimings);
    for (auto [start, text] : { std::pair { 0.1, "Intro" }, std::pair { 19.9, "Verse" } })
        timings.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, 60.0 }, { IDs::markerText, text } }),
                             nullptr);
    started.sections[0].callback (timings, SectionDetectTask::CallbackStatus::Finished);
    const auto stored = theApp().m_sectionsModel.m_sectionTimings;
    ASSERT_EQ (stored.getNumChildren(), 2);
    EXPECT_EQ ((double) stored.getChild (1)[IDs::startTime], 20.0);
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Analyze Sections" }));
}

// Toggling flips m_stemsEnabled. When invoked with stateInvocationMethod, the key-down flag sets
// the state directly, so two "on" calls stay on and an "off" call turns it off. Two silent stereo
// sources of 1024 samples at 44.1 kHz give the mixer tracks to switch.
TEST_F (AnalysisCommands, StemCommands)
{
    auto& stems = theApp().m_stemsModel;
    const auto silence = []
    {
        ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("stem", 44100.0, 2, 1024));
        buffer->audio.clear();
        buffer->numSamplesLoaded = 1024;
        return std::make_shared<ProgressableMemoryAudioSource> (buffer, 44100.0);
    };
    auto mixer = std::make_shared<MultiMixer> (44100.0);
    mixer->setTracks ({ silence(), silence() }, { 2, 2 });
    theApp().m_audioModel.primarySource = silence();
    theApp().m_audioModel.stemsMixer = mixer;

    const bool before = stems.m_stemsEnabled.get();
    EXPECT_TRUE (perform (Analyzers::toggleStemsCommand));
    EXPECT_NE (stems.m_stemsEnabled.get(), before);
    EXPECT_TRUE (perform (Analyzers::toggleStemsCommand));
    EXPECT_EQ (stems.m_stemsEnabled.get(), before);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (perform (Analyzers::toggleStemsCommand, StemsDataModel::stateInvocationMethod, true));
        EXPECT_TRUE (stems.m_stemsEnabled.get());
    }
    EXPECT_TRUE (perform (Analyzers::toggleStemsCommand, StemsDataModel::stateInvocationMethod, false));
    EXPECT_FALSE (stems.m_stemsEnabled.get());

    // Generating and revealing need generated stems; saving needs unsaved ones.
    EXPECT_FALSE (enabled (Analyzers::generateStemsCommand));
    EXPECT_FALSE (enabled (Analyzers::revealStemsCommand));
    stems.m_generatedStems = true;
    EXPECT_TRUE (enabled (Analyzers::generateStemsCommand));
    stems.m_generating = true;
    EXPECT_FALSE (enabled (Analyzers::generateStemsCommand));
    EXPECT_FALSE (enabled (Analyzers::saveStemsCommand));
    stems.m_generating = false;
    stems.m_stemsSaved = true;
    EXPECT_FALSE (enabled (Analyzers::saveStemsCommand));
    stems.m_generatedStems = false;
    stems.m_stemsSaved = false;
}

// Edit bar times and edit as fixed bpm are mutually exclusive ticked modes of the bars lane.
// Choosing one clears the other, and choosing the active one again turns it off. Without a work
// area the command is disabled, yet perform still reports it handled.
TEST_F (AnalysisCommands, BarLaneModes)
{
    EXPECT_FALSE (enabled (Analyzers::editBarTimesCommand)); // no bars lane
    EXPECT_TRUE (perform (Analyzers::editBarTimesCommand));

    makeWorkArea();
    auto* lane = workArea->getBarTrack();
    EXPECT_TRUE (enabled (Analyzers::editBarTimesCommand));
    EXPECT_FALSE (ticked (Analyzers::editBarTimesCommand));

    perform (Analyzers::editBarTimesCommand);
    EXPECT_TRUE (lane->m_editBarTimes);
    EXPECT_TRUE (ticked (Analyzers::editBarTimesCommand));
    perform (Analyzers::editFixedBpmCommand);
    EXPECT_TRUE (lane->m_editFixedBpm);
    EXPECT_FALSE (lane->m_editBarTimes);
    EXPECT_TRUE (ticked (Analyzers::editFixedBpmCommand));
    perform (Analyzers::editBarTimesCommand);
    EXPECT_TRUE (lane->m_editBarTimes);
    EXPECT_FALSE (lane->m_editFixedBpm);
    perform (Analyzers::editBarTimesCommand);
    EXPECT_FALSE (lane->m_editBarTimes);

    // With a single beat the fixed-tempo mode stays off.
    setBars (2.0f, 1);
    // With a single bar entry, the fixed-tempo mode does not switch on.
    perform (Analyzers::editFixedBpmCommand);
    EXPECT_FALSE (lane->m_editFixedBpm);

    // Modifying the bars in the loop region requires looping to be on.
    EXPECT_FALSE (enabled (Analyzers::modifyLoopBarsCommand));
    theApp().m_transportModel.SetLooping (true);
    EXPECT_TRUE (enabled (Analyzers::modifyLoopBarsCommand));
    theApp().m_transportModel.SetLooping (false);
}

// The panel's buttons follow the command states. Clicking Analyze beats performs the command
// through the command manager, which disables the beat-grid buttons and re-run but leaves chord
// analysis enabled; a finished result enables them again. Snapshots of both states are saved to
// files.
TEST_F (AnalysisCommands, PanelButtonsFollowABeatRun)
{
    AnalyzersPanel panel;
    panel.setSize (760, 190);
    panel.addToDesktop (0);
    panel.setVisible (true);
    // After commandStatusChanged the panel refreshes its buttons asynchronously, which is why the
    // checks use pumped waits.
    theApp().m_commandManager.commandStatusChanged();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return panel.analyzeBeats.isEnabled(); }));
    EXPECT_TRUE (panel.halveBpm.isEnabled());
    EXPECT_TRUE (panel.rerunButton.isEnabled());

    // Pressing the button performs the command through the application.
    panel.analyzeBeats.triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! panel.analyzeBeats.isEnabled(); }));
    ASSERT_EQ (started.beats.size(), 1u);
    EXPECT_FALSE (panel.halveBpm.isEnabled());
    EXPECT_FALSE (panel.shiftLeft.isEnabled());
    EXPECT_FALSE (panel.rerunButton.isEnabled());
    EXPECT_TRUE (panel.analyzeChords.isEnabled());
    EXPECT_TRUE (testsupport::saveSnapshot (panel, "AnalyzersPanel_BeatsRunning").existsAsFile());

    started.beats[0].callback ({}, std::make_shared<std::vector<double>> (beatsEvery (0.5, 100)), 0.0f, Status::finished);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return panel.analyzeBeats.isEnabled(); }));
    EXPECT_TRUE (panel.halveBpm.isEnabled());
    EXPECT_TRUE (panel.rerunButton.isEnabled());
    EXPECT_TRUE (testsupport::saveSnapshot (panel, "AnalyzersPanel_BeatsDone").existsAsFile());
    panel.removeFromDesktop();
}

// Uses the real job starters and the click beat model on an 8 s file with a click every 0.5 s.
// Each bar should span four clicks (2 s) and lie beatTimeOffset after its nearest click.
TEST_F (AnalysisCommands, ARealBeatReAnalysisOfAClickSong)
{
    BeatModel::getInstance().useModelData (beattests::modelBytes ("click_beat_model.onnx"));
    Analyzers::jobStarters = Analyzers::realJobStarters();

    // 8 s of clicks every half second, at 44.1 kHz.
    const auto file = testsupport::freshOutputFolder ("AnalysisCommandsSong").getChildFile ("clicks.wav");
    std::vector<double> clickTimes;
    const auto clicks = beattests::clickTrack (8.0, 0.5, &clickTimes);
    juce::AudioBuffer<float> buffer (1, 8 * 44100);
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        buffer.setSample (0, n, (float) clicks[std::min (clicks.size() - 1, (size_t) (n / 4))]);
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    struct Loaded : AudioDataModel::Listener
    {
        void onAudioFileFinishedLoading (AudioFileLoader::CallbackStatus, std::shared_ptr<juce::PositionableAudioSource>, double) override
        {
            done = true;
        }
        bool done = false;
    } loaded;
    auto& audio = theApp().m_audioModel;
    audio.addListener (&loaded);
    audio.LoadPrimaryAudio (file.getFullPathName());
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return loaded.done; }, 30000));
    audio.removeListener (&loaded);
    // Four bars and an 8 s length make the grid match the file before the re-analysis.
    setBars (2.0f, 4);
    beats().SetAudioLength (8.0);

    undo().clearUndoHistory();
    ASSERT_TRUE (perform (Analyzers::reanalyzeBeatsCommand));
    EXPECT_TRUE (Analyzers::computingBeats);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([] { return ! Analyzers::computingBeats; }, 60000));
    // The built-in model is restored as soon as the run ends, because this fixture's TearDown does
    // not restore it.
    BeatModel::getInstance().useBuiltInModel();

    // Bars of four clicks, each bar line a click plus the re-analysis's offset.
    const auto bars = barTimes();
    ASSERT_GE (bars.size(), 3u);
    // Starts at the second bar and stops before 7.6 s, so bars near the file's edges are not
    // checked.
    for (size_t i = 1; i + 1 < bars.size() && bars[i + 1] < 7.6f; ++i)
    {
        EXPECT_NEAR (bars[i + 1] - bars[i], 2.0, 0.05) << i;
        const auto nearest = *std::min_element (clickTimes.begin(), clickTimes.end(), [t = bars[i]] (double a, double b)
                                                { return std::abs (a - t) < std::abs (b - t); });
        EXPECT_NEAR (bars[i] - nearest, Analyzers::beatTimeOffset, 0.03) << i;
    }
    EXPECT_EQ (undoSteps(), juce::StringArray ({ "Analyze Beats" }));
}

// The application's own commands, such as quit, are reported even when no model is registered yet,
// and the Analyzers ids appear in the application's command list.
TEST (AnalysisCommandTable, TheApplicationsOwnCommandsNeedNoModels)
{
    testsupport::ScopedApp scoped (false); // no model registered yet
    juce::ApplicationCommandInfo quit (juce::StandardApplicationCommandIDs::quit);
    scoped.app->getCommandInfo (juce::StandardApplicationCommandIDs::quit, quit);
    EXPECT_TRUE (quit.shortName.isNotEmpty());

    juce::Array<juce::CommandID> ids;
    scoped.app->getAllCommands (ids);
    EXPECT_TRUE (ids.contains (juce::StandardApplicationCommandIDs::quit));
    EXPECT_TRUE (ids.contains (Analyzers::reanalyzeBeatsCommand));
}
