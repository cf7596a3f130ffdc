/*
 * Exercises ChordsDataModel, which keeps a song's key, transposes, tuning estimate, notation
 * format and chord markers on a Tonal tree with a Chords child. The ChordsModel fixture wires it
 * as the application does. It reads pitch from a DspDataModel that it also listens to, and takes
 * the song length from a ViewAreaDataModel. ChordsLog writes each listener callback as one line of
 * text, so tests compare both the order and the arguments of notifications as string arrays.
 * chordMarker and chordsOf build the marker trees that SetChords and the constructor take.
 */
#include "models/ChordsDataModel.h"

#include "models/Identifiers.h"
#include "models/ViewAreaDataModel.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Each callback becomes one string. chordsChanged records the new child count, plus "undo" when an
// undo manager was passed, so a test can tell an undoable replacement from a plain one.
struct ChordsLog : ChordsDataModel::Listener
{
    void chordsChanged (juce::ValueTree& tree, juce::UndoManager* undoManager) override
    {
        heard.add ("chords " + juce::String (tree.getNumChildren()) + (undoManager != nullptr ? " undo" : ""));
    }

    void keyChanged (const juce::String& realKey, int transpose, const juce::String& key) override
    {
        heard.add ("key " + realKey + " " + juce::String (transpose) + " " + key);
    }

    void tuningChanged (float tuning, float cents) override
    {
        heard.add ("tuning " + juce::String (tuning) + " " + juce::String (cents));
    }

    void transposeChanged (int pitch, int user, int octave, bool follows) override
    {
        heard.add ("transpose " + juce::String (pitch) + " " + juce::String (user) + " " + juce::String (octave)
                   + (follows ? " follows" : ""));
    }

    void notationFormatChanged (int format) override { heard.add ("notation " + juce::String (format)); }

    juce::StringArray heard;
};

juce::ValueTree chordMarker (double start, double end, const juce::String& label)
{
    return juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, label } });
}

juce::ValueTree chordsOf (std::initializer_list<juce::ValueTree> markers)
{
    juce::ValueTree chords (IDs::Chords);

    for (auto marker : markers)
        chords.appendChild (marker, nullptr);

    return chords;
}
} // namespace

/** A chords model wired as the application wires it, to sound settings and a view area of its own. */
class ChordsModel : public ::testing::Test
{
protected:
    // gtest builds a fresh fixture for each test, so every test starts with an empty log and
    // default models.
    void SetUp() override
    {
        chords.SetDspDataModel (&dsp);
        chords.SetViewAreaDataModel (&viewArea);
        dsp.addListener (&chords);
        chords.addListener (&log);
    }

    // ClearChords and SetChords take the song's end from this total range.
    void setSongLength (double seconds)
    {
        viewArea.totalRange = juce::Range<double> (0.0, seconds);
    }

    // Here displayed means the key is given as shown, after transposes. transposeToKey means the
    // transpose is changed to reach the key instead of the recorded key being replaced.
    void setKey (juce::String key, bool displayed = false, bool transposeToKey = false, juce::UndoManager* undoManager = nullptr)
    {
        chords.SetKey (key, displayed, transposeToKey, undoManager);
    }

    DspDataModel dsp;
    ViewAreaDataModel viewArea;
    ChordsDataModel chords;
    ChordsLog log;
};

TEST_F (ChordsModel, StartsWithoutAKeyOverAnEmptyChordsTree)
{
    EXPECT_EQ (chords.GetTonalTree().getType(), IDs::Tonal);
    EXPECT_EQ (chords.GetChordsTree().getParent(), chords.GetTonalTree());
    EXPECT_EQ (chords.GetChordsTree().getNumChildren(), 0);
    EXPECT_EQ (chords.GetKey(), "-");
    EXPECT_EQ (chords.GetRealKey(), "-");
    EXPECT_EQ (chords.GetEstimatedTuning(), 440.0f);
    EXPECT_TRUE (chords.GetPitchChangesTranspose());
    EXPECT_TRUE (chords.GetBeatSync());
    EXPECT_FALSE (chords.GetAnalyzeBassRoot());
    EXPECT_EQ (chords.GetSimplifyTo(), 3);
    EXPECT_EQ (chords.GetChordNotationFormat(), 0);
}

