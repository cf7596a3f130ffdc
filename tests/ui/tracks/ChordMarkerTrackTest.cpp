/*
 * Tests the chord lane and the chord editor. Covered are how chord labels follow the key,
 * transposition and notation; the state a lane reads from the chords model when it is built;
 * playing chords on click; simplifying and merging chords; tidying chord timings onto beats; the
 * editor's name filter and auto-play; the display glyph text; and snapshots in two themes. The
 * RecordingChordLane records the chords it would play instead of sounding them. The ChordLane
 * fixture gives each test its own settings file, a 1000 px lane showing 0..10 s of a 100 s song,
 * and a marker tree bound to its own undo manager. `shown` computes the label the tests expect, so
 * no test writes display strings by hand.
 */
#include "document/AppSettings.h"
#include "models/ChordNames.h"
#include "models/ChordNotation.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/settings/ChordLabelEditor.h"
#include "ui/tracks/ChordMarker.h"
#include "ui/tracks/ChordMarkerTrack.h"
#include "ui/tracks/ChordNameFilter.h"
#include "ui/tracks/MarkerEditControl.h"
#include "ui/tracks/SectionMarkerTrack.h"

#include "support/LogCapture.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Markers = std::initializer_list<std::tuple<double, double, const char*>>;

/** A chord lane that records what it would play on the piano bar. */
struct RecordingChordLane : ChordMarkerTrack
{
    using ChordMarkerTrack::ChordMarkerTrack;
    // Records each call as "label@transposition". A call with an empty label, such as "@3", is how
    // the tests see the piano being released.
    void playChord (const juce::String& label, int transposition) override { played.add (label + "@" + juce::String (transposition)); }
    juce::StringArray played;
};

// Each tuple becomes a Marker child with start, end, text and a colour string. The children are
// appended without undo.
juce::ValueTree makeTree (const juce::Identifier& type, Markers markers, const char* colour = "ff6fa8dc")
{
    juce::ValueTree tree (type);
    for (const auto& [start, end, text] : markers)
        tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, text },
                                                          { IDs::markerColor, colour } }),
                          nullptr);
    return tree;
}

/** A chord lane 1000 px wide showing 0..10 s of a 100 s song (100 px a second), with settings of its own. */
struct ChordLane
{
    // Settings go to a fresh folder of their own, so settings a test changes, such as
    // ClickPlaysChords, do not carry over to other tests.
    explicit ChordLane (Markers markers, const char* colour = "ff6fa8dc")
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Settings";
        options.filenameSuffix = ".settings";
        options.folderName = testsupport::freshOutputFolder ("ChordLane").getFullPathName();
        app.m_settings = std::make_unique<AppSettings> (options);

        app.m_beatsModel.SetAudioLength (100.0);
        app.m_beatsModel.SetSnapping (SnappingValue::None, nullptr);
        // The lane uses the fixture's own view model, not the app's. With 0..10 s over 1000 px, 1
        // s is 100 px.
        view.totalRange = juce::Range<double> (0.0, 100.0);
        view.SetVisibleRange (nullptr, { 0.0, 10.0 });

