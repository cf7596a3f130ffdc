/*
 * Runs SectionLsdJob on synthetic songs and checks the Hierarchy tree its callback receives, how
 * levels are chosen from cluster rows, and how times are formatted. Jobs either start through
 * SectionLsdDetectTask::Start or run directly on the test thread. Either way the result reaches
 * the callback on the message thread, so each test pumps messages until Delivery has counted a
 * call. Whenever no analysis is delivered, the tree holds only the default level: Id 1, one time
 * of 0.0 and label A.
 */
#include "analysis/sections/SectionLsdJob.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using Status = SectionLsdDetectTask::CallbackStatus;

// Holds the latest callback arguments, the number of calls, and whether the call came on the
// message thread.
struct Delivery
{
    int count = 0;
    juce::ValueTree tree;
    Status status {};
    bool onMessageThread = false;
};

SectionLsdDetectTask::Callback recorder (std::shared_ptr<Delivery> d)
{
    // Copying the shared pointer into the lambda keeps the record alive for as long as the
    // callback is.
    return [d] (juce::ValueTree& tree, Status status)
    { *d = { d->count + 1, tree, status, juce::MessageManager::getInstance()->isThisTheMessageThread() }; };
}

/** Two timbres alternating every 8 beats at 120 BPM, each beat accented. */
std::shared_ptr<std::vector<double>> alternatingSong (double seconds)
{
    auto x = std::make_shared<std::vector<double>> ((size_t) (seconds * 11025));
    for (size_t i = 0; i < x->size(); ++i)
    {
        const auto t = (double) i / 11025.0;
        // Every 0.5 s, the beat spacing at 120 BPM, the level jumps and then decays at rate 8.
        const auto accent = 0.5 + 0.5 * std::exp (-std::fmod (t, 0.5) * 8.0);
        double v = 0;
        // t / 4 switches chords every 4 s, which is 8 beats: a low three-note chord, then a higher
        // four-note one.
        for (auto hz : (int) (t / 4.0) % 2 == 0 ? std::vector<double> { 110, 138.6, 164.8 }
                                               : std::vector<double> { 587.3, 740, 880, 1174.7 })
            v += std::sin (2 * std::numbers::pi * hz * t);
        (*x)[i] = 0.1 * v * accent;
    }
    return x;
}

// Times run from first to last inclusive; the small slack keeps last in the list despite rounding
// in the repeated additions.
std::shared_ptr<std::vector<double>> beatsEvery (double spacing, double first, double last)
{
    auto beats = std::make_shared<std::vector<double>>();
    for (auto t = first; t <= last + 1e-9; t += spacing)
        beats->push_back (t);
    return beats;
}

std::unique_ptr<SectionLsdJob> makeJob (std::shared_ptr<std::vector<double>> audio, std::shared_ptr<std::vector<double>> beats,
                                        std::shared_ptr<Delivery> delivery, SectionLsdParams params = {})
{
    // All other arguments are fixed; params are the defaults unless a test passes its own.
    return std::make_unique<SectionLsdJob> ("Section 1", std::move (audio), std::move (beats), 4, 0, -1.0f, params,
                                            std::string(), 120.0f, 0.0, 0.0f, recorder (std::move (delivery)));
}

juce::ValueTree level (int id, const juce::String& times, const juce::String& labels)
{
    // Builds the expected Level node: Id, comma-separated start times and pipe-separated labels.
    return juce::ValueTree ("Level", { { "Id", id }, { "Times", times }, { "Labels", labels } });
}

void expectDefaultLevelOnly (const juce::ValueTree& tree)
{
    EXPECT_TRUE (tree.hasType ("Hierarchy"));
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_TRUE (tree.getChild (0).isEquivalentTo (level (1, "0.0", "A"))) << tree.toXmlString();
}
} // namespace

TEST (SectionLsdJob, StartNamesTheJobAndASongUnderTenSecondsGetsTheDefaultLevel)
{
    testsupport::ScopedApp scoped;
    auto delivery = std::make_shared<Delivery>();

    std::string name;
    // Beats from 0.5 to 9.5 s over a 10 s song, which should give only the default level; the
    // empty name is filled in with "Section 1".
    const auto task = SectionLsdDetectTask::Start (alternatingSong (10.0), beatsEvery (0.5, 0.5, 9.5), 4, 0, -1.0f, {}, {},
                                                   120.0f, 0.0, 0.0f, name, recorder (delivery));
    EXPECT_EQ (name, "Section 1");
    EXPECT_EQ (task->name, "Section 1");
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return delivery->count > 0; }, 20000));
    EXPECT_EQ (delivery->status, Status::Finished);
    EXPECT_TRUE (delivery->onMessageThread);
    expectDefaultLevelOnly (delivery->tree);
    EXPECT_EQ (task->progress.load(), 1.0);

    // Without audio of its own the job reads the "Audio" model, which holds no song here.
    std::string given = "Sections of the reference";
    *delivery = {};
    // With no audio the job reads the Audio model, and a name given in advance is kept as it is.
    SectionLsdDetectTask::Start (nullptr, beatsEvery (0.5, 0.5, 30.0), 4, 0, -1.0f, {}, {}, 120.0f, 0.0, 0.0f, given,
                                 recorder (delivery));
    EXPECT_EQ (given, "Sections of the reference");
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return delivery->count > 0; }, 20000));
    EXPECT_EQ (delivery->status, Status::Failed);
    expectDefaultLevelOnly (delivery->tree);
}

