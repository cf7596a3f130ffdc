/*
 * Exercises BeatsDataModel, linked both ways to a TimeSignatureDataModel, through building and
 * repairing bar-line lists, deriving beat times and tempo, snapping times to grid divisions,
 * answering bar, beat and tempo queries, and notifying listeners. Helpers turn plain time lists
 * into in-memory BeatTimings or stored ValueTrees, numbering bars upward from a chosen first bar.
 * RecordingListener turns every callback into a short token so tests can compare the order and
 * count of notifications as one string. Most fixture tests first call useTwoSecondBars, which sets
 * the signatures, then the audio length, then a list of 2 s bars.
 */
#include "models/BeatsDataModel.h"

#include "models/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
// Each time becomes a bar line on beat 1 with its last field zero; bar numbers count up from
// firstBar, so {2, 4} with the default gives bars 1 and 2.
std::shared_ptr<BeatTimings> barsAt (std::initializer_list<float> times, int firstBar = 1)
{
    auto list = std::make_shared<BeatTimings>();

    for (auto time : times)
        list->push_back ({ time, firstBar++, 1, 0 });

    return list;
}

std::vector<float> timesOf (const BeatTimings& list)
{
    std::vector<float> times;

    for (const auto& entry : list)
        times.push_back (entry.time);

    return times;
}

// Same numbering as barsAt but as a BeatTimings tree of BarBeat children, the form
// ReadBeatTimingsFromTree and BindToSong read.
juce::ValueTree storedBars (std::initializer_list<double> times, int firstBar = 1)
{
    juce::ValueTree tree (IDs::BeatTimings);

    for (auto time : times)
        tree.appendChild (juce::ValueTree (IDs::BarBeat, { { IDs::time, time }, { IDs::bar, firstBar++ }, { IDs::beat, 1 } }),
                          nullptr);
    return tree;
}

juce::ValueTree signatureMarker (double start, const juce::String& text, int barNumber)
{
    return juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::markerText, text }, { IDs::barNumber, barNumber } });
}

// Each callback adds one token; a transient refresh of 11 beats would log
// "beats:11:transient:refresh", and snapping logs the enum's integer value.
struct RecordingListener : BeatsDataModel::Listener
{
    void beatTimingsChanged (std::shared_ptr<const BeatTimings> beats, bool isTransient, bool isRefreshOnly) override
    {
        log.add (juce::String ("beats:") + juce::String (static_cast<int> (beats->size())) + (isTransient ? ":transient" : "")
                 + (isRefreshOnly ? ":refresh" : ""));
    }
    void bpmChanged (float bpm) override { log.add ("bpm:" + juce::String (bpm)); }
    void snappingChanged (SnappingValue value) override { log.add ("snapping:" + juce::String (static_cast<int> (value))); }
    void avgBpmChanged (float avgBpm) override { log.add ("avgBpm:" + juce::String (avgBpm)); }
    void showGridChanged (bool show) override { log.add (juce::String ("grid:") + (show ? "on" : "off")); }

    juce::StringArray log;
};
} // namespace

/** A beats model wired to a time-signature model the way the application wires them. */
class BeatsModel : public ::testing::Test
{
protected:
    // The 44100 Hz rate is what the first test checks sample positions against.
    void SetUp() override
    {
        signatures.SetBeatsDataModel (&beats);
        beats.SetTimeSignatureDataModel (&signatures);
        beats.SetSampleRate (44100.0f);
    }

    /** Bar lines every two seconds from 0 to 20 (a song of 19 s) under the given signatures. */
    void useTwoSecondBars (std::initializer_list<juce::ValueTree> markers = { signatureMarker (0.0, "4/4", 0) })
    {
        juce::ValueTree tree (IDs::TimeSigs);

        for (const auto& marker : markers)
            tree.appendChild (marker, nullptr);

        signatures.SetTree (tree, nullptr);
        beats.SetAudioLength (19.0);
        beats.SetBeatTimings (barsAt ({ 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 }, 0), true, nullptr, true);
    }

    TimeSignatureDataModel signatures;
    BeatsDataModel beats;
};

