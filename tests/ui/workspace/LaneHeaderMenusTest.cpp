/*
 * Tests the popup menus built by each lane header of the waveform work area, and what the chosen
 * results do. A CommandRecorder is registered as the command manager's first target, so command
 * items in those menus get a name, an enabled flag and a tick from it, and any command a header
 * invokes is recorded rather than run. Area builds the work area over the test application's
 * models and flattens a header's menu into text lines, which the tests compare in full. The
 * destructor removes the area first, then detaches the recorder and clears the commands.
 */
#include "models/Identifiers.h"
#include "ui/workspace/WaveformWorkArea.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Answers the commands that the header menus show, and records those performed. */
struct CommandRecorder : public juce::ApplicationCommandTarget
{
    // There is no further target, so a command this recorder does not answer goes nowhere.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (const auto& c : commands)
            ids.add (c.first);
    }

    // Known ids get their listed name under the category "Test". For every id, 0x305026 ("Reset
    // track heights") is made inactive and only 0x30140b ("Auto Play Chords") is ticked, which
    // gives the "(off)" and "*" in the expected Audio and Chords menus.
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        for (const auto& c : commands)
            if (c.first == id)
                info.setInfo (c.second, {}, "Test", 0);
        info.setActive (id != 0x305026); // one disabled command shows as disabled
        info.setTicked (id == 0x30140b);
    }

    // Records every invocation and reports it handled, so performed holds the ids in the order
    // they arrived.
    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);
        return true;
    }

    // Pairs each command id with the text its menu item should show. Lookups scan the whole list,
    // so the order only affects the order of getAllCommands.
    const std::vector<std::pair<juce::CommandID, juce::String>> commands {
        { 0x301020, "Halve BPM" }, { 0x301021, "Double BPM" }, { 0x301022, "Shift Beats Left" },
        { 0x301023, "Shift Beats Right" }, { 0x301026, "Modify bars in loop region" }, { 0x301024, "Edit bar times" },
        { 0x301025, "Edit as fixed bpm" }, { 0x30140a, "Play chord when clicked" }, { 0x30140b, "Auto Play Chords" },
        { 0x305029, "Show Stereo As Mono" }, { 0x30502a, "Show Color BG" }, { 0x305026, "Reset track heights" },
        { 0x305027, "Reset track ordering" }, { 0x200009, "Chord track" }, { 0x301406, "Simplify Chords..." },
    };
    juce::Array<juce::CommandID> performed;
};

/** A work area of the application's models, with the commands of its menus registered. */
struct Area
{
    Area()
    {
        // The recorder is registered and set as the first target before the work area is
        // constructed.
        app.m_commandManager.registerAllCommandsForTarget (&recorder);
        app.m_commandManager.setFirstCommandTarget (&recorder);
        area = std::make_unique<WaveformWorkArea> (layout, &app.m_viewAreaModel, &app.m_transportModel, &app.m_audioThumbnailModel,
                                                   &app.m_beatsModel, &app.m_audioModel, &app.m_stemsModel);
        area->setSize (800, 400);
    }

    // The area is destroyed before the recorder is detached and the commands are cleared, so the
    // next Area starts with an empty command manager.
    ~Area()
    {
        area.reset();
        app.m_commandManager.setFirstCommandTarget (nullptr);
        app.m_commandManager.clearCommands();
    }

    // Linear search by header name. It throws rather than returning a reference to nothing, so a
    // wrong name fails the test.
    TrackHeader& header (const juce::String& name) const
    {
        for (auto* h : area->getHeaders())
            if (h->getHeaderName() == name)
                return *h;
        throw std::runtime_error ("no header " + name.toStdString());
    }

    /** The menu as the header builds it: "id text", "-" for a separator, "*" for a tick, "(off)" when disabled. */
    juce::StringArray menuOf (const juce::String& name) const
    {
        // The header fills a fresh menu, just as it does when its menu opens.
        juce::PopupMenu menu;
        header (name).onPopupMenu (menu);

        juce::StringArray lines;
        // Item ids are printed in hex with no prefix: an id of 0x15 with text "Edit Label-Color
        // Scheme..." becomes "15 Edit Label-Color Scheme...", and the notation items 10, 11 and 12
        // become "a", "b" and "c".
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                lines.add ("-");
            else
                lines.add (juce::String::toHexString (item.itemID) + " " + item.text + (item.isTicked ? " *" : "")
                           + (item.isEnabled ? "" : " (off)"));
        }
        return lines;
    }

    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    CommandRecorder recorder;
    juce::ValueTree layout { "Layout" };
    std::unique_ptr<WaveformWorkArea> area;
};

