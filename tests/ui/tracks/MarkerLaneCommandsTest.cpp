/*
 * Drives a marker lane's command and menu layer directly. It covers the context-menu rows for each
 * lane kind, the standard edit commands and when they are enabled, cut, copy and paste on free and
 * contiguous lanes, range copy and paste between lanes, menu results that replace text, and .lab
 * export. A fixture builds a lane over an app instance with snapping off and a 100 s song, so each
 * pixel of the 1000 px lane is 10 ms. It offers helpers to select, click, invoke commands and read
 * the tree back. Menus are flattened to strings so a test compares whole row lists.
 */
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/tracks/MarkerTrack.h"

#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Kind = MarkerTrack::LaneKind;
using Markers = std::initializer_list<std::tuple<double, double, const char*>>;

/** A lane that says it is of a given kind, as the chord, section and other lanes do. */
struct KindLane : MarkerTrack
{
    // Fixes the prefix "Test " and the name "Test", and overrides only getLaneKind, so the cases
    // below differ only in the kind it reports and the contiguous flag.
    KindLane (Kind k, juce::ValueTree tree, ViewAreaDataModel* view, SnappingInterface* snapping, bool contiguous)
        : MarkerTrack (tree, "Test ", view, snapping, makeGenericMarker, 0x231000e, "Test", contiguous), kind (k)
    {
    }

    Kind getLaneKind() const override { return kind; }
    Kind kind;
};

// Three entries sharing one colour: Verse at 0, the bracketed <hidden> at 1 and the wildcard
// Chorus* at 2. The menu ids encode position, not colour.
std::shared_ptr<MarkerLabelSet> makeScheme()
{
    juce::ValueTree scheme ("LabelSet");
    for (const auto* name : { "Verse", "<hidden>", "Chorus*" })
        scheme.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, name }, { IDs::color, "ff445566" } }), nullptr);
    return std::make_shared<MarkerLabelSet> (scheme);
}

/** A lane 1000 px wide showing 0..10 s of a 100 s song (100 px a second), snapping off. */
struct Fixture
{
    Fixture (bool contiguous, Markers markers, Kind kind = Kind::plain)
    {
        // Each tuple gives start, end and text; every marker gets the same colour.
        for (const auto& [start, end, text] : markers)
            tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, text },
                                                              { IDs::markerColor, "ff6fa8dc" } }),
                              nullptr);

        auto& beats = scoped.app->m_beatsModel;
        // The 100 s song length bounds pastes: a copy that would start past it is dropped, as the
        // free-lane paste cases show.
        beats.SetAudioLength (100.0);
        // With snapping off, clicked and pasted times are used exactly.
        beats.SetSnapping (SnappingValue::None, nullptr);
        view.totalRange = juce::Range<double> (0.0, 100.0);
        view.SetVisibleRange (nullptr, { 0.0, 10.0 });

        lane = std::make_unique<KindLane> (kind, tree, &view, &beats, contiguous);
        lane->initialise();
        lane->setBounds (0, 0, 1000, 30);
        lane->setMarkerTree (tree, &undo);
        lane->layoutMarkers (true, true);
    }

    /** Bars at the times given, one entry each. */
    void setBars (std::vector<float> times)
    {
        // Each entry gets its time and its running index i; the other two fields are fixed at 1
        // and 0. With times 0,2,4,6,8,12, bars are 2 s long up to 8 s and 4 s long after that.
        auto list = std::make_shared<BeatTimings>();
        for (size_t i = 0; i < times.size(); ++i)
            list->push_back ({ times[i], (int) i, 1, 0 });
        // Replaces the app's beat timings as a whole.
        scoped.app->m_beatsModel.SetBeatTimings (list, true, nullptr, true);
    }

    void select (std::initializer_list<int> indices)
    {
        // Clears first, so the selection ends up as exactly these indices in the lane's current
        // order.
        lane->clearSelection();
        for (auto i : indices)
            lane->selectMarker (&lane->getMarker (i));
    }

    /** A left click on the lane at x, which is where the keyboard paste and the menu items act. */
    void clickAt (float x)
    {
        // At 100 px a second, x = 700 gives 7 s. The event carries the left button and a click
        // count of one.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, juce::ModifierKeys::leftButtonModifier,
                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, lane.get(), lane.get(), juce::Time(), { x, 10.0f }, juce::Time(), 1, false);
        lane->mouseDown (e);
        // Down and up at the same point, so the lane sees a click rather than a drag.
        lane->mouseUp (e.withNewPosition (juce::Point<float> (x, 10.0f)));
    }

    juce::StringArray texts() const
    {
        juce::StringArray result;
        for (const auto& child : tree)
            result.add (child[IDs::markerText].toString());
        return result;
    }

    std::vector<float> starts() const
    {
        std::vector<float> result;
        // Converted to float so expectations can be written as float literals such as 8.05f.
        for (const auto& child : tree)
            result.push_back ((float) (double) child[IDs::startTime]);
        return result;
    }

    std::vector<float> ends() const
    {
        std::vector<float> result;
        for (const auto& child : tree)
            result.push_back ((float) (double) child[IDs::endTime]);
        return result;
    }

    std::vector<int> selected() const
    {
        std::vector<int> result;
        for (int i = 0; i < lane->getNumMarkers(); ++i)
            if (lane->getMarker (i).selected)
                result.push_back (i);
        return result;
    }

    bool perform (juce::CommandID id)
    {
        // Goes through perform as a command manager would, and returns whether the lane handled
        // the id.
        return lane->perform (juce::ApplicationCommandTarget::InvocationInfo (id));
    }

    bool isCommandActive (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        lane->getCommandInfo (id, info);
        // The command counts as active when getCommandInfo leaves the isDisabled flag clear.
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    // Declared first so the app outlives every other member.
    testsupport::ScopedApp scoped;
    ViewAreaDataModel view;
    juce::UndoManager undo;
    juce::ValueTree tree { IDs::Markers };
    std::unique_ptr<KindLane> lane;
};