//==============================================================================
TEST_F (BeatsModel, NewListGainsALeadInBarAndReachesPastTheAudioEnd)
{
    // Bars at 2 and 4 with 7 s of audio: a 2 s lead-in bar at 0 is added and bars continue at the
    // same step to 8, the first line past 7, all renumbered from 0.
    beats.SetAudioLength (7.0);
    beats.SetBeatTimings (barsAt ({ 2.0f, 4.0f }), false, nullptr, true);

    const auto& list = *beats.GetBeatTimings();
    EXPECT_EQ (timesOf (list), (std::vector<float> { 0, 2, 4, 6, 8 }));

    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].bar, static_cast<int> (i));
        EXPECT_EQ (list[i].beat, 1);
        EXPECT_EQ (list[i].samplePosition, static_cast<int> (list[i].time * 44100));
    }

    // The stored list follows the new one.
    const auto stored = beats.GetBeatsTree().getChild (0);
    ASSERT_TRUE (stored.hasType (IDs::BeatTimings));
    ASSERT_EQ (stored.getNumChildren(), 5);
    EXPECT_EQ (static_cast<double> (stored.getChild (4).getProperty (IDs::time)), 8.0);
    EXPECT_EQ (static_cast<int> (stored.getChild (4).getProperty (IDs::bar)), 4);
    EXPECT_EQ (beats.GetBeatsTree().getNumChildren(), 1);
}

TEST_F (BeatsModel, ALeadInBarBeforeZeroLeavesOutBeatsAtOrBeforeZero)
{
    // Bars at 1 and 3 get a lead-in at -1; 3 is already past 2.5, so nothing is added after it.
    beats.SetAudioLength (2.5);
    beats.SetBeatTimings (barsAt ({ 1.0f, 3.0f }), false, nullptr, true);

    EXPECT_EQ (timesOf (*beats.GetBeatTimings()), (std::vector<float> { -1, 1, 3 }));

    const auto beatTimes = beats.GetBeatTimes();
    // Default 4/4 splits each 2 s bar into 0.5 s beats; -0.5 and 0 are dropped, and the line at 3
    // counts as a beat.
    EXPECT_EQ (*beatTimes, (std::vector<double> { 0.5, 1.0, 1.5, 2.0, 2.5, 3.0 }));
    EXPECT_EQ (beats.GetBeatTimes(), beatTimes) << "built once until something changes";
}

TEST_F (BeatsModel, FittingKeepsOneBarLinePastTheAudioEnd)
{
    // With 5 s of audio the list is cut after 6, the first line past the end, dropping 8 and 10.
    beats.SetAudioLength (5.0);
    beats.SetBeatTimings (barsAt ({ 0, 2, 4, 6, 8, 10 }, 0), false, nullptr, false);
    EXPECT_EQ (timesOf (*beats.GetBeatTimings()), (std::vector<float> { 0, 2, 4, 6 }));

    // A line exactly on the end keeps everything after it.
    beats.SetAudioLength (4.0);
    beats.SetBeatTimings (barsAt ({ 0, 2, 4, 6, 8 }, 0), false, nullptr, false);
    EXPECT_EQ (timesOf (*beats.GetBeatTimings()), (std::vector<float> { 0, 2, 4, 6, 8 }));
}

TEST_F (BeatsModel, ExtendingAListNeverRunsAway)
{
    // Last lines a hair apart near 100 s: without care the step vanishes in float and the loop never ends.
    beats.SetAudioLength (200.0);
    // The last step is 1e-6 s against 200 s of audio; the list must stay at its 4 entries.
    beats.ReadBeatTimingsFromTree (storedBars ({ 0.0, 50.0, 100.0, 100.000001 }, 0), true);
    EXPECT_EQ (beats.GetBeatTimings()->size(), 4u);

    // In float the step near 100 s is a few millionths; again no bars are added.
    beats.SetBeatTimings (barsAt ({ 0.0f, 100.0f, 100.0000076f }, 0), false, nullptr, false);
    EXPECT_EQ (beats.GetBeatTimings()->size(), 3u);

    // A tiny but real step over a huge length stops after a bounded number of bars.
    beats.SetAudioLength (1.0e6);
    beats.SetBeatTimings (barsAt ({ 0.0f, 0.002f }, 0), false, nullptr, false);
    EXPECT_LE (beats.GetBeatTimings()->size(), 100002u);
    EXPECT_GT (beats.GetBeatTimings()->size(), 1000u);
}

