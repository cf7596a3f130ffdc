/*
 * Exercises the marker label-set (colour scheme) editor. The SchemeEditorTest fixture fills the
 * application's section label set with chosen entries. It then builds an editor with no window,
 * wired to a scripted prompt service and a per-test output folder. Tests drive the editor three
 * ways: through its row model's popup menu, through the static handleMenuResult entry point, and
 * through the modal dialog from ShowModalState, checking the set's tree, files on disk and the
 * prompts raised. open() must run before names() or any use of editor, because both read the set
 * and editor it fills in.
 */
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/settings/MarkerLabelSetEditor.h"
#include "ui/settings/MarkerSetListboxItem.h"
#include "ui/tracks/MarkerTrack.h"
#include "ui/workspace/WaveformWorkArea.h"

#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Entries = std::vector<std::pair<juce::String, juce::String>>;

// Builds a ListBox-style selection with one single-row range per index, so { 2, 4 } becomes [2,3)
// and [4,5) rather than the span 2..4.
juce::SparseSet<int> rows (std::initializer_list<int> indices)
{
    juce::SparseSet<int> set;
    for (auto i : indices)
        set.addRange ({ i, i + 1 });
    return set;
}

/** The text and enabled state of a menu item (searched in sub-menus too); empty text when absent. */
std::pair<juce::String, bool> menuItem (const juce::PopupMenu& menu, int id)
{
    // The true flag makes the iterator walk into sub-menus. Items that own a sub-menu are skipped
    // so a sub-menu header cannot match the id. An absent item yields { "", false }, so a check
    // for "disabled" also passes when the item is missing.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id && it.getItem().subMenu == nullptr)
            return { it.getItem().text, it.getItem().isEnabled };
    return {};
}

/** The application's section scheme with the given entries, edited by an editor without a window. */
struct SchemeEditorTest : ::testing::Test
{
    // The default look and feel is switched to the app's, so components the editor creates pick up
    // its colours. The app's alert service is pointed at the scripted prompts so no real dialog
    // can block a test.
    SchemeEditorTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&app.app->m_lookAndFeel);
        app.app->m_alerts = &prompts;
    }

    // The editor goes first, while the set and look and feel it uses still exist. The set outlives
    // the fixture inside the app, so its pointer to the prompts member is cleared before that
    // member is destroyed. The look and feel is reset before the app that owns it goes away.
    ~SchemeEditorTest() override
    {
        editor.reset();
        if (set != nullptr)
            set->SetPromptService (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Replaces the contents of the app's section set instead of making a new set, so settings and
    // lanes that refer to it see the entries. Calling it again swaps both the contents and the
    // editor. The editor gets no lane (nullptr). m_labelSetsDir makes choosers and quick import
    // start in the test folder.
    void open (const Entries& entries)
    {
        set = app.app->m_labelSets.m_sectionSet;
        ASSERT_NE (set, nullptr);
        // A tree of the set's own type holds one Label child per entry, with name and colour as
        // given; CopyFrom then loads it into the set.
        juce::ValueTree tree (set->GetTree().getType());
        for (const auto& [name, colour] : entries)
            tree.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, name }, { IDs::color, colour } }), nullptr);
        set->CopyFrom (tree);
        set->SetPromptService (&prompts);

        editor = std::make_unique<MarkerLabelSetEditor> (set, nullptr);
        editor->m_prompts = &prompts;
        editor->m_labelSetsDir = folder;
    }

    // Reads the set's tree directly, so the result reflects undo, menu actions and typing done
    // through the editor.
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& entry : set->GetTree())
            result.add (entry[IDs::name].toString());
        return result;
    }

    testsupport::ScopedApp app;
    ScriptedPromptService prompts;
    // The folder that holds every scheme file the tests write or read; the editor is pointed at it
    // in open().
    juce::File folder = testsupport::freshOutputFolder ("schemes");
    std::shared_ptr<MarkerLabelSet> set;
    std::unique_ptr<MarkerLabelSetEditor> editor;
};

// Shared three-label scheme. Later tests expect a marker text of "Verse 1" to take the Verse*
// colour and "Chorus 2" the Chorus* colour.
const Entries threeLabels { { "<default>", "FFE4E4E4" }, { "Verse*", "FF64C864" }, { "Chorus*", "FFC86464" } };
} // namespace