/** The menu's rows as texts: "-" a separator, "name>" a sub-menu, " (off)" a disabled item. */
std::vector<std::string> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<std::string> rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // The checks run in this order, so a sub-menu appears only as its name plus ">" and never
        // gets an " (off)" mark.
        if (item.isSeparator)
            rows.push_back ("-");
        else if (item.subMenu != nullptr)
            rows.push_back ((item.text + ">").toStdString());
        else
            rows.push_back ((item.text + (item.isEnabled ? "" : " (off)")).toStdString());
    }
    return rows;
}

/** The items of the sub-menu with this name as "id text". */
std::vector<std::string> subMenuOf (const juce::PopupMenu& menu, const juce::String& name)
{
    std::vector<std::string> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name && it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                items.push_back ((juce::String (sub.getItem().itemID) + " " + sub.getItem().text
                                  + (sub.getItem().isEnabled ? "" : " (off)")).toStdString());
    return items;
}
} // namespace

TEST (MarkerLaneCommands, EachLaneKindShowsItsMenuRows)
{
    using Rows = std::vector<std::string>;
    struct Case { Kind kind; Rows rows; };
    // Each kind has its own row set. For example, timeSignatures has no Cut, Copy or Paste rows,
    // chords swap the Add sub-menu for "Add a Chord...", and among these cases only lyrics offer
    // to replace the color.
    const Case cases[] = {
        { Kind::plain, { "Replace text with>", "Replace text from existing marker>", "Add a Test marker>", "Edit marker properties...", "-",
                         "Cut", "Copy", "Paste (over write) markers (off)", "Delete", "-", "Delete all markers", "-", "Tidy selected markers" } },
        { Kind::timeSignatures, { "Insert copy of existing marker>", "Add a Test marker>", "Edit marker properties...", "-", "Delete", "-",
                                  "Delete all markers", "-", "Tidy selected markers" } },
        { Kind::chords, { "Replace text from existing marker>", "Add a Chord...", "Edit marker properties...", "-", "Cut", "Copy",
                          "Paste (over write) markers (off)", "Delete", "-", "Copy/Paste Chords by Section>", "-", "Delete all markers", "-",
                          "Tidy selected markers", "Simplify Selected Chords", "Simplify Chords Options..." } },
        { Kind::notes, { "Replace text with>", "Insert copy of existing marker>", "Add a Test marker>", "Edit marker properties...", "-",
                         "Convert selected markers to bars", "-", "Cut", "Copy", "Paste (over write) markers (off)", "Delete", "-",
                         "Copy/Paste Note Markers by Section>", "-", "Delete all markers", "-", "Tidy selected markers", "Zoom to fit Notes" } },
        { Kind::sections, { "Replace text with>", "Replace text from existing marker>", "Add a Test marker>", "Edit marker properties...", "-",
                            "Cut", "Copy", "Paste (over write) markers (off)", "Delete", "-", "Copy/Paste Chords by Section>",
                            "Copy/Paste Note Markers by Section>", "-", "Delete all markers", "-", "Tidy selected markers", "Zoom to fit Section" } },
        { Kind::lyrics, { "Replace color with>", "Insert copy of existing marker>", "Add a Test marker>", "Edit marker properties...", "-",
                          "Cut", "Copy", "Paste (over write) markers (off)", "Delete", "-", "Delete all markers", "-", "Tidy selected markers" } },
    };

    for (const auto& c : cases)
    {
        // Two markers with marker 0 selected. Nothing has been copied in this fixture, which is
        // why every Paste row reads off.
        Fixture f (false, { { 1, 2, "A" }, { 3, 4, "B" } }, c.kind);
        f.lane->setLabelSet (makeScheme());
        f.select ({ 0 });
        EXPECT_EQ (rowsOf (f.lane->buildPopupMenu()), c.rows) << (int) c.kind;
    }
}

