/*
 * Tests the application's sections model, reached through the app instance that ScopedApp creates.
 * The tests cover picking default main and sub levels from a hierarchy of numbered levels, and
 * building a section list from a level's comma-separated times and bar-separated labels, with
 * starts snapped to bar lines and colours taken from a label scheme. They also cover storing a
 * section list back into the hierarchy as text, sharing one list between the two lanes, and time
 * and bar queries. The fixture gives a 100-second song with bar lines every two seconds, which the
 * snapping and bar counts rely on.
 */
#include "models/SectionsDataModel.h"

#include "models/Identifiers.h"
#include "models/SectionTimingVT.h"
#include "support/LogCapture.h"
#include "support/ScopedApp.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
// Every level gets the time "0" and the label "L<id>", one time for one label, so only the ids
// differ between levels.
juce::ValueTree hierarchyOfIds (std::initializer_list<int> ids)
{
    juce::ValueTree hierarchy (IDs::Hierarchy);
    for (auto id : ids)
        hierarchy.appendChild (juce::ValueTree (IDs::Level, { { IDs::Id, id }, { IDs::Times, "0" }, { IDs::Labels, "L" + juce::String (id) } }),
                               nullptr);
    return hierarchy;
}

juce::ValueTree level (int id, const char* times, const char* labels)
{
    return juce::ValueTree (IDs::Level, { { IDs::Id, id }, { IDs::Times, times }, { IDs::Labels, labels } });
}

// Builds a section list whose markers each end where the next one starts, with the last one ending
// at `end`.
juce::ValueTree sections (juce::Identifier type, std::initializer_list<std::pair<float, const char*>> starts, float end)
{
    juce::ValueTree timings (type);
    for (const auto& [start, text] : starts)
    {
        SectionTimingVT section (juce::ValueTree (IDs::Marker));
        section.startTime = start;
        section.markerText = text;
        timings.appendChild (section.markerTree, nullptr);
    }
    // Ends are set in a second pass, once every marker is appended, so that the next child exists
    // to read its start from.
    for (int i = 0; i < timings.getNumChildren(); ++i)
        timings.getChild (i).setProperty (IDs::endTime, i + 1 < timings.getNumChildren() ? timings.getChild (i + 1)[IDs::startTime] : juce::var (end), nullptr);
    return timings;
}

// Flattens a list to "start-end text colour" entries joined by ", "; a marker without a colour
// gives an empty colour field.
juce::String startsOf (const juce::ValueTree& timings)
{
    juce::StringArray texts;
    for (const auto& m : timings)
        texts.add (m[IDs::startTime].toString() + "-" + m[IDs::endTime].toString() + " " + m[IDs::markerText].toString() + " "
                   + m[IDs::markerColor].toString());
    return texts.joinIntoString (", ");
}

struct ChangeCounter : SectionsDataModel::Listener
{
    void sectionChanged (juce::ValueTree&) override { ++changes; }
    int changes = 0;
};

/** The application's sections model on a song of 100 s whose bar lines lie every two seconds. */
class Sections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view range, the audio length and the beat model all use 100 s, which is why queries
        // past the last section answer 100.
        app.app->m_viewAreaModel.totalRange = juce::Range<double> (0.0, 100.0);
        app.app->m_audioModel.audioLength = 100.0;
        auto& beats = app.app->m_beatsModel;
        beats.SetAudioLength (100.0);
        auto bars = std::make_shared<BeatTimings>();
        // 51 entries from 0 s to 100 s, two seconds apart, with the loop index as the second
        // field.
        for (int i = 0; i <= 50; ++i)
            bars->push_back ({ 2.0f * (float) i, i, 1, 0 });
        beats.SetBeatTimings (bars, true, nullptr, true);
    }

    testsupport::ScopedApp app;
    SectionsDataModel& model = app.app->m_sectionsModel;
};
} // namespace

TEST_F (Sections, DefaultLevelsFollowTheLevelIds)
{
    struct Case { std::initializer_list<int> ids; int main, sub; };

    // The level counts of the cases are 7, 6, 4, 5, 3 and 1, all different, so the size streamed
    // with a failure names the case.
    for (const auto& c : { Case { { 1, 2, 3, 4, 5, 6, 7 }, 3, 5 }, Case { { 1, 2, 3, 5, 6, 7 }, 3, 5 }, Case { { 2, 3, 4, 6 }, 2, 3 },
                           Case { { 1, 2, 3, 6, 8 }, 2, 3 }, Case { { 1, 2, 3 }, 2, 2 }, Case { { 4 }, 1, 0 } })
    {
        model.SetHierarchy (hierarchyOfIds (c.ids), nullptr);
        EXPECT_EQ (model.GetDefaultHierarchyIndex(), c.main) << c.ids.size();
        EXPECT_EQ (model.GetDefaultSubIndex(), c.sub) << c.ids.size();
    }
}