        tree = makeTree (IDs::Chords, markers, colour);
        // The lane is built on an empty Chords tree. The filled tree is bound afterwards with
        // `undo`, so later edits to `tree` are recorded on that undo manager.
        lane = std::make_unique<RecordingChordLane> (juce::ValueTree (IDs::Chords), "Chords", &view, &app.m_beatsModel,
                                                     ChordMarkerTrack::createChordMarker, "Chord");
        lane->initialise();
        lane->setBounds (0, 0, 1000, 40);
        lane->setMarkerTree (tree, &undo);
        lane->layoutMarkers (true, true);
    }

    /** Bars every two seconds, one entry each (4/4: a beat is 0.5 s). */
    void setBars (int count)
    {
        auto list = std::make_shared<BeatTimings>();
        for (int i = 0; i < count; ++i)
            list->push_back ({ 2.0f * (float) i, i, 1, 0 });
        app.m_beatsModel.SetBeatTimings (list, true, nullptr, true);
    }

    // A reference dynamic_cast throws std::bad_cast if marker i is not a ChordMarker.
    ChordMarker& chord (int i) const { return dynamic_cast<ChordMarker&> (lane->getMarker (i)); }

    // Reads start times from the model tree, not from the marker components, so the tests check
    // what was written.
    std::vector<float> starts() const
    {
        std::vector<float> result;
        for (const auto& child : tree)
            result.push_back ((float) (double) child[IDs::startTime]);
        return result;
    }

    juce::StringArray texts() const
    {
        juce::StringArray result;
        for (const auto& child : tree)
            result.add (child[IDs::markerText].toString());
        return result;
    }

    // The same event serves as both press and release, at y 10. The caller's modifiers must
    // include the button flags.
    void click (float x, juce::ModifierKeys mods)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  lane.get(), lane.get(), juce::Time(), { x, 10.0f }, juce::Time(), 1, false);
        lane->mouseDown (e);
        lane->mouseUp (e);
    }

    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    ViewAreaDataModel view;
    juce::UndoManager undo;
    juce::ValueTree tree;
    std::unique_ptr<RecordingChordLane> lane;
};

// The expected label for a written chord: its name is transposed first, then TransposeChordLabel
// applies the key index and notation.
juce::String shown (const char* label, int key = 0, int notation = 0, int transpose = 0)
{
    return TransposeChordLabel (juce::String (transposeChordName (label, transpose)), key, notation, false);
}
} // namespace

TEST (ChordLane, LabelsFollowKeyTranspositionAndNotation)
{
    ChordLane f ({ { 0.0, 2.0, "A:min" }, { 2.0, 4.0, "Bb:7/3" }, { 4.0, 6.0, "N" } });
    auto& chords = f.app.m_chordsModel;
    // With no key set, the key index is 0, which reads as C.
    EXPECT_EQ (f.lane->getKeyIndex(), 0) << "no key reads as C";
    EXPECT_EQ (f.chord (1).getText(), shown ("Bb:7/3"));
    EXPECT_EQ (f.chord (0).fontScale, 0.8f);
    EXPECT_FALSE (f.chord (0).rounded);

    // "Am" gives key index 21.
    f.lane->keyChanged ("Am", 0, "Am");
    EXPECT_EQ (f.lane->getKeyIndex(), 21);
    // Keys that cannot be read ("-", "", "Hm") leave key index 21 in place. Their transposition
    // argument of 5 is not taken either.
    f.lane->keyChanged ("-", 5, "-");
    f.lane->keyChanged ("", 5, "");
    f.lane->keyChanged ("Hm", 5, "Hm");
    EXPECT_EQ (f.lane->getKeyIndex(), 21) << "unreadable keys change nothing";
    EXPECT_EQ (f.lane->getTranspose(), 0);

    // A readable key sets both the key index and the transposition each marker uses.
    f.lane->keyChanged ("D", 2, "D");
    EXPECT_EQ (f.lane->getKeyIndex(), 2);
    EXPECT_EQ (f.chord (1).transpose, 2);
    EXPECT_EQ (f.chord (1).getText(), shown ("Bb:7/3", 2, 0, 2));

    // With pitch changes counted, user transposition −1 plus pitch 3 gives 2.
    chords.SetPitchChangesTranspose (true);
    chords.SetPitchTranspose (3, nullptr);
    chords.SetUserTranspose (-1);
    EXPECT_EQ (f.lane->getTranspose(), 2) << "user -1 plus pitch 3";

    // The notation change reaches the markers, including the no-chord label "N".
    chords.SetChordNotationFormat (nashvilleNotation);
    EXPECT_EQ (f.chord (0).notationFormat, (int) nashvilleNotation);
    EXPECT_EQ (f.chord (0).getText(), shown ("A:min", f.lane->getKeyIndex(), nashvilleNotation, 2));
    EXPECT_EQ (f.chord (2).getText(), shown ("N", f.lane->getKeyIndex(), nashvilleNotation, 2));

    // An edit of the written chord, and its undo, refresh the label.
    f.tree.getChild (0).setProperty (IDs::markerText, "E:maj7", &f.undo);
    EXPECT_EQ (f.chord (0).getText(), shown ("E:maj7", f.lane->getKeyIndex(), nashvilleNotation, 2));
    f.undo.undo();
    EXPECT_EQ (f.chord (0).getText(), shown ("A:min", f.lane->getKeyIndex(), nashvilleNotation, 2));
    EXPECT_EQ (f.chord (0).markerText.get(), "A:min") << "the written chord is never rewritten by the display";
}

