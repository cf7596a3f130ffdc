/*
 * Checks the settings rows: a group that builds rows from a builder and adds an info button for
 * each row with help text, the info button's popup size and call-out, and a folder path row that
 * turns any path into a folder, accepts dropped files and lays out a browse button. Most tests
 * drive the components directly with no message loop. The call-out test keeps an app scope alive
 * and pumps messages until the box appears, and again until it is gone. The folder fixture makes a
 * fresh folder holding one non-audio file, so the path cases can tell a folder from a file.
 */
#include "ui/settings/FilePathPropertyComponent.h"
#include "ui/settings/InfoButton.h"
#include "ui/settings/PropertyGroupComponent.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Builds a single-line text row with a 100-character limit on a fresh Value; the test expects a
// row with an empty tooltip to get no info button.
std::unique_ptr<juce::PropertyComponent> textRow (const juce::String& name, const juce::String& tooltip)
{
    auto row = std::make_unique<juce::TextPropertyComponent> (juce::Value(), name, 100, false);
    row->setTooltip (tooltip);
    return row;
}

// Copies the children in their stored order, so the test can check exact positions after a
// rebuild.
juce::Array<juce::Component*> childrenOf (juce::Component& c)
{
    juce::Array<juce::Component*> children;
    for (auto* child : c.getChildren())
        children.add (child);
    return children;
}
} // namespace

TEST (PropertyGroupComponent, GivesEveryRowWithAHelpTextOneButtonAndReplacesEverythingOnARebuild)
{
    PropertyGroupComponent group;

    // The empty builder comes first, so the no-rows case is checked before any rows exist.
    group.setProperties (PropertyListBuilder());
    EXPECT_EQ (group.getNumChildComponents(), 0) << "an empty builder leaves the group empty";
    EXPECT_TRUE (group.getInfoButtons().isEmpty());

    PropertyListBuilder first;
    // add hands back a pointer to the row, which is used later to look up that row's button.
    auto* helped = first.add (textRow ("Helped", "Some help"));
    first.add (textRow ("Plain", {}));
    auto* alsoHelped = first.add (textRow ("Also helped", "More help"));
    group.setProperties (std::move (first));

    ASSERT_EQ (group.getRows().size(), 3);
    ASSERT_EQ (group.getInfoButtons().size(), 2);
    EXPECT_EQ (group.findInfoButton (helped)->info, "Some help");
    EXPECT_EQ (group.findInfoButton (alsoHelped)->info, "More help");
    EXPECT_EQ (group.findInfoButton (group.getRows()[1]), nullptr) << "a row without a tooltip has no button";
    EXPECT_EQ (helped->getTooltip(), "Some help") << "the row keeps its tooltip";
    // Five children are expected: three rows plus two buttons, for the two rows with help text.
    EXPECT_EQ (group.getNumChildComponents(), 5);
    for (auto* child : group.getChildren())
        EXPECT_TRUE (child->isVisible());

    PropertyListBuilder second;
    auto* only = second.add (textRow ("Only", "Only help"));
    group.setProperties (std::move (second));

    // After the rebuild only the new row and its button may remain, with the row first and the
    // button after it.
    const auto children = childrenOf (group);
    ASSERT_EQ (children.size(), 2) << "only the second set of rows and buttons";
    EXPECT_EQ (children[0], only);
    EXPECT_EQ (children[1], group.findInfoButton (only));
}

TEST (InfoButton, PopupGrowsToTheWrappedTextPlusMargins)
{
    // The bounds leave room for font metrics: one short word must be narrower than 80 px and
    // shorter than one line plus margins (under 41 px).
    const auto shortSize = InfoButton::getInfoWindowSize ("Help");
    EXPECT_GT (shortSize.getWidth(), 20);
    EXPECT_LT (shortSize.getWidth(), 80);
    EXPECT_GE (shortSize.getHeight(), 16 + 10);
    EXPECT_LT (shortSize.getHeight(), 16 + 25) << "one line";

    // 1000 characters are far wider than 400 px, so wrapping must keep the width between 370 and
    // 420 and give more than 150 px of height.
    const auto longText = juce::String::repeatedString ("word ", 200);
    const auto longSize = InfoButton::getInfoWindowSize (longText);
    EXPECT_GT (longSize.getWidth(), 350 + 20);
    EXPECT_LE (longSize.getWidth(), 400 + 20) << "lines break at 400 px";
    EXPECT_GT (longSize.getHeight(), 10 * 15) << "many lines";

    // Three lines must be more than 25 px taller than one line, which shows that explicit newlines
    // start new lines.
    EXPECT_GT (InfoButton::getInfoWindowSize ("one\ntwo\nthree").getHeight(), shortSize.getHeight() + 25)
        << "line breaks in the text are kept";
}

TEST (InfoButton, ClickOpensTheHelpTextInACallOutBox)
{
    testsupport::ScopedApp app;
    InfoButton button ("Select this option to reverse the direction when scrolling with the mouse wheel.");
    button.setSize (16, 16);
    // The button is put on the desktop and shown, so the click has an on-screen component for the
    // box to point at.
    button.addToDesktop (0);
    button.setVisible (true);

    button.triggerClick();
    juce::CallOutBox* box = nullptr;
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&]
    {
        // Scans the desktop components from the top down and keeps the first CallOutBox in box for
        // the checks that follow.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if ((box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i))) != nullptr)
                return true;
        return false;
    }));

    // The info window is expected to be the box's first child, sized exactly to getInfoWindowSize
    // of the same text.
    auto* window = dynamic_cast<InfoButton::InfoWindow*> (box->getChildComponent (0));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getText(), button.info);
    EXPECT_EQ (window->getBounds().withZeroOrigin(), InfoButton::getInfoWindowSize (button.info));

    // Dismissing is asynchronous, so the wait succeeds only once no CallOutBox is left on the
    // desktop.
    box->dismiss();
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&]
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
                return false;
        return true;
    }));
}

