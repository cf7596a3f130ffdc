/*
 * Checks the time-signature lane and its editor against the application's beat and signature
 * models. Adding, dragging and deleting a signature must keep the bar lines in the beat list
 * consistent with it, each as one undoable step. Cancelling or refusing an edit must leave no
 * trace. The SigLane fixture sets up bar lines every 2 s, then the signature tree, then a lane at
 * 50 px a second sharing one undo manager. Its helpers drive mouse drags and read back the
 * signatures and bar times as strings and vectors. The editor tests check its initial choice, the
 * remembered number of bars, its distribution modes and how it parses text.
 */
#include "models/BeatsDataModel.h"
#include "models/Identifiers.h"
#include "models/TimeSignatureDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/main/FloatingToolWindow.h"
#include "ui/tracks/MarkerEditControl.h"
#include "ui/tracks/TimeSigEditor.h"
#include "ui/tracks/TimeSigMarker.h"
#include "ui/tracks/TimeSigMarkerTrack.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Mods = juce::ModifierKeys;

// Each marker lasts 0.5 s. addedBar records that the signature brought its own bar line, which
// signatureTexts shows as a trailing " +".
juce::ValueTree signatureMarker (double start, const juce::String& text, int bar, bool addedBar = false)
{
    return juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, start + 0.5 }, { IDs::markerText, text },
                                           { IDs::barNumber, bar }, { IDs::addedBar, addedBar }, { IDs::markerColor, "ff6fa8dc" } });
}

/** The application's beats and signatures with bar lines every 2 s (4/4 at 120 BPM) in a 19 s song, and
    a time-signature lane 1000 px wide showing 0..20 s (50 px a second). */
struct SigLane
{
    // The remembered number of bars is shared by every editor, so it is reset to 8 here and again
    // in the destructor. This keeps each test from seeing another's value.
    explicit SigLane (std::initializer_list<juce::ValueTree> markers, bool withBeats = true)
    {
        TimeSigEditor::setLastNumBars (8);
        beats.SetSnapping (SnappingValue::None, nullptr);
        beats.SetAudioLength (19.0);

        if (withBeats)
        {
            // Eleven bar lines, 0 to 20 s in 2 s steps, one of them past the 19 s end of the
            // audio.
            auto list = std::make_shared<BeatTimings>();
            for (int i = 0; i <= 10; ++i)
                list->push_back ({ 2.0f * (float) i, i, 1, 0 });
            beats.SetBeatTimings (list, true, nullptr, true);
        }

        // After the beats, so that the markers stay exactly where the test puts them.
        for (const auto& m : markers)
            tree.appendChild (m, nullptr);
        // The model is given the tree only after the markers are appended, so it sees the complete
        // set at once.
        signatures.SetTree (tree, nullptr);

        // The view shows 0..20 s across 1000 px, so a time t sits at x = 50 t.
        view.totalRange = juce::Range<double> (0.0, 20.0);
        view.SetVisibleRange (nullptr, { 0.0, 20.0 });
        lane = std::make_unique<TimeSigMarkerTrack> (signatures, beats, "TimeSig", &view);
        lane->initialise();
        lane->setBounds (0, 0, 1000, 30);
        lane->setMarkerTree (tree, &undo);
        lane->layoutMarkers (true, true);
    }

    ~SigLane()
    {
        // The editor window is closed while the lane still exists, and snapping goes back to None
        // for the next test.
        lane->closeMarkerEditorWindow();
        lane.reset();
        TimeSigEditor::setLastNumBars (8);
        beats.SetSnapping (SnappingValue::None, nullptr);
    }

