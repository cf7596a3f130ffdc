/*
 * Checks the chord models compiled into the program. builtIn() reads them once from the built-in
 * container bytes. The first test checks their shape against the fixture table of chord qualities.
 * The second renders synthetic chords, runs the chord job on them and checks the labels it
 * returns. render builds audio from the table's intervals, and analyse estimates the tuning, hands
 * it to a ChordEstimatorJob and reads its segments at each chord's midpoint. Both tests depend on
 * the one static load: an absent or unreadable container leaves no sets, and the size assertion
 * fails first.
 */
#include "analysis/chords/ChordEstimatorJob.h"
#include "analysis/chords/ChordModelContainer.h"
#include "analysis/chords/GmmClassifier.h"
#include "analysis/chords/TuningEstimator.h"
#include "analysis/chords/memstream.h"
#include "jobs/ProgressMonitorTask.h"
#include "support/CapturedErrors.h"
#include "support/ChordModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>
#include <set>

namespace
{
// What the built-in container yields: the stored chroma parameters and the model sets in container
// order. sets stays empty when the program has no bytes or they fail to load.
struct BuiltIn
{
    ChordRecognitionModelData data;
    std::vector<std::shared_ptr<ModelSet>> sets;
};

const BuiltIn& builtIn()
{
    // A function-local static, so the container is parsed once for every test that calls this. A
    // failed load clears any partly filled sets, so callers see either all sets or none.
    static const BuiltIn loaded = []
    {
        BuiltIn result;
        const auto [bytes, size] = ChordModelContainer::builtInBytes();
        if (bytes != nullptr)
        {
            // Captures what the loader prints to std::cout for as long as the load runs.
            testsupport::CapturedErrors output (std::cout);
            memstream stream (static_cast<const char*> (bytes), size);
            if (! LoadBinaryModels (stream, result.data, result.sets))
                result.sets.clear();
        }
        return result;
    }();
    return loaded;
}

struct Chord
{
    int root;   // pitch class
    // A quality name, looked up in the fixture's chord table for its intervals.
    std::string quality;
};

/** The chords one after another, `seconds` each, at 11,025 Hz: the table's bass in the second
    octave, the other notes from middle C up, each note with a few decaying harmonics. */
std::shared_ptr<const std::vector<double>> render (const std::vector<Chord>& chords, double seconds, double cents)
{
    constexpr int rate = 11025;
    auto audio = std::make_shared<std::vector<double>>();
    // Samples per chord, truncated: 2 s at 11,025 Hz gives 22,050.
    const auto perChord = (size_t) (seconds * rate);
    for (const auto& chord : chords)
    {
        const auto& steps = testsupport::chordQualityNotes (chord.quality).intervals;
        // The first interval becomes the bass, folded into MIDI 36 to 47; for root 5 and a first
        // step of 0 that is MIDI 41.
        std::vector<double> pitches { 36.0 + (chord.root + steps.front()) % 12 };
        for (size_t i = 1; i < steps.size(); ++i)
            pitches.push_back (60.0 + chord.root + steps[i] % 12 + (steps[i] >= 12 ? 12 : 0));
        // A one-note entry would leave only the bass, so the root is added again at middle C to
        // give the chord an upper voice.
        if (steps.size() == 1)
            pitches.push_back (60.0 + chord.root);
        for (size_t n = 0; n < perChord; ++n)
        {
            // t restarts at zero for every chord, so each chord's decay begins afresh.
            const auto t = (double) n / rate;
            // Each pitch adds four harmonics at 0.08/h, with MIDI 69 at 440 Hz shifted by cents: p
            // = 69 at 25 cents sounds at about 446.4 Hz.
            double sample = 0.0;
            for (auto p : pitches)
                for (int h = 1; h <= 4; ++h)
                    sample += 0.08 / h * std::sin (2.0 * std::numbers::pi * h * 440.0 * std::exp2 ((p - 69.0 + cents / 100.0) / 12.0) * t);
            // An exp(-0.3 t) envelope, so after 2 s a chord is at about 55% of its starting level.
            audio->push_back (sample * std::exp (-0.3 * t));
        }
    }
    return audio;
}

/** The label the chord job gives the middle of each chord, as the job runs: its own tuning estimate. */
std::vector<std::string> analyse (const std::vector<Chord>& chords, double cents)
{
    constexpr double seconds = 2.0;
    const auto audio = render (chords, seconds, cents);
    // The tuning is estimated from the rendered audio itself and turned into a reference frequency
    // and a deviation for the job.
    const auto tuning = TuningEstimator::referenceFor (estimate_tuning (audio->data(), (int32_t) audio->size(), 11025, TuningParameters {}));
    ChordEstimatorJob job ("Chord test", audio, {}, 0, "Best", nullptr, (float) tuning.referenceHz, (float) tuning.deviation, {},
                           [] (const juce::ValueTree&, ChordEstimatorTask::CallbackStatus) {});
    // The job gets a progress task of its own before computeChords runs on this thread.
    job.setTaskProgressMonitor (std::make_shared<ProgressMonitorTask> ("Chord test"));
    std::vector<ChordClassifier::LabeledSegment> segments;
    EXPECT_EQ (job.computeChords (segments, (float) tuning.referenceHz, (float) tuning.deviation),
               ChordEstimatorTask::CallbackStatus::finished);

    std::vector<std::string> found;
    for (size_t c = 0; c < chords.size(); ++c)
    {
        // Each chord is read at its midpoint, 1 s into its 2 s, so frames near the chord changes
        // do not decide the label; chord 3 is read at 7 s.
        const auto middle = ((double) c + 0.5) * seconds;
        // Stays "(none)" when no segment covers the midpoint, which then fails the root check.
        std::string label = "(none)";
        for (const auto& s : segments)
            if (s.start <= middle && middle < s.end)
                label = s.label;
        found.push_back (label);
    }
    return found;
}
} // namespace