//==============================================================================
struct FolderRowTest : public ::testing::Test
{
    // Each test starts with value set to "/start" and a 400x25 row; song.flac holds plain text, so
    // it is a real file but not a folder.
    FolderRowTest()
    {
        folder = testsupport::freshOutputFolder ("FolderRow");
        file = folder.getChildFile ("song.flac");
        file.replaceWithText ("not audio");
        value = "/start";
        row.setSize (400, 25);
    }

    juce::File folder, file;
    juce::Value value;
    // Members are built in declaration order, so value exists before the row binds to it; results
    // are read back through value.toString().
    FilePathPropertyComponent row { value, "Song Path" };
};

TEST_F (FolderRowTest, SetPathKeepsFoldersAndTakesTheFolderOfAnythingElseAtOnce)
{
    struct Case { juce::File given; juce::String expected; };
    // Cases: an existing folder stays as it is, a file gives its folder, a missing path two levels
    // down gives its parent "missing", and root stays root.
    for (const auto& c : { Case { folder, folder.getFullPathName() },
                           Case { file, folder.getFullPathName() },
                           Case { folder.getChildFile ("missing/deeper"), folder.getChildFile ("missing").getFullPathName() },
                           Case { juce::File ("/"), "/" } })
    {
        // Resetting value each time keeps an earlier result from passing the next case.
        value = "/start";
        row.setPath (c.given);
        // The change must land at once, because no message loop runs here, and the text field must
        // show the same path.
        EXPECT_EQ (value.toString(), c.expected) << c.given.getFullPathName() << ": no message loop needed";
        EXPECT_EQ (row.getTextField().getText(), c.expected);
    }
}

TEST_F (FolderRowTest, DropsTakeTheFirstPathAndHighlightOnlyWhileDragging)
{
    // Any path list is accepted, even one naming a .txt file.
    EXPECT_TRUE (row.isInterestedInFileDrag ({ "/anything.txt" }));
    EXPECT_FALSE (row.isHighlightedForDrop());

    row.fileDragEnter ({ file.getFullPathName() }, 10, 10);
    EXPECT_TRUE (row.isHighlightedForDrop());
    row.fileDragExit ({ file.getFullPathName() });
    EXPECT_FALSE (row.isHighlightedForDrop());

    row.fileDragEnter ({ file.getFullPathName() }, 10, 10);
    // Only the first of the two paths counts, so the folder of song.flac is taken and "/tmp" is
    // ignored; the drop also clears the highlight that the enter set.
    row.filesDropped ({ file.getFullPathName(), "/tmp" }, 10, 10);
    EXPECT_EQ (value.toString(), folder.getFullPathName()) << "a dropped file gives its folder";
    EXPECT_FALSE (row.isHighlightedForDrop());

    // A drop with no enter before it still sets the path.
    row.filesDropped ({ folder.getParentDirectory().getFullPathName() }, 10, 10);
    EXPECT_EQ (value.toString(), folder.getParentDirectory().getFullPathName()) << "a dropped folder is taken as it is";
}

TEST_F (FolderRowTest, ChooserResultsOtherThanAFolderLeaveTheRowAlone)
{
    // Cancel (an empty File), a file and a missing folder each leave "/start"; only an existing
    // folder is taken.
    row.chooserReturned (juce::File());
    EXPECT_EQ (value.toString(), "/start") << "cancelled";
    row.chooserReturned (file);
    EXPECT_EQ (value.toString(), "/start") << "a file";
    row.chooserReturned (folder.getChildFile ("missing"));
    EXPECT_EQ (value.toString(), "/start") << "a missing folder";
    row.chooserReturned (folder);
    EXPECT_EQ (value.toString(), folder.getFullPathName());
}

TEST_F (FolderRowTest, BrowseButtonTakesTwentyPixelsAfterAFivePixelGap)
{
    struct Case { int width; juce::Rectangle<int> button, text; };
    // At width 400 the button takes x 380 to 400 and the text gets 400 - 20 - 5 = 375. At 23 the
    // text width 23 - 25 clamps to 0 and the button sits at x 3. At 12 the button shrinks to the
    // whole 12 px.
    for (const auto& c : { Case { 400, { 380, 0, 20, 25 }, { 0, 0, 375, 25 } },
                           Case { 23, { 3, 0, 20, 25 }, { 0, 0, 0, 25 } },
                           Case { 20, { 0, 0, 20, 25 }, { 0, 0, 0, 25 } },
                           Case { 12, { 0, 0, 12, 25 }, { 0, 0, 0, 25 } } })
    {
        row.setSize (c.width, 25);
        EXPECT_EQ (row.getBrowseButton().getBounds(), c.button) << c.width;
        EXPECT_EQ (row.getTextField().getBounds(), c.text) << c.width;
    }
    EXPECT_EQ (row.getBrowseButton().getButtonText(), "...");
    EXPECT_EQ (row.getBrowseButton().getName(), "Text");
    // The preferred height matches the 25 px row height used in the fixture.
    EXPECT_EQ (row.getPreferredHeight(), 25);
}