TEST_F (BeatsModel, StoredListIsRepairedOnReading)
{
    beats.SetAudioLength (9.0);
    // Expected result: lead-in 0, the second 6 dropped, then 2 s steps to 8 and 10, the first past
    // 9.
    beats.ReadBeatTimingsFromTree (storedBars ({ 2.0, 4.0, 6.0, 6.0 }), true);

    // Lead-in added, the repeated last time dropped, then bars of the last length up to past the end.
    EXPECT_EQ (timesOf (*beats.GetBeatTimings()), (std::vector<float> { 0, 2, 4, 6, 8, 10 }));

    // The repaired list is written back as child 0 of the beats tree with bars renumbered 0 to 5.
    const auto stored = beats.GetBeatTimingsTree();
    EXPECT_EQ (beats.GetBeatsTree().indexOf (stored), 0);
    ASSERT_EQ (stored.getNumChildren(), 6);

    for (int i = 0; i < stored.getNumChildren(); ++i)
        EXPECT_EQ (static_cast<int> (stored.getChild (i).getProperty (IDs::bar)), i);
}

TEST_F (BeatsModel, TempoComesFromTheMedianBeatInterval)
{
    struct Case { std::initializer_list<double> times; float avgBpm; };

    // A zero audio length keeps the lists as given so only the intervals decide the tempo.
    beats.SetAudioLength (0.0);

    // Fewer than two entries give 40; intervals 2, 2, 2.1, 1.9 have median 2, so 4/4 gives 120; 1
    // s bars give 240.
    for (auto c : { Case { { 5.0 }, 40.0f }, Case { {}, 40.0f }, Case { { 0.0, 2.0, 4.0, 6.1, 8.0 }, 120.0f },
                    Case { { 0.0, 1.0, 2.0, 3.0 }, 240.0f } })
    {
        beats.ReadBeatTimingsFromTree (storedBars (c.times, 0), true);
        EXPECT_FLOAT_EQ (beats.GetAvgBpm(), c.avgBpm) << c.times.size();
        EXPECT_FLOAT_EQ (beats.GetBpm(), c.avgBpm);
    }

    // A bar of 6/8 lasting 3 s has eighths of 0.5 s: 60 eighths a minute.
    useTwoSecondBars ({ signatureMarker (0.0, "6/8", 0) });
    beats.SetBeatTimings (barsAt ({ 0, 3, 6, 9, 12, 15, 18, 21 }, 0), false, nullptr, true);
    EXPECT_FLOAT_EQ (beats.GetAvgBpm(), 60.0f);
}

//==============================================================================
TEST_F (BeatsModel, EverySnappingValueSnapsAsItsDivisionSays)
{
    // 4/4 bars of 2 s: a beat is 0.5 s, an eighth 0.25 s, a half-bar triplet 2/3 s; the setting is
    // Bar so UseSetting snaps to bars.
    useTwoSecondBars();
    beats.SetSnapping (SnappingValue::Bar, nullptr);

    struct Case { SnappingValue type; double time; float snapped; };

    for (auto c : { Case { SnappingValue::None, 2.3, 2.3f },
                    Case { SnappingValue::Bar, 3.0, 4.0f },              // half-way goes to the later line
                    Case { SnappingValue::Bar, 2.9, 2.0f },
                    Case { SnappingValue::HalfNote, 2.9, 3.0f },
                    Case { SnappingValue::Auto, 2.4, 2.0f },             // as a half note
                    Case { SnappingValue::Beat, 2.6, 2.5f },
                    Case { SnappingValue::BeatAlways, 2.6, 2.5f },
                    Case { SnappingValue::UseSetting, 2.9, 2.0f },       // the setting: bars
                    Case { SnappingValue::BarIfClose, 2.2, 2.0f },       // within an eighth of the bar
                    Case { SnappingValue::BarIfClose, 2.3, 2.3f },
                    Case { SnappingValue::BarIfClose, 3.8, 4.0f },
                    Case { SnappingValue::Eighth, 2.3, 2.25f },
                    Case { SnappingValue::Sixteenth, 2.1, 2.125f },
                    Case { SnappingValue::ThirtySecond, 2.05, 2.0625f },
                    Case { SnappingValue::SixtyFourth, 2.03, 2.03125f },
                    Case { SnappingValue::OneTwentyEighth, 2.01, 2.015625f },
                    Case { SnappingValue::HalfTriplet, 2.6, 2.6666667f },
                    Case { SnappingValue::QuarterTriplet, 2.3, 2.3333333f },
                    Case { SnappingValue::EighthTriplet, 2.2, 2.1666667f },
                    Case { SnappingValue::SixteenthTriplet, 2.1, 2.0833333f },
                    Case { SnappingValue::ThirtySecondTriplet, 2.05, 2.0416667f },
                    Case { SnappingValue::SixtyFourthTriplet, 2.03, 2.0208333f } })
        EXPECT_NEAR (beats.Snap (static_cast<int> (c.type), c.time, 0.0), c.snapped, 1e-5) << static_cast<int> (c.type);

    EXPECT_EQ (beats.Snap (19, 2.3, 0.0), 2.3f) << "unknown values leave the time alone";
}