TEST_F (Sections, ALevelWithoutColoursIsSnappedToBarsAndColouredByTheScheme)
{
    // The built-in label sets must load first; they supply the colours that the built sections are
    // checked against.
    const auto builtIn = juce::parseXML (juce::String::createStringFromData (BinaryData::DefaultMarkerLabelSets_xml,
                                                                             BinaryData::DefaultMarkerLabelSets_xmlSize));
    ASSERT_TRUE (app.app->m_labelSets.LoadFromTree (*builtIn));

    juce::ValueTree hierarchy (IDs::Hierarchy);
    // The second level has two times but one label, which makes it invalid for building.
    hierarchy.appendChild (level (2, "0,30.5,61.25", "A|B|A"), nullptr);
    hierarchy.appendChild (level (3, "0,10", "A"), nullptr);
    model.SetHierarchy (hierarchy, nullptr);

    model.SetMainIndex (0, nullptr);
    // Only starts snap, each to the nearest bar line: 30.5 lies 0.5 from 30, and 61.25 lies 0.75
    // from 62 against 1.25 from 60. Ends keep the unsnapped next start, and the last one ends at
    // the 100 s audio length. Both "A" sections get the same colour.
    EXPECT_EQ (startsOf (model.m_sectionTimings), "0.0-30.5 A ffffd66b, 30.0-61.25 B ff7edc72, 62.0-100.0 A ffffd66b");
    // The section runs from 30 s, which is bar 15, to 61.25 s, whose nearest line at 62 s is bar
    // 31, so 31 - 15 = 16.
    EXPECT_EQ ((int) model.m_sectionTimings.getChild (1)[IDs::numBars], 16); // bars 15 to 31

    testsupport::LogCapture log;
    model.SetMainIndex (1, nullptr);
    // Choosing the invalid level logs the index and leaves the main index and its three sections
    // unchanged.
    EXPECT_TRUE (log.contains ("Invalid section hierarchy times and/or labels for index=1"));
    EXPECT_EQ (model.m_mainIndex.get(), 0);
    EXPECT_EQ (model.m_sectionTimings.getNumChildren(), 3);
}

TEST_F (Sections, StoringWritesStartsLabelsAndColoursAsText)
{
    model.SetHierarchy (juce::ValueTree (IDs::Hierarchy), nullptr);
    auto timings = sections (IDs::SectionTimings, { { 0.0f, "Intro" }, { 12.5f, "Verse" }, { 123.456789f, "Verse" } }, 200.0f);

    model.StoreTimingsInHierarchy (0, timings); // appends a level of Id 3 to an empty hierarchy
    model.StoreTimingsInHierarchy (1, timings); // and then one of the Id before it
    model.StoreTimingsInHierarchy (5, timings); // beyond the first free index: nothing

    // Two levels only: the store at index 5 added nothing.
    ASSERT_EQ (model.m_hierarchy.getNumChildren(), 2);
    const auto stored = model.m_hierarchy.getChild (0);
    // The third start, 123.456789, is written shortened to 123.457.
    EXPECT_EQ (stored[IDs::Times].toString(), "0,12.5,123.457");
    EXPECT_EQ (stored[IDs::Labels].toString(), "Intro|Verse|Verse");
    // The markers carry no colour property, so each stored colour is 0.
    EXPECT_EQ (stored[IDs::Colors].toString(), "0,0,0");
    EXPECT_EQ ((int) stored[IDs::Id], 3);
    EXPECT_EQ ((int) model.m_hierarchy.getChild (1)[IDs::Id], 3);
}

TEST_F (Sections, LabelsHoldingTheSeparatorSurviveStoreAndBuild)
{
    model.SetHierarchy (juce::ValueTree (IDs::Hierarchy), nullptr);
    // The labels contain the "|" separator and a backslash, and one label consists of the
    // separator alone.
    auto timings = sections (IDs::SectionTimings, { { 0.0f, "Verse | Chorus" }, { 10.0f, "A\\B" }, { 20.0f, "|" } }, 30.0f);
    model.StoreTimingsInHierarchy (0, timings);

    juce::ValueTree rebuilt (IDs::SectionTimings);
    // The rebuilt labels must equal the originals, so storing has to escape what splitting would
    // otherwise cut apart.
    ASSERT_TRUE (model.BuildTimingsFromHierarchy (0, rebuilt));
    ASSERT_EQ (rebuilt.getNumChildren(), 3);
    EXPECT_EQ (rebuilt.getChild (0)[IDs::markerText].toString(), "Verse | Chorus");
    EXPECT_EQ (rebuilt.getChild (1)[IDs::markerText].toString(), "A\\B");
    EXPECT_EQ (rebuilt.getChild (2)[IDs::markerText].toString(), "|");

    // Labels stored before escaping keep a lone backslash.
    EXPECT_EQ (SectionsDataModel::splitLabels ("C:\\x|B"), juce::StringArray ({ "C:\\x", "B" }));
}

