/*
 * Tests the static parts of the chord classifier one at a time: combining per-band scores,
 * building and reusing uniform transition tables, Viterbi decoding, turning frame states into
 * timed segments, and spelling labels for lab files. logOf and uniform build the flat log-emission
 * arrays and transition tables that the decoding calls take. One test also passes model data to a
 * ChordClassifier through SetModel to see which transitions it keeps and which it rebuilds.
 */
#include "analysis/chords/ChordClassifier.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{
using Matrix = std::vector<std::vector<double>>;
using Segment = ChordClassifier::LabeledSegment;

/** Log emissions of frames x n from plain probabilities. */
std::vector<double> logOf (const Matrix& probabilities)
{
    std::vector<double> out;
    for (const auto& row : probabilities)
        for (auto p : row)
            out.push_back (std::log (p + DBL_MIN));
    return out;
}

// A table of n states with p on the diagonal, filled by the classifier itself.
ChordTransitions uniform (int n, double p)
{
    ChordTransitions t;
    ChordClassifier::BuildUniformTransitions (t, n, p);
    return t;
}
} // namespace

TEST (ChordClassifier, BandScoresCombineAsAWeightedGeometricMean)
{
    const Matrix a { { 0.5, 0.25 } }, b { { 0.2, 0.8 } }, c { { 0.9, 0.1 } };

    // Each combined score is the product of the bands' scores raised to their weights; for the
    // first entry that is 0.5^0.5 × 0.2^0.3 × 0.9^0.2.
    const auto unequal = ChordClassifier::CombineScores ({ &a, &b, &c }, { 0.5, 0.3, 0.2 });
    EXPECT_NEAR (unequal[0], std::pow (0.5, 0.5) * std::pow (0.2, 0.3) * std::pow (0.9, 0.2), 1e-15);
    EXPECT_NEAR (unequal[1], std::pow (0.25, 0.5) * std::pow (0.8, 0.3) * std::pow (0.1, 0.2), 1e-15);

    const auto third = 1.0 / 3.0;
    const auto equal = ChordClassifier::CombineScores ({ &a, &b, &c }, { third, third, third });
    // With equal weights of a third, the weighted mean is the plain geometric mean: the cube root
    // of 0.5 × 0.2 × 0.9 = 0.09.
    EXPECT_NEAR (equal[0], std::pow (0.5 * 0.2 * 0.9, third), 1e-15);
    EXPECT_NEAR (equal[0], std::pow (0.5, third) * std::pow (0.2, third) * std::pow (0.9, third), 1e-15);
}

TEST (ChordClassifier, UniformTransitionsAndTheirReuse)
{
    // The 0.04 left over from the self-transition is split evenly over the other 408 states.
    // Transitions are stored row by row, so 409 * 5 + 4 is row 5, column 4, off the diagonal.
    // Every state starts with 1/409.
    const auto t = uniform (409, 0.96);
    EXPECT_EQ (t.numStates, 409);
    EXPECT_NEAR (std::exp (t.logTransitions[0]), 0.96, 1e-12);
    EXPECT_NEAR (std::exp (t.logTransitions[1]), 0.04 / 408, 1e-15);
    EXPECT_NEAR (std::exp (t.logTransitions[409 * 5 + 4]), 0.04 / 408, 1e-15);
    EXPECT_NEAR (std::exp (t.logInitial[7]), 1.0 / 409, 1e-15);

    // model data whose transitions already have as many states keeps them
    auto model = std::make_unique<GaussianMixtureDiagonal>();
    model->label = "maj";
    model->componentCount = 1;
    model->weights = { 1.0 };
    model->components.push_back ({ 12, std::vector<double> (12, 0.3), std::vector<double> (12, 0.1), {}, 0.0 });
    model->computeCoefficients();
    auto set = std::make_shared<ModelSet>();
    set->push_back (std::move (model));

    auto data = std::make_shared<ChordRecognitionModelData>();
    data->modelSets = { set };
    // 13 states match what the classifier counts for this one-model set, so the table is kept with
    // its 0.5 self-transition.
    data->transitions = uniform (13, 0.5);

    ChordClassifierSettings settings;
    ChordClassifier classifier (settings, ChordRecognitionModelData::recordBeforeLoading());
    ASSERT_TRUE (classifier.SetModel (data));
    EXPECT_DOUBLE_EQ (data->transitions.selfTransition, 0.5);

    data->transitions = uniform (5, 0.5); // another state count: rebuilt from the settings
    ASSERT_TRUE (classifier.SetModel (data));
    EXPECT_EQ (data->transitions.numStates, 13);
    EXPECT_DOUBLE_EQ (data->transitions.selfTransition, 0.96);

    data->modelSets = { set, nullptr }; // a block that failed to load
    EXPECT_FALSE (classifier.SetModel (data));
    data->modelSets.clear();
    // An empty list of sets is refused as well.
    EXPECT_FALSE (classifier.SetModel (data));
}

