/*
 * Tests NotesMarkerTrack: numbering of new notes, label colours, lane height following the longest
 * note, note width and hit zones, turning notes into bar lines, copying notes between song
 * sections, the note editor and a rendered snapshot. The Fixture gives the app a 100 s song with
 * snapping off and a view of 0..10 s across 1000 px, then builds the lane with an empty tree and
 * hands it the test tree with an UndoManager, so edits land in that manager. Menu commands are
 * triggered by passing their numeric results to popupMenuResult, with the lane's selection or last
 * click deciding where they act.
 */
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/tracks/LaneScaleFactor.h"
#include "ui/tracks/MarkerEditControl.h"
#include "ui/tracks/NoteMarker.h"
#include "ui/tracks/NotesMarkerTrack.h"
#include "ui/tracks/SectionMarkerTrack.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Notes = std::initializer_list<std::pair<double, const char*>>;

// Each note lasts 0.3 s from its start and uses one colour; nothing goes through an undo manager.
juce::ValueTree makeNotesTree (Notes notes)
{
    juce::ValueTree tree (IDs::Markers);
    for (const auto& [start, text] : notes)
        tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, start + 0.3 }, { IDs::markerText, text },
                                                          { IDs::markerColor, "ffffe599" } }),
                          nullptr);
    return tree;
}

/** The work area as far as the lanes see it: it counts how often it was asked to lay them out. */
struct WorkArea : juce::Component
{
    void resized() override { ++layouts; }
    int layouts = 0;
};

/** A notes lane 1000 px wide showing 0..10 s of a 100 s song (100 px a second), snapping off. */
struct Fixture
{
    explicit Fixture (Notes notes)
    {
        app.m_beatsModel.SetAudioLength (100.0);
        app.m_beatsModel.SetSnapping (SnappingValue::None, nullptr);
        view.totalRange = juce::Range<double> (0.0, 100.0);
        view.SetVisibleRange (nullptr, { 0.0, 10.0 });

        tree = makeNotesTree (notes);
        // The lane starts on an empty tree; setMarkerTree below attaches the test tree together
        // with the undo manager.
        lane = std::make_unique<NotesMarkerTrack> (juce::ValueTree (IDs::Markers), "Notes", &view, &app.m_beatsModel);
        lane->initialise();
        // getTrackHeight is static and reads the tree, so the bounds can be set before the tree is
        // attached.
        lane->setBounds (0, 0, 1000, NotesMarkerTrack::getTrackHeight (tree));
        lane->setMarkerTree (tree, &undo);
        lane->layoutMarkers (true, true);
    }

    juce::StringArray texts() const
    {
        juce::StringArray result;
        for (const auto& child : tree)
            result.add (child[IDs::markerText].toString());
        return result;
    }

    testsupport::ScopedApp scoped;
    // scoped is declared first, so the app exists when this reference is bound.
    TheApp& app = *scoped.app;
    ViewAreaDataModel view;
    juce::UndoManager undo;
    juce::ValueTree tree;
    std::unique_ptr<NotesMarkerTrack> lane;
};

/** Sets the lane scale for one test and puts the default back. */
struct ScopedLaneScale
{
    // The factor is process-wide; the destructor puts 1.0 back so later tests see the default
    // scale.
    explicit ScopedLaneScale (float factor) { setLaneScaleFactor (factor); }
    ~ScopedLaneScale() { setLaneScaleFactor (1.0f); }
};
} // namespace