TEST (ChordLane, TheConstructorReadsTheModelsKeyAndANewChordTakesTheLanesState)
{
    // The key, user transposition and notation are set in the model before the lane exists, so the
    // lane's constructor must read them.
    testsupport::ScopedApp scoped;
    auto& chords = scoped.app->m_chordsModel;
    juce::String key ("Ebm");
    chords.SetKey (key, false, false, nullptr);
    chords.SetUserTranspose (2);
    chords.SetChordNotationFormat (romanNotation);

    ViewAreaDataModel view;
    view.SetVisibleRange (nullptr, { 0.0, 10.0 });
    auto tree = makeTree (IDs::Chords, { { 0.0, 5.0, "Eb:min" } }, "ffffffff");
    // The lane starts on an empty tree and takes the white chord tree afterwards.
    ChordMarkerTrack lane (juce::ValueTree (IDs::Chords), "Chords", &view, &scoped.app->m_beatsModel,
                           ChordMarkerTrack::createChordMarker, "Chord");
    lane.initialise();
    lane.setBounds (0, 0, 1000, 40);
    juce::UndoManager undo;
    lane.setMarkerTree (tree, &undo);

    EXPECT_EQ (lane.getKeyIndex(), ChordsDataModel::KeyNameToIndex (chords.GetKey()));
    {
        // Markers built with the lane already follow its transposition and notation.
        auto built = makeTree (IDs::Chords, { { 0.0, 5.0, "D" } });
        ChordMarkerTrack other (built, "Chords", &view, &scoped.app->m_beatsModel, ChordMarkerTrack::createChordMarker, "Chord");
        other.initialise();
        EXPECT_EQ (other.getMarker (0).getText(), shown ("D", lane.getKeyIndex(), romanNotation, 2));
    }
    EXPECT_EQ (lane.getTranspose(), 2);
    EXPECT_EQ (lane.getTaskNameFilter().rfind ("Chord ", 0), 0u);
    EXPECT_EQ (lane.m_gaugeText, "Analyzing Chords:");
    // The lane reports a default snap mode of 7 and uses the app's chord label set.
    EXPECT_EQ (lane.getDefaultSnapMode(), 7);
    EXPECT_EQ (lane.getLabelSet(), scoped.app->m_labelSets.m_chordSet);

    // White (uncoloured) chords take the lane's chord colour without an undo step.
    EXPECT_EQ (lane.getMarker (0).markerColor.get(), lane.getDefaultChordColour());
    EXPECT_FALSE (undo.canUndo());

    auto& marker = dynamic_cast<ChordMarker&> (lane.getMarker (0));
    EXPECT_EQ (marker.notationFormat, (int) romanNotation);
    EXPECT_EQ (marker.getText(), shown ("Eb:min", lane.getKeyIndex(), romanNotation, 2));

    // A chord added later gets the notation and transposition too; a new chord is a "C".
    juce::ValueTree fresh (IDs::Marker);
    lane.initNewMarker (fresh, 1.0f);
    EXPECT_EQ (fresh[IDs::markerText].toString(), "C");
    lane.setSize (1000, 40);
    // Menu result 11 adds a second marker to this lane. Both the old and the new chord then carry
    // transposition 2 and the lane's notation.
    lane.popupMenuResult (11);
    ASSERT_EQ (lane.getNumMarkers(), 2);
    for (int i = 0; i < 2; ++i)
    {
        auto& chord = dynamic_cast<ChordMarker&> (lane.getMarker (i));
        EXPECT_EQ (chord.transpose, 2);
        EXPECT_EQ (chord.getText(), shown (chord.markerText.get().toRawUTF8(), lane.getKeyIndex(), romanNotation, 2));
    }

    // Recolouring a chord leaves its text alone.
    lane.setMarkerTextAndColour ("G", "ff112233", marker);
    EXPECT_EQ (marker.markerText.get(), "Eb:min");
    EXPECT_EQ (marker.markerColor.get(), juce::Colour (0xff112233));

    // The chords model's user transposition and notation are set back to 0 and normal notation at
    // the end.
    chords.SetUserTranspose (0);
    chords.SetChordNotationFormat (normalNotation);
}