TEST (ChordsDataModel, AdoptsTheChordsOfTheTreeItIsGiven)
{
    juce::ValueTree tonal (IDs::Tonal);
    tonal.appendChild (chordsOf ({ chordMarker (0, 2, "C"), chordMarker (2, 4, "G") }), nullptr);

    ChordsDataModel model (tonal);

    EXPECT_EQ (tonal.getNumChildren(), 1);
    EXPECT_EQ (model.GetChordsTree(), tonal.getChild (0));
}

// Worked numbers: Am moved by user 2 plus pitch 3 is 5 semitones, and A up 5 is D, so Dm. Once
// pitch no longer counts, only the user 2 remains, and A up 2 is B.
TEST_F (ChordsModel, TheShownKeyIsTheRealKeyMovedByTheEffectiveTranspose)
{
    setKey ("Am");
    chords.SetUserTranspose (2);
    chords.SetPitchTranspose (3, nullptr);
    EXPECT_EQ (chords.GetEffectiveTranspose(), 5);
    EXPECT_EQ (chords.GetKey(), "Dm");

    chords.SetPitchChangesTranspose (false);
    EXPECT_EQ (chords.GetKey(), "Bm");
    EXPECT_EQ (chords.GetRealKey(), "Am");

    chords.SetUserTranspose (0);
    EXPECT_EQ (chords.GetKey(), "Am");
}

// With a user transpose of 2, a shown D maps back to a real C. SetKey also writes that real key
// into the string it was given by reference. A no-key stays "-" in both directions.
TEST_F (ChordsModel, AShownKeyGivesTheRealKeyBack)
{
    chords.SetUserTranspose (2);
    juce::String key ("D");
    chords.SetKey (key, true, false, nullptr);

    EXPECT_EQ (chords.GetRealKey(), "C");
    EXPECT_EQ (chords.GetKey(), "D");
    EXPECT_EQ (key, "C");

    setKey ("-", true);
    EXPECT_EQ (chords.GetRealKey(), "-");
    EXPECT_EQ (chords.GetKey(), "-");
}

TEST (ChordsDataModel, TransposingToAKeyKeepsTheRecordingsKeyInTheRequestedMode)
{
    struct Case { const char* realKey; const char* requested; const char* newRealKey; int transpose; const char* shown; };

    // The recorded key keeps its mode while the shown key takes the requested one. From Am to E,
    // the relative major C becomes the real key and C to E is +4. From C to Em, the real key
    // becomes Am and Am to Em is -5. From C to F# the shift is -6, shown as Gb.
    for (auto c : { Case { "Am", "E", "C", 4, "E" }, Case { "C", "Bb", "C", -2, "Bb" }, Case { "C", "F#", "C", -6, "Gb" },
                    Case { "C", "Em", "Am", -5, "Em" }, Case { "Am", "C", "C", 0, "C" }, Case { "F#m", "D", "A", 5, "D" },
                    Case { "Am", "-", "Am", 0, "Am" }, Case { "-", "E", "-", 0, "-" } })
    {
        DspDataModel dspModel;
        ChordsDataModel model;
        model.SetDspDataModel (&dspModel);
        juce::String realKey (c.realKey);
        model.SetKey (realKey, false, false, nullptr);

        juce::String requested (c.requested);
        model.SetKey (requested, false, true, nullptr);

        EXPECT_EQ (model.GetRealKey(), c.newRealKey) << c.realKey << " to " << c.requested;
        EXPECT_EQ (model.GetPitchTranspose(), c.transpose) << c.realKey << " to " << c.requested;
        EXPECT_EQ (model.GetKey(), c.shown) << c.realKey << " to " << c.requested;
    }
}