    // The mouse-down position is the current x unless downX is given. This lets drag events report
    // where the press began.
    juce::MouseEvent event (float x, Mods mods, float downX = -1.0f)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 lane.get(), lane.get(), juce::Time(), { downX < 0 ? x : downX, 10.0f }, juce::Time(), 1, false };
    }

    /** Presses at the time, drags to the other one, and (unless told) releases there. */
    void drag (double from, double to, Mods mods = {}, bool release = true)
    {
        // Each time maps to x by 50 px a second plus 2 px, so 4 s is 202 and 7 s is 352. The
        // left-button flag is held on the press and on both drags but not on the release, and the
        // first drag goes halfway.
        const auto a = (float) (from * 50.0 + 2.0), b = (float) (to * 50.0 + 2.0);
        const auto held = mods.withFlags (Mods::leftButtonModifier);
        lane->mouseDown (event (a, held));
        lane->mouseDrag (event ((a + b) / 2, held, a));
        lane->mouseDrag (event (b, held, a));
        if (release)
            lane->mouseUp (event (b, mods, a));
    }

    // Lists the time of every beat entry. With the fixture's beats these are the bar lines, such
    // as 0, 2, 4 and so on.
    std::vector<float> bars() const
    {
        std::vector<float> result;
        for (const auto& entry : *beats.GetBeatTimings())
            result.push_back (entry.time);
        return result;
    }

    // Formats each signature as its start time to two decimals, its text and " +" for an added
    // bar. The entries are joined by commas, for example "0.00 4/4, 4.50 3/4 +".
    juce::String signatureTexts() const
    {
        juce::StringArray result;
        for (const auto& child : tree)
            result.add (juce::String ((double) child[IDs::startTime], 2) + " " + child[IDs::markerText].toString()
                        + ((bool) child[IDs::addedBar] ? " +" : ""));
        return result.joinIntoString (", ");
    }

    TimeSigEditor& editor()
    {
        // Expects an edit control to be open and its editor to be a TimeSigEditor.
        auto* control = lane->getEditControl();
        EXPECT_NE (control, nullptr);
        return dynamic_cast<TimeSigEditor&> (control->getEditor());
    }

    // The app comes first, so the signatures and beats references point into a live app. The lane
    // edits these same models, and the tests read its effects through them.
    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    TimeSignatureDataModel& signatures = app.m_timeSignatureModel;
    BeatsDataModel& beats = app.m_beatsModel;
    ViewAreaDataModel view;
    juce::UndoManager undo;
    juce::ValueTree tree { IDs::TimeSigs };
    std::unique_ptr<TimeSigMarkerTrack> lane;
};

// Matches the fixture's beat list, so comparing against it shows the bar lines are unchanged.
const std::vector<float> twoSecondBars { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 };
} // namespace

TEST (TimeSigLane, AddingOffABarLineInsertsOneAndTheEditorCommitsOrCancelsTheWholeAdd)
{
    // 4.5 s is between bar lines, so committing adds a bar line there and marks the signature "
    // +". 4.05 s lands on the existing bar at 4, so nothing is inserted. Cancelling at 4.5 removes
    // the signature and its bar line and leaves no undo step.
    struct Case { double at; bool commit; const char* texts; std::vector<float> bars; };

    // 4.5 is a beat 0.5 s after its bar line; 4.05 snaps onto the bar line at 4.
    for (const auto& c : { Case { 4.5, true, "0.00 4/4, 4.50 3/4 +", { 0, 2, 4, 4.5f, 6, 8, 10, 12, 14, 16, 18, 20 } },
                           Case { 4.05, true, "0.00 4/4, 4.00 3/4", twoSecondBars },
                           Case { 4.5, false, "0.00 4/4", twoSecondBars } })
    {
        SCOPED_TRACE (juce::String (c.at) + (c.commit ? " commit" : " cancel"));
        SigLane f ({ signatureMarker (0.0, "4/4", 0) });

        auto* added = f.lane->addMarker (-1, -1, nullptr, (float) c.at);
        ASSERT_NE (added, nullptr);
        EXPECT_EQ ((bool) added->state[IDs::addedBar], c.at == 4.5) << "the plain marker brings its bar line";
        ASSERT_NE (f.lane->getEditControl(), nullptr) << "adding opens the editor";
        EXPECT_FALSE (f.lane->isEnabled()) << "the lane rests while the editor is open";

        auto& editor = f.editor();
        // Numerator 3 with keep-bars set gives distribution mode 0. finish(false) commits and
        // finish(true) cancels, as the cases show.
        editor.m_numeratorCombo.setSelectedId (3, juce::dontSendNotification);
        editor.m_keepBarsToggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (editor.getDistributionMode(), 0);
        f.lane->getEditControl()->finish (! c.commit);

        EXPECT_TRUE (f.lane->isEnabled());
        EXPECT_EQ (f.signatureTexts(), juce::String (c.texts));
        EXPECT_EQ (f.bars(), c.bars);

        if (c.commit)
        {
            EXPECT_EQ (f.undo.getUndoDescription(), "Add Time Signature");
            // A single undo removes both the signature and the bar line it inserted.
            ASSERT_TRUE (f.undo.undo());
            EXPECT_EQ (f.signatureTexts(), juce::String ("0.00 4/4"));
            EXPECT_EQ (f.bars(), twoSecondBars) << "the undo takes the inserted bar line too";
        }
        else
        {
            EXPECT_FALSE (f.undo.canUndo()) << "nothing of the add remains";
        }
    }
}