TEST (ChordLane, AClickPlaysTheWrittenChordAndItsReleaseStopsIt)
{
    ChordLane f ({ { 0.0, 2.0, "A:min" }, { 2.0, 4.0, "G" }, { 4.0, 10.0, "F" } });
    // Key C with transposition 3 is passed on to every chord played below.
    f.lane->keyChanged ("C", 3, "C");
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // A click at 50 px (0.5 s) falls on A:min. The press plays the chord and the release stops it.
    f.click (50.0f, left);
    EXPECT_EQ (f.lane->played, juce::StringArray ({ "A:min@3", "@3" }));

    f.lane->played.clear();
    // Clicks with Shift, Ctrl or Alt play nothing.
    f.click (250.0f, left.withFlags (juce::ModifierKeys::shiftModifier));
    f.click (250.0f, left.withFlags (juce::ModifierKeys::ctrlModifier));
    f.click (250.0f, left.withFlags (juce::ModifierKeys::altModifier));
    EXPECT_TRUE (f.lane->played.isEmpty());

    // With two chords selected a plain click plays nothing, and its release still stops the piano.
    f.lane->clearSelection();
    f.lane->selectMarker (&f.lane->getMarker (0));
    f.lane->selectMarker (&f.lane->getMarker (1));
    f.lane->played.clear();
    f.click (250.0f, left);
    EXPECT_EQ (f.lane->getSelection().size(), 2);
    EXPECT_EQ (f.lane->played, juce::StringArray ({ "@3" }));

    // With ClickPlaysChords off, a click plays nothing at all.
    f.app.m_settings->m_appSettings.setProperty ("ClickPlaysChords", false, nullptr);
    f.lane->clearSelection();
    f.lane->played.clear();
    f.click (450.0f, left);
    EXPECT_TRUE (f.lane->played.isEmpty());
}