TEST (MarkerLaneCommands, MenuRowsFollowSelectionClipboardAndWorkAreaLanes)
{
    Fixture f (false, { { 1, 2, "A" } });
    // Label items are 100 plus the scheme position, so Verse is 100 and Chorus*, shown as Chorus,
    // is 102; <hidden> at 101 is left out.
    f.lane->setLabelSet (makeScheme());

    // Nothing selected, one marker: no "Replace text with", the marker items and the two-marker items are off.
    EXPECT_EQ (rowsOf (f.lane->buildPopupMenu()),
               (std::vector<std::string> { "Replace text from existing marker>", "Add a Test marker>", "Edit marker properties... (off)", "-",
                                           "Cut (off)", "Copy (off)", "Paste (over write) markers (off)", "Delete (off)", "-",
                                           "Delete all markers (off)", "-", "Tidy selected markers (off)" }));

    // Label items keep the scheme's positions: the bracketed entry is skipped, the wildcard dropped.
    EXPECT_EQ (subMenuOf (f.lane->buildPopupMenu(), "Add a Test marker"), (std::vector<std::string> { "100 Verse", "102 Chorus" }));

    // The section menus look at the work area's chord and notes clipboards and leave the sub-section lane out.
    Fixture chords (true, { { 0, 2, "C:maj7" }, { 2, 4, "N" }, { 4, 6, "C:maj7" }, { 6, 8, "N::" } }, Kind::chords);
    // Beside a contiguous chord lane whose texts carry colons, this is a one-section lane spanning
    // the chord lane's first 8 s.
    Fixture sections (true, { { 0, 8, "Verse" } }, Kind::sections);
    // Only the chord slot is filled. Paste Chords stays off because that lane has copied nothing
    // yet.
    sections.lane->setWorkAreaLanes ({ chords.lane.get(), nullptr, nullptr });
    EXPECT_EQ (subMenuOf (sections.lane->buildPopupMenu(), "Copy/Paste Chords by Section"),
               (std::vector<std::string> { "3150850 Copy Chords in Section", "3150852 Paste Chords to Section (off)",
                                           "3150851 Copy Chords in Section to All Named Sections" }));
    chords.select ({ 0 });
    // Copying on the chord lane is enough to enable Paste Chords in the section lane's menu.
    chords.lane->copySelectedMarkers();
    EXPECT_EQ (subMenuOf (sections.lane->buildPopupMenu(), "Copy/Paste Chords by Section")[1], "3150852 Paste Chords to Section");

    // Naming this lane itself as the sub-section lane removes the chord sub-menu entirely.
    sections.lane->setWorkAreaLanes ({ chords.lane.get(), nullptr, sections.lane.get() });
    // In the check after this one, ids are 2000 plus the marker index. C:maj7 at 0 and 2 yields
    // one item, 2000. N at 1 and N:: at 3 both show as NC, but they stay separate items, 2001 and
    // 2003, because their stored texts differ.
    EXPECT_TRUE (subMenuOf (sections.lane->buildPopupMenu(), "Copy/Paste Chords by Section").empty());

    // Chord texts are shown without colons, "N" as "NC", one item per distinct text.
    EXPECT_EQ (subMenuOf (chords.lane->buildPopupMenu(), "Replace text from existing marker"),
               (std::vector<std::string> { "2000 Cmaj7", "2001 NC", "2003 NC" }));
}