//==============================================================================
TEST (MarkerSetListboxData, NewLabelsAreNumberedOneAboveTheHighestColourNumber)
{
    // Each case lists existing names and the expected new name. The number is one above the
    // highest found after the exact prefix "<color ". For example, { "<color 3>", "<color 10>",
    // "<colorX12>" } has 10 as its highest readable number, so the result is "<color 11>".
    // Likewise "<color 7abc>" reads as 7, giving 8.
    struct Case { std::vector<juce::String> names; const char* expected; };
    const Case cases[] = {
        { {}, "<color 1>" },
        { { "Intro", "<default>" }, "<color 1>" },
        { { "<color 3>", "<color 10>", "<colorX12>" }, "<color 11>" }, // the third lacks the blank
        { { "<color 12>" }, "<color 13>" },
        { { "<color >" }, "<color 1>" },   // no digits read as 0
        { { "<Color 5>" }, "<color 1>" },  // the prefix is case-sensitive
        { { "<color 7abc>" }, "<color 8>" },
    };

    // The joined names are streamed on failure so the failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ (MarkerSetListboxData::nextLabelName (c.names), c.expected) << juce::StringArray (c.names.data(), (int) c.names.size()).joinIntoString ("|");
}

// With rows 2 and 4 selected, list-menu id 1 inserts before the first selected row. The new row
// lands at index 2, stores its colour as "0xFFFFFFFF" and becomes the only selected row.
TEST_F (SchemeEditorTest, AddNewInsertsAtTheSelectionOrAtTheEndFromTheListAndAtTheTopFromTheEditorMenu)
{
    open ({ { "A", "FF000001" }, { "B", "FF000002" }, { "C", "FF000003" }, { "D", "FF000004" }, { "E", "FF000005" } });
    auto& model = editor->getRowModel();

    EXPECT_TRUE (model.handlePopupMenuResult (1, rows ({ 2, 4 })));
    EXPECT_EQ (names().joinIntoString (","), "A,B,<color 1>,C,D,E");
    EXPECT_EQ (set->GetTree().getChild (2)[IDs::color].toString(), "0xFFFFFFFF");
    EXPECT_EQ (editor->getListBox().getSelectedRows(), rows ({ 2 }));

    // With nothing selected the new label is appended, index 6 of now seven rows. It is numbered 2
    // because "<color 1>" exists.
    EXPECT_TRUE (model.handlePopupMenuResult (1, {}));
    EXPECT_EQ (names()[6], "<color 2>");
    EXPECT_EQ (editor->getListBox().getSelectedRows(), rows ({ 6 }));

    // The editor's own menu always inserts at the top; it is "<color 3>" since 1 and 2 are taken.
    editor->getListBox().deselectAllRows();
    MarkerLabelSetEditor::handleMenuResult (MarkerLabelSetEditor::menuAddNew, editor.get());
    EXPECT_EQ (names()[0], "<color 3>");
    EXPECT_TRUE (editor->getListBox().getSelectedRows().isEmpty()); // the editor's menu clears it afterwards

    // An id the list menu does not know is reported as unhandled and changes nothing, leaving
    // eight rows.
    EXPECT_FALSE (model.handlePopupMenuResult (99, {}));
    EXPECT_EQ (names().size(), 8);
}

// An empty scheme still builds a list menu. Delete (id 2) is disabled, and adding then numbers
// from 1.
TEST_F (SchemeEditorTest, AnEmptySchemeGetsColourOneAndOffersNoDeletion)
{
    open ({});
    juce::PopupMenu menu;
    editor->getRowModel().addPopupMenuItems (menu, {});
    EXPECT_FALSE (menuItem (menu, 2).second);

    editor->getRowModel().addNewLabel (-1);
    EXPECT_EQ (names(), juce::StringArray ("<color 1>"));
}

// Deleting every selected row leaves the first label in place. The whole deletion is undone by a
// single undo() on the row model's undo manager.
TEST_F (SchemeEditorTest, DeletingEveryRowKeepsTheFirstAndIsOneUndoStep)
{
    open ({ { "A", "FF000001" }, { "B", "FF000002" } });
    auto& model = editor->getRowModel();

    EXPECT_TRUE (model.handlePopupMenuResult (2, rows ({ 0, 1 })));
    EXPECT_EQ (names(), juce::StringArray ("A"));

    model.m_undoManager.undo();
    EXPECT_EQ (names().joinIntoString (","), "A,B");

    // A scheme of one label: neither menu offers deletion, and asking anyway deletes nothing.
    open ({ { "Only", "FF000001" } });
    // The selection is set on the list box for the editor's menu. The list menu gets its selection
    // passed in directly.
    editor->getListBox().selectRow (0);
    juce::PopupMenu listMenu;
    editor->getRowModel().addPopupMenuItems (listMenu, rows ({ 0 }));
    EXPECT_FALSE (menuItem (listMenu, 2).second);
    EXPECT_FALSE (menuItem (editor->buildMenu(), MarkerLabelSetEditor::menuDelete).second);
    MarkerLabelSetEditor::handleMenuResult (MarkerLabelSetEditor::menuDelete, editor.get());
    EXPECT_EQ (names(), juce::StringArray ("Only"));
}

