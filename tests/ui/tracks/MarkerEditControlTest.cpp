/*
 * Exercises the marker editing UI: the caption-and-text editor with its label drop-down, the
 * filter that limits line breaks, and the edit control that writes text and colour back into a
 * marker lane's tree. A shared fixture builds a four-marker lane over an app instance, attaches a
 * four-entry label scheme, and hands out edit controls that have already absorbed the
 * notifications their own setup raises. Most tests set the control's text or colour value, pump
 * the message loop until the tree changes, and check texts, colours and undo descriptions. The
 * last tests drive the floating editor window through the lane.
 */
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/look/ColorEditorComponent.h"
#include "ui/main/FloatingToolWindow.h"
#include "ui/tracks/LabelTextEditor.h"
#include "ui/tracks/LimitedNumLinesFilter.h"
#include "ui/tracks/MarkerEditControl.h"
#include "ui/tracks/MarkerTrack.h"

#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Entries keep this order, so their positions are 0 Verse, 1 <hidden>, 2 Chorus*, 3 <default>. The
// label menu test expects ids 1, 3 and 4 from them: the hidden entry is left out, and Chorus* is
// shown without its asterisk.
std::shared_ptr<MarkerLabelSet> makeScheme()
{
    juce::ValueTree scheme ("LabelSet");
    for (const auto& [name, colour] : { std::pair { "Verse", "ff2e8b57" }, std::pair { "<hidden>", "ff000080" },
                                        std::pair { "Chorus*", "ffcc3333" }, std::pair { "<default>", "ff6fa8dc" } })
        scheme.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, name }, { IDs::color, colour } }), nullptr);
    return std::make_shared<MarkerLabelSet> (scheme);
}

/** A free lane of four markers showing 0..10 s of a 100 s song, with the scheme above. */
struct Fixture
{
    Fixture()
    {
        // Each marker is 1.5 s long, so they span 1–2.5, 3–4.5, 5–6.5 and 7–8.5 s. Three of them
        // share the text Verse, which the change-all test relies on, and all start with the colour
        // of the <default> entry.
        for (const auto& [start, text] : { std::pair { 1.0, "Verse" }, std::pair { 3.0, "Chorus" }, std::pair { 5.0, "Verse" },
                                           std::pair { 7.0, "Verse" } })
            tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, start + 1.5 }, { IDs::markerText, text },
                                                              { IDs::markerColor, "ff6fa8dc" } }),
                              nullptr);

        // With 0..10 s shown across the 1000 px bounds set below, one second is 100 px.
        view.totalRange = juce::Range<double> (0.0, 100.0);
        view.SetVisibleRange (nullptr, { 0.0, 10.0 });
        // The "Test " prefix shows up in undo descriptions such as "Test marker text", and the
        // final string is the name the editor window is given.
        lane = std::make_unique<MarkerTrack> (tree, "Test ", &view, &scoped.app->m_beatsModel, MarkerTrack::makeGenericMarker, 0x231000e,
                                              "Section", false);
        lane->initialise();
        lane->setLabelSet (scheme);
        lane->setBounds (0, 0, 1000, 30);
        // Passing the fixture's undo manager here is what lets the tests read the descriptions of
        // edits made by a control and undo them.
        lane->setMarkerTree (tree, &undo);
    }

    ~Fixture()
    {
        // The stored editor position is cleared after the lane is gone, so the next test does not
        // open its window where this one left it.
        lane.reset();
        FloatingToolWindow::getPositionsTree().removeProperty ("MarkerEditorPosition", nullptr);
    }

    // Returns the lane's own marker object, the pointer that the control and the lane compare
    // against. It follows the lane's current order, so after a deletion the same index names a
    // different marker.
    GenericMarker* marker (int i) const { return &lane->getMarker (i); }

    /** A control pointed at the markers, past the notifications its own pointing causes. */
    std::unique_ptr<MarkerEditControl> makeControl (std::vector<GenericMarker*> markers, int lines = 1)
    {
        // The scheme is the same shared object the lane uses, so entries added through the control
        // appear in the fixture's scheme tree.
        auto control = std::make_unique<MarkerEditControl> (*lane, lines, true, true, true, scheme, nullptr);
        // Pointing the control at markers loads their text and colour into its values, which
        // raises notifications that settle waits out.
        control->editMarkers (markers, 0);
        settle (*control);
        return control;
    }

    static void settle (MarkerEditControl& control)
    {
        // Waits until the control stops ignoring value changes, then pumps briefly more, so that a
        // value the test assigns next is handled as an edit.
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([&control] { return ! control.isIgnoringValueChanges(); }));
        testsupport::pumpMessagesFor (5);
    }

    juce::StringArray texts() const
    {
        juce::StringArray result;
        // Reads straight from the tree in child order rather than through the lane, so it shows
        // exactly what the edits wrote.
        for (const auto& child : tree)
            result.add (child[IDs::markerText].toString());
        return result;
    }

    // Declared first so the app exists before the scheme and lane are built, and is destroyed
    // after them.
    testsupport::ScopedApp scoped;
    std::shared_ptr<MarkerLabelSet> scheme = makeScheme();
    ViewAreaDataModel view;
    juce::UndoManager undo;
    juce::ValueTree tree { IDs::Markers };
    std::unique_ptr<MarkerTrack> lane;
};
} // namespace