TEST (MarkerLaneCommands, CommandsAreTheStandardEditCommandsWithTheirEnabling)
{
    Fixture f (false, { { 1, 2, "A" }, { 3, 4, "B" } });

    juce::Array<juce::CommandID> ids;
    f.lane->getAllCommands (ids);
    // Five JUCE standard ids in this order: cut 0x1003, copy 0x1004, paste 0x1005, delete 0x1002
    // and select all 0x1006.
    EXPECT_EQ (ids, (juce::Array<juce::CommandID> { 0x1003, 0x1004, 0x1005, 0x1002, 0x1006 }));

    juce::ApplicationCommandInfo info (0x1002);
    f.lane->getCommandInfo (0x1002, info);
    EXPECT_EQ (info.shortName, "Delete");
    EXPECT_EQ (info.categoryName, "Editing");
    ASSERT_EQ (info.defaultKeypresses.size(), 1);
    // JUCE's commandModifier makes this Command-D on macOS and Ctrl-D elsewhere.
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress ('d', juce::ModifierKeys::commandModifier, 0));

    // No current marker, empty clipboard: only Select All.
    EXPECT_FALSE (f.isCommandActive (0x1002));
    EXPECT_FALSE (f.isCommandActive (0x1003));
    EXPECT_FALSE (f.isCommandActive (0x1005));
    // Select All is active whenever the lane has markers; the empty lane below shows it disabled.
    EXPECT_TRUE (f.isCommandActive (0x1006));

    // Select All marks every marker without making one current.
    EXPECT_TRUE (f.perform (0x1006));
    EXPECT_EQ (f.selected(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (f.lane->getCurrentMarker(), nullptr);

    // Selecting marker 0 enables Cut, and copying it fills the clipboard, which enables Paste.
    f.select ({ 0 });
    EXPECT_TRUE (f.isCommandActive (0x1003));
    EXPECT_TRUE (f.perform (0x1004));
    EXPECT_TRUE (f.isCommandActive (0x1005));
    // 0x301402 is handled, while 0x2000 is not, so perform reports false for it.
    EXPECT_TRUE (f.perform (0x301402));
    EXPECT_FALSE (f.perform (0x2000));

    // Copying with nothing selected empties the clipboard.
    f.lane->clearSelection();
    // The return value is not checked here; only the emptied clipboard matters.
    f.perform (0x1004);
    EXPECT_FALSE (f.isCommandActive (0x1005));

    // A lane without markers has nothing to select, so Select All is off.
    Fixture empty (false, {});
    EXPECT_FALSE (empty.isCommandActive (0x1006));

    Fixture signatures (false, { { 1, 2, "4/4" } }, Kind::timeSignatures);
    signatures.select ({ 0 });
    signatures.lane->copySelectedMarkers();
    // Even with a selection and a filled clipboard, the time-signature lane keeps Cut, Copy and
    // Paste off; only Delete stays on.
    EXPECT_FALSE (signatures.isCommandActive (0x1003));
    EXPECT_FALSE (signatures.isCommandActive (0x1004));
    EXPECT_FALSE (signatures.isCommandActive (0x1005));
    EXPECT_TRUE (signatures.isCommandActive (0x1002));

    // The menu's Cut is ignored on a time-signature lane.
    signatures.lane->popupMenuResult (0x1003);
    // The marker is still there after the ignored Cut.
    EXPECT_EQ (signatures.lane->getNumMarkers(), 1);
}

TEST (MarkerLaneCommands, CutDeletesAsOneNamedStepAndKeyboardPasteGoesToTheLastClick)
{
    Fixture f (false, { { 1, 2, "A" }, { 3, 4, "B" } });
    f.select ({ 0 });
    // Cut removes marker A and names the step as a delete.
    f.perform (0x1003);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "B" }));
    EXPECT_EQ (f.undo.getUndoDescription(), "Delete marker(s)");

    // Clicking at 700 px sets the lane's paste point to 7 s.
    f.clickAt (700.0f);
    f.perform (0x1005);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "B", "A" }));
    // A keeps its 1 s length, 7 to 8 s, is placed after B, and becomes the only selected marker.
    EXPECT_FLOAT_EQ (f.starts()[1], 7.0f);
    EXPECT_FLOAT_EQ (f.ends()[1], 8.0f);
    EXPECT_EQ (f.selected(), (std::vector<int> { 1 }));
    EXPECT_EQ (f.undo.getUndoDescription(), "Paste marker(s)");

    // Paste and cut are separate undo steps, undone newest first.
    f.undo.undo();
    EXPECT_EQ (f.texts(), juce::StringArray ({ "B" }));
    f.undo.undo();
    EXPECT_EQ (f.texts(), juce::StringArray ({ "A", "B" }));
}

