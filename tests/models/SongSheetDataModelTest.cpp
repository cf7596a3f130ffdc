/*
 * Tests the song-sheet model, which turns beat, chord, time-signature, section, note and lyric
 * trees into a list of beats with chords, bar grouping and kinds, plus section spans and two lists
 * of text markers. The fixture passes six beats one second apart and a six-second song through
 * SetSourceTrees, and most tests then rebuild directly with RebuildSheet. Tree changes instead
 * schedule a rebuild on the message loop, and one test pumps that loop to show a burst of changes
 * rebuilds once. The listener counts rebuilds, collapse changes, and trees added or removed.
 */
#include "models/SongSheetDataModel.h"

#include "models/Identifiers.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct Rebuilds : SongSheetDataModel::Listener
{
    void songSheetRebuilt (SongSheetDataModel&) override { ++rebuilt; }
    void sectionCollapsedChanged (SongSheetDataModel&) override { ++collapsed; }
    // `added` separates children appended to a source tree from children removed.
    void songSheetTreeChanged (SongSheetDataModel&, juce::ValueTree&, bool added) override { added ? ++adds : ++removes; }
    int rebuilt = 0, collapsed = 0, adds = 0, removes = 0;
};

juce::ValueTree marker (double start, double end, const juce::String& text, const juce::String& colour = "ff102030")
{
    return juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, text },
                                           { IDs::markerColor, colour } });
}

/** A song of beats one second apart, 0 .. numBeats - 1, `length` seconds long, with the trees the sheet reads. */
class SongSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sheet reads these named child lists, so they exist before the trees are handed over.
        beats.appendChild (juce::ValueTree (IDs::BeatTimings), nullptr);
        tonal.appendChild (juce::ValueTree (IDs::Chords), nullptr);
        sections.appendChild (juce::ValueTree (IDs::SectionTimings), nullptr);
        setBeats (6);
        sheet.m_songLength = 6.0;
        // The trees are handed over before the listener is added.
        sheet.SetSourceTrees (beats, tonal, timeSigs, sections, notes, lyrics);
        sheet.addListener (&listener);
    }

    void TearDown() override { sheet.removeListener (&listener); }

    void setBeats (int count)
    {
        auto list = beats.getChildWithName (IDs::BeatTimings);
        list.removeAllChildren (nullptr);
        for (int i = 0; i < count; ++i)
            list.appendChild (juce::ValueTree (IDs::BarBeat, { { IDs::time, (double) i }, { IDs::bar, i + 1 } }), nullptr);
    }

    juce::ValueTree chords() { return tonal.getChildWithName (IDs::Chords); }

    juce::StringArray labelsOn (size_t beat) const
    {
        juce::StringArray labels;
        // Formats each chord on a beat as label@position, with two decimals.
        for (const auto& chord : sheet.m_beats[beat].chords)
            labels.add (chord.label + "@" + juce::String (chord.position, 2));
        return labels;
    }

    testsupport::ScopedApp app;
    // Declared before `sheet`, so the trees are destroyed after it.
    juce::ValueTree beats { IDs::Beats }, tonal { IDs::Tonal }, timeSigs { IDs::TimeSigs }, sections { IDs::Sections },
        notes { IDs::Markers }, lyrics { IDs::Lyric };
    SongSheetDataModel sheet;
    Rebuilds listener;
};
} // namespace

TEST_F (SongSheet, AHeldChordSitsOnEveryBeatItCoversOnlyWhenRepeated)
{
    chords().appendChild (marker (0.0, 4.0, "Am"), nullptr);
    chords().appendChild (marker (4.0, 6.0, "F"), nullptr);

    sheet.RebuildSheet();
    // Beats 0 to 4 carry chords, and the sixth entry is the song's end at the 6 s song length,
    // with no chord.
    ASSERT_EQ (sheet.m_beats.size(), 6u);
    EXPECT_EQ (labelsOn (0), juce::StringArray ("Am@0.00"));
    EXPECT_EQ (labelsOn (1), juce::StringArray ("Am@1.00"));
    EXPECT_EQ (labelsOn (3), juce::StringArray ("Am@3.00"));
    EXPECT_EQ (labelsOn (4), juce::StringArray ("F@4.00"));
    EXPECT_TRUE (sheet.m_beats[5].chords.empty()); // the song's end
    EXPECT_EQ (sheet.m_beats[5].kind, SongSheetBeat::songEnd);
    EXPECT_DOUBLE_EQ (sheet.m_beats[5].time, 6.0);
    EXPECT_TRUE (sheet.m_hasChords);

    // Without repetition, a chord appears only on the beat where it starts.
    sheet.m_repeatHeldChords = false;
    sheet.RebuildSheet();
    EXPECT_EQ (labelsOn (0), juce::StringArray ("Am@0.00"));
    EXPECT_TRUE (sheet.m_beats[1].chords.empty());
    EXPECT_TRUE (sheet.m_beats[3].chords.empty());
    EXPECT_EQ (labelsOn (4), juce::StringArray ("F@4.00"));
}