// Five sets must load, and the stored record must match the fixture. Every set must hold one model
// per table row, in the table's order, with weights summing to one and 12-dimensional components
// whose means are finite and whose variances are at least 1e-6.
TEST (BuiltInChordModels, AreTrainedModelsOfTheBuiltInShapeInTheTablesOrder)
{
    const auto& models = builtIn();
    ASSERT_EQ (models.sets.size(), 5u) << "the program carries no readable chord models";
    EXPECT_TRUE (ChordModelContainer::usableModelSets (models.sets));
    const auto expected = testsupport::builtInContainerRecord();
    // Only ChromaParameters::storedSize bytes are compared, so anything in the struct past the
    // stored part is left unchecked.
    EXPECT_EQ (std::memcmp (&models.data.parameters, &expected, ChromaParameters::storedSize), 0);

    const auto& table = testsupport::chordQualityNotes();
    ASSERT_EQ (table.size(), testsupport::builtInChordQualities().size());

    for (const auto& set : models.sets)
    {
        ASSERT_EQ (set->size(), table.size());
        for (size_t m = 0; m < set->size(); ++m)
        {
            const auto& model = *(*set)[m];
            EXPECT_EQ (model.label, table[m].quality);
            EXPECT_EQ (model.label, testsupport::builtInChordQualities()[m]);
            EXPECT_NEAR (std::accumulate (model.weights.begin(), model.weights.end(), 0.0), 1.0, 1e-9) << model.label;
            for (const auto& c : model.components)
            {
                ASSERT_EQ (c.dimension, 12) << model.label;
                for (int j = 0; j < 12; ++j)
                {
                    EXPECT_GE (c.variance[(size_t) j], 1e-6) << model.label;
                    EXPECT_TRUE (std::isfinite (c.mean[(size_t) j])) << model.label;
                }
            }
        }
    }
}

TEST (BuiltInChordModels, FindRootAndThirdOfCleanChordsInTuneAndDetuned)
{
    // Plain additive tones are not what the models learnt from (instruments), so only what every
    // chord analysis must get right is asked: the root, and a chord that holds the right third.
    const auto& models = builtIn();
    ASSERT_EQ (models.sets.size(), 5u);
    GmmClassifier vocabulary ({});
    vocabulary.SetModels (models.sets.front());

    std::vector<Chord> chords;
    int root = 0;
    // Each step moves the root up five semitones, so the twelve chords visit 5, 10, 3, 8, 1, 6,
    // 11, 4, 9, 2, 7, 0: every root once, while the qualities cycle.
    for (const auto* quality : { "maj", "min", "7", "min7", "maj7", "maj", "min", "7", "min7", "maj7", "maj", "min" })
    {
        root = (root + 5) % 12;
        chords.push_back ({ root, quality });
    }

    // the pitch classes of a label's chord above its root, from the table
    const auto notesOf = [&vocabulary] (const std::string& label)
    {
        std::set<int> notes;
        // An index of 0 or below gives an empty set. Above 0, each run of twelve indices shares
        // one table row, so (index - 1) / 12 finds the quality.
        const auto index = vocabulary.labelIndex (label);
        if (index > 0)
            for (auto step : testsupport::chordQualityNotes()[(size_t) (index - 1) / 12].intervals)
                notes.insert (step % 12);
        return notes;
    };

    // Run once in tune and once 25 cents sharp, so the job's own tuning estimate has to follow the
    // shift.
    for (const auto cents : { 0.0, 25.0 })
    {
        const auto found = analyse (chords, cents);
        for (size_t c = 0; c < chords.size(); ++c)
        {
            // The vocabulary's label for this quality and root: qualityIndex gives the quality's
            // first label, and the roots follow in order.
            const auto expected = vocabulary.labels()[(size_t) (vocabulary.qualityIndex (chords[c].quality) + chords[c].root)];
            const auto rootOf = [] (const std::string& label) { return label.substr (0, label.find_first_of (":/")); };
            // 3 when the expected chord holds a minor third, otherwise 4; the found label must
            // hold that same third.
            const auto third = notesOf (expected).contains (3) ? 3 : 4;
            // The root is the text before the first ':' or '/', so "C:min7" and "C/3" both give
            // "C".
            EXPECT_EQ (rootOf (found[c]), rootOf (expected)) << expected << " found as " << found[c] << " at " << cents << " cents";
            EXPECT_TRUE (notesOf (found[c]).contains (third)) << expected << " found as " << found[c] << " at " << cents << " cents";
        }
    }
}