TEST (ChordClassifier, ViterbiPicksTheBestPathAndBacktracks)
{
    // one frame: the largest start score
    EXPECT_EQ (ChordClassifier::Viterbi (logOf ({ { 0.2, 0.5, 0.3 } }), 1, 3, uniform (3, 0.4), {}), (std::vector<int32_t> { 1 }));

    // two frames: state 0 leads in frame 0, but staying in 2 is worth more than jumping to it
    const auto path = ChordClassifier::Viterbi (logOf ({ { 0.5, 0.1, 0.4 }, { 0.1, 0.1, 0.8 } }), 2, 3, uniform (3, 0.98), {});
    // With a self-transition of 0.98, each other state gets 0.01. Staying in 2 scores 0.4 × 0.98 ×
    // 0.8 ≈ 0.314, while 0 then 2 scores only 0.5 × 0.01 × 0.8 = 0.004, and staying in 0 scores
    // 0.5 × 0.98 × 0.1 = 0.049, all from the same 1/3 start.
    EXPECT_EQ (path, (std::vector<int32_t> { 2, 2 }));

    // equal scores go to the lower state
    EXPECT_EQ (ChordClassifier::Viterbi (logOf ({ { 0.5, 0.5 }, { 0.5, 0.5 } }), 2, 2, uniform (2, 0.5), {}),
               (std::vector<int32_t> { 0, 0 }));

    // no frames: nothing to read, no path
    EXPECT_TRUE (ChordClassifier::Viterbi ({}, 0, 3, uniform (3, 0.96), {}).empty());

    // a stop asked for during decoding leaves no path
    const Matrix many (401, { 0.5, 0.5 });
    // A stop callback that always answers true makes Viterbi return an empty path rather than a
    // partial one.
    EXPECT_TRUE (ChordClassifier::Viterbi (logOf (many), 401, 2, uniform (2, 0.9), [] (int) { return true; }).empty());
}

TEST (ChordClassifier, SegmentsAreRunsOfEqualLabels)
{
    const std::vector<std::string> labels { "N", "C", "G" };

    // At 0.1 s per frame, a run ends where the next one begins, so frames 0 to 1 span 0 to 0.2 and
    // frames 2 to 4 span 0.2 to 0.5. The last run ends at its own last frame's start, here 0.5, so
    // a one-frame final run has zero length and is dropped.
    const auto segments = ChordClassifier::MakeSegments ({ 0, 0, 1, 1, 1, 2 }, labels, 0.1, {});
    ASSERT_EQ (segments.size(), 2u); // the last run, one frame long, gives none
    EXPECT_EQ (segments[0].label, "N");
    EXPECT_DOUBLE_EQ (segments[0].start, 0.0);
    EXPECT_DOUBLE_EQ (segments[0].end, 0.2);
    EXPECT_EQ (segments[1].label, "C");
    EXPECT_DOUBLE_EQ (segments[1].start, 0.2);
    EXPECT_DOUBLE_EQ (segments[1].end, 0.5);

    const auto whole = ChordClassifier::MakeSegments ({ 1, 1, 1, 1 }, labels, 0.1, {});
    ASSERT_EQ (whole.size(), 1u);
    // Four frames of one run end at the last frame's start, 3 × 0.1, and the exact double shows
    // that product's rounding.
    EXPECT_DOUBLE_EQ (whole[0].end, 0.30000000000000004);

    // Given per-frame times replace the frame length: runs take their start and end from those
    // times, and the last run ends at 2.0.
    const auto timed = ChordClassifier::MakeSegments ({ 2, 2, 0, 0 }, labels, 0.0, { 0.5, 1.0, 1.5, 2.0 });
    EXPECT_EQ (timed, (std::vector<Segment> { { 0.5, 1.5, "G" }, { 1.5, 2.0, "N" } }));

    EXPECT_TRUE (ChordClassifier::MakeSegments ({}, labels, 0.1, {}).empty());
}

TEST (ChordClassifier, LabFilesSpellQualitiesInFull)
{
    struct Case { const char* label; const char* lab; };
    // Abbreviated qualities are spelt out, m as min and 6 as maj6, even in front of an inversion;
    // mM7, maj7, bare roots, inversions and N stay as they are.
    for (auto c : { Case { "C:m7", "C:min7" }, Case { "A:m", "A:min" }, Case { "C:mM7", "C:mM7" }, Case { "Db:6", "Db:maj6" },
                    Case { "C/3", "C/3" }, Case { "C", "C" }, Case { "N", "N" }, Case { "Eb:m/b3", "Eb:min/b3" },
                    Case { "G:maj7", "G:maj7" } })
        EXPECT_EQ (ChordClassifier::LabLabel (c.label), c.lab) << c.label;

    std::ostringstream line;
    ChordClassifier::WriteChordLabLine (line, 1, { "N", "C", "D:m" }, 4, 0.5, 1.25);
    ChordClassifier::WriteChordLabLine (line, 2, { "N", "C", "D:m" }, 2, 1.25, 2);
    // Each call appends one line of start, end and label separated by spaces, with times in their
    // shortest form.
    EXPECT_EQ (line.str(), "0.5 1.25 C/3\n1.25 2 D:m\n");
}