TEST (NotesLane, NewNotesNumberThemselvesAfterTheNoteBefore)
{
    struct Case { Notes notes; float t; const char* expected; };
    // Each case gives the notes, the time of the new note (or -1 for none) and the expected text:
    // the nearest earlier note ending in a number supplies the prefix and that number plus one.
    const Case cases[] {
        { {}, 3.0f, "1" },
        { { { 1.0, "Verse 9" } }, -1.0f, "2" },                                  // no time: the count
        { { { 1.0, "Verse 9" } }, 3.0f, "Verse 10" },
        { { { 1.0, "Verse 9" } }, 1.0f, "Verse 10" },                             // the note at the time itself
        { { { 1.0, "Verse 9" } }, 0.5f, "2" },                                    // nothing before the time
        { { { 1.0, "A9" }, { 2.0, "Intro" } }, 3.0f, "A10" },                     // "Intro" has no number: search on
        { { { 1.0, "Solo 2" }, { 2.0, "x" }, { 4.0, "Solo 7" } }, 3.0f, "Solo 3" }, // one character: search on
        { { { 1.0, "Solo 2" }, { 2.0, "12" } }, 3.0f, "3" },                      // a leading digit ends the search
        { { { 1.0, "12 bars" } }, 3.0f, "2" },
        { { { 1.0, "Intro" }, { 2.0, "Outro" } }, 3.0f, "3" },                    // no number anywhere
        { { { 1.0, "Take 09" } }, 3.0f, "Take 10" },
        { { { 1.0, "Take 2147483646" } }, 3.0f, "Take 2147483647" },
        { { { 1.0, "Take 2147483647" } }, 3.0f, "2" },                            // one more would not fit: the count
        { { { 1.0, "Take 99999999999999999999" } }, 3.0f, "2" },
        { { { 1.0, juce::CharPointer_UTF8 ("Part \xd9\xa3") } }, 3.0f, "2" },      // an Arabic-Indic three is no digit here
    };

    for (const auto& c : cases)
    {
        Fixture f (c.notes);
        // On failure the message shows the notes joined with "|" and the time asked for.
        EXPECT_EQ (f.lane->makeNewNoteText (c.t), c.expected) << f.texts().joinIntoString ("|") << " at " << c.t;
    }
}

TEST (NotesLane, AnAddedNoteIsNumberedAndColouredAsOneUndoStep)
{
    Fixture f ({ { 1.0, "Verse 9" } });
    juce::ValueTree scheme ("LabelSet");
    // The scheme's only entry is "Riff", yet the added note keeps its number-based text and takes
    // only the colour.
    scheme.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, "Riff" }, { IDs::color, "ff445566" } }), nullptr);
    f.lane->setLabelSet (std::make_shared<MarkerLabelSet> (scheme));

    auto* added = f.lane->addMarker (-1, -1, nullptr, 3.0f);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "Verse 9", "Verse 10" }));
    EXPECT_EQ (added->markerColor.get(), juce::Colour (0xff445566));
    // The undo text uses the lane's name, "Notes", and one undo removes the note again.
    EXPECT_EQ (f.undo.getUndoDescription(), "add Notes marker");

    f.undo.undo();
    EXPECT_EQ (f.texts(), juce::StringArray ({ "Verse 9" }));
}