TEST (LabelTextEditor, SizesFollowTheLinesAndTheCaption)
{
    // Heights grow per line but not evenly: 26 for one line, 40 for two, 60 for three, and 0 for
    // zero lines; the preferred width is -1 in each case.
    for (const auto& [lines, height] : { std::pair { 1, 26 }, std::pair { 2, 40 }, std::pair { 3, 60 }, std::pair { 0, 0 } })
    {
        LabelTextEditor editor (nullptr, lines);
        EXPECT_EQ (editor.GetEditorHeight(), height) << lines;
        EXPECT_EQ (editor.GetPreferredSize(), std::make_pair (-1, height)) << lines;
    }

    LabelTextEditor editor (nullptr, 1);
    // The caption column is 40 px while it holds up to six characters; a seventh widens it to 70.
    EXPECT_EQ (editor.GetLabelWidth(), 40);
    EXPECT_EQ (editor.getDropDownButton(), nullptr);
    editor.getCaption().setText ("123456", juce::dontSendNotification);
    EXPECT_EQ (editor.GetLabelWidth(), 40);
    editor.getCaption().setText ("1234567", juce::dontSendNotification);
    EXPECT_EQ (editor.GetLabelWidth(), 70);

    // Without a scheme the box still leaves room for the button.
    editor.setSize (300, 26);
    // At 300 px wide with a 70 px caption, the box runs from 70 to 273, leaving the last 27 px for
    // a button this editor does not have.
    EXPECT_EQ (editor.getTextEditor().getBounds(), juce::Rectangle<int> (70, 0, 203, 26));
    EXPECT_GE (editor.getTextEditor().getFont().getHeight(), 16.0f);

    LabelTextEditor withScheme (makeScheme(), 1);
    ASSERT_NE (withScheme.getDropDownButton(), nullptr);
    withScheme.setSize (300, 26);
    // With a scheme, the 24 px button sits flush right at 276..300, 3 px clear of the text box.
    EXPECT_EQ (withScheme.getDropDownButton()->getBounds(), juce::Rectangle<int> (276, 0, 24, 26));
}