TEST_F (BeatsModel, HalfNoteSnapsToHalfBarsOfWholeBeats)
{
    // 3/4 from 0 s and 6/8 from 12 s, bars of 3 s: one beat is 1 s, then 0.5 s.
    useTwoSecondBars ({ signatureMarker (0.0, "3/4", 0), signatureMarker (12.0, "6/8", 4) });
    beats.SetBeatTimings (barsAt ({ 0, 3, 6, 9, 12, 15, 18, 21 }, 0), true, nullptr, true);

    const auto halfNote = static_cast<int> (SnappingValue::HalfNote);
    EXPECT_NEAR (beats.Snap (halfNote, 4.1, 0), 4.0f, 1e-5);   // every beat in 3/4
    EXPECT_NEAR (beats.Snap (halfNote, 4.6, 0), 5.0f, 1e-5);
    EXPECT_NEAR (beats.Snap (halfNote, 12.6, 0), 12.0f, 1e-5); // every third beat in 6/8
    EXPECT_NEAR (beats.Snap (halfNote, 13.4, 0), 13.5f, 1e-5);
    EXPECT_NEAR (beats.Snap (halfNote, 14.4, 0), 15.0f, 1e-5);

    // 13.4 s lies in the bar starting at 12 s, which the 6/8 marker numbers 4.
    const auto position = beats.SnapToBeatDivision (13.4, 2.0);
    EXPECT_EQ (position.bar, 4);
    EXPECT_EQ (position.index, 1);
}

TEST_F (BeatsModel, SnapStepFollowsTheSettingAndTheBar)
{
    // With no bars, and with only one, the step is 0.05.
    EXPECT_EQ (beats.GetSnapStep (static_cast<int> (SnappingValue::Beat), 1.0), 0.05f);
    beats.SetBeatTimings (barsAt ({ 3.0f }), false, nullptr, true);
    EXPECT_EQ (beats.GetSnapStep (static_cast<int> (SnappingValue::Beat), 1.0), 0.05f) << "one entry";

    // From 10 s the bars are 3/4 over 2 s, so a beat is 2/3 s; at 3 s a 4/4 beat is 0.5 s and an
    // eighth 0.25 s.
    useTwoSecondBars ({ signatureMarker (0.0, "4/4", 0), signatureMarker (10.0, "3/4", 5) });

    // Setting Auto: the type given decides.
    EXPECT_FLOAT_EQ (beats.GetSnapStep (static_cast<int> (SnappingValue::Beat), 3.0), 0.5f);
    EXPECT_FLOAT_EQ (beats.GetSnapStep (static_cast<int> (SnappingValue::Eighth), 3.0), 0.25f);
    EXPECT_FLOAT_EQ (beats.GetSnapStep (static_cast<int> (SnappingValue::Beat), 11.0), 2.0f / 3.0f);
    // 500 s lies past the last line, so the last bar's signature and length are used.
    EXPECT_FLOAT_EQ (beats.GetSnapStep (static_cast<int> (SnappingValue::Beat), 500.0), 2.0f / 3.0f) << "clamped into the list";

    // Any other setting decides by itself.
    beats.SetSnapping (SnappingValue::Bar, nullptr);
    EXPECT_FLOAT_EQ (beats.GetSnapStep (static_cast<int> (SnappingValue::Beat), 3.0), 2.0f);
}