// Id 2 reads "Delete items" when the selection spans more than one row, and is disabled with no
// selection; "Add new..." (id 1) is enabled in every case.
TEST_F (SchemeEditorTest, DeleteItemTextFollowsTheSelectionSpan)
{
    open (threeLabels);
    struct Case { std::initializer_list<int> selected; const char* text; bool enabled; };
    for (const auto& c : { Case { {}, "Delete item", false }, Case { { 1 }, "Delete item", true },
                           Case { { 0, 2 }, "Delete items", true }, Case { { 1, 2 }, "Delete items", true } })
    {
        juce::PopupMenu menu;
        editor->getRowModel().addPopupMenuItems (menu, rows (c.selected));
        const auto [text, enabled] = menuItem (menu, 2);
        EXPECT_EQ (text, c.text);
        EXPECT_EQ (enabled, c.enabled) << text;
        EXPECT_EQ (menuItem (menu, 1), std::make_pair (juce::String ("Add new..."), true));
    }
    // The span runs from the first to the last selected row inclusive: rows 2 and 5 give 5 - 2 + 1
    // = 4, ignoring the gap.
    EXPECT_EQ (MarkerSetListboxData::selectionSpan (rows ({ 2, 5 })), 4);
}

//==============================================================================
TEST (MarkerSetListboxData, ColourOperationValues)
{
    // Each case pairs a computed colour with its expected ARGB. The offsets are clamped, so 1.5 on
    // black gives pure white and -1.0 on white gives pure black.
    struct Case { const char* what; juce::Colour result; juce::uint32 expected; };
    const Case cases[] = {
        { "darken white", MarkerSetListboxData::subdued (juce::Colours::white, -0.1f), 0xFFE4E4E4 },
        { "lighten black", MarkerSetListboxData::subdued (juce::Colours::black, 0.2f), 0xFF333333 },
        { "full white", MarkerSetListboxData::subdued (juce::Colours::black, 1.5f), 0xFFFFFFFF },
        { "full black", MarkerSetListboxData::subdued (juce::Colours::white, -1.0f), 0xFF000000 },
        { "saturated stays", MarkerSetListboxData::strengthenPaleColour (juce::Colour (0xFFFF0000)), 0xFFFF0000 },
        { "black lifted", MarkerSetListboxData::strengthenPaleColour (juce::Colour (0xFF000000)), 0xFF666666 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.result.getARGB(), c.expected) << c.what << " gave " << c.result.toDisplayString (true);

    // Hues advance by 0.618034 and wrap at 1.0: 0.118034 + 0.618034 = 0.736068, then 1.354102
    // wraps to 0.354102. Saturation follows the 0.5 argument and brightness is 0.95.
    const auto golden = MarkerSetListboxData::goldenRatioColours (3, 0.5);
    const float hues[] = { 0.118034f, 0.736068f, 0.354102f };
    ASSERT_EQ (golden.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (golden[(size_t) i], juce::Colour (hues[i], 0.5f, 0.95f, (juce::uint8) 255)) << i;

    // A pale colour gets more saturation and brightness, then a white wash.
    const auto pale = juce::Colour (0xFF808070);
    const auto expected = pale.withSaturation (pale.getSaturation() * 1.4f)
                              .withBrightness (juce::jmin (1.0f, pale.withSaturation (pale.getSaturation() * 1.4f).getBrightness() * 1.5f))
                              .overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 102));
    EXPECT_EQ (MarkerSetListboxData::strengthenPaleColour (pale), expected);
}

TEST_F (SchemeEditorTest, MenuColourOperationsRecolourEveryLabel)
{
    open (threeLabels);

    // Generation recolours all three labels. Each consecutive hue step is taken modulo 1 after
    // adding 1.0, so a wrap from 0.9 to 0.5 still reads as +0.6.
    MarkerLabelSetEditor::handleMenuResult (MarkerLabelSetEditor::menuGenerate, editor.get());
    auto colours = set->GetColours();
    ASSERT_EQ (colours.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (colours[i].getSaturation(), 0.5f, 0.01f);
        EXPECT_NEAR (colours[i].getBrightness(), 0.95f, 0.01f);
        if (i > 0)
        {
            const auto step = std::fmod (colours[i].getHue() - colours[i - 1].getHue() + 1.0f, 1.0f);
            EXPECT_NEAR (step, 0.618034f, 0.01f) << i;
        }
    }

    // Darken on white matches subdued (white, -0.1), that is 0xFFE4E4E4. More saturation is
    // checked on the one colour that has saturation: a black overlay of alpha 26, then saturation
    // times 1.4.
    set->SetColours ({ juce::Colours::white, juce::Colours::black, juce::Colour (0xFF804020) });
    MarkerLabelSetEditor::handleMenuResult (MarkerLabelSetEditor::menuDarken, editor.get());
    EXPECT_EQ (set->GetColours()[0].getARGB(), 0xFFE4E4E4u);
    MarkerLabelSetEditor::handleMenuResult (MarkerLabelSetEditor::menuMoreSaturation, editor.get());
    EXPECT_EQ (set->GetColours()[2], juce::Colour (0xFF804020).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 26))
                                          .withMultipliedSaturation (1.4f));
}