TEST (NotesLane, TheLaneIsAsHighAsItsLongestNote)
{
    Fixture f ({ { 1.0, "one" }, { 2.0, "two" } });
    WorkArea area;
    area.addAndMakeVisible (*f.lane);
    // The count is reset here so that later checks count only layouts caused by text changes.
    area.layouts = 0;

    EXPECT_FALSE (f.tree.hasProperty (IDs::NotesNumTextLines));
    EXPECT_EQ (NotesMarkerTrack::getTrackHeight (f.tree), 24);

    f.tree.getChild (1).setProperty (IDs::markerText, "a\nb\nc", &f.undo);
    EXPECT_EQ ((int) f.tree[IDs::NotesNumTextLines], 3);
    // One line takes 16 px plus 8 px, so 1 line is 24 and 3 lines are 56.
    EXPECT_EQ (NotesMarkerTrack::getTrackHeight (f.tree), 3 * 16 + 8);
    EXPECT_EQ (area.layouts, 1);

    f.tree.getChild (0).setProperty (IDs::markerText, "a\nb", &f.undo);
    EXPECT_EQ ((int) f.tree[IDs::NotesNumTextLines], 3);
    // The highest count stays 3 when a shorter note grows to 2 lines, so the lane height is
    // unchanged.
    EXPECT_EQ (area.layouts, 1) << "no change, no layout";

    {
        ScopedLaneScale scale (1.6f);
        // At scale 1.6 a line counts as 25 px, so 3 lines give 83.
        EXPECT_EQ (NotesMarkerTrack::getTrackHeight (f.tree), 3 * 25 + 8);
    }

    // Deleting the tallest note brings the lane down to the tallest left.
    f.lane->deleteMarkers ({ &f.lane->getMarker (1) });
    EXPECT_EQ ((int) f.tree[IDs::NotesNumTextLines], 2);
    EXPECT_EQ (area.layouts, 2);

    f.lane->deleteMarkers ({ &f.lane->getMarker (0) });
    EXPECT_EQ ((int) f.tree[IDs::NotesNumTextLines], 1);
    EXPECT_EQ (NotesMarkerTrack::getTrackHeight (f.tree), 24);

    // Undo brings the notes back, and the lane grows with them; the line count itself is no undo step.
    f.undo.undo();
    EXPECT_EQ ((int) f.tree[IDs::NotesNumTextLines], 2);
    area.removeChildComponent (f.lane.get());

    // Without a work area the count still follows.
    f.tree.getChild (0).setProperty (IDs::markerText, "1\n2\n3\n4", nullptr);
    EXPECT_EQ ((int) f.tree[IDs::NotesNumTextLines], 4);

    // A song whose stored count does not match its notes is corrected when the lane shows it.
    auto stale = makeNotesTree ({ { 1.0, "a\nb" } });
    stale.setProperty (IDs::NotesNumTextLines, 5, nullptr);
    f.lane->setMarkerTree (stale, &f.undo);
    EXPECT_EQ ((int) stale[IDs::NotesNumTextLines], 2);
}

TEST (NotesLane, NotesAreAsWideAsTheirLongestLineAndHitOnlyInTheBody)
{
    // The notes start at 100, 200 and 500 px; the first has no text.
    Fixture f ({ { 1.0, "" }, { 2.0, "short\na much longer line" }, { 5.0, "a much longer line" } });
    auto& empty = f.lane->getMarker (0);
    auto& twoLines = f.lane->getMarker (1);
    auto& oneLine = f.lane->getMarker (2);

    // An empty note still has a 6 px width and is placed at its start time, 1.0 s = 100 px.
    EXPECT_FLOAT_EQ (empty.width, 6.0f);
    EXPECT_FLOAT_EQ (empty.x, 100.0f);
    EXPECT_FLOAT_EQ (twoLines.width, oneLine.width) << "the longest line decides";
    EXPECT_GT (oneLine.width, 60.0f);
    EXPECT_FLOAT_EQ (oneLine.height, (float) f.lane->getHeight());
    // This 16 px font height is the same per-line height used in the 16 + 8 height rule.
    EXPECT_FLOAT_EQ (empty.getFontHeight(), 16.0f);

    // Anywhere inside is the body: notes have no edges to stretch.
    for (int px : { 200, 201, 200 + (int) twoLines.width / 2, 200 + (int) twoLines.width - 1 })
    {
        const auto hit = twoLines.hitTest ({ px, 5 });
        EXPECT_EQ (hit.marker, &twoLines) << px;
        EXPECT_EQ (hit.zone, MarkerHit::body) << px;
    }
    // The pixel just past the width and the pixel just before the start both miss.
    EXPECT_EQ (twoLines.hitTest ({ 200 + (int) twoLines.width, 5 }).marker, nullptr);
    EXPECT_EQ (twoLines.hitTest ({ 199, 5 }).marker, nullptr);
}