TEST (TimeSigLane, PlacesWhereNoSignatureMayStandAreRefused)
{
    SigLane f ({ signatureMarker (0.0, "4/4", 0), signatureMarker (8.0, "3/4", 4) });

    // 1.5 s lies before the bar line at 2, and 8.05 s lies within 0.1 s of the signature at 8.
    // Both are refused: nothing is added, no step is recorded and no editor opens.
    EXPECT_EQ (f.lane->addMarker (-1, -1, nullptr, 1.5f), nullptr) << "before the second bar line";
    EXPECT_EQ (f.lane->addMarker (-1, -1, nullptr, 8.05f), nullptr) << "within 0.1 s of another signature";
    EXPECT_EQ (f.tree.getNumChildren(), 2);
    EXPECT_FALSE (f.undo.canUndo());
    EXPECT_EQ (f.lane->getEditControl(), nullptr);
}

TEST (TimeSigLane, ADragTakesTheBarLineAlongAndUndoesAsOneStep)
{
    SigLane f ({ signatureMarker (0.0, "4/4", 0), signatureMarker (4.0, "3/4", 2) });
    // The half-note setting must survive the drag. The transaction boundary keeps the drag as a
    // step of its own.
    f.beats.SetSnapping (SnappingValue::HalfNote, nullptr);
    f.undo.beginNewTransaction();

    // While the mouse is held the lane uses BarIfClose snapping, and the release restores the
    // song's setting. Moving the signature from 4 to 7 removes the bar line at 4 and inserts one
    // at 7.
    f.drag (4.0, 7.0, {}, false);
    EXPECT_EQ ((int) f.beats.GetSnapping(), (int) SnappingValue::BarIfClose) << "a drag snaps to close bar lines";
    f.lane->mouseUp (f.event (7.0f * 50.0f + 2.0f, {}, 4.0f * 50.0f + 2.0f));
    EXPECT_EQ (f.beats.GetSnapping(), SnappingValue::HalfNote) << "the song's setting comes back";

    EXPECT_EQ (f.signatureTexts(), juce::String ("0.00 4/4, 7.00 3/4 +"));
    EXPECT_EQ (f.bars(), std::vector<float> ({ 0, 2, 6, 7, 8, 10, 12, 14, 16, 18, 20 }));
    EXPECT_EQ (f.undo.getUndoDescription(), "Time Signature Move");

    // Undo and redo each restore both the signature and the bar lines in one step.
    ASSERT_TRUE (f.undo.undo());
    EXPECT_EQ (f.signatureTexts(), juce::String ("0.00 4/4, 4.00 3/4"));
    EXPECT_EQ (f.bars(), twoSecondBars) << "the old bar line is back and the one of the move gone";
    EXPECT_FALSE (f.undo.canUndo()) << "one step";

    ASSERT_TRUE (f.undo.redo());
    EXPECT_EQ (f.signatureTexts(), juce::String ("0.00 4/4, 7.00 3/4 +"));
    EXPECT_EQ (f.bars(), std::vector<float> ({ 0, 2, 6, 7, 8, 10, 12, 14, 16, 18, 20 }));
}