// The second step starts from real G. Asking for Am through the transpose makes the real key Em,
// the relative minor of G, with a transpose of +5. That is the state the first undo returns to.
TEST_F (ChordsModel, AKeyChangeIsOneUndoStepNamedChangeKeyUnlessTheCallerNamedIt)
{
    juce::UndoManager undoManager;
    setKey ("G", false, false, &undoManager);
    EXPECT_EQ (undoManager.getUndoDescription(), "Change Key");

    // The framework reports the previous step's name until the new one exists.
    setKey ("Am", false, true, &undoManager);
    EXPECT_EQ (undoManager.getUndoDescriptions(), juce::StringArray ({ "Change Key", "Change Key" }));

    undoManager.beginNewTransaction ("Analyze Key");
    setKey ("D", false, false, &undoManager);
    EXPECT_EQ (undoManager.getUndoDescription(), "Analyze Key");

    undoManager.undo();
    EXPECT_EQ (chords.GetRealKey(), "Em");
    EXPECT_EQ (chords.GetKey(), "Am");
    EXPECT_EQ (chords.GetPitchTranspose(), 5);

    undoManager.undo();
    EXPECT_EQ (chords.GetRealKey(), "G");
    EXPECT_EQ (chords.GetKey(), "G");
    EXPECT_EQ (chords.GetPitchTranspose(), 0);
}

// Setting C announces the real key twice: first with the shown key still "-", then with C. A pitch
// change announces the moved key before the transpose. Repeating the same pitch transpose
// announces nothing, so only the octave change is heard.
TEST_F (ChordsModel, ListenersHearEachKeyPropertyAndATransposeAfterTheKeyItMoved)
{
    setKey ("C");
    EXPECT_EQ (log.heard, juce::StringArray ({ "key C 0 -", "key C 0 C" }));

    log.heard.clear();
    chords.SetPitchTranspose (2, nullptr);
    EXPECT_EQ (log.heard, juce::StringArray ({ "key C 2 D", "transpose 2 0 0 follows" }));

    log.heard.clear();
    chords.SetPitchTranspose (2, nullptr);
    chords.SetOctaveTranspose (1);
    EXPECT_EQ (log.heard, juce::StringArray ({ "transpose 2 0 1 follows" }));
}

TEST_F (ChordsModel, ThePitchTransposeFollowsTheSoundSettingsToTheNearestEvenSemitone)
{
    // The pitch transpose is semitones plus cents over 100, rounded half to even. So 1.5 becomes
    // 2, 2.5 becomes 2, -2.5 becomes -2 and -3.5 becomes -4.
    struct Case { int semitones, cents, transpose; };

    // Plain rounding would give 3 for 2.5 semitones.
    for (auto c : { Case { 1, 50, 2 }, Case { 2, 50, 2 }, Case { -1, -40, -1 }, Case { 0, 49, 0 }, Case { -2, -50, -2 },
                    Case { -3, -50, -4 }, Case { 7, 0, 7 } })
    {
        dsp.SetTuning (0, c.semitones, c.cents);
        EXPECT_EQ (chords.GetPitchTranspose(), c.transpose) << c.semitones << " " << c.cents;
    }

    // Whole octaves go to the octave transpose and leave the pitch transpose at 0.
    dsp.SetTuning (1, 0, 0);
    EXPECT_EQ (chords.GetPitchTranspose(), 0);
    EXPECT_EQ (chords.GetOctaveTranspose(), 1);
}