TEST_F (SongSheet, AChordMustReachFiveHundredthsIntoABeat)
{
    // C reaches only 0.04 into beat 1, so beat 1 shows G at its own start, 1.04. D starts 0.04
    // before beat 2 and is shown at 2.00.
    chords().appendChild (marker (0.0, 1.04, "C"), nullptr);  // ends just after beat 1
    chords().appendChild (marker (1.04, 1.96, "G"), nullptr);
    chords().appendChild (marker (1.96, 6.0, "D"), nullptr);  // starts just before beat 2

    sheet.RebuildSheet();
    EXPECT_EQ (labelsOn (0), juce::StringArray ("C@0.00"));
    EXPECT_EQ (labelsOn (1), juce::StringArray ("G@1.04"));
    EXPECT_EQ (labelsOn (2), juce::StringArray ("D@2.00"));

    // Chords follow the transposition the chords model shows.
    app.app->m_chordsModel.SetUserTranspose (2);
    sheet.RebuildSheet();
    // With a transpose of 2 the D on beat 2 reads E.
    EXPECT_EQ (labelsOn (2), juce::StringArray ("E@2.00"));
    app.app->m_chordsModel.SetUserTranspose (0);
}

TEST_F (SongSheet, BarsAreGroupedByTheirTimeSignature)
{
    // "7" and "7/" fall back to 4/4, and the leading space in " 13/8" is accepted. Grouping is
    // read at beat 4.
    const struct
    {
        const char* text;
        int numerator, denominator, groups;
    } cases[] { { "6/8", 6, 8, 2 }, { "12/16", 12, 16, 2 }, { "3/4", 3, 4, 3 }, { "20/8", 20, 8, 4 }, { "7", 4, 4, 4 },
                { "7/", 4, 4, 4 },  { "5/2", 5, 2, 5 },    { "9/8", 9, 8, 4 },  { " 13/8", 13, 8, 7 } };

    for (const auto& c : cases)
    {
        timeSigs.removeAllChildren (nullptr);
        timeSigs.appendChild (marker (0.0, 0.0, c.text), nullptr);
        sheet.RebuildSheet();
        EXPECT_EQ (sheet.m_beats[0].numerator, c.numerator) << c.text;
        EXPECT_EQ (sheet.m_beats[0].denominator, c.denominator) << c.text;
        EXPECT_EQ (sheet.m_beats[4].beatGroups, c.groups) << c.text;
    }

    // A second signature from beat 3 on.
    timeSigs.appendChild (marker (3.0, 0.0, "3/4"), nullptr);
    sheet.RebuildSheet();
    // Beat 2 keeps the 13/8 grouping of 7, and from beat 3 on the 3/4 signature applies.
    EXPECT_EQ (sheet.m_beats[2].beatGroups, 7);
    EXPECT_EQ (sheet.m_beats[3].beatGroups, 3);
    EXPECT_EQ (sheet.m_beats[4].numerator, 3);
}