// The trailing items shared by the Time Sig., Structure, Sub-structure, Notes, Lyric and Chords
// menus.
const juce::StringArray commonItems { "15 Edit Label-Color Scheme...", "14 Refresh Colors for track",
                                      "16 Refresh Colors for ALL tracks", "-", "3 Delete all markers", "4 Hide track" };

// Takes the first array by value and appends the second, leaving the caller's arrays unchanged.
juce::StringArray join (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}
} // namespace

TEST (LaneHeaderMenus, EachHeaderBuildsItsMenu)
{
    Area f;

    EXPECT_EQ (f.menuOf ("Bars"), (juce::StringArray { "301020 Halve BPM", "301021 Double BPM", "301022 Shift Beats Left",
                                                      "301023 Shift Beats Right", "-", "301026 Modify bars in loop region", "-",
                                                      "301024 Edit bar times", "301025 Edit as fixed bpm" }));
    // Every item in the bar lane's menu is a command, so onPopupMenuResult stays unset.
    EXPECT_FALSE (f.header ("Bars").onPopupMenuResult) << "the bar lane's commands need no handler";

    EXPECT_EQ (f.menuOf ("Time Sig."), commonItems);
    EXPECT_EQ (f.menuOf ("Structure"), join ({ "6 Tidy up Sections to bars", "-" }, commonItems));
    EXPECT_EQ (f.menuOf ("Sub-structure"), join ({ "6 Tidy up Sub-sections to bars", "-" }, commonItems));
    EXPECT_EQ (f.menuOf ("Notes"), join ({ "6 Tidy up Notes to Snap setting", "-" }, commonItems));
    EXPECT_EQ (f.menuOf ("Lyric"), join ({ "6 Tidy up Lyrics to Snap setting", "-" }, commonItems));
    EXPECT_EQ (f.menuOf ("Chords"),
               join ({ "a Normal Notation *", "c Roman Notation", "b Nashville Notation", "-", "6 Tidy up chords to Snap setting",
                       "8 Simplify Chords...", "-", "30140a Play chord when clicked", "30140b Auto Play Chords *", "-" },
                     commonItems));
    // The Audio lane has its own menu with only the colour-scheme item in common.
    EXPECT_EQ (f.menuOf ("Audio"), (juce::StringArray { "15 Edit Label-Color Scheme...", "-", "305029 Show Stereo As Mono",
                                                       "30502a Show Color BG", "-", "305026 Reset track heights (off)",
                                                       "305027 Reset track ordering" }));
}

TEST (LaneHeaderMenus, NotationChoiceMovesTheTick)
{
    Area f;
    auto& chords = f.header ("Chords");

    // Results 12, 11 and 10 select notation formats 2, 1 and 0. Each trace expects only the chosen
    // item to carry the tick.
    for (auto [item, format, ticked] : { std::tuple { 12, 2, "c Roman Notation *" }, std::tuple { 11, 1, "b Nashville Notation *" },
                                         std::tuple { 10, 0, "a Normal Notation *" } })
    {
        chords.onPopupMenuResult (item);
        EXPECT_EQ (f.app.m_chordsModel.GetChordNotationFormat(), format);

        const auto menu = f.menuOf ("Chords");
        EXPECT_TRUE (menu.contains (ticked)) << ticked;
        int ticks = 0;
        // "Auto Play Chords" is always ticked by the recorder, so it is left out of the tick
        // count.
        for (const auto& line : menu)
            ticks += line.endsWith (" *") && ! line.contains ("Auto Play") ? 1 : 0;
        EXPECT_EQ (ticks, 1) << ticked;
    }

    // Items a header does not handle, dismissal and command ids change nothing.
    for (auto other : { 0, 8 + 100, 0x30140a })
        f.header ("Structure").onPopupMenuResult (other);
    // 6 is the tidy-up item id, which the time-signature lane does not handle.
    f.header ("Time Sig.").onPopupMenuResult (6);
    EXPECT_EQ (f.app.m_chordsModel.GetChordNotationFormat(), 0);
    // Pumps messages so that a command posted asynchronously would have arrived before the
    // performed list is checked.
    testsupport::pumpMessagesFor (50);
    EXPECT_TRUE (f.recorder.performed.isEmpty());
}