TEST_F (Sections, SetHierarchyKeepsTheUsefulLevelsAndTheNextToLast)
{
    juce::ValueTree hierarchy (IDs::Hierarchy);
    for (auto id : { 2, 3, 4, 6, 7, 8, 9, 10, 11, 12 }) // default main 2, sub 3
        hierarchy.appendChild (level (id, "0", "A"), nullptr);

    model.SetHierarchy (hierarchy, nullptr);

    // Of the ten levels seven remain: the sixth kept level is Id 8 and the last is Id 11.
    ASSERT_EQ (model.m_hierarchy.getNumChildren(), 7);
    EXPECT_EQ ((int) model.m_hierarchy.getChild (5)[IDs::Id], 8);
    EXPECT_EQ ((int) model.m_hierarchy.getChild (6)[IDs::Id], 11); // level 8 stays, now level 6
    // Replacing the hierarchy leaves no main level chosen.
    EXPECT_EQ (model.m_mainIndex.get(), -1);
}

TEST_F (Sections, BothLanesShareOneLevelUntilOneMoves)
{
    juce::ValueTree hierarchy (IDs::Hierarchy);
    hierarchy.appendChild (level (1, "0", "A"), nullptr);
    hierarchy.appendChild (level (2, "0,50", "A|B"), nullptr);
    model.SetHierarchy (hierarchy, nullptr);

    model.SetMainIndex (1, nullptr);
    model.SetSubIndex (1, nullptr);
    // With both lanes on level 1, the two handles refer to one shared tree object, which ValueTree
    // equality compares.
    EXPECT_EQ (model.m_subSectionTimings, model.m_sectionTimings);

    model.m_sectionTimings.getChild (1).setProperty (IDs::markerText, "Edited", nullptr);
    // Moving the sub lane gives it its own list of level 0's single section, while the main list
    // stays a child of the sections tree.
    model.SetSubIndex (0, nullptr);
    EXPECT_NE (model.m_subSectionTimings, model.m_sectionTimings);
    EXPECT_EQ (model.m_sectionTimings.getParent(), model.m_sectionsTree);
    EXPECT_EQ (model.m_subSectionTimings.getNumChildren(), 1);

    model.SetMainIndex (0, nullptr); // stores the main lane's edit into its level
    // The label edited through the shared list is written into level 1's labels text.
    EXPECT_EQ (model.m_hierarchy.getChild (1)[IDs::Labels].toString(), "A|Edited");
}

TEST_F (Sections, TimeQueriesAndBarCounts)
{
    auto main = sections (IDs::SectionTimings, { { 0.0f, "A" }, { 10.0f, "B" }, { 20.0f, "C" } }, 30.0f);
    auto sub = sections (IDs::SubSectionTimings, { { 0.0f, "a" }, { 10.0f, "b" }, { 20.0f, "c" } }, 30.0f);
    model.SetSectionTimings (main, nullptr);
    model.SetSubSectionTimings (sub, nullptr);

    // 10.0 is the end of the first section and the start of the second; the first section is
    // returned.
    EXPECT_EQ (model.GetSectionRangeAt (10.0), juce::Range<float> (0.0f, 10.0f)); // the section ending there
    EXPECT_EQ (model.GetSectionRangeAt (0.0), juce::Range<float> (0.0f, 10.0f));
    // A time just past the boundary already belongs to the second section.
    EXPECT_EQ (model.GetSectionIndexAt (10.000001), 1);
    EXPECT_EQ (model.GetNextSectionStart (25.0), 100.0f); // the audio length
    EXPECT_EQ (model.GetNextSubSectionStart (25.0), 20.0f); // its own start

    auto bars = sections (IDs::SectionTimings, { { 10.0f, "A" }, { 17.0f, "B" } }, 19.0f);
    // Writes a numBars property onto each marker of the given list.
    model.ComputeNumBars (bars);
    EXPECT_EQ ((int) bars.getChild (0)[IDs::numBars], 4); // bar 5 to bar 9: 17 s lies half-way and counts the later line

    juce::ValueTree none;
    model.SetSectionTimings (none, nullptr); // an invalid handle installs an empty list
    // The empty list installed from the invalid handle contains no section, so the lookup returns
    // -1.
    EXPECT_EQ (model.GetSectionIndexAt (5.0), -1);
}

// Uses a model built on a bare tree, with no app instance and no beats.
TEST (SectionsWithoutBeats, TextEditsAreQuietButRemovalsAreTold)
{
    juce::ValueTree tree (IDs::Sections);
    SectionsDataModel model (tree);
    ChangeCounter counter;
    model.addListener (&counter);
    // Appending a marker may itself notify, so the count is reset before the edits under test.
    model.m_sectionTimings.appendChild (juce::ValueTree (IDs::Marker, { { IDs::markerText, "A" } }), nullptr);
    counter.changes = 0;

    model.m_sectionTimings.getChild (0).setProperty (IDs::markerText, "B", nullptr);
    // Changing a marker's text sends no sectionChanged call.
    EXPECT_EQ (counter.changes, 0);

    model.m_sectionTimings.removeChild (0, nullptr);
    // Removing a marker sends exactly one call.
    EXPECT_EQ (counter.changes, 1);
    model.removeListener (&counter);
}