TEST_F (SongSheet, SectionsSpanTheirBeatsAndEndAtTheLastBeat)
{
    auto timings = sections.getChildWithName (IDs::SectionTimings);
    timings.appendChild (marker (0.0, 2.0, "Intro"), nullptr);
    // The Outro ends at 99, far past the six-second song.
    timings.appendChild (marker (2.0, 99.0, "Outro"), nullptr);
    timings.getChild (1).setProperty (IDs::collapsed, true, nullptr);
    // The note goes to m_textMarkersA and the lyric to m_textMarkersB.
    notes.appendChild (marker (1.5, 1.5, "breathe"), nullptr);
    lyrics.appendChild (marker (2.5, 3.0, "la la"), nullptr);

    sheet.RebuildSheet();
    ASSERT_EQ (sheet.m_sections.size(), 2u);
    EXPECT_EQ (sheet.m_sections[0].firstBeat, 0);
    EXPECT_EQ (sheet.m_sections[0].endBeat, 2);
    EXPECT_EQ (sheet.m_sections[1].endBeat, 5); // past the song's end: the last beat
    EXPECT_TRUE (sheet.m_sections[1].collapsed);
    EXPECT_EQ (sheet.m_sections[0].colour, 0xff102030u);
    // Beat 1 is the last beat before the Intro's end at 2 s, so it is marked sectionEnd.
    EXPECT_EQ (sheet.m_beats[1].kind, SongSheetBeat::sectionEnd);
    EXPECT_EQ (sheet.m_beats[4].kind, SongSheetBeat::songEnd);
    ASSERT_EQ (sheet.m_textMarkersA.size(), 1u);
    EXPECT_EQ (sheet.m_textMarkersA[0].text, "breathe");
    ASSERT_EQ (sheet.m_textMarkersB.size(), 1u);
    EXPECT_DOUBLE_EQ (sheet.m_textMarkersB[0].time, 2.5);

    // Collapsing tells the listeners and the song once; the same flag again tells nobody.
    sheet.SetSectionCollapsed (0, true);
    sheet.SetSectionCollapsed (0, true);
    EXPECT_EQ (listener.collapsed, 1);
    EXPECT_TRUE ((bool) timings.getChild (0)[IDs::collapsed]);
    sheet.ExpandAllSections();
    // Expanding clears both collapsed sections, 0 and 1, adding two calls to the earlier one for 1
    // + 2 = 3.
    EXPECT_EQ (listener.collapsed, 3);
    EXPECT_EQ (app.app->m_sectionsModel.m_restoreCollapsed.get(), -1);

    // Without beats the sheet is empty, and still announced.
    beats.removeAllChildren (nullptr);
    const auto before = listener.rebuilt;
    sheet.RebuildSheet();
    EXPECT_TRUE (sheet.m_beats.empty());
    EXPECT_TRUE (sheet.m_sections.empty());
    EXPECT_EQ (sheet.FindBeatIndex (1.0), -1);
    // An empty sheet still sends one rebuilt notice.
    EXPECT_EQ (listener.rebuilt, before + 1);
}

TEST_F (SongSheet, ABurstOfChangesRebuildsOnce)
{
    // Handing over the trees in SetUp schedules a first rebuild; it is awaited and then the count
    // is reset.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return listener.rebuilt == 1; }));
    listener.rebuilt = 0;

    // Ten changes before the message loop runs again lie within one refresh period.
    timeSigs.appendChild (juce::ValueTree (IDs::Marker), nullptr);
    for (int i = 0; i < 9; ++i)
        chords().appendChild (marker (i * 0.5, i * 0.5 + 0.5, "C"), nullptr);
    EXPECT_TRUE (sheet.isRebuildScheduled());
    EXPECT_EQ (listener.adds, 10);

    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return listener.rebuilt > 0; }));
    // Pumping four more refresh intervals shows that no second rebuild follows.
    testsupport::pumpMessagesFor (4 * SongSheetDataModel::refreshIntervalMs);
    EXPECT_EQ (listener.rebuilt, 1);

    // Properties the sheet does not show schedule nothing.
    beats.setProperty (IDs::Snapping, 4, nullptr);
    timeSigs.getChild (0).setProperty (IDs::addedBar, true, nullptr);
    // Neither Snapping nor addedBar schedules a rebuild, but AvgBpm does.
    EXPECT_FALSE (sheet.isRebuildScheduled());
    beats.setProperty (IDs::AvgBpm, 96.0, nullptr);
    EXPECT_TRUE (sheet.isRebuildScheduled());
}

TEST_F (SongSheet, FindBeatIndexPrefersANearbyBeat)
{
    sheet.RebuildSheet();
    // A time belongs to the beat at or before it unless it lies a few hundredths before the next
    // (1.96 gives 2). 5.5 stays on beat 4 though nearer the end at 6. 7.0 gives the end entry, and
    // -3.0 gives the first.
    const std::pair<double, int> cases[] { { 0.0, 0 }, { 1.0, 1 }, { 1.0004, 1 }, { 1.5, 1 }, { 1.96, 2 }, { 2.04, 2 },
                                           { 5.5, 4 }, { 7.0, 5 }, { -3.0, 0 } };
    for (const auto& [time, index] : cases)
        EXPECT_EQ (sheet.FindBeatIndex (time), index) << time;
}

// Runs without the app instance, with models built locally.
TEST (SongSheetModels, TheSheetLeavesTheModelsItHeardWithoutLookingThemUp)
{
    // No application object: a lookup by name would have nothing to find.
    AudioDataModel audio;
    SongInfoDataModel songInfo;
    {
        SongSheetDataModel sheet;
        // The sheet registers with both models through the pointers given.
        sheet.ListenToModels (&audio, &songInfo);
        sheet.onPrimaryAudioSourceChanged (nullptr, 12.0, false, AudioFileLoader::Finished);
        EXPECT_DOUBLE_EQ (sheet.m_songLength, 12.0);
        // The song length comes from the audio notification, which also schedules a rebuild.
        EXPECT_TRUE (sheet.isRebuildScheduled());
    }
    songInfo.NotifyListeners(); // would reach a destroyed sheet had it stayed a listener
}