TEST_F (BeatsModel, EmptyListAnswersEveryQuery)
{
    // No bars and no signatures: snapping leaves the time alone.
    EXPECT_EQ (beats.Snap (static_cast<int> (SnappingValue::Bar), 3.3, 0), 3.3f);
    EXPECT_EQ (beats.Snap (static_cast<int> (SnappingValue::BarIfClose), 3.3, 0), 3.3f);
    EXPECT_EQ (beats.Snap (static_cast<int> (SnappingValue::Beat), 3.3, 0), 3.3f);
    EXPECT_EQ (beats.Snap (static_cast<int> (SnappingValue::Auto), 3.3, 0), 3.3f);

    int bar = -1, beat = -1;
    float bpm = -1;
    // GetBarBeatAt returns the time given and reports bar 0, beat 1, tempo 0.
    EXPECT_EQ (beats.GetBarBeatAt (bar, beat, bpm, 3.3), 3.3);
    EXPECT_EQ (bar, 0);
    EXPECT_EQ (beat, 1);
    EXPECT_EQ (bpm, 0.0f);

    EXPECT_EQ (BeatsDataModel::GetBarStartAt (nullptr, nullptr, 3.0), 0.0f);
    EXPECT_EQ (beats.GetFirstBeatDuration(), 0.0f);
    EXPECT_TRUE (beats.GetBeatTimes()->empty());
    // An empty signature model answers with 4/4 from 0.
    EXPECT_EQ (beats.GetTimeSignatureAt (3.0), (TimeSignature { 0.0, 4, 4, 0, false }));
}

//==============================================================================
TEST_F (BeatsModel, BarBeatAndTempoAnswerAtAnyTime)
{
    // 2 s bars, 4/4 until the line at 10 s, which the 6/8 marker names bar 5.
    useTwoSecondBars ({ signatureMarker (0.0, "4/4", 0), signatureMarker (10.0, "6/8", 5) });

    struct Case { double time; int bar, beat; float bpm; };

    // At 3.0 s the bar from 2 s has beats at 2, 2.5, 3; at 11 s a 6/8 eighth is 1/3 s, so 1 s in
    // is beat 4; past the last line at 20 s (bar 10) the tempo is 0.
    for (auto c : { Case { 3.0, 1, 3, 120.0f },
                    Case { 3.99996, 1, 4, 120.0f },     // the end of a bar is its last beat, never one more
                    Case { 3.999995, 2, 1, 120.0f },    // within the tolerance of a line: the bar starting there
                    Case { -5.0, 0, 1, 120.0f },        // before the first line: the first bar
                    Case { 11.0, 5, 4, 90.0f },         // 6/8: six eighths in 2 s
                    Case { 50.0, 10, 1, 0.0f } })       // past the last line: a bar of no length
    {
        int bar = -1, beat = -1;
        float bpm = -1;
        beats.GetBarBeatAt (bar, beat, bpm, c.time);
        EXPECT_EQ (bar, c.bar) << c.time;
        EXPECT_EQ (beat, c.beat) << c.time;
        EXPECT_FLOAT_EQ (bpm, c.bpm) << c.time;
    }

    EXPECT_EQ (beats.GetTimeSignatureAt (11.0).numerator, 6);
    EXPECT_EQ (beats.GetTimeSignatureAt (9.0).numerator, 4);
    // The first bar is 4/4 over 2 s, so its first beat lasts 0.5 s.
    EXPECT_FLOAT_EQ (beats.GetFirstBeatDuration(), 0.5f);
}

TEST_F (BeatsModel, BarStartStepsBackFromABarLine)
{
    useTwoSecondBars();
    // The static helpers work on a raw pointer range over the list, end exclusive.
    const auto& list = *beats.GetBeatTimings();
    const auto* first = list.data();
    const auto* last = first + list.size();

    struct Case { double time; float start; };

    // A time on a line, or within tolerance of it, gives the previous line's start (4.0 gives 2);
    // times before the first line give 0, times past the last line give 20.
    for (auto c : { Case { 3.5, 2.0f }, Case { 4.0, 2.0f }, Case { 3.999995, 2.0f }, Case { 0.0, 0.0f },
                    Case { 2.0, 0.0f }, Case { -1.0, 0.0f }, Case { 25.0, 20.0f } })
        EXPECT_EQ (BeatsDataModel::GetBarStartAt (first, last, c.time), c.start) << c.time;

    // 3.0 is equally far from 2 and 4; the later line wins, as in the half-way snap case.
    EXPECT_EQ (BeatsDataModel::FindNearestBarLine (first, last, 3.0).entry->time, 4.0f);
    // 2.5 lies 0.5 after its nearest line at 2.0, and the offset is reported as a positive 0.5.
    EXPECT_DOUBLE_EQ (BeatsDataModel::FindNearestBarLine (first, last, 2.5).offset, 0.5);
}