TEST_F (ChordsModel, APitchChangeMovesTheShownKey)
{
    setKey ("Am");
    log.heard.clear();

    // The factor is one octave times 300 cents, so octave 1 and pitch 3, which moves Am to Cm. The
    // octave transpose is heard first because the DSP model announces its octave part before its
    // semitone part.
    dsp.pitch_scale = 2.0f * static_cast<float> (std::pow (2.0, 300.0 / 1200.0));

    EXPECT_EQ (chords.GetPitchTranspose(), 3);
    EXPECT_EQ (chords.GetOctaveTranspose(), 1);
    EXPECT_EQ (chords.GetKey(), "Cm");
    EXPECT_EQ (log.heard, juce::StringArray ({ "transpose 0 0 1 follows", "key Am 3 Cm", "transpose 3 0 1 follows" }));

    // Taken up again explicitly, as a song's activation does.
    chords.SetPitchTranspose (0, nullptr);
    // Syncing reads the DSP pitch again, so the manual 0 is replaced by 3.
    chords.SyncTransposeWithDsp();
    EXPECT_EQ (chords.GetPitchTranspose(), 3);
}

TEST (ChordsDataModel, KeyNamesGiveTheirIndex)
{
    struct Case { const char* key; int index; };

    // Major keys are 0 to 11 counted up from C, and minor keys are 12 to 23. So Am is 12 + 9 = 21
    // and Bbm is 12 + 10 = 22. Anything else gives -1.
    for (auto c : { Case { "Bbm", 22 }, Case { "F#", 6 }, Case { "-", -1 }, Case { "", -1 }, Case { "C", 0 }, Case { "Am", 21 },
                    Case { "N", -1 } })
        EXPECT_EQ (ChordsDataModel::KeyNameToIndex (c.key), c.index) << c.key;
}

// Without a song length, the single placeholder marker ends at 1.0. Once the view area knows the
// length, it spans the whole song. Clearing twice still leaves one Chords child under Tonal.
TEST_F (ChordsModel, ClearingLeavesOneAOverTheWholeSong)
{
    chords.ClearChords (nullptr);

    ASSERT_EQ (chords.GetChordsTree().getNumChildren(), 1);
    auto marker = chords.GetChordsTree().getChild (0);
    EXPECT_EQ (marker.getType(), IDs::Marker);
    EXPECT_EQ (static_cast<double> (marker[IDs::startTime]), 0.0);
    EXPECT_EQ (static_cast<double> (marker[IDs::endTime]), 1.0) << "no audio, so no length";
    EXPECT_EQ (marker[IDs::markerText].toString(), "A");
    EXPECT_FALSE (marker.hasProperty (IDs::markerColor));

    setSongLength (182.5);
    chords.ClearChords (nullptr);
    EXPECT_EQ (static_cast<double> (chords.GetChordsTree().getChild (0)[IDs::endTime]), 182.5);
    EXPECT_EQ (chords.GetTonalTree().getNumChildren(), 1);
}

// SetChords stretches the first marker to start at 0 (5 becomes 0) and the last to end at the
// song's end (20 becomes 30). It swaps the Chords child in one undoable step. ValueTree equality
// compares identity, so undo and redo restore the very same tree objects.
TEST_F (ChordsModel, NewChordsAreStretchedToTheSongAndUndoBringsTheOldOnesBack)
{
    setSongLength (30.0);
    juce::UndoManager undoManager;
    const auto before = chords.GetChordsTree();

    chords.SetChords (chordsOf ({ chordMarker (5, 10, "C"), chordMarker (10, 20, "G") }), &undoManager);

    const auto after = chords.GetChordsTree();
    EXPECT_EQ (static_cast<double> (after.getChild (0)[IDs::startTime]), 0.0);
    EXPECT_EQ (static_cast<double> (after.getChild (1)[IDs::endTime]), 30.0);
    EXPECT_EQ (chords.GetTonalTree().getNumChildren(), 1);
    EXPECT_EQ (log.heard, juce::StringArray ({ "chords 2 undo" }));

    undoManager.undo();
    EXPECT_EQ (chords.GetChordsTree(), before);
    EXPECT_EQ (chords.GetTonalTree().getNumChildren(), 1);
    EXPECT_EQ (log.heard.strings.getLast(), "chords 0");

    undoManager.redo();
    EXPECT_EQ (chords.GetChordsTree(), after);

    // An invalid tree still leaves a valid, empty Chords child in place.
    chords.SetChords ({}, nullptr);
    EXPECT_TRUE (chords.GetChordsTree().hasType (IDs::Chords));
    EXPECT_EQ (chords.GetChordsTree().getNumChildren(), 0);
    EXPECT_EQ (chords.GetTonalTree().getNumChildren(), 1);
}