TEST (NotesLane, SelectedNotesBecomeBarLinesInOneStep)
{
    Fixture f ({ { 3.0, "a" }, { 4.5, "b" }, { 6.0, "c" }, { 9.0, "d" } });
    auto list = std::make_shared<BeatTimings>();
    // Eleven bars every 2 s cover 0..20 s.
    for (int i = 0; i <= 10; ++i)
        list->push_back ({ 2.0f * (float) i, i, 1, 0 });
    f.app.m_beatsModel.SetBeatTimings (list, true, nullptr, true);

    // The first bar lines; the model fits the list to the 100 s song.
    const auto barTimes = [&f]
    {
        std::vector<float> times;
        for (const auto& entry : *f.app.m_beatsModel.GetBeatTimings())
            if (entry.time <= 20.0f)
                times.push_back (entry.time);
        return times;
    };
    const auto before = barTimes();

    f.lane->selectMarker (&f.lane->getMarker (0));
    f.lane->selectMarker (&f.lane->getMarker (1));
    f.lane->selectMarker (&f.lane->getMarker (2));
    // Result 47 acts on the three selected notes at 3, 4.5 and 6 s; the unselected note at 9 s
    // adds nothing.
    f.lane->popupMenuResult (47);

    // 3 and 4.5 now appear between 2 and 6, the 4 s entry is no longer listed, and the rest of the
    // bar lines stay as they were.
    EXPECT_EQ (barTimes(), std::vector<float> ({ 0, 2, 3, 4.5f, 6, 8, 10, 12, 14, 16, 18, 20 }));
    ASSERT_TRUE (f.undo.canUndo());
    f.undo.undo();
    EXPECT_EQ (barTimes(), before);

    f.lane->clearSelection();
    f.lane->popupMenuResult (47); // nothing selected: nothing happens
    EXPECT_EQ (barTimes(), before);
}

TEST (NotesLane, NotesAreCopiedAndPastedBySection)
{
    Fixture f ({ { 1.0, "riff" }, { 2.5, "stop" }, { 5.0, "solo" } });
    juce::ValueTree sectionsTree (IDs::SectionTimings);
    // The sections are Verse 0..4, Chorus 4..6 and Verse 6..10 s; the second Verse shares the
    // first one's name.
    for (const auto& [start, end, name] : { std::tuple { 0.0, 4.0, "Verse" }, { 4.0, 6.0, "Chorus" }, { 6.0, 10.0, "Verse" } })
        sectionsTree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, name } }),
                                  nullptr);
    SectionMarkerTrack sections (juce::ValueTree (IDs::SectionTimings), "Structure", &f.view, &f.app.m_beatsModel, &f.app.m_transportModel,
                                 SectionMarkerTrack::createSectionMarker, "Section");
    sections.initialise();
    sections.setBounds (0, 0, 1000, 30);
    sections.setMarkerTree (sectionsTree, &f.undo);
    // Both lanes receive the same list so each can reach the other.
    f.lane->setWorkAreaLanes ({ nullptr, f.lane.get(), nullptr, &sections });
    sections.setWorkAreaLanes ({ nullptr, f.lane.get(), nullptr, &sections });

    const auto clickAt = [&f] (float x)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, 30.0f }, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, f.lane.get(), f.lane.get(), juce::Time(), { x, 30.0f }, juce::Time(), 1, false);
        f.lane->mouseDown (e);
        f.lane->mouseUp (e);
    };

    // 50 px is 0.5 s, inside the first Verse (0..4 s), which holds the notes at 1 and 2.5 s.
    clickAt (50.0f); // in the first verse, on no note
    f.lane->popupMenuResult (0x30140d);
    // After result 0x30140d the clipboard holds those two notes.
    EXPECT_EQ (f.lane->getClipboard().getNumChildren(), 2);

    f.lane->popupMenuResult (0x30140e);
    // After result 0x30140e the notes are repeated in the other Verse at the same offsets from its
    // 6 s start, so riff lands at 7 and stop at 8.5; the Chorus gets nothing.
    EXPECT_EQ (f.texts(), juce::StringArray ({ "riff", "stop", "solo", "riff", "stop" }));
    EXPECT_DOUBLE_EQ ((double) f.tree.getChild (3)[IDs::startTime], 7.0);
    EXPECT_EQ (f.undo.getUndoDescription(), "Copy Notes to all named sections");
    f.undo.undo();
    EXPECT_EQ (f.texts(), juce::StringArray ({ "riff", "stop", "solo" }));

    // 450 px is 4.5 s, inside the Chorus (4..6 s).
    clickAt (450.0f); // the chorus
    f.lane->popupMenuResult (0x30140f);
    // Kept one second into the section; the second note would fall past the short chorus.
    EXPECT_EQ (f.texts(), juce::StringArray ({ "riff", "stop", "riff", "solo" }));
    // Offset 1 s from the Chorus start at 4 puts riff at 5.0; stop at offset 2.5 would land at
    // 6.5, past the Chorus end.
    EXPECT_DOUBLE_EQ ((double) f.tree.getChild (2)[IDs::startTime], 5.0);
}