TEST_F (SchemeEditorTest, CoverColoursNeedACoverAndRecolourOnlyAsManyLabelsAsThePaletteHas)
{
    open (threeLabels);
    auto& lookAndFeel = app.app->m_lookAndFeel;
    // With both palettes empty, generateColors (2) has no cover colours to use and leaves the
    // scheme as it was. It still fills the waveform palette.
    lookAndFeel.m_coverColours.clear();
    lookAndFeel.m_waveformColours.clear();
    const auto before = set->GetColours();

    editor->getRowModel().generateColors (2);
    EXPECT_EQ (set->GetColours(), before);
    EXPECT_FALSE (lookAndFeel.m_waveformColours.empty()); // made for the waveform meanwhile

    // Only two cover colours exist, so only labels 0 and 1 change. The grey goes through
    // strengthenPaleColour, the saturated blue arrives as given, and label 2 keeps its colour.
    lookAndFeel.m_coverColours = { juce::Colour (0xFF0000FF), juce::Colour (0xFF808080) };
    editor->getRowModel().generateColors (2);
    const auto after = set->GetColours();
    EXPECT_EQ (after[0], juce::Colour (0xFF0000FF));
    EXPECT_EQ (after[1], MarkerSetListboxData::strengthenPaleColour (juce::Colour (0xFF808080)));
    EXPECT_EQ (after[2], before[2]);
}

//==============================================================================
TEST_F (SchemeEditorTest, ImportingAllSchemesChecksTheFileAndRemembersTheFolderOnlyOnSuccess)
{
    open (threeLabels);
    // Index 0 of the remembered folders is checked for imports; index 1 is used for exports below.
    auto& folders = app.app->m_labelSets.m_lastFolders;

    const auto single = folder.getChildFile ("single.mset");
    // Three inputs are written: a single scheme, the whole collection of schemes, and a truncated
    // XML file.
    ASSERT_TRUE (editor->exportTree (set->GetTree(), single));
    const auto all = folder.getChildFile ("all.mset");
    ASSERT_TRUE (editor->exportTree (app.app->m_labelSets.getTree(), all));
    const auto broken = folder.getChildFile ("broken.mset");
    ASSERT_TRUE (broken.replaceWithText ("<MarkerLabelSets><oops"));

    set->SetColours ({ juce::Colours::red });
    const auto edited = set->GetColours();
    struct Case { juce::File file; const char* title; };
    // Both bad files are rejected with their own prompt title. The colours keep the red edit and
    // no import folder is remembered. The Ok answer is scripted before each attempt.
    for (const auto& c : { Case { single, "Invalid data file" }, Case { broken, "Error reading file" } })
    {
        prompts.answerWith ("Ok");
        EXPECT_FALSE (editor->importAllSchemes (c.file));
        ASSERT_FALSE (prompts.questions().empty());
        EXPECT_EQ (prompts.questions().back().title, c.title);
        EXPECT_EQ (set->GetColours(), edited);
        EXPECT_TRUE (folders[0].isEmpty());
    }
    EXPECT_EQ (prompts.questions().front().message, "The selected file doesn't contain the Label-Color schemes for ALL tracks.");

    // The collection was exported before the red edit, so importing it restores the <default>
    // colour 0xFFE4E4E4 and remembers the folder.
    EXPECT_TRUE (editor->importAllSchemes (all));
    EXPECT_EQ (set->GetColours()[0], juce::Colour (0xFFE4E4E4));
    EXPECT_EQ (folders[0], folder.getFullPathName());
    // Zero unexpected questions means every prompt raised was covered by a scripted answer.
    EXPECT_EQ (prompts.unexpectedQuestions(), 0);
}