TEST (LaneHeaderMenus, HideAndSimplifyRunAsCommandsAfterTheMenuCloses)
{
    Area f;
    auto& chords = f.header ("Chords");

    // Both results post commands rather than run them, so nothing is recorded until messages are
    // pumped.
    chords.onPopupMenuResult (WaveformWorkArea::hideTrackItem);
    chords.onPopupMenuResult (WaveformWorkArea::simplifyChordsItem);
    EXPECT_TRUE (f.recorder.performed.isEmpty()) << "invoked asynchronously";

    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return f.recorder.performed.size() == 2; }));
    // Hide runs the "Chord track" command 0x200009 and Simplify runs 0x301406, in the order the
    // results were given.
    EXPECT_EQ (f.recorder.performed, (juce::Array<juce::CommandID> { 0x200009, 0x301406 }));
}

TEST (LaneHeaderMenus, DeleteAllEmptiesTheHeadersLaneOnly)
{
    Area f;
    juce::ValueTree notes (IDs::Markers);
    for (double t : { 1.0, 3.0, 5.0 })
        notes.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, t }, { IDs::endTime, t + 1.0 }, { IDs::markerText, "n" } }),
                           nullptr);
    juce::UndoManager undo;
    // The notes model is given the local tree and undo manager, so the deletion can be seen in
    // `notes` itself.
    f.app.m_notesModel.SetTree (notes, &undo);
    ASSERT_EQ (f.area->getNotesTrack()->getNumMarkers(), 3);

    // Delete-all from the Lyric header must leave the notes lane's three markers alone.
    f.header ("Lyric").onPopupMenuResult (WaveformWorkArea::deleteAllMarkersItem);
    EXPECT_EQ (f.area->getNotesTrack()->getNumMarkers(), 3);

    f.header ("Notes").onPopupMenuResult (WaveformWorkArea::deleteAllMarkersItem);
    EXPECT_EQ (f.area->getNotesTrack()->getNumMarkers(), 0);
    // The notes lane's own header empties the very tree passed to SetTree.
    EXPECT_EQ (notes.getNumChildren(), 0);

    // Hands the model a fresh empty tree with no undo manager before the local undo manager goes
    // out of scope.
    f.app.m_notesModel.SetTree (juce::ValueTree (IDs::Markers), nullptr);
}

TEST (LaneHeaderMenus, TidyUpResolvesAutoAndTheSettingBeforeSnapping)
{
    using S = SnappingValue;
    struct Case { S lane; int laneDefault; S bars; int expected; };
    // An explicit lane mode (Beat, None) passes through. UseSetting takes the bars setting, and
    // Auto takes the lane default when it is 7 or the bars setting when the default is 6.
    for (auto c : { Case { S::Auto, 7, S::Bar, 7 },          // the chord lane's own rule
                    Case { S::Auto, 6, S::Beat, (int) S::Beat }, // "Auto" standing for "the setting"
                    Case { S::UseSetting, 6, S::Bar, (int) S::Bar },
                    Case { S::Beat, 7, S::Bar, (int) S::Beat },
                    Case { S::None, 6, S::Bar, (int) S::None } })
        EXPECT_EQ (WaveformWorkArea::resolveTidySnapMode ((int) c.lane, c.laneDefault, (int) c.bars), c.expected)
            << (int) c.lane << " " << c.laneDefault;

    // The lane snaps in one step of its own.
    Area f;
    juce::ValueTree notes (IDs::Markers);
    for (double t : { 1.2, 3.7 })
        notes.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, t }, { IDs::endTime, t + 1.0 }, { IDs::markerText, "n" } }),
                           nullptr);
    juce::UndoManager undo;
    f.app.m_notesModel.SetTree (notes, &undo);
    // The time-signature lane has no tidy-up, so no undo transaction is opened.
    f.header ("Time Sig.").onPopupMenuResult (WaveformWorkArea::tidyUpItem);
    EXPECT_TRUE (undo.getCurrentTransactionName().isEmpty()) << "the time-signature lane has no tidy-up";
    f.header ("Notes").onPopupMenuResult (WaveformWorkArea::tidyUpItem);
    // The notes lane snaps both markers in a single undoable step named "Tidy up timings".
    EXPECT_EQ (undo.getCurrentTransactionName(), "Tidy up timings");
    f.app.m_notesModel.SetTree (juce::ValueTree (IDs::Markers), nullptr);
}