TEST (LabelTextEditor, LineFilterTurnsExtraLineBreaksIntoSpaces)
{
    struct Case { int maxLines; const char* current; const char* input; const char* expected; };
    // The filter counts the breaks already in the box. With a limit of 2 and "x\ny" already
    // holding one break, no break is left, so the new one becomes a space. With "one" and a limit
    // of 3, two of the input's three breaks survive.
    for (const auto& c : { Case { 2, "x\ny", "a\nb", "a b" }, Case { 3, "one", "w1\nw2\nw3\nw4", "w1\nw2\nw3 w4" },
                           Case { 2, "", "a\nb\nc", "a\nb c" }, Case { 1, "", "a\nb", "a b" }, Case { 4, "", "plain", "plain" } })
    {
        juce::TextEditor box;
        box.setMultiLine (true);
        box.setText (c.current, false);
        LimitedNumLinesFilter filter (c.maxLines);
        EXPECT_EQ (filter.filterNewText (box, c.input), c.expected) << c.input;
    }

    // One line after three: no filter, and Return no longer starts a line.
    LabelTextEditor editor (nullptr, 3);
    // A multi-line editor carries the filter. Switching to one line removes the filter and also
    // turns off Return-as-newline and multi-line mode.
    EXPECT_NE (editor.getTextEditor().getInputFilter(), nullptr);
    EXPECT_TRUE (editor.getTextEditor().getReturnKeyStartsNewLine());
    editor.SetNumLines (1);
    EXPECT_EQ (editor.getTextEditor().getInputFilter(), nullptr);
    EXPECT_FALSE (editor.getTextEditor().getReturnKeyStartsNewLine());
    EXPECT_FALSE (editor.getTextEditor().isMultiLine());
}

TEST (LabelTextEditor, LabelMenuKeepsTheSchemePositionsAndAppliesTheChoice)
{
    Fixture f;
    auto control = f.makeControl ({ f.marker (1) });
    auto& editor = control->getEditor();

    std::vector<std::pair<int, juce::String>> items;
    // Ids are the scheme position plus one, so the skipped <hidden> leaves a gap at 2, and Chorus*
    // is listed as Chorus with id 3.
    const auto menu = editor.buildLabelMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text);
    EXPECT_EQ (items, (std::vector<std::pair<int, juce::String>> { { 1, "Verse" }, { 3, "Chorus" }, { 4, "<default>" } }));

    // "<default>" keeps the text; its colour equals the colour the edit began with, which empties the value.
    control->getColourValue() = "FF123456";
    editor.labelMenuResult (4);
    EXPECT_EQ (editor.getTextEditor().getText(), "Chorus");
    EXPECT_TRUE (control->getColourValue().toString().isEmpty());

    editor.labelMenuResult (1);
    EXPECT_EQ (editor.getTextEditor().getText(), "Verse");
    // A scheme pick writes its colour in upper case, while the tree stores lower case, as the
    // later tests show.
    EXPECT_EQ (control->getColourValue().toString(), "FF2E8B57");

    // The colour already shown changes nothing; ids past the scheme and dismissal are ignored.
    control->getColourValue() = "ff2e8b57";
    // The pick matches ff2e8b57 whatever the letter case, so the value keeps its lower-case
    // spelling untouched.
    editor.labelMenuResult (1);
    EXPECT_EQ (control->getColourValue().toString(), "ff2e8b57");
    // 9 is beyond the four scheme entries and 0 is a dismissed menu; neither changes the text or
    // the colour.
    editor.labelMenuResult (9);
    editor.labelMenuResult (0);
    EXPECT_EQ (editor.getTextEditor().getText(), "Verse");
}