TEST (TimeSigLane, CtrlDragLeavesTheOldBarLine)
{
    SigLane f ({ signatureMarker (0.0, "4/4", 0), signatureMarker (4.0, "3/4", 2) });

    // With ctrl held the drag still inserts a bar line at 7, but the old one at 4 stays.
    f.drag (4.0, 7.0, Mods (Mods::ctrlModifier));

    EXPECT_EQ (f.signatureTexts(), juce::String ("0.00 4/4, 7.00 3/4 +"));
    EXPECT_EQ (f.bars(), std::vector<float> ({ 0, 2, 4, 6, 7, 8, 10, 12, 14, 16, 18, 20 }));
}

TEST (TimeSigLane, ARefusedDropTurnsRedAndRollsBackWithoutAStep)
{
    SigLane f ({ signatureMarker (0.0, "4/4", 0), signatureMarker (4.0, "3/4", 2), signatureMarker (10.0, "6/8", 5) });
    const auto before = f.signatureTexts();

    // 10.05 lies 0.05 s from the signature at 10; shift keeps it off the grid.
    f.drag (4.0, 10.05, Mods (Mods::shiftModifier), false);
    auto* dragged = &f.lane->getMarker (1);
    EXPECT_EQ (dragged->drawState, (int) GenericMarker::moveRefused);
    f.lane->mouseUp (f.event (10.05f * 50.0f + 2.0f, Mods (Mods::shiftModifier), 4.0f * 50.0f + 2.0f));

    EXPECT_EQ (f.signatureTexts(), before);
    EXPECT_EQ (f.bars(), twoSecondBars);
    EXPECT_EQ (f.lane->getMarker (1).drawState, (int) GenericMarker::normal);
    EXPECT_FALSE (f.undo.canUndo());
}

TEST (TimeSigLane, AClickLeavesWhatTheSignatureKnowsOfItsBarLine)
{
    // The bar line at 5 is inserted by hand to match the signature's addedBar flag. A ctrl-click
    // without movement must leave that flag set.
    SigLane f ({ signatureMarker (0.0, "4/4", 0), signatureMarker (5.0, "3/4", 3, true) });
    f.beats.InsertBarAt (false, 5.0f);

    const auto x = 5.0f * 50.0f + 2.0f;
    f.lane->mouseDown (f.event (x, Mods (Mods::leftButtonModifier | Mods::ctrlModifier)));
    f.lane->mouseUp (f.event (x, Mods (Mods::ctrlModifier)));

    EXPECT_TRUE ((bool) f.tree.getChild (1)[IDs::addedBar]);
}

TEST (TimeSigLane, DeletingFollowsTheBarLineRules)
{
    SigLane f ({ signatureMarker (0.0, "4/4", 0), signatureMarker (5.0, "3/4", 3, true), signatureMarker (10.0, "6/8", 6) });
    f.beats.InsertBarAt (false, 5.0f);

    // The signature at 0 cannot be deleted.
    f.lane->deleteMarkers ({ &f.lane->getMarker (0) });
    EXPECT_EQ (f.tree.getNumChildren(), 3) << "the first signature stays";

    // The signature at 5 takes its added bar line with it. The one at 10 had no added bar, so the
    // bar line at 10 stays.
    f.lane->deleteMarkers ({ &f.lane->getMarker (1), &f.lane->getMarker (2) });
    EXPECT_EQ (f.signatureTexts(), juce::String ("0.00 4/4"));
    EXPECT_EQ (f.bars(), twoSecondBars) << "the bar line the signature added went with it; the others stay";

    ASSERT_TRUE (f.undo.undo());
    EXPECT_EQ (f.signatureTexts(), juce::String ("0.00 4/4, 5.00 3/4 +, 10.00 6/8"));
    EXPECT_EQ (f.bars(), std::vector<float> ({ 0, 2, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20 }));
}