TEST (ChordLane, SimplifyingRewritesQualitiesByLevel)
{
    // Each case gives a chord, a simplify level from 0 to 3, whether the bass is kept, and the
    // expected result. For example, C:dim7 becomes C:m at level 0, C:dim at level 1 and stays
    // C:dim7 at level 2. Without the bass, A:min7/b3 loses "/b3" at every level.
    struct Case { const char* chord; int level; bool showBass; const char* simplified; };
    for (auto c : { Case { "C:dim7", 0, true, "C:m" }, Case { "C:dim7", 1, true, "C:dim" }, Case { "C:dim7", 2, true, "C:dim7" },
                    Case { "C:maj9(b9)", 2, true, "C:maj7" }, Case { "C:7(b5)", 2, true, "C:7(b5)" },
                    Case { "C:7(b5)", 1, true, "C" }, Case { "C:7(b5)", 0, true, "C" }, Case { "A:min7/b3", 0, false, "A:m" },
                    Case { "A:min7/b3", 1, false, "A:m" }, Case { "A:min7/b3", 2, false, "A:m7" }, Case { "A:min7/b3", 3, false, "A:min7" },
                    Case { "A:min7/b3", 3, true, "A:min7/b3" }, Case { "D:sus4", 0, true, "D" }, Case { "D:sus4", 1, true, "D:sus4" },
                    Case { "E:aug", 0, true, "E" }, Case { "E:aug", 2, true, "E:aug" }, Case { "G:9", 2, true, "G:7" },
                    Case { "G:13(#11)", 2, true, "G:7" }, Case { "F:5", 1, true, "F" }, Case { "N", 0, true, "N" },
                    Case { "B:7b9", 2, true, "B:7" }, Case { "B:min7b5", 2, true, "B:m7b5" }, Case { "C:min6", 2, true, "C:m6" },
                    Case { "C:#11", 2, true, "C:7" }, Case { "C:b9", 3, false, "C:7(b9)" } })
        EXPECT_EQ (ChordMarkerTrack::simplifyChordName (c.chord, c.level, c.showBass), c.simplified)
            << c.chord << " level " << c.level << (c.showBass ? "" : " without bass");

    testsupport::LogCapture log;
    // An unknown quality comes back unchanged, and an error naming it is logged.
    EXPECT_EQ (ChordMarkerTrack::simplifyChordName ("C:weird", 1, true), "C:weird");
    EXPECT_TRUE (log.contains ("ERROR: Invalid chord quality in SimplifyChords: weird")) << log.getLines().joinIntoString ("|");
}

TEST (ChordLane, SimplifyingMergesNeighboursThatBecomeEqualInOneUndoStep)
{
    // At level 0, C, C:maj and C:5 all become C and merge into one chord from 1 s to 4 s. D:min7
    // and D:min both become D:m and merge from 5 s to 10 s. D:weird is kept as written.
    ChordLane f ({ { 0.0, 1.0, "G" }, { 1.0, 2.0, "C" }, { 2.0, 3.0, "C:maj" }, { 3.0, 4.0, "C:5" }, { 4.0, 5.0, "D:weird" },
                   { 5.0, 6.0, "D:min7" }, { 6.0, 10.0, "D:min" } });
    f.app.m_settings->m_appSettings.setProperty ("SimplifyChords", 0, nullptr);
    f.lane->SimplifyChords (true, true);

    EXPECT_EQ (f.texts(), juce::StringArray ({ "G", "C", "D:weird", "D:m" })) << f.texts().joinIntoString ("|");
    EXPECT_EQ (f.starts(), (std::vector<float> { 0.0f, 1.0f, 4.0f, 5.0f }));
    // The first chord of a merged run keeps its start and takes the end of the last chord in the
    // run.
    EXPECT_EQ ((double) f.tree.getChild (1)[IDs::endTime], 4.0) << "the first of the run covers the others";
    EXPECT_EQ ((double) f.tree.getChild (3)[IDs::endTime], 10.0);
    EXPECT_TRUE (f.lane->getSelection().isEmpty());

    // The rewrite and the merges together are a single undo step.
    EXPECT_EQ (f.undo.getUndoDescription(), "simplify chords");
    f.undo.undo();
    EXPECT_EQ (f.texts(), juce::StringArray ({ "G", "C", "C:maj", "C:5", "D:weird", "D:min7", "D:min" }));

    // Only the selection, and with the bass shown at level 3 nothing changes.
    f.lane->clearSelection();
    f.lane->selectMarker (&f.lane->getMarker (5));
    f.lane->selectMarker (&f.lane->getMarker (6));
    f.lane->SimplifyChords (true, false);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "G", "C", "C:maj", "C:5", "D:weird", "D:m" }));

    f.app.m_settings->m_appSettings.setProperty ("SimplifyChords", 3, nullptr);
    f.lane->SimplifyChords (true, true);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "G", "C", "C:maj", "C:5", "D:weird", "D:m" }));
}