TEST_F (SchemeEditorTest, ExportAddsTheExtensionAsksBeforeOverwritingAndReportsAFailedWrite)
{
    open (threeLabels);
    auto& exportFolder = app.app->m_labelSets.m_lastFolders[1];

    // A folder that does not exist cannot be written to.
    prompts.answerWith ("Ok");
    // Writing under a folder that does not exist fails with an "Export failed" prompt and leaves
    // the export folder unset.
    EXPECT_FALSE (editor->exportTree (set->GetTree(), folder.getChildFile ("missing").getChildFile ("x")));
    ASSERT_EQ (prompts.questions().size(), 1u);
    EXPECT_EQ (prompts.questions()[0].title, "Export failed");
    EXPECT_TRUE (exportFolder.isEmpty());

    // A name without extension gets ".mset" appended. The file's root tag is the set tree's type,
    // and the folder is remembered on success.
    EXPECT_TRUE (editor->exportTree (set->GetTree(), folder.getChildFile ("mine")));
    const auto written = folder.getChildFile ("mine.mset");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_TRUE (juce::parseXML (written)->getTagName() == set->GetTree().getType().toString());
    EXPECT_EQ (exportFolder, folder.getFullPathName());

    exportFolder.clear();
    set->SetColours ({ juce::Colours::red });
    // The name clashes with the file just written, so the editor asks first. Cancel keeps the old
    // file, with no red ffff0000, and remembers no folder.
    prompts.answerWith ("Cancel");
    EXPECT_FALSE (editor->exportTree (set->GetTree(), folder.getChildFile ("mine")));
    EXPECT_EQ (prompts.questions().back().title, "File already exists");
    EXPECT_FALSE (written.loadFileAsString().containsIgnoreCase ("ffff0000"));
    EXPECT_TRUE (exportFolder.isEmpty());

    prompts.answerWith ("Overwrite");
    // A path that already carries the extension is asked about too; answering Overwrite writes the
    // red colour.
    EXPECT_TRUE (editor->exportTree (set->GetTree(), written));
    EXPECT_TRUE (written.loadFileAsString().containsIgnoreCase ("ffff0000"));
    EXPECT_EQ (prompts.unexpectedQuestions(), 0);
}

TEST_F (SchemeEditorTest, MenuImportAndExportUseTheChooserAndTheRememberedFolders)
{
    open (threeLabels);
    juce::StringArray asked;
    juce::File answer;
    // m_chooseFile stands in for the file chooser. It records title, start folder and mode, and
    // returns whatever answer holds at the time.
    editor->m_chooseFile = [&] (const juce::String& title, const juce::File& start, bool forSaving)
    {
        asked.add (title + "|" + start.getFullPathName() + "|" + (forSaving ? "save" : "open"));
        return answer;
    };

    answer = folder.getChildFile ("exported");
    MarkerLabelSetEditor::handleMenuResult (MarkerLabelSetEditor::menuExport, editor.get());
    EXPECT_TRUE (folder.getChildFile ("exported.mset").existsAsFile());

    set->SetColours ({ juce::Colours::red });
    answer = folder.getChildFile ("exported.mset");
    MarkerLabelSetEditor::handleMenuResult (MarkerLabelSetEditor::menuImport, editor.get());
    EXPECT_EQ (set->GetColours()[0], juce::Colour (0xFFE4E4E4));

    // An empty File is the chooser's cancel, so import-all reads nothing and raises no prompt.
    answer = juce::File();
    MarkerLabelSetEditor::handleMenuResult (MarkerLabelSetEditor::menuImportAll, editor.get());

    const auto f = folder.getFullPathName();
    ASSERT_EQ (asked.size(), 3);
    EXPECT_EQ (asked[0], "Export Marker Track Label-Color Scheme|" + f + "|save");
    EXPECT_EQ (asked[1], "Import Marker track Label-Color Scheme...|" + f + "|open");
    EXPECT_EQ (asked[2], "Import Marker Track Label-Color Scheme...|" + f + "|open");
    EXPECT_EQ (prompts.unexpectedQuestions(), 0);
}

TEST_F (SchemeEditorTest, QuickImportListsSortedSchemeFilesAndKeepsTheListWhenTheFolderIsGone)
{
    open (threeLabels);
    // Quick import lists the .mset files in this sub-folder of m_labelSetsDir.
    editor->m_quickImportFolder = "Sections";

    auto quick = editor->buildMenu();
    // Without the sub-folder the menu has only a disabled placeholder at id 1000.
    EXPECT_EQ (menuItem (quick, 1000), std::make_pair (juce::String ("No Label-Color scheme files found"), false));

    const auto sub = folder.getChildFile ("Sections");
    ASSERT_TRUE (sub.createDirectory());
    ASSERT_TRUE (editor->exportTree (set->GetTree(), sub.getChildFile ("beta.mset")));
    ASSERT_TRUE (editor->exportTree (set->GetTree(), sub.getChildFile ("Alpha.mset")));
    ASSERT_TRUE (sub.getChildFile ("notes.txt").replaceWithText ("x"));

    // Ids start at 1000 in case-insensitive name order, so "Alpha" precedes "beta". Extensions are
    // dropped and the .txt file is not listed.
    quick = editor->buildMenu();
    EXPECT_EQ (menuItem (quick, 1000).first, "Alpha");
    EXPECT_EQ (menuItem (quick, 1001).first, "beta");
    EXPECT_TRUE (menuItem (quick, 1002).first.isEmpty());

    // After the folder is deleted, a rebuilt menu still offers the list read earlier.
    ASSERT_TRUE (sub.deleteRecursively());
    quick = editor->buildMenu();
    EXPECT_EQ (menuItem (quick, 1001).first, "beta");
}