TEST (MarkerLaneCommands, FreeLanePasteInsertsAfterTheMarkerAtTheTimeUpToTheSongEnd)
{
    struct Case { const char* what; float time; std::vector<float> starts; juce::StringArray texts; };
    const Case cases[] = {
        { "after every marker appends", 6.0f, { 1, 3, 6, 6.5f }, { "A", "B", "A", "X" } },
        { "on a marker's start goes right after it", 3.0f, { 1, 3, 3, 3.5f }, { "A", "B", "A", "X" } },
        { "before every marker goes first", 0.5f, { 0.5f, 1, 1, 3 }, { "A", "X", "A", "B" } },
        { "the second copy past the song end is dropped", 99.75f, { 1, 3, 99.75f }, { "A", "B", "A" } },
    };

    for (const auto& c : cases)
    {
        Fixture f (false, { { 1, 2, "A" }, { 1.5, 1.8, "X" }, { 3, 4, "B" } });
        // The copied block is A at offset 0 and X at offset 0.5. X is then removed from the tree,
        // so only A and B remain before the paste.
        f.select ({ 0, 1 });
        f.lane->copySelectedMarkers();
        f.tree.removeChild (1, nullptr);
        f.lane->clearSelection();

        // At 0.5 s the copies land at 0.5 and 1.0 s, and the copied X at 1.0 goes before the
        // existing A at 1 s. At 99.75 s, X would start at 100.25 s, past the 100 s song, so only A
        // is added.
        f.lane->pasteMarkers ("Paste marker(s)", false, false, false, c.time, -1.0f);
        EXPECT_EQ (f.starts(), c.starts) << c.what;
        EXPECT_EQ (f.texts(), c.texts) << c.what;
    }

    Fixture f (false, { { 1, 2, "A" } });
    f.select ({ 0 });
    f.lane->copySelectedMarkers();
    // A block whose first copy starts exactly at the song end adds nothing and records no undo
    // step.
    f.lane->pasteMarkers ("Paste marker(s)", false, false, false, 100.0f, -1.0f);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "A" }));
    EXPECT_FALSE (f.undo.canUndo());
}