TEST (ChordLane, TidyingMovesChordsOntoBeatsAndBarLines)
{
    struct Case { const char* what; std::vector<double> starts; std::vector<int> selected; std::vector<float> tidied; };
    // Bars are 2 s and beats 0.5 s. For example, 2.1 goes to 2.0, 3.05 to 3.0 and 4.6 to 4.5. Each
    // case shows where a chord near a bar line lands, or how a selected chord carries earlier
    // chords in its bar along with it.
    const Case cases[] {
        { "onto beats, the chord at 0 stays", { 0.0, 2.1, 3.05, 4.6, 6.2 }, {}, { 0.0f, 2.0f, 3.0f, 4.5f, 6.0f } },
        { "played before the bar, snapped to its second beat", { 0.0, 2.1, 4.4, 6.2 }, {}, { 0.0f, 2.0f, 4.0f, 6.0f } },
        { "snapped earlier onto the last beat before the bar", { 0.0, 2.1, 3.6, 6.2 }, {}, { 0.0f, 2.0f, 4.0f, 6.0f } },
        { "two chords on one third beat stay half a beat apart", { 0.0, 3.0, 3.05, 6.2 }, {}, { 0.0f, 3.0f, 3.25f, 6.0f } },
        { "one chord mid-bar takes the earlier chords of its bar along", { 0.0, 2.1, 2.6, 3.1, 4.2 }, { 3 },
          { 0.0f, 2.0f, 2.5f, 3.0f, 4.2f } },
    };

    for (const auto& c : cases)
    {
        ChordLane f ({});
        f.setBars (20);
        // Each chord ends where the next one starts, and the last one runs to 20 s.
        for (size_t i = 0; i < c.starts.size(); ++i)
            f.tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, c.starts[i] },
                                                                { IDs::endTime, i + 1 < c.starts.size() ? c.starts[i + 1] : 20.0 },
                                                                { IDs::markerText, "C" } }),
                                nullptr);
        f.lane->layoutMarkers (true, true);
        for (auto i : c.selected)
            f.lane->selectMarker (&f.lane->getMarker (i));

        f.lane->tidyUpTimings (7, true);
        const auto tidied = f.starts();
        ASSERT_EQ (tidied.size(), c.tidied.size()) << c.what;
        for (size_t i = 0; i < tidied.size(); ++i)
            EXPECT_NEAR (tidied[i], c.tidied[i], 1e-4) << c.what << ", chord " << i;
        // After tidying, the first chord's end still equals the second chord's start.
        EXPECT_NEAR ((double) f.tree.getChild (0)[IDs::endTime], tidied[1], 1e-4) << c.what << ": chords stay contiguous";
        EXPECT_TRUE (f.lane->getSelection().isEmpty()) << c.what;

        EXPECT_EQ (f.undo.getUndoDescription(), "Tidy up timings");
        // One undo restores every start, so tidying is a single undo step.
        f.undo.undo();
        for (size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_NEAR (f.starts()[i], c.starts[i], 1e-4) << c.what << ": one undo step";
    }
}

TEST (ChordLane, TidyingWithoutBeatsLeavesTheChords)
{
    ChordLane f ({ { 0.0, 2.1, "C" }, { 2.1, 3.05, "G" }, { 3.05, 10.0, "F" } });
    // With an empty beat list, tidying changes nothing and records no undo step.
    f.app.m_beatsModel.SetBeatTimings (std::make_shared<BeatTimings>(), true, nullptr, true);
    f.lane->tidyUpTimings (7, true);
    EXPECT_EQ (f.starts(), (std::vector<float> { 0.0f, 2.1f, 3.05f }));
    EXPECT_FALSE (f.undo.canUndo());
}