TEST (MarkerEditControl, ChangeAllWithSameTextUsesTheTextsWhenTheEditBegan)
{
    Fixture f;
    auto control = f.makeControl ({ f.marker (0) });
    // Enabled because exactly one marker is being edited.
    EXPECT_TRUE (control->m_changeAllToggle.isEnabled());

    f.tree.getChild (3).setProperty (IDs::markerText, "Outro", nullptr); // diverged since
    // Set without notification, so turning the toggle on is not itself treated as an edit.
    control->m_changeAllToggle.setToggleState (true, juce::dontSendNotification);
    control->getTextValue() = "Bridge";
    // The write arrives asynchronously, hence the pump. Markers 0, 2 and 3 all read Verse when the
    // edit began, so all three become Bridge even though marker 3 now reads Outro; Chorus is
    // untouched.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&f] { return f.texts()[0] == "Bridge"; }));
    EXPECT_EQ (f.texts(), juce::StringArray ({ "Bridge", "Chorus", "Bridge", "Bridge" }));
    // The step is named from the lane's "Test " prefix.
    EXPECT_EQ (f.undo.getUndoDescription(), "Test marker text");

    // Two markers: the toggle is off limits and only they change; a bracketed text means no text.
    control->editMarkers ({ f.marker (1), f.marker (2) }, 0);
    Fixture::settle (*control);
    EXPECT_FALSE (control->m_changeAllToggle.isEnabled());
    // Bracketed text counts as no text, so both edited markers are emptied while markers 0 and 3
    // keep Bridge.
    control->getTextValue() = "<multiple>";
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&f] { return f.texts()[1].isEmpty(); }));
    EXPECT_EQ (f.texts(), juce::StringArray ({ "Bridge", "", "", "Bridge" }));
}

TEST (MarkerEditControl, TextAndColourEditsAreSeparateUndoSteps)
{
    Fixture f;
    auto control = f.makeControl ({ f.marker (1) });
    // The initial colour is marker 1's tree colour when the edit began, ff6fa8dc.
    EXPECT_EQ (control->getInitialColour(), juce::Colour (0xff6fa8dc));

    control->getTextValue() = "Solo";
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&f] { return f.texts()[1] == "Solo"; }));
    // Waiting for the text to land first fixes the order: colour is the newest step, so it is
    // undone first.
    control->getColourValue() = "FFCC3333";
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&f] { return f.tree.getChild (1)[IDs::markerColor].toString() == "ffcc3333"; }));

    // Colour steps carry no lane prefix, unlike text steps.
    EXPECT_EQ (f.undo.getUndoDescription(), "marker color");
    f.undo.undo();
    EXPECT_EQ (f.tree.getChild (1)[IDs::markerColor].toString(), "ff6fa8dc");
    EXPECT_EQ (f.texts()[1], "Solo");
    EXPECT_EQ (f.undo.getUndoDescription(), "Test marker text");
    f.undo.undo();
    EXPECT_EQ (f.texts()[1], "Chorus");

    // An empty colour value stands for the colour the edit began with.
    control->getColourValue() = "FF000000";
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&f] { return f.tree.getChild (1)[IDs::markerColor].toString() == "ff000000"; }));
    // An empty var brings the marker back to ff6fa8dc, the colour recorded when the edit began,
    // not the black just written.
    control->getColourValue() = juce::var();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&f] { return f.tree.getChild (1)[IDs::markerColor].toString() == "ff6fa8dc"; }));
}