// The tuning estimate goes through the undo manager, so one undo restores both 440 and 0 cents.
// The notation format is set without one.
TEST_F (ChordsModel, TuningEstimateAndNotationAreStoredAndAnnounced)
{
    juce::UndoManager undoManager;
    chords.SetEstimatedTuning (443.0f, 11.8f, &undoManager);
    chords.SetChordNotationFormat (2);

    EXPECT_EQ (chords.GetEstimatedTuning(), 443.0f);
    EXPECT_EQ (chords.GetEstimatedCentsOff(), 11.8f);
    EXPECT_EQ (chords.GetChordNotationFormat(), 2);
    EXPECT_EQ (log.heard, juce::StringArray ({ "tuning 443 11.8", "notation 2" }));

    undoManager.undo();
    EXPECT_EQ (chords.GetEstimatedTuning(), 440.0f);
    EXPECT_EQ (chords.GetEstimatedCentsOff(), 0.0f);
}

// The aliasing constructor makes a pointer that owns an int but points at no recognizer, so none
// has to be built. A use count of 0 afterwards shows that binding released it.
TEST_F (ChordsModel, BindingToASongReadsItsValuesWithTheSongsDefaultsAndDropsTheRecognizer)
{
    chords.SetChordRecognizer (std::shared_ptr<ChordRecognizer> (std::make_shared<int> (1), nullptr));

    juce::ValueTree tonal (IDs::Tonal, { { IDs::Key, "E" }, { IDs::RealKey, "D" }, { IDs::UserTranspose, 2 } });
    // The 1 and the 2 are this song's defaults for notation format and simplify level. Binding
    // reads the tree's values and announces nothing.
    chords.SetTonalTree (tonal, 1, 2);

    EXPECT_EQ (chords.GetChordRecognizer().use_count(), 0);
    EXPECT_FALSE (chords.GetChordsTree().isValid());
    EXPECT_EQ (chords.GetKey(), "E");
    EXPECT_EQ (chords.GetUserTranspose(), 2);
    EXPECT_EQ (chords.GetChordNotationFormat(), 1);
    EXPECT_EQ (chords.GetSimplifyTo(), 2);
    EXPECT_TRUE (log.heard.isEmpty());

    // Once bound, a direct edit of the tree reaches listeners. The new real key is reported with
    // the transpose and shown key that the tree holds.
    tonal.setProperty (IDs::RealKey, "F", nullptr);
    EXPECT_EQ (log.heard, juce::StringArray ({ "key F 2 E" }));
}

TEST_F (ChordsModel, TheRecognizerCanBeStoredFromAWorkerWhileTheSongReleasesIt)
{
    auto owner = std::make_shared<int> (7);

    // Both threads make 20000 calls each, one storing the recognizer and one clearing it. After
    // the join and a final clear, the count of 1 shows that no copy is still held.
    std::thread worker ([&]
    {
        for (int i = 0; i < 20000; ++i)
            chords.SetChordRecognizer (std::shared_ptr<ChordRecognizer> (owner, nullptr));
    });

    for (int i = 0; i < 20000; ++i)
        chords.SetChordRecognizer ({});

    worker.join();
    chords.SetChordRecognizer ({});
    EXPECT_EQ (owner.use_count(), 1);
}