TEST (SectionLsdJob, TimesAreWrittenWithSixSignificantDigits)
{
    struct Case { double seconds; const char* text; };
    // Six significant digits, with trailing zeros dropped and exponent form for large values:
    // 123.4567 becomes "123.457" and 1234567 becomes "1.23457e+06".
    for (const auto& c : { Case { 0.0, "0" }, Case { 12.5, "12.5" }, Case { 123.4567, "123.457" }, Case { 4.0, "4" },
                           Case { 1234567.0, "1.23457e+06" } })
        EXPECT_EQ (SectionLsdJob::formatTime (c.seconds), c.text);
}

TEST (SectionLsdJob, LevelsWithOneClusterFewerClustersOrRepeatsAreLeftOut)
{
    SongSections_LSD analysis;
    analysis.beatTimes = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    // Rows are levels from coarse to fine, each over eight beats one second apart.
    const std::vector<std::vector<int>> rows { { 0, 0, 0, 0, 0, 0, 0, 0 },   // one cluster: absent
                                               { 0, 0, 0, 0, 1, 1, 1, 1 },
                                               { 0, 0, 1, 1, 2, 2, 2, 2 },
                                               { 0, 0, 0, 0, 1, 1, 1, 1 },   // fewer clusters than before: absent
                                               { 0, 0, 1, 1, 0, 0, 1, 1 },   // more sections than the skipped level
                                               { 0, 0, 1, 1, 0, 0, 1, 1 } }; // a repeat
    analysis.clusterLabels = std::make_shared<Block2d<int>> ((int) rows.size(), 8);
    for (size_t r = 0; r < rows.size(); ++r)
        std::copy (rows[r].begin(), rows[r].end(), analysis.clusterLabels->data.begin() + (long) (r * 8));

    // Expected: each kept level's Id is its cluster count, its times are where runs start, and
    // letters are given in order of first appearance, so row 4's runs 0 1 0 1 read A|B|A|B.
    const auto tree = SectionLsdJob::makeHierarchy (analysis, false);
    ASSERT_EQ (tree.getNumChildren(), 3) << tree.toXmlString();
    EXPECT_TRUE (tree.getChild (0).isEquivalentTo (level (2, "0,4", "A|B")));
    EXPECT_TRUE (tree.getChild (1).isEquivalentTo (level (3, "0,2,4", "A|B|C")));
    EXPECT_TRUE (tree.getChild (2).isEquivalentTo (level (2, "0,2,4,6", "A|B|A|B")));

    // With labelled sections the levels come from levelSections instead.
    analysis.levelSections.assign (rows.size(), { { 0.0f, 2.5f, "0", 0, 0 }, { 2.5f, 8.0f, "1", 1, 2 } });
    // Every level gets the same two segments, so all but one are repeats; times come from the
    // segment starts, 0 and 2.5.
    const auto labelled = SectionLsdJob::makeHierarchy (analysis, true);
    ASSERT_EQ (labelled.getNumChildren(), 1);
    EXPECT_TRUE (labelled.getChild (0).isEquivalentTo (level (2, "0,2.5", "A|B")));
}

TEST (SectionLsdJob, AnyStopDeliversCancelledWithTheDefaultLevel)
{
    for (auto exitInstead : { false, true })
    {
        auto delivery = std::make_shared<Delivery>();
        auto job = makeJob (alternatingSong (20.0), beatsEvery (0.5, 0.5, 19.5), delivery);
        auto task = std::make_shared<ProgressMonitorTask> ("Section 1");
        job->setTaskProgressMonitor (task);

        if (exitInstead)
            job->signalJobShouldExit(); // the pool's exit request, without the abort flag
        else
            task->requestAbort();

        job->runJob();
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return delivery->count > 0; }));
        EXPECT_EQ (delivery->status, Status::Cancelled) << (exitInstead ? "exit" : "abort");
        expectDefaultLevelOnly (delivery->tree);
        // Even a stopped run leaves progress at 1.
        EXPECT_EQ (task->progress.load(), 1.0);
    }
}

TEST (SectionLsdJob, AlternatingTimbresGiveTwoAlternatingLabelsOnTheirBoundaries)
{
    auto delivery = std::make_shared<Delivery>();
    SectionLsdParams rowsOnly;
    rowsOnly.labelSections = false;
    // Beats run from 0 to 47.5 s; with labelSections off, levels come straight from the cluster
    // rows.
    auto job = makeJob (alternatingSong (48.0), beatsEvery (0.5, 0.0, 47.5), delivery, rowsOnly);
    job->setTaskProgressMonitor (std::make_shared<ProgressMonitorTask> ("Section 1"));
    job->runJob();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return delivery->count > 0; }));
    EXPECT_EQ (delivery->status, Status::Finished);

    const auto coarsest = delivery->tree.getChild (0);
    EXPECT_EQ ((int) coarsest["Id"], 2);
    const auto times = juce::StringArray::fromTokens (coarsest["Times"].toString(), ",", {});
    const auto labels = juce::StringArray::fromTokens (coarsest["Labels"].toString(), "|", {});
    ASSERT_EQ (times.size(), 12) << coarsest["Times"].toString();
    ASSERT_EQ (labels.size(), 12);
    for (int i = 0; i < 12; ++i)
    {
        // 48 s alternating every 4 s gives 12 sections, each starting within half a second of 4 i,
        // with labels alternating between two letters.
        EXPECT_NEAR (times[i].getDoubleValue(), 4.0 * i, 0.5) << i;
        EXPECT_EQ (labels[i], labels[i % 2]) << i;
    }
    EXPECT_NE (labels[0], labels[1]);
}
