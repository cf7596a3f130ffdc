/*
 * Tests the draggable extended list box through a TestContent model whose rows live in the
 * content's m_rows tree, each named "Row n" after its index at creation. ExtListboxDraggable hosts
 * the list, and order() reads the rows back as their creation indices, so "0,1,2,3,4" means
 * nothing moved. Drops are simulated by building a row component and calling its drag callbacks
 * directly, and every move or delete is checked against content.m_undoManager for a single undo
 * step. Menu and snapshot tests need the host on the desktop and pumped messages, because menus
 * and painting run through the message loop.
 */
#include "playlists/ExtListboxDraggable.h"
#include "playlists/ExtListboxItem.h"
#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Rows named "Row 0" ... by their index at creation; records the menu traffic. */
struct TestContent : ExtListboxContentData
{
    // Each row is a "row" tree whose uid carries its creation index. The nullptr undo manager
    // keeps setup out of the undo history, so canUndo() is false until a test acts.
    explicit TestContent (int numRows)
    {
        for (int i = 0; i < numRows; ++i)
            m_rows.appendChild (juce::ValueTree ("row", { { "uid", "Row " + juce::String (i) } }), nullptr);
    }

    // Drops are matched on this description: "test rows" from this list is taken as an internal
    // move, while "other rows" is ignored, as the second test expects.
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override { return "test rows"; }

    void addPopupMenuItems (juce::PopupMenu& menu, const juce::SparseSet<int>&) override
    {
        // Counted on every request, even when the list then decides not to show the menu.
        ++menusAsked;
        menu.addSeparator();
        // With separatorsOnly the menu holds nothing but a separator, which the menu test expects
        // never to open.
        if (! separatorsOnly)
            menu.addItem (7, "Do it");
    }

    bool handlePopupMenuResult (int itemId, const juce::SparseSet<int>&) override
    {
        // Every delivered id is kept, including 0 when the menu is dismissed, so the test can
        // count answers.
        results.add (itemId);
        return false;
    }

    /** Text only, as the real lists draw, so that the row states show. */
    void paintRow (int row, juce::Graphics& g, juce::Rectangle<int> area, ExtListboxItem* item) override
    {
        // Without plainPainter the base painter draws the row.
        if (! plainPainter)
            return ExtListboxContentData::paintRow (row, g, area, item);
        g.setColour (juce::Colours::white);
        g.drawText (m_rows.getChild (row)["uid"].toString(), area.reduced (8, 0), juce::Justification::centredLeft, true);
    }

    // Takes the text after the last space of each uid in current tree order, so "Row 3" gives "3"
    // and an untouched list gives "0,1,2,3,4".
    juce::String order() const
    {
        juce::StringArray names;
        for (const auto& row : m_rows)
            names.add (row["uid"].toString().fromLastOccurrenceOf (" ", false, false));
        return names.joinIntoString (",");
    }

    bool separatorsOnly = false;
    bool plainPainter = false;
    int menusAsked = 0;
    juce::Array<int> results;
};

// Ranges are half-open: { { 1, 3 }, { 4, 5 } } selects rows 1, 2 and 4.
juce::SparseSet<int> rangeSet (std::initializer_list<juce::Range<int>> ranges)
{
    juce::SparseSet<int> set;
    for (auto r : ranges)
        set.addRange (r);
    return set;
}

/** Drops the list's current selection on a row, on its upper or lower half. */
void dropOn (TestContent& content, ExtListbox& list, int row, bool upperHalf)
{
    // The component comes from the content, as the list would create it. At 40 px tall, y 5 falls
    // in the upper half and y 35 in the lower half.
    std::unique_ptr<ExtListboxItem> item (content.createRowComponent (row, list));
    item->setSize (300, 40);
    // The source component is the list itself, so the drop counts as a move within this list.
    item->itemDropped ({ "test rows", &list, { 10, upperHalf ? 5 : 35 } });
}
} // namespace

TEST (ExtListbox, DropReordersRowsInOneUndoStep)
{
    // selected is half-open, row is the drop target, order is the expected result and first..last
    // is the inclusive selection expected afterwards.
    struct Case { juce::Range<int> selected; int row; bool upperHalf; const char* order; int first, last; };
    // First case: rows 0 and 1 dropped below row 3 end up after it, giving 2,3,0,1,4, and the
    // selection follows them to rows 2..3. Fourth case: row 1 dropped above row 4 lands between 3
    // and 4, at index 3.
    const Case cases[] = {
        { { 0, 2 }, 3, false, "2,3,0,1,4", 2, 3 },
        { { 3, 5 }, 0, true, "3,4,0,1,2", 0, 1 },
        { { 3, 5 }, 1, false, "0,1,3,4,2", 2, 3 },
        { { 1, 2 }, 4, true, "0,2,3,1,4", 3, 3 },
        { { 0, 1 }, 4, false, "1,2,3,4,0", 4, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.order);
        TestContent content (5);
        ExtListboxDraggable host (content);
        host.setSize (300, 400);
        auto& list = host.getListBox();
        // selectRangeOfRows takes an inclusive last row, hence getEnd() - 1.
        list.selectRangeOfRows (c.selected.getStart(), c.selected.getEnd() - 1);

        dropOn (content, list, c.row, c.upperHalf);

        EXPECT_EQ (content.order(), c.order);
        // getTotalRange is half-open, so the expected end is last + 1.
        EXPECT_EQ (list.getSelectedRows().getTotalRange(), juce::Range<int> (c.first, c.last + 1));
        // One undo restores the original order and leaves nothing more to undo, so the whole move
        // was recorded as a single transaction.
        EXPECT_TRUE (content.m_undoManager.undo());
        EXPECT_EQ (content.order(), "0,1,2,3,4");
        EXPECT_FALSE (content.m_undoManager.canUndo());
    }
}