TEST (TimeSigLane, UndoingTheAddOfTheOnlySignatureLeavesAFourFour)
{
    SigLane f ({});

    // With no signature to fall back on, cancelling the add is expected to leave one signature
    // whose text is "4", and the lane shows that text too.
    ASSERT_NE (f.lane->addMarker (-1, -1, nullptr, 4.0f), nullptr);
    f.lane->getEditControl()->finish (true);

    ASSERT_EQ (f.tree.getNumChildren(), 1);
    EXPECT_EQ (f.tree.getChild (0)[IDs::markerText].toString(), "4");
    EXPECT_EQ (f.lane->getMarker (0).getText(), "4");
}

TEST (TimeSigLane, WithoutBeatsTheBarStepsAreSkipped)
{
    // Without beats, adding, moving and deleting still change the signature tree. Bar numbers are
    // left as they were and no beats are created.
    SigLane f ({ signatureMarker (0.0, "4/4", 0), signatureMarker (4.0, "3/4", 2) }, false);
    ASSERT_FALSE (f.beats.HasBeats());

    auto* added = f.lane->addMarker (-1, -1, nullptr, 8.0f);
    ASSERT_NE (added, nullptr);
    f.lane->getEditControl()->finish (false);
    EXPECT_EQ (f.tree.getNumChildren(), 3);
    EXPECT_EQ ((int) f.tree.getChild (1)[IDs::barNumber], 2) << "bar numbers stay";

    f.drag (4.0, 6.0);
    EXPECT_EQ ((double) f.tree.getChild (1)[IDs::startTime], 6.0);
    EXPECT_FALSE (f.beats.HasBeats());

    f.lane->deleteMarkers ({ &f.lane->getMarker (1) });
    EXPECT_EQ (f.tree.getNumChildren(), 2);
}

TEST (TimeSigEditor, OpensOnTheSignatureInForceAndRemembersTheBars)
{
    // The editor starts from 6/8, the signature in force at 4 s, and from the remembered 8 bars.
    SigLane f ({ signatureMarker (0.0, "6/8", 0) });

    ASSERT_NE (f.lane->addMarker (-1, -1, nullptr, 4.0f), nullptr);
    auto& editor = f.editor();
    EXPECT_EQ (editor.m_numeratorCombo.getSelectedId(), 6);
    EXPECT_EQ (editor.m_denominatorCombo.getSelectedId(), 8);
    EXPECT_EQ (editor.m_numBarsSlider.getValue(), 8.0);
    EXPECT_TRUE (editor.m_keepBeatsToggle.getToggleState());
    EXPECT_EQ (editor.getDistributionMode(), 1);
    EXPECT_EQ (editor.m_bpmSlider.getValue(), 90.0) << "the local tempo: six eighths in 2 s";

    // The song's tempo keeps the choice; another tempo asks for fixed bars.
    editor.m_bpmSlider.setValue (juce::roundToInt (f.beats.GetBpm()), juce::sendNotificationSync);
    EXPECT_EQ (editor.getDistributionMode(), 1);
    editor.m_bpmSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.getDistributionMode(), 2);
    EXPECT_TRUE (editor.m_fixedBpmToggle.getToggleState());

    editor.m_numBarsSlider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.getDistributionMode(), 3);
    f.lane->getEditControl()->finish (false);
    f.lane->closeMarkerEditorWindow();

    // Reopening the editor on the new signature shows the 12 bars from the last run, with the mode
    // back at 1.
    f.lane->editMarkerInDialog ({ &f.lane->getMarker (1) }, 0);
    EXPECT_EQ (f.editor().m_numBarsSlider.getValue(), 12.0) << "the last number of bars of the run";
    EXPECT_EQ (f.editor().getDistributionMode(), 1);
}