TEST (MarkerEditControl, StepsThroughTheLaneAndDeletes)
{
    Fixture f;

    // A marker that is not in the lane: ">" goes to the first one.
    GenericMarker stranger (juce::ValueTree (IDs::Marker, { { IDs::startTime, 50.0 }, { IDs::markerText, "x" } }), f.lane.get());
    auto control = f.makeControl ({ &stranger });
    EXPECT_EQ (control->getMarkerIndex(), -1);
    // With no index, both step buttons stay enabled. Next then starts from the lane's first marker
    // and also makes it the lane's current marker.
    EXPECT_TRUE (control->m_prevButton.isEnabled() && control->m_nextButton.isEnabled());
    control->editNext();
    EXPECT_EQ (control->getMarkerIndex(), 0);
    EXPECT_EQ (control->getMarkers(), std::vector<GenericMarker*> { f.marker (0) });
    EXPECT_EQ (f.lane->getCurrentMarker(), f.marker (0));
    EXPECT_FALSE (control->m_prevButton.isEnabled());

    control->editPrevious(); // at the first marker: nothing
    EXPECT_EQ (control->getMarkerIndex(), 0);
    control->editNext();
    EXPECT_EQ (control->getMarkers(), std::vector<GenericMarker*> { f.marker (1) });

    // Delete moves on to the next marker and deletes the one edited before, as one step.
    control->deleteSelected();
    // The Chorus marker at 3 s is gone. The control now holds the marker that started at 5 s,
    // which has moved up to index 1.
    EXPECT_EQ (f.texts(), juce::StringArray ({ "Verse", "Verse", "Verse" }));
    ASSERT_EQ (control->getMarkers().size(), 1u);
    EXPECT_EQ (control->getMarkers()[0], f.marker (1));
    EXPECT_DOUBLE_EQ ((double) f.marker (1)->startTime.get(), 5.0);
    EXPECT_EQ (f.undo.getUndoDescription(), "Delete marker(s)");
    EXPECT_EQ (control->getMarkerIndex(), 1);

    // Two steps from index 1 reach the last of the three markers. The second step has nowhere to
    // go, so the index stays at 2 and Next is disabled.
    control->editNext();
    control->editNext();
    EXPECT_EQ (control->getMarkerIndex(), 2);
    EXPECT_FALSE (control->m_nextButton.isEnabled());
}

TEST (MarkerEditControl, ReturnEndsASingleLineEditAndBreaksAMultiLineOne)
{
    // The same Return press is tried on a one-line editor and on a three-line editor.
    for (const auto lines : { 1, 3 })
    {
        Fixture f;
        auto control = f.makeControl ({ f.marker (0) }, lines);
        std::optional<bool> ended;
        // onDone receives whether the edit was cancelled; if it stays empty, the edit never ended.
        control->onDone = [&ended] (bool cancelled) { ended = cancelled; };

        auto& box = control->getEditor().getTextEditor();
        box.setText ("ab", false);
        // The caret sits between a and b, so a multi-line box splits the text there.
        box.setCaretPosition (1);
        box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        if (lines == 1)
        {
            ASSERT_TRUE (testsupport::pumpMessagesUntil ([&ended] { return ended.has_value(); }));
            EXPECT_FALSE (*ended);
            EXPECT_TRUE (control->isDone());
        }
        else
        {
            // There is no condition to wait for here, so a fixed pump gives any onDone call time
            // to arrive.
            testsupport::pumpMessagesFor (20);
            EXPECT_FALSE (ended.has_value());
            EXPECT_EQ (box.getText(), "a\nb");
        }
    }
}

TEST (MarkerEditControl, AddToSchemeAsksBeforeReplacingAnEntry)
{
    Fixture f;
    auto control = f.makeControl ({ f.marker (0) });
    ScriptedPromptService prompts;
    // Routes the control's questions to the scripted service, which records each one and replies
    // as set by answerWith.
    control->setPromptService (&prompts);
    auto& scheme = f.scheme->GetTree();

    control->getTextValue() = "Intro";
    control->getColourValue() = "FF010203";
    // A new name asks nothing and is appended as the fifth entry, with its colour stored in lower
    // case.
    control->addToLabelSet();
    EXPECT_EQ (scheme.getNumChildren(), 5);
    EXPECT_EQ (scheme.getChild (4)[IDs::name].toString(), "Intro");
    EXPECT_EQ (scheme.getChild (4)[IDs::color].toString(), "ff010203");

    prompts.answerWith ("Cancel");
    // Verse already exists at position 0, so adding it asks first; Cancel leaves that entry's
    // colour as it was.
    control->getTextValue() = "Verse";
    control->addToLabelSet();
    EXPECT_EQ (scheme.getChild (0)[IDs::color].toString(), "ff2e8b57");

    prompts.answerWith ("Replace");
    control->addToLabelSet();
    EXPECT_EQ (scheme.getChild (0)[IDs::color].toString(), "ff010203");

    prompts.answerWith ("Add");
    // Chorus 2 has no exact entry but matches the wildcard Chorus*, which asks a differently
    // titled question. Add appends a new entry instead of replacing.
    control->getTextValue() = "Chorus 2";
    control->addToLabelSet();
    EXPECT_EQ (scheme.getNumChildren(), 6);

    // Three questions in all: Verse twice (Cancel, then Replace) and Chorus 2 once.
    ASSERT_EQ (prompts.questions().size(), 3u);
    EXPECT_EQ (prompts.questions()[0].title, "Label Exists");
    EXPECT_EQ (prompts.questions()[2].title, "Label with Wildcard Exists");
    EXPECT_EQ (prompts.unexpectedQuestions(), 0);
}