TEST_F (SchemeEditorTest, ResetAsksFirstAndADeclinedResetChangesNothing)
{
    open (threeLabels);
    set->SetColours ({ juce::Colours::red });
    const auto before = set->GetTree().createCopy();

    // The reset confirmation is declined, so the tree must stay equivalent to the copy taken after
    // the red edit.
    prompts.answerWith ("Cancel");
    MarkerLabelSetEditor::handleMenuResult (MarkerLabelSetEditor::menuReset, editor.get());

    ASSERT_EQ (prompts.questions().size(), 1u);
    EXPECT_TRUE (prompts.questions()[0].message.contains ("Cancel in this editor will not undo it"));
    EXPECT_TRUE (set->GetTree().isEquivalentTo (before));
}

//==============================================================================
TEST_F (SchemeEditorTest, RowsBindToTheirEntriesAndTypedTextIsNotAnUndoStep)
{
    open (threeLabels);
    // At 300 x 400 the menu button is 24 px square ending at x = 290. The list fills 8..292
    // between y = 36 and 360, and the toggle sits at y = 367 with height 23, ending at 390.
    editor->setSize (300, 400);
    EXPECT_EQ (editor->getMenuButton().getBounds(), juce::Rectangle<int> (266, 9, 24, 24));
    EXPECT_EQ (editor->getListBox().getParentComponent()->getBounds(), juce::Rectangle<int> (8, 36, 284, 324));
    EXPECT_EQ (editor->getApplyToggle().getBounds(), juce::Rectangle<int> (8, 367, 284, 23));

    auto* item = dynamic_cast<MarkerSetListboxItem*> (editor->getListBox().getComponentForRowNumber (1));
    ASSERT_NE (item, nullptr);
    // A row splits into a 142-px label, then a 2-px gap, then a 138-px colour cell inset 2 px
    // vertically in the 28-px row.
    EXPECT_EQ (item->getLabel().getBounds(), juce::Rectangle<int> (0, 0, 142, 28));
    EXPECT_EQ (item->getColourCell().getBounds(), juce::Rectangle<int> (144, 2, 138, 24));
    EXPECT_EQ (item->getLabel().getText(), "Verse*");
    EXPECT_EQ (item->getColourCell().getValue().toString(), "FF64C864");

    // Typing and colour edits reach the tree at once but go around the row model's undo manager,
    // so nothing can be undone.
    item->getLabel().setText ("Bridge", juce::sendNotificationSync);
    item->getColourCell().getValue() = "FF0000FF";
    EXPECT_EQ (set->GetTree().getChild (1)[IDs::name].toString(), "Bridge");
    EXPECT_EQ (set->GetTree().getChild (1)[IDs::color].toString(), "FF0000FF");
    EXPECT_FALSE (editor->getRowModel().m_undoManager.canUndo());

    // Binding to a row past the end shows an empty label, and a cell value that readColour falls
    // back on. The tree keeps three children, so binding never creates entries.
    item->bindToRow (7);
    EXPECT_TRUE (item->getLabel().getText().isEmpty());
    EXPECT_EQ (ColorEditorComponent::readColour (item->getColourCell().getValue(), juce::Colour (0xFFFFFFE0)), juce::Colour (0xFFFFFFE0));
    EXPECT_EQ (set->GetTree().getNumChildren(), 3);
}

TEST_F (SchemeEditorTest, ConfirmingCallsTheCloseHandlerWithTheToggleState)
{
    open (threeLabels);
    int calls = 0;
    // The handler gets the dialog result, the toggle state and the raw set pointer; the toggle is
    // cleared first so apply must arrive as false.
    editor->m_closeHandler = [&] (int result, bool apply, MarkerLabelSet* labelSet)
    {
        ++calls;
        EXPECT_EQ (result, 1);
        EXPECT_FALSE (apply);
        EXPECT_EQ (labelSet, set.get());
    };
    editor->getApplyToggle().setToggleState (false, juce::dontSendNotification);
    editor->dialogClosed (1);
    EXPECT_EQ (calls, 1);
}