TEST_F (BeatsModel, MarkersSnappedToOneLineEndUpAStepApart)
{
    useTwoSecondBars();

    juce::ValueTree markers (IDs::Sections);

    for (auto start : { 0.0, 2.1, 2.2, 5.0 })
        markers.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start } }), nullptr);

    juce::UndoManager undo;
    // 2.1 and 2.2 both snap to bar 2; the second is pushed 0.5 later to 2.5, and 5.0 goes half-way
    // to 6.
    BeatsDataModel::SnapMarkersToGrid (beats, markers, static_cast<int> (SnappingValue::Bar), &undo, 0.5);

    std::vector<double> starts;

    for (const auto& marker : markers)
        starts.push_back (marker.getProperty (IDs::startTime));

    EXPECT_EQ (starts, (std::vector<double> { 0.0, 2.0, 2.5, 6.0 }));

    // No transaction was begun, so one undo reverts every move.
    undo.undo();
    EXPECT_EQ (static_cast<double> (markers.getChild (1).getProperty (IDs::startTime)), 2.1);
}

//==============================================================================
TEST (BeatsDataModelExpansion, SignaturesTakeEffectAtTheFirstBarLineAtOrAfterTheirStart)
{
    const BeatTimings bars { { 0, 0, 1, 0 }, { 2, 1, 1, 0 }, { 4, 2, 1, 0 }, { 6, 3, 1, 0 } };
    const std::vector<TimeSignature> signatures { { 0.0, 4, 4, 0, false }, { 3.5, 2, 4, 2, false } };

    std::vector<double> beats;
    // Prefilled with 7s so the test shows the output is overwritten with the bar each signature
    // starts on.
    std::vector<int> signatureBars { 7, 7 };
    std::vector<int> beatNumbers;
    BeatsDataModel::ExpandBarsToBeats (bars, signatures.data(), signatures.data() + signatures.size(), beats,
                                       signatureBars, &beatNumbers);

    // Quarters every 0.5 s up to 4, then 2/4 over 2 s gives 1 s beats; the beat at 0 is left out
    // and the last line at 6 is a beat 1.
    EXPECT_EQ (beats, (std::vector<double> { 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6 }));
    EXPECT_EQ (beatNumbers, (std::vector<int> { 2, 3, 4, 1, 2, 3, 4, 1, 2, 1 }));
    EXPECT_EQ (signatureBars, (std::vector<int> { 0, 2 }));
}

//==============================================================================
TEST_F (BeatsModel, SignatureChangesReannounceTheBeats)
{
    useTwoSecondBars();
    RecordingListener listener;
    beats.addListener (&listener);

    const auto fourFour = beats.GetBeatTimes()->size();
    // Changing the signature sends one non-transient beats notification for the 11 bars.
    signatures.SetTimeSignature ({ 0.0, 3, 4, 0, false }, true);

    EXPECT_EQ (listener.log.joinIntoString (" "), "beats:11");
    // 3/4 over the same bars gives three beats per bar instead of four.
    EXPECT_EQ (beats.GetBeatTimes()->size(), fourFour * 3 / 4) << "the derived beats follow the change";

    beats.NotifyBeatsChanged();
    EXPECT_EQ (listener.log[1], "beats:11:refresh");
    beats.removeListener (&listener);
}

TEST_F (BeatsModel, UndoingAListReplacementReReadsTheOldList)
{
    useTwoSecondBars();
    juce::UndoManager undo;
    RecordingListener listener;
    beats.addListener (&listener);

    undo.beginNewTransaction();
    // 1 s bars double the tempo to 240; the log order shows both averages announced around bpm and
    // before the beats.
    beats.SetBeatTimings (barsAt ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 }, 0),
                          false, &undo, true);
    EXPECT_FLOAT_EQ (beats.GetAvgBpm(), 240.0f);
    EXPECT_EQ (listener.log.joinIntoString (" "), "avgBpm:240 bpm:240 avgBpm:240 beats:21");

    listener.log.clear();
    // Undo re-reads the old 11-bar list and tempo while leaving a single stored list child.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (beats.GetBeatTimings()->size(), 11u);
    EXPECT_EQ (beats.GetBeatTimings()->at (1).time, 2.0f);
    EXPECT_FLOAT_EQ (beats.GetAvgBpm(), 120.0f);
    EXPECT_TRUE (listener.log.contains ("beats:11"));
    EXPECT_EQ (beats.GetBeatsTree().getNumChildren(), 1);

    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (beats.GetBeatTimings()->size(), 21u);
    EXPECT_EQ (beats.GetBeatsTree().getNumChildren(), 1);
    beats.removeListener (&listener);
}