TEST (MarkerEditControl, WindowFollowsTheSelectionAndKeepsItsPlace)
{
    Fixture f;
    // Opening through the lane creates both the window and the control it holds.
    f.lane->editMarkerInDialog ({ f.marker (1) }, 0);
    auto* window = f.lane->getEditorWindow();
    auto* control = f.lane->getEditControl();
    ASSERT_NE (window, nullptr);
    ASSERT_NE (control, nullptr);

    const auto [w, h] = control->getPreferredSize();
    // The window is 4 px wider and 28 px taller than the control's preferred size, leaving room
    // for its frame.
    EXPECT_EQ (window->getWidth(), w + 4);
    EXPECT_EQ (window->getHeight(), h + 28);
    // The window takes the last string passed to the lane's constructor as its name.
    EXPECT_EQ (window->getName(), "Section");
    EXPECT_TRUE (window->isAlwaysOnTop());

    // The open editor follows the selection, and closes when nothing is left selected.
    f.lane->clearSelection();
    f.lane->selectMarker (f.marker (2));
    EXPECT_EQ (control->getMarkers(), std::vector<GenericMarker*> { f.marker (2) });
    // This position survives the window closing, through the positions tree that the fixture's
    // destructor clears.
    window->setTopLeftPosition (123, 145);
    f.lane->deselectMarker (f.marker (2));
    EXPECT_EQ (f.lane->getEditorWindow(), nullptr);

    // Reopened where it was left.
    f.lane->editMarkerInDialog ({ f.marker (0) }, 0);
    ASSERT_NE (f.lane->getEditorWindow(), nullptr);
    EXPECT_EQ (f.lane->getEditorWindow()->getPosition(), juce::Point<int> (123, 145));

    // The window's own close button cancels and closes it.
    f.lane->getEditorWindow()->closeButtonPressed();
    EXPECT_EQ (f.lane->getEditorWindow(), nullptr);
}

TEST (MarkerEditControl, DrawsTheEditorWindowInLightAndDarkThemes)
{
    // One dark and one light theme, each loaded from its own fresh themes folder.
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        AppTheme theme;
        theme.setThemesFolder (testsupport::freshOutputFolder (juce::String ("MarkerEditor_") + themeName).getChildFile ("themes"));
        AppLookAndFeel lnf;
        lnf.SetTheme (&theme);
        theme.loadThemeFile (themeName);
        // Made the default before the fixture exists, so the lane and the window draw with it.
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        {
            Fixture f;
            f.lane->selectMarker (f.marker (1));
            f.lane->editMarkerInDialog ({ f.marker (1) }, 0);
            auto* window = f.lane->getEditorWindow();
            ASSERT_NE (window, nullptr);
            // Pumping lets the window lay out and paint before the snapshot is taken.
            testsupport::pumpMessagesFor (100);

            const auto file = testsupport::saveSnapshot (*window, juce::String ("MarkerEditor_") + juce::String (themeName).removeCharacters (" "));
            EXPECT_TRUE (file.existsAsFile());
            // The window is closed before the fixture leaves scope.
            f.lane->closeMarkerEditorWindow();
        }
        // Reset before lnf goes out of scope at the end of the iteration, so JUCE never keeps a
        // default that points to a destroyed object.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