TEST (ChordLane, TheChordEditorTakesChordNamesOnly)
{
    ChordLane f ({ { 0.0, 5.0, "A:min" }, { 5.0, 10.0, "G" } });
    // Editing marker 0 in the dialog opens a ChordLabelEditor captioned "Chord:". Its text uses
    // the lane's marker font at size 20.
    f.lane->editMarkerInDialog ({ &f.lane->getMarker (0) }, 0);
    auto* control = f.lane->getEditControl();
    ASSERT_NE (control, nullptr);
    auto& editor = control->getEditor();
    EXPECT_NE (dynamic_cast<ChordLabelEditor*> (&editor), nullptr);
    EXPECT_EQ (editor.getCaption().getText(), "Chord:");
    EXPECT_EQ (editor.getTextEditor().getFont().getHeight(), f.lane->getMarkerFont (20).getHeight());
    f.lane->closeMarkerEditorWindow();

    juce::TextEditor box;
    // The filter allows the characters "ABCDEFGN-?" and at most 10 characters in the box.
    ChordNameFilter filter ("ABCDEFGN-?", 10);
    struct Case { const char* text; int selStart, selEnd; const char* typed; const char* kept; };
    // Typing "am7" into an empty box keeps only the root, in upper case: "A". After a root,
    // ":min7" is kept as typed. "(9,11)" after the 6-character "C:maj7" is cut to "(9,1", which
    // brings the box to 10 characters. A full box takes nothing more. Typing over all 10 selected
    // characters keeps only 10 new ones.
    for (auto c : { Case { "", 0, 0, "am7", "A" }, Case { "G", 0, 1, "x?b", "?B" }, Case { "G", 1, 1, ":min7", ":min7" },
                    Case { "C:maj7", 6, 6, "(9,11)", "(9,1" }, Case { "C:maj7(9,1", 10, 10, "1", "" },
                    Case { "C:maj7(9,1", 0, 10, "nnnnnnnnnnnn", "NNNNNNNNNN" } })
    {
        box.setText (c.text, false);
        box.setHighlightedRegion ({ c.selStart, c.selEnd });
        EXPECT_EQ (filter.filterNewText (box, c.typed), c.kept) << c.text << " + " << c.typed;
    }
}

TEST (ChordLane, TheChordEditorSoundsEditsOnceAndHeldChords)
{
    // Records chords instead of sounding them, and exposes the editor's timer interval so the test
    // can check when the release is due.
    struct RecordingEditor : ChordLabelEditor
    {
        using ChordLabelEditor::ChordLabelEditor;
        void playChord (const juce::String& label, int transposition) override { played.add (label + "@" + juce::String (transposition)); }
        using ChordLabelEditor::getTimerInterval;
        juce::StringArray played;
    };

    ChordLane f ({ { 0.0, 5.0, "A:min" }, { 5.0, 10.0, "G:7" } });
    // SetKey takes the key string by reference, so the key is held in a local variable that is
    // changed later.
    juce::String key ("G");
    f.app.m_chordsModel.SetKey (key, false, false, nullptr);
    RecordingEditor editor (f.app.m_labelSets.m_chordSet);
    EXPECT_EQ (editor.getSongKey(), "G");
    EXPECT_FALSE (editor.m_autoPlayToggle.getToggleState()) << "off by default";

    // Picking a root with auto-play off shows "D:" and sounds nothing.
    editor.getRootGroup().findButton ("D")->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (editor.GetTextValue().toString(), "D:");
    EXPECT_TRUE (editor.played.isEmpty());

    editor.m_autoPlayToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (ChordLabelEditor::isAutoPlayOn()) << "the toggle is the setting";

    // A canonical label that arrives from outside is shown, not sounded.
    editor.GetTextValue() = "E:m";
    editor.GetTextValue().getValueSource().sendChangeMessage (true);
    EXPECT_TRUE (editor.played.isEmpty());

    // A form button pressed with auto-play on sounds the chord once. The release follows 1.2 s
    // later, and then the timer stops.
    editor.getFormGroup().findButton ("7")->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (editor.played, juce::StringArray ({ "E:m7@0" }));
    EXPECT_EQ (editor.getTimerInterval(), 1200) << "the release is due 1.2 s later";
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return editor.played.size() == 2; }, 20000));
    EXPECT_EQ (editor.played, juce::StringArray ({ "E:m7@0", "@0" })) << "sounded once, then released";
    EXPECT_EQ (editor.getTimerInterval(), 0);

    // "Play Chord" sounds the lane's first selected chord while held, and nothing without a selection.
    editor.played.clear();
    f.lane->keyChanged ("G", 0, "G");
    // The Play button sounds the lane's first selected chord while held down and releases it when
    // let go. With no selection it does nothing.
    editor.BeginEdit (*f.lane->CreateMarkerEditor (*f.lane), { &f.lane->getMarker (1) }, 0);
    editor.getPlayButton().setState (juce::Button::buttonDown);
    editor.getPlayButton().setState (juce::Button::buttonNormal);
    EXPECT_TRUE (editor.played.isEmpty());

    f.lane->selectMarker (&f.lane->getMarker (1));
    editor.getPlayButton().setState (juce::Button::buttonDown);
    EXPECT_EQ (editor.played, juce::StringArray ({ "G:7@0" }));
    editor.getPlayButton().setState (juce::Button::buttonNormal);
    EXPECT_EQ (editor.played, juce::StringArray ({ "G:7@0", "@0" }));

    // Changing the model's key updates the editor's song key.
    key = "E";
    f.app.m_chordsModel.SetKey (key, false, false, nullptr);
    EXPECT_EQ (editor.getSongKey(), "E");
}