TEST (MarkerLaneCommands, ContiguousPasteOverwritesTheSpanItCovers)
{
    // In the middle of a marker longer than the block: the marker is split around the block.
    {
        // B is 2 s long. Pasted at 5 s, it covers 5..7 inside A (0..20), so A is split into 0..5
        // and 7..20.
        Fixture f (true, { { 0, 20, "A" }, { 20, 22, "B" }, { 22, 40, "C" } });
        f.select ({ 1 });
        f.lane->copySelectedMarkers();
        f.lane->pasteMarkers ("Paste marker(s)", false, false, false, 5.0f, -1.0f);
        EXPECT_EQ (f.texts(), juce::StringArray ({ "A", "B", "A", "B", "C" }));
        EXPECT_EQ (f.starts(), (std::vector<float> { 0, 5, 7, 20, 22 }));
        EXPECT_EQ (f.ends(), (std::vector<float> { 5, 7, 20, 22, 40 }));
        // Only the pasted copy is selected afterwards.
        EXPECT_EQ (f.selected(), (std::vector<int> { 1 }));
        // A single undo removes the copy and the split piece, and restores A's original end.
        f.undo.undo();
        EXPECT_EQ (f.texts(), juce::StringArray ({ "A", "B", "C" }));
        EXPECT_EQ (f.ends(), (std::vector<float> { 20, 22, 40 }));
    }

    // Ending within the tolerance of a marker's end: that marker goes and the block takes its end.
    {
        // A is 4 s long, so pasted at 4 s it would end at 8 s. C ends at 8.05, close enough that B
        // and C are both removed and the copy is stretched to 8.05, meeting D.
        Fixture f (true, { { 0, 4, "A" }, { 4, 6, "B" }, { 6, 8.05, "C" }, { 8.05, 20, "D" } });
        f.select ({ 0 });
        f.lane->copySelectedMarkers();
        f.lane->pasteMarkers ("Paste marker(s)", false, false, false, 4.0f, -1.0f);
        EXPECT_EQ (f.texts(), juce::StringArray ({ "A", "A", "D" }));
        EXPECT_EQ (f.starts(), (std::vector<float> { 0, 4, 8.05f }));
        EXPECT_EQ (f.ends(), (std::vector<float> { 4, 8.05f, 20 }));
    }

    // Ending inside a later marker: its head is cut, the covered ones go.
    {
        // A (3 s long) pasted at 3.5 s ends at 6.5 s. B shrinks to 3..3.5, C (4..5) is covered and
        // removed, and D now starts at 6.5.
        Fixture f (true, { { 0, 3, "A" }, { 3, 4, "B" }, { 4, 5, "C" }, { 5, 20, "D" } });
        f.select ({ 0 });
        f.lane->copySelectedMarkers();
        f.lane->pasteMarkers ("Paste marker(s)", false, false, false, 3.5f, -1.0f);
        EXPECT_EQ (f.texts(), juce::StringArray ({ "A", "B", "A", "D" }));
        EXPECT_EQ (f.starts(), (std::vector<float> { 0, 3, 3.5f, 6.5f }));
        EXPECT_EQ (f.ends(), (std::vector<float> { 3, 3.5f, 6.5f, 20 }));
    }
}

TEST (MarkerLaneCommands, PasteOnBarLinesKeepsThePlaceInTheBars)
{
    // Bars of 2 s up to 8 s, then of 4 s.
    for (const bool contiguous : { false, true })
    {
        // A sits at the start of the first 2 s bar and B at its middle. Pasted on the bar line at
        // 8 s, where the bar is 4 s long, B lands at 10 s, half-way through that bar.
        Fixture f (contiguous, { { 0, 1, "A" }, { 1, 2, "B" }, { 2, 30, "C" } });
        f.setBars ({ 0, 2, 4, 6, 8, 12, 16, 20, 24 });
        f.select ({ 0, 1 });
        f.lane->copySelectedMarkers();
        f.lane->pasteMarkers ("Paste marker(s)", false, false, false, 8.0f, -1.0f);

        // A contiguous lane keeps the rest of the marker the block lands in.
        const auto expected = contiguous ? juce::StringArray ({ "A", "B", "C", "A", "B", "C" }) : juce::StringArray ({ "A", "B", "C", "A", "B" });
        ASSERT_EQ (f.texts(), expected) << contiguous;
        EXPECT_FLOAT_EQ (f.starts()[3], 8.0f) << contiguous;
        EXPECT_FLOAT_EQ (f.starts()[4], 10.0f) << contiguous; // half a 4 s bar, not 1 s after
    }

    // Off the bar lines the block keeps its distances in seconds.
    Fixture f (false, { { 0, 1, "A" }, { 1, 2, "B" } });
    f.setBars ({ 0, 2, 4, 6, 8, 12, 16, 20, 24 });
    f.select ({ 0, 1 });
    f.lane->copySelectedMarkers();
    // Starts at 8.5 and 9.5 follow from the copied offsets of 0 and 1 s.
    f.lane->pasteMarkers ("Paste marker(s)", false, false, false, 8.5f, -1.0f);
    EXPECT_EQ (f.starts(), (std::vector<float> { 0, 1, 8.5f, 9.5f }));
}