TEST_F (SchemeEditorTest, ConfirmingRecoloursTheLaneOnlyWithTheToggleOn)
{
    open (threeLabels);
    juce::UndoManager undo;
    juce::ValueTree markers (IDs::Sections);
    // The marker starts black so a recolour is visible. Its text "Verse 1" matches the Verse*
    // label of threeLabels.
    markers.appendChild (juce::ValueTree (IDs::Marker, { { IDs::markerText, "Verse 1" }, { IDs::markerColor, "ff000000" } }), nullptr);
    MarkerTrack lane (&undo);
    lane.setMarkersTree (markers);
    editor = std::make_unique<MarkerLabelSetEditor> (set, &lane);

    editor->getApplyToggle().setToggleState (false, juce::dontSendNotification);
    editor->dialogClosed (1);
    EXPECT_EQ (markers.getChild (0)[IDs::markerColor].toString(), "ff000000");

    editor->getApplyToggle().setToggleState (true, juce::dontSendNotification);
    // With the toggle on, confirming writes the Verse* colour to the lane's marker, in lower case.
    editor->dialogClosed (1);
    EXPECT_EQ (markers.getChild (0)[IDs::markerColor].toString(), "ff64c864");
}

//==============================================================================
TEST_F (SchemeEditorTest, CancelInTheDialogRestoresTheSchemeAndTheWindowShowsTheRows)
{
    open (threeLabels);
    // The fixture's editor is dropped so only the dialog's editor edits the set; the copy marks
    // the state the dialog opens with.
    editor.reset();
    const auto atOpening = set->GetTree().createCopy();

    // The returned window holds a DialogPanelWithOkClose whose content is the editor, sized 320 x
    // 470.
    auto* window = MarkerLabelSetEditor::ShowModalState ("Section Label-Color Scheme Editor", set, nullptr, nullptr, {}, nullptr, {});
    ASSERT_NE (window, nullptr);
    juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);
    auto* panel = dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);
    auto* dialogEditor = dynamic_cast<MarkerLabelSetEditor*> (&panel->getContent());
    ASSERT_NE (dialogEditor, nullptr);
    EXPECT_EQ (panel->getWidth(), 320);
    EXPECT_EQ (panel->getHeight(), 470);

    MarkerLabelSetEditor::handleMenuResult (MarkerLabelSetEditor::menuGenerate, dialogEditor);
    dialogEditor->getRowModel().addNewLabel (-1);
    dialogEditor->getListBox().selectRow (1);
    EXPECT_FALSE (set->GetTree().isEquivalentTo (atOpening));
    testsupport::pumpMessagesFor (100);
    testsupport::saveSnapshot (*window, "MarkerLabelSetEditor_Dialog");

    // Cancel closes the window asynchronously. The SafePointer turns null when it is deleted, and
    // by then generation, the added row and the selection change must all be rolled back.
    panel->getCancelButton().triggerClick();
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return safeWindow == nullptr; }, 30000));
    EXPECT_TRUE (set->GetTree().isEquivalentTo (atOpening));
}

namespace
{
juce::MouseEvent clickAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods)
{
    // A synthetic event whose target and originator are both c. It uses the given position and
    // buttons, pressure 1 and one click.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

TEST_F (SchemeEditorTest, ClicksOnARowsCellsSelectTheRowAndARightClickOpensTheListMenuNotTheColourPopup)
{
    open (threeLabels);
    editor->setSize (300, 400);
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& list = editor->getListBox();

    auto* item = dynamic_cast<MarkerSetListboxItem*> (list.getComponentForRowNumber (1));
    ASSERT_NE (item, nullptr);
    auto& cell = item->getColourCell();

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // A right press on the colour cell selects the row and opens the list's popup menu instead of
    // the cell's colour popup. The wait succeeds once dismissAllActiveMenus reports that it closed
    // an open menu.
    cell.mouseDown (clickAt (cell, { 5, 5 }, right));
    EXPECT_TRUE (list.isRowSelected (1));
    EXPECT_FALSE (cell.isPopupActive());
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 30000));
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (cell.getCallOutBox(), nullptr);

    auto& label = dynamic_cast<MarkerSetListboxItem*> (list.getComponentForRowNumber (2))->getLabel();
    // A single left click on the name label moves the selection to row 2 without starting an edit.
    label.mouseDown (clickAt (label, { 5, 5 }, left));
    label.mouseUp (clickAt (label, { 5, 5 }, left));
    EXPECT_TRUE (list.isRowSelected (2));
    EXPECT_FALSE (list.isRowSelected (1));
    EXPECT_FALSE (label.isBeingEdited()); // a single click never edits

    auto& cell0 = dynamic_cast<MarkerSetListboxItem*> (list.getComponentForRowNumber (0))->getColourCell();
    // A left press on a colour cell selects its row and opens the call-out box asynchronously,
    // hence the wait; it is hidden before the editor leaves the desktop.
    cell0.mouseDown (clickAt (cell0, { 5, 5 }, left));
    EXPECT_TRUE (list.isRowSelected (0));
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return cell0.getCallOutBox() != nullptr; }, 30000));
    cell0.hidePopup();
    testsupport::pumpMessagesFor (50);
    editor->removeFromDesktop();
}