TEST (TimeSigEditor, ChangingIsOneUndoableStep)
{
    SigLane f ({ signatureMarker (0.0, "4/4", 0), signatureMarker (4.0, "4/4", 2), signatureMarker (10.0, "4/4", 5) });

    // Between 4 and 10 s there are 6 s of beats 0.5 s apart. As 3/4 they form bars of three beats,
    // 1.5 s each, at 4, 5.5, 7 and 8.5, up to the next signature at 10.
    f.lane->editMarkerInDialog ({ &f.lane->getMarker (1) }, 0);
    f.editor().m_numeratorCombo.setSelectedId (3, juce::dontSendNotification);
    f.lane->getEditControl()->finish (false);

    EXPECT_EQ (f.signatureTexts(), juce::String ("0.00 4/4, 4.00 3/4, 10.00 4/4"));
    EXPECT_EQ (f.bars(), std::vector<float> ({ 0, 2, 4, 5.5f, 7, 8.5f, 10, 12, 14, 16, 18, 20 })) << "the beats regrouped";
    EXPECT_EQ (f.undo.getUndoDescription(), "Change Time Signature");

    ASSERT_TRUE (f.undo.undo());
    EXPECT_EQ (f.signatureTexts(), juce::String ("0.00 4/4, 4.00 4/4, 10.00 4/4"));
    EXPECT_EQ (f.bars(), twoSecondBars);
}

TEST (TimeSigEditor, SignatureTextsThatAreNoSignatureKeepTheChoice)
{
    struct Case { const char* text; int numerator, denominator; };

    SigLane f ({ signatureMarker (0.0, "4/4", 0), signatureMarker (4.0, "5/8", 2) });
    f.lane->editMarkerInDialog ({ &f.lane->getMarker (1) }, 0);
    auto& editor = f.editor();

    // "3" reads as 3/4, and "7/16" is taken whole. Text that is not a signature, such as "Verse"
    // or "0/0", keeps the last choice. "17/2" keeps numerator 7 but takes denominator 2, and
    // "12/3" takes 12 but keeps 2. "/8" is expected to give 4/8, and "x/y" keeps that.
    for (const auto& c : { Case { "3", 3, 4 }, Case { "7/16", 7, 16 }, Case { "Verse", 7, 16 }, Case { "0/0", 7, 16 },
                           Case { "17/2", 7, 2 }, Case { "12/3", 12, 2 }, Case { "/8", 4, 8 }, Case { "x/y", 4, 8 } })
    {
        SCOPED_TRACE (c.text);
        editor.applySignatureText (c.text);
        EXPECT_EQ (editor.m_numeratorCombo.getSelectedId(), c.numerator);
        EXPECT_EQ (editor.m_denominatorCombo.getSelectedId(), c.denominator);
    }

    // A chosen label name that is no signature: the commit keeps the last good choice.
    editor.GetTextValue() = "Verse";
    testsupport::pumpMessagesFor (20);
    f.lane->getEditControl()->finish (false);
    EXPECT_EQ (f.tree.getChild (1)[IDs::markerText].toString(), "4/8");
}

TEST (TimeSigLane, PlainNumbersShowOverFour)
{
    // A plain number is shown over four, and a full signature is shown unchanged.
    EXPECT_EQ (TimeSigMarker::displayText ("3"), "3/4");
    EXPECT_EQ (TimeSigMarker::displayText ("6/8"), "6/8");
}

TEST (TimeSigLane, LaneAndEditorSnapshots)
{
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("TimeSigLane").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    {
        // The marker at 4 s uses the plain text "3". The third marker is selected and the fourth
        // is drawn as refused, so the snapshot shows each draw state.
        SigLane f ({ signatureMarker (0.0, "4/4", 0), signatureMarker (4.0, "3", 2), signatureMarker (8.0, "6/8", 4),
                     signatureMarker (14.0, "7/8", 7) });
        f.lane->selectMarker (&f.lane->getMarker (2));
        f.lane->getMarker (3).drawState = GenericMarker::moveRefused;
        f.lane->addToDesktop (0);
        f.lane->setVisible (true);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (*f.lane, "TimeSigLane").existsAsFile());
        f.lane->removeFromDesktop();

        // The editor window is captured after more pumping and closed before the fixture goes
        // away. The default look and feel is cleared only after that.
        f.lane->editMarkerInDialog ({ &f.lane->getMarker (2) }, 0);
        auto* window = f.lane->getEditorWindow();
        ASSERT_NE (window, nullptr);
        testsupport::pumpMessagesFor (100);
        EXPECT_TRUE (testsupport::saveSnapshot (*window, "TimeSigEditor").existsAsFile());
        f.lane->closeMarkerEditorWindow();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