TEST (ChordLane, DisplayCodesBecomeTheFacesText)
{
    // Display codes become the typeface's flat, sharp and degree characters, and "N" becomes
    // "N.C.".
    EXPECT_EQ (ChordGlyphsToFontText (shown ("Bb:min7/b3", 5)), juce::String::fromUTF8 ("B\u266dm7/D\u266d"));
    EXPECT_EQ (ChordGlyphsToFontText (shown ("N")), "N.C.");
    EXPECT_EQ (ChordGlyphsToFontText (shown ("F#:dim", 7)), juce::String::fromUTF8 ("F\u266f\u00b0"));
}

TEST (ChordLane, ChordLaneSnapshot)
{
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        AppTheme theme;
        theme.setThemesFolder (testsupport::freshOutputFolder (juce::String ("ChordLane_") + themeName).getChildFile ("themes"));
        AppLookAndFeel lnf;
        lnf.SetTheme (&theme);
        theme.loadThemeFile (themeName);
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        {
            // White markers take the lane's chord colour. Chords only 0.05 s and 0.15 s long check
            // how narrow labels are drawn. Binding an empty tree and then the filled one checks
            // that a lane can be bound to a new tree.
            ChordLane f ({ { 0.0, 2.0, "A:min7" }, { 2.0, 4.0, "Bb:maj7/3" }, { 4.0, 4.05, "G" }, { 4.05, 4.35, "F#:min7b5(b9)/b7" },
                           { 4.35, 4.5, "N" }, { 4.5, 6.0, "N" }, { 6.0, 8.0, "Eb:sus4" }, { 8.0, 10.0, "%" } }, "ffffffff");
            f.lane->setMarkerTree (juce::ValueTree (IDs::Chords), nullptr);
            f.lane->setMarkerTree (f.tree, &f.undo);
            f.lane->keyChanged ("F", 0, "F");
            f.lane->selectMarker (&f.lane->getMarker (1));
            f.lane->setSize (800, 40);
            f.lane->addToDesktop (0);
            f.lane->setVisible (true);
            testsupport::pumpMessagesFor (50);
            EXPECT_TRUE (testsupport::saveSnapshot (*f.lane, juce::String ("ChordLane_") + juce::String (themeName).removeCharacters (" ")).existsAsFile());
            f.lane->removeFromDesktop();
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