TEST_F (SchemeEditorTest, TheNextOpeningRestoresTheWindowSizeAndTheToggleWithinTheLimits)
{
    // Settings are written under the test folder so window positions from one opening reach the
    // next without touching real settings.
    juce::PropertiesFile::Options options;
    makeSettingsFileOptions (options);
    options.folderName = folder.getChildFile ("settings").getFullPathName();
    app.app->m_settings = std::make_unique<AppSettings> (options);
    open (threeLabels);
    editor.reset();

    auto openDialog = [&]
    {
        auto* window = MarkerLabelSetEditor::ShowModalState ("Section Label-Color Scheme Editor", set, nullptr, nullptr, {}, nullptr, {});
        auto* panel = window != nullptr ? dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent()) : nullptr;
        return std::make_pair (window, panel);
    };
    auto closeWithOk = [] (juce::DialogWindow* window, DialogPanelWithOkClose* panel)
    {
        juce::Component::SafePointer<juce::DialogWindow> safe (window);
        panel->getOkButton().triggerClick();
        return testsupport::pumpMessagesUntil ([&] { return safe == nullptr; }, 30000);
    };

    auto [window, panel] = openDialog();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (dynamic_cast<MarkerLabelSetEditor&> (panel->getContent()).getApplyToggle().getToggleState());
    auto* constrainer = window->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The constrainer's limits are packed into a Rectangle only to compare all four at once: at
    // least 200 x 300, at most 600 x 1000.
    EXPECT_EQ (juce::Rectangle<int> (constrainer->getMinimumWidth(), constrainer->getMinimumHeight(),
                                     constrainer->getMaximumWidth(), constrainer->getMaximumHeight()),
               juce::Rectangle<int> (200, 300, 600, 1000));

    // 420 x 640 lies inside the limits, so it is kept. Closing with OK stores the bounds under
    // "LabelSetEditor" and the toggle under "LabelSetEditor.ApplyColors".
    window->setSize (420, 640);
    dynamic_cast<MarkerLabelSetEditor&> (panel->getContent()).getApplyToggle().setToggleState (false, juce::dontSendNotification);
    ASSERT_TRUE (closeWithOk (window, panel));
    EXPECT_TRUE (app.app->m_settings->m_windowPos["LabelSetEditor"].toString().isNotEmpty());
    EXPECT_FALSE ((bool) app.app->m_settings->m_windowPos["LabelSetEditor.ApplyColors"]);

    std::tie (window, panel) = openDialog();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (window->getWidth(), 420);
    EXPECT_EQ (window->getHeight(), 640);
    EXPECT_FALSE (dynamic_cast<MarkerLabelSetEditor&> (panel->getContent()).getApplyToggle().getToggleState());
    EXPECT_TRUE (closeWithOk (window, panel));
}

namespace
{
// Adapts a bare MarkerTrack to ExtraMarkerTrack so it can be added to a work area as a reference
// lane.
struct LaneHolder : ExtraMarkerTrack
{
    juce::Component* getTrack() override { return lane.get(); }
    std::unique_ptr<MarkerTrack> lane;
};
} // namespace

TEST_F (SchemeEditorTest, RefreshingAllLanesRecoloursTheWorkAreasLanesOnlyWithAnOpenSong)
{
    open (threeLabels);
    juce::UndoManager undo;
    juce::ValueTree markers (IDs::Sections);
    markers.appendChild (juce::ValueTree (IDs::Marker, { { IDs::markerText, "Chorus 2" }, { IDs::markerColor, "ff000000" } }), nullptr);
    auto holder = std::make_shared<LaneHolder>();
    holder->lane = std::make_unique<MarkerTrack> (&undo);
    holder->lane->setMarkersTree (markers);
    // The lane gets the section set, so a refresh can look up "Chorus 2" in it.
    holder->lane->setLabelSet (set);

    auto& a = *app.app;
    juce::ValueTree layout ("Layout");
    WaveformWorkArea workArea (layout, &a.m_viewAreaModel, &a.m_transportModel, &a.m_audioThumbnailModel, &a.m_beatsModel,
                               &a.m_audioModel, &a.m_stemsModel);
    workArea.addReferenceTrack (holder, "Sections");
    EXPECT_EQ (WaveformWorkArea::getActive(), &workArea);

    // Called with no arguments, the refresh finds no open song and leaves the marker black.
    MarkerLabelSetEditor::refreshAllTrackColors(); // no song is open
    EXPECT_EQ (markers.getChild (0)[IDs::markerColor].toString(), "ff000000");

    // Given the work area and an undo manager, the refresh writes the Chorus* colour to the lane's
    // marker. The lane is removed again before holder and workArea go out of scope.
    MarkerLabelSetEditor::refreshAllTrackColors (&workArea, &undo);
    EXPECT_EQ (markers.getChild (0)[IDs::markerColor].toString(), "ffc86464");
    workArea.removeReferenceTrack (holder.get());
}