TEST (MarkerLaneCommands, CopyAndPasteInsideATimeRange)
{
    // Contiguous chords every 2 s up to 8 s, then N to the song end, with bars every 2 s.
    Fixture f (true, { { 0, 2, "C" }, { 2, 4, "G" }, { 4, 6, "Am" }, { 6, 8, "F" }, { 8, 100, "N" } });
    f.setBars ({ 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 });

    // The copies are clipped to the range 1..5: C becomes 1..2, G stays 2..4 and Am becomes 4..5.
    f.lane->copyMarkersInRange (true, { 1.0f, 5.0f });
    const auto& clipboard = f.lane->getClipboard();
    ASSERT_EQ (clipboard.getNumChildren(), 3);
    EXPECT_EQ ((double) clipboard.getChild (0)[IDs::startTime], 1.0);
    EXPECT_EQ ((double) clipboard.getChild (2)[IDs::endTime], 5.0);

    // The 4 s block is placed at 10 s: C 10..11, G 11..13, Am 13..14. N is cut before it at 10 and
    // resumes at 14, and the name given becomes the undo description.
    f.lane->pasteMarkersInRange ("Paste Chords to Section", { 10.0f, 20.0f });
    EXPECT_EQ (f.texts(), juce::StringArray ({ "C", "G", "Am", "F", "N", "C", "G", "Am", "N" }));
    EXPECT_EQ (f.starts(), (std::vector<float> { 0, 2, 4, 6, 8, 10, 11, 13, 14 }));
    EXPECT_EQ (f.undo.getUndoDescription(), "Paste Chords to Section");

    // A free lane copies the markers starting inside the range, unchanged.
    Fixture notes (false, { { 0.5, 1, "a" }, { 2, 3, "b" }, { 4.9, 9, "c" }, { 5, 6, "d" } });
    // On the free lane, b at 2 s and c at 4.9 s start inside the range. a starts before 1 s and d
    // starts exactly at 5 s, so the range end is excluded. c keeps its end at 9 s even though it
    // runs past 5.
    notes.lane->copyMarkersInRange (false, { 1.0f, 5.0f });
    ASSERT_EQ (notes.lane->getClipboard().getNumChildren(), 2);
    EXPECT_EQ ((double) notes.lane->getClipboard().getChild (1)[IDs::endTime], 9.0);
}

TEST (MarkerLaneCommands, MenuResultsReplaceTextAsOneStep)
{
    Fixture f (false, { { 1, 2, "A" }, { 3, 4, "B" }, { 5, 6, "C" } });
    f.lane->setLabelSet (makeScheme());
    // Markers 0 and 2 are selected; B stays as it is throughout.
    f.select ({ 0, 2 });

    // Picking the scheme's Chorus* entry writes the text without the asterisk and replaces the
    // marker colour with the entry's colour, all under one named step.
    f.lane->popupMenuResult (202); // "Chorus*"
    EXPECT_EQ (f.texts(), juce::StringArray ({ "Chorus", "B", "Chorus" }));
    EXPECT_EQ (f.tree.getChild (0)[IDs::markerColor].toString(), "ff445566");
    EXPECT_EQ (f.undo.getUndoDescription(), "Replace text");

    // 2001 takes the text of the marker at index 1. Both selected markers change, and a single
    // undo reverts both.
    f.lane->popupMenuResult (2001); // from marker B
    EXPECT_EQ (f.texts(), juce::StringArray ({ "B", "B", "B" }));
    f.undo.undo();
    EXPECT_EQ (f.texts(), juce::StringArray ({ "Chorus", "B", "Chorus" }));

    // A marker id past the lane's markers (the lane changed while the menu was open) is ignored.
    f.lane->popupMenuResult (2009);
    f.lane->popupMenuResult (1009);
    EXPECT_EQ (f.texts(), juce::StringArray ({ "Chorus", "B", "Chorus" }));
}