TEST_F (BeatsModel, PropertyChangesReachTheListenersOnce)
{
    RecordingListener listener;
    beats.addListener (&listener);
    // Added twice, yet each change is logged once.
    beats.addListener (&listener);
    juce::UndoManager undo;

    // Setting the same value twice logs once; Beat is 4 and the default Auto is 1.
    beats.SetSnapping (SnappingValue::Beat, &undo);
    beats.SetSnapping (SnappingValue::Beat, &undo);
    beats.SetShowGrid (true);
    beats.SetShowGrid (true);
    EXPECT_EQ (listener.log.joinIntoString (" "), "snapping:4 grid:on");

    undo.undo();
    EXPECT_EQ (beats.GetSnapping(), SnappingValue::Auto);
    EXPECT_EQ (listener.log[2], "snapping:1");

    beats.removeListener (&listener);
}

TEST_F (BeatsModel, BindingToASongReadsItsBarsAndReplaysTheSettings)
{
    juce::ValueTree song (IDs::SongData);
    juce::ValueTree songSignatures (IDs::TimeSigs);
    songSignatures.appendChild (signatureMarker (0.0, "4/4", 0), nullptr);
    // Bar 2 starts at 4 s, so binding moves this marker there.
    songSignatures.appendChild (signatureMarker (5.0, "3/4", 2), nullptr); // off its line: moves to bar 2
    juce::ValueTree songBeats (IDs::Beats, { { IDs::audioLength, 7.0 }, { IDs::Snapping, 4 } });
    songBeats.appendChild (juce::ValueTree ("Other"), nullptr);
    songBeats.appendChild (storedBars ({ 0.0, 2.0, 4.0, 6.0, 8.0 }, 0), nullptr);

    RecordingListener listener;
    beats.addListener (&listener);
    signatures.SetTree (songSignatures, nullptr);
    listener.log.clear();
    // BindToSong brings the song's BeatTimings tree to child 0, reads it, then replays snapping 4
    // and the grid flag.
    beats.BindToSong (songBeats);

    EXPECT_EQ (timesOf (*beats.GetBeatTimings()), (std::vector<float> { 0, 2, 4, 6, 8 }));
    EXPECT_EQ (songBeats.getChild (0), beats.GetBeatTimingsTree());
    EXPECT_EQ (static_cast<double> (songSignatures.getChild (1).getProperty (IDs::startTime)), 4.0);
    EXPECT_TRUE (beats.GetShowGrid());
    EXPECT_EQ (listener.log.joinIntoString (" "), "avgBpm:120 bpm:120 avgBpm:120 beats:5 snapping:4 bpm:120 avgBpm:120 grid:on");

    // A song without bars gets an empty list as its first child.
    juce::ValueTree bare (IDs::Beats);
    bare.appendChild (juce::ValueTree ("Other"), nullptr);
    beats.BindToSong (bare);
    EXPECT_TRUE (bare.getChild (0).hasType (IDs::BeatTimings));
    EXPECT_FALSE (beats.HasBeats());
    EXPECT_EQ (songBeats.getNumChildren(), 2) << "the previous song keeps its trees";
    beats.removeListener (&listener);
}

TEST_F (BeatsModel, StoringWritesTheListIntoTheTree)
{
    useTwoSecondBars();
    auto stored = beats.GetBeatTimingsTree();
    // Clearing the stored tree leaves the in-memory list untouched; storing refills the same tree,
    // returns it and keeps it at index 0.
    stored.removeAllChildren (nullptr);

    EXPECT_EQ (beats.StoreBeatTimingsInTree(), stored);
    EXPECT_EQ (stored.getNumChildren(), 11);
    EXPECT_EQ (beats.GetBeatsTree().indexOf (stored), 0);
    EXPECT_EQ (beats.GetBeatTimings()->size(), 11u);
}