TEST (ExtListbox, DropOnItselfOrFromElsewhereChangesNothing)
{
    TestContent content (5);
    ExtListboxDraggable host (content);
    host.setSize (300, 400);
    auto& list = host.getListBox();

    // A row dropped on itself is a no-op on either half and records no undo step.
    for (bool upperHalf : { true, false })
    {
        list.selectRow (2);
        dropOn (content, list, 2, upperHalf);
        EXPECT_EQ (content.order(), "0,1,2,3,4");
        EXPECT_FALSE (content.m_undoManager.canUndo());
    }

    // A foreign source or another kind of rows only clears the indicators.
    list.selectRow (0);
    std::unique_ptr<ExtListboxItem> item (content.createRowComponent (3, list));
    item->setSize (300, 40);
    juce::Label stranger;
    // Drag-enter marks the lower half even when the source is foreign; the indicator is only
    // cleared when the drop is refused.
    item->itemDragEnter ({ "test rows", &stranger, { 10, 35 } });
    EXPECT_TRUE (item->m_dropBelow);
    // Both drops are refused: one comes from another component, the other carries a different
    // description.
    item->itemDropped ({ "test rows", &stranger, { 10, 35 } });
    item->itemDropped ({ "other rows", &list, { 10, 35 } });
    EXPECT_EQ (content.order(), "0,1,2,3,4");
    EXPECT_FALSE (item->m_dropBelow || item->m_dropAbove);
}

TEST (ExtListbox, DeleteRangesAndUndoRedoKeys)
{
    TestContent content (6);
    ExtListboxDraggable host (content);
    auto& list = host.getListBox();

    // Deletes rows 1, 2 and 4 of six in one call, leaving 0,3,5 as a single undoable step with the
    // description checked below.
    content.deleteSelectedRows (rangeSet ({ { 1, 3 }, { 4, 5 } }));
    EXPECT_EQ (content.order(), "0,3,5");
    EXPECT_EQ (content.m_undoManager.getUndoDescription(), "Delete song(s)");

    // The list handles command-Z itself, returns true and clears the selection after undoing.
    EXPECT_TRUE (list.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (content.order(), "0,1,2,3,4,5");
    EXPECT_EQ (list.getNumSelectedRows(), 0);

    // Shift makes the key an upper-case Z, and this combination redoes the delete.
    EXPECT_TRUE (list.keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (content.order(), "0,3,5");

    // Delete does nothing in these lists.
    list.selectRow (0);
    list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (content.order(), "0,3,5");
}

TEST (ExtListbox, MenuShownOnlyWithItemsAndDismissDeliversZero)
{
    TestContent content (3);
    ExtListboxDraggable host (content);
    host.setSize (300, 200);
    // Menus only appear for a component with a desktop peer.
    host.addToDesktop (0);
    host.setVisible (true);
    auto& list = host.getListBox();

    content.separatorsOnly = true;
    // With nothing selected and a separators-only menu, the content is still asked once, but no
    // window opens, so there is nothing to dismiss.
    list.showPopupMenu();
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (content.menusAsked, 1);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    content.separatorsOnly = false;
    list.selectRow (1);
    list.showPopupMenu();
    // The menu window may take a while to come up on a busy machine.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }));
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! content.results.isEmpty(); }));
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (content.results, juce::Array<int> ({ 0 })); // one answer: the separators-only menu never opened
    host.removeFromDesktop();
}

TEST (ExtListbox, RowStatesSnapshot)
{
    AppLookAndFeel lnf;
    TestContent content (6);
    content.plainPainter = true;
    ExtListboxDraggable host (content);
    host.setLookAndFeel (&lnf);
    // Six rows of 40 px fill the host, so every row has a component to fetch.
    host.setSize (360, 6 * 40);
    host.addToDesktop (0);
    host.setVisible (true);
    auto& list = host.getListBox();
    list.selectRow (1);
    testsupport::pumpMessagesFor (50);

    auto* hovered = dynamic_cast<ExtListboxItem*> (list.getComponentForRowNumber (2));
    auto* dropTarget = dynamic_cast<ExtListboxItem*> (list.getComponentForRowNumber (3));
    auto* tinted = dynamic_cast<ExtListboxItem*> (list.getComponentForRowNumber (4));
    auto* narrow = dynamic_cast<ExtListboxItem*> (list.getComponentForRowNumber (5));
    ASSERT_TRUE (hovered != nullptr && dropTarget != nullptr && tinted != nullptr && narrow != nullptr);
    tinted->m_customColour = 0xff2a6f97;
    hovered->m_hover = true;
    // Lower-half drag-enter on row 3 marks it as a drop-below target for the snapshot.
    dropTarget->itemDragEnter ({ "test rows", &list, { 10, 35 } });
    // A minimum width larger than the row makes resized() hide the menu button, while a normal row
    // keeps its button.
    narrow->m_menuButtonMinimumWidth = 1000;
    narrow->resized();
    EXPECT_FALSE (narrow->m_menuButton.isVisible());
    EXPECT_TRUE (dropTarget->m_menuButton.isVisible());

    const auto image = host.createComponentSnapshot (host.getLocalBounds());
    // The bottom pixel line of row 3 (y 159) should carry the lime-green drop-below line, and row
    // 4's bottom line should not.
    EXPECT_EQ (image.getPixelAt (100, 3 * 40 + 39), juce::Colours::limegreen);
    EXPECT_NE (image.getPixelAt (100, 4 * 40 + 39), juce::Colours::limegreen);
    testsupport::saveSnapshot (host, "ExtListbox_RowStates");
    host.removeFromDesktop();
    // The look-and-feel is detached before lnf goes out of scope.
    host.setLookAndFeel (nullptr);
}