TEST (NotesLane, NoSectionAtTheMenuTimeDoesNothing)
{
    // No click is made, so the menu time stays at 0 s, before the only section (5..9 s).
    Fixture f ({ { 1.0, "riff" } });
    juce::ValueTree sectionsTree (IDs::SectionTimings);
    sectionsTree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 5.0 }, { IDs::endTime, 9.0 }, { IDs::markerText, "Verse" } }),
                              nullptr);
    SectionMarkerTrack sections (juce::ValueTree (IDs::SectionTimings), "Structure", &f.view, &f.app.m_beatsModel, &f.app.m_transportModel,
                                 SectionMarkerTrack::createSectionMarker, "Section");
    sections.initialise();
    sections.setBounds (0, 0, 1000, 30);
    sections.setMarkerTree (sectionsTree, &f.undo);

    // Each command is tried both with the section lane and with an empty lane list; in all of them
    // the clipboard stays empty and the notes are unchanged.
    for (int result : { 0x30140d, 0x30140e, 0x30140f })
    {
        f.lane->setWorkAreaLanes ({ nullptr, f.lane.get(), nullptr, &sections });
        f.lane->popupMenuResult (result); // the menu opened at 0 s, before the first section
        f.lane->setWorkAreaLanes ({});
        f.lane->popupMenuResult (result); // no section lane at all
    }
    EXPECT_EQ (f.lane->getClipboard().getNumChildren(), 0);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "riff" }));
}

TEST (NotesLane, TheEditorShowsTheLanesLinesThenFour)
{
    Fixture f ({ { 1.0, "a\nb" } });
    // The editor opens with the note's two lines; customiseMarkerEditor reports that it changed
    // the editor and raises it to four lines.
    auto control = f.lane->CreateMarkerEditor (*f.lane);
    EXPECT_EQ (control->getEditor().getNumLines(), 2);
    EXPECT_TRUE (f.lane->customiseMarkerEditor (*control));
    EXPECT_EQ (control->getEditor().getNumLines(), 4);
}

TEST (NotesLane, NotesLaneSnapshot)
{
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("NotesLane").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    // The look and feel is made the default before the fixture, so the lane paints with the theme.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    {
        Fixture f ({ { 0.5, "Intro" }, { 2.0, "Verse 1\nwatch the\npush" }, { 4.5, "" }, { 6.0, "Solo 2" }, { 8.0, "Chorus\nlouder" } });
        // These two colours are set without undo, so notes 3 and 4 paint differently from the
        // default note colour.
        f.tree.getChild (3).setProperty (IDs::markerColor, "ff6fa8dc", nullptr);
        f.tree.getChild (4).setProperty (IDs::markerColor, "ff3d2b1f", nullptr);

        juce::Component area;
        // The area is sized from the tree, whose tallest note has three lines.
        area.setSize (1000, NotesMarkerTrack::getTrackHeight (f.tree));
        area.addAndMakeVisible (*f.lane);
        f.lane->setBounds (area.getLocalBounds());
        f.lane->selectMarker (&f.lane->getMarker (3));
        area.addToDesktop (0);
        area.setVisible (true);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (area, "NotesLane_OrangeGlow").existsAsFile());
        area.removeFromDesktop();
        area.removeAllChildren();
    }
    // The default is cleared while lnf still exists, before the end of the test destroys it.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