TEST (MarkerLaneCommands, LabExportWritesTimesAndChordLabels)
{
    struct Case { const char* text; const char* label; };
    // Lab labels spell qualities out (m as min, 6 as maj6, mm7 as minmaj7), drop parenthesised
    // extensions and a /1 bass, and pass N and plain roots through unchanged.
    for (const auto& c : { Case { "C:m", "C:min" }, Case { "C:6", "C:maj6" }, Case { "C:mm7", "C:minmaj7" }, Case { "C:m7", "C:min7" },
                           Case { "C:m/5", "C:min/5" }, Case { "C:maj7(9)", "C:maj7" }, Case { "N", "N" }, Case { "C:min/1", "C:min" },
                           Case { "G", "G" } })
        EXPECT_EQ (MarkerTrack::toLabChordLabel (c.text), c.label) << c.text;

    juce::ValueTree lane (IDs::Markers);
    // The second marker has zero length and the third ends before it starts. The fourth has a
    // non-ASCII text and ends at one third of a second.
    for (const auto& [start, end, text] : { std::tuple { 12.5, 14.25, "A:m7" }, std::tuple { 14.25, 14.25, "empty" }, std::tuple { 20.0, 19.0, "back" },
                                            std::tuple { 0.1, 1.0 / 3.0, "Ünïcode" } })
        lane.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, juce::String::fromUTF8 (text) } }), nullptr);

    // Only markers whose end is after their start are written, one line each as start, end and
    // text with five decimals, so 1/3 becomes 0.33333. Lines follow the tree order, not time
    // order.
    EXPECT_EQ (MarkerTrack::makeLabText (lane, false), juce::String::fromUTF8 ("12.50000 14.25000 A:m7\n0.10000 0.33333 Ünïcode\n"));
    // Passing true converts chord texts to lab labels, so A:m7 becomes A:min7.
    EXPECT_EQ (MarkerTrack::makeLabText (lane, true).upToFirstOccurrenceOf ("\n", false, false), "12.50000 14.25000 A:min7");

    const auto folder = testsupport::freshOutputFolder ("LabExport");
    // lastLabExportPath is static, so it is saved here and restored at the end for other tests.
    const auto previousPath = MarkerTrack::lastLabExportPath;
    ScriptedPromptService prompts;

    // A name without extension gets ".lab"; an existing file of that name is asked about.
    EXPECT_TRUE (MarkerTrack::saveLabFile (folder.getChildFile ("song"), lane, false, prompts));
    EXPECT_TRUE (folder.getChildFile ("song.lab").existsAsFile());
    EXPECT_EQ (MarkerTrack::lastLabExportPath, folder.getChildFile ("song.lab").getFullPathName());
    EXPECT_TRUE (prompts.questions().empty());

    // The file now exists. Answering Cancel leaves its contents as they were, and the call returns
    // false.
    folder.getChildFile ("song.lab").replaceWithText ("kept");
    prompts.answerWith ("Cancel");
    EXPECT_FALSE (MarkerTrack::saveLabFile (folder.getChildFile ("song"), lane, false, prompts));
    ASSERT_EQ (prompts.questions().size(), 1u);
    EXPECT_EQ (prompts.questions()[0].title, "File already exists");
    EXPECT_EQ (folder.getChildFile ("song.lab").loadFileAsString(), "kept");

    // A file that cannot be written is reported, and the remembered path stays.
    prompts.answerWith ("OK");
    // Writing into a folder that does not exist fails. The failure is reported through one OK
    // prompt, and the remembered path stays the earlier one.
    EXPECT_FALSE (MarkerTrack::saveLabFile (folder.getChildFile ("missing").getChildFile ("x.lab"), lane, false, prompts));
    ASSERT_EQ (prompts.questions().size(), 2u);
    EXPECT_EQ (prompts.questions()[1].title, "Save to lab file");
    EXPECT_EQ (MarkerTrack::lastLabExportPath, folder.getChildFile ("song.lab").getFullPathName());
    // Every prompt had a scripted answer.
    EXPECT_EQ (prompts.unexpectedQuestions(), 0);

    MarkerTrack::lastLabExportPath = previousPath;
}

TEST (MarkerLaneCommands, RightClickSelectsTheMarkerAndOpensTheMenu)
{
    Fixture f (false, { { 1, 2, "A" }, { 3, 4, "B" } });
    // 350 px is 3.5 s, inside B (3..4 s).
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 350.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier,
                              0.0f, 0.0f, 0.0f, 0.0f, 0.0f, f.lane.get(), f.lane.get(), juce::Time(), { 350.0f, 10.0f }, juce::Time(), 1, false);
    // A right press selects B, records the press time and opens the lane menu modally, without
    // waiting for a mouse up.
    f.lane->mouseDown (e);

    EXPECT_EQ (f.selected(), (std::vector<int> { 1 }));
    EXPECT_FLOAT_EQ (f.lane->getMouseDownTime(), 3.5f);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    // Dismissing the menu picks nothing, so once no modal component remains, the texts are
    // unchanged.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_EQ (f.texts(), juce::StringArray ({ "A", "B" }));
}
