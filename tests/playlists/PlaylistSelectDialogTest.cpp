/*
 * Tests the playlist picker: the row factory that makes folder and playlist rows for the
 * searchable file list, how those rows are coloured and how the folder icon is placed, and the
 * dialog's result when it closes. makePlaylists builds a folder holding two playlists, a subfolder
 * with one more playlist, and a text file. Tests that need the app's playlists model create a
 * ScopedApp first, because playlist rows load their playlists through it. The dialog tests reach
 * the picker through the DialogPanelWithOkClose content and wait for the callback's result by
 * pumping messages.
 */
#include "playlists/PlaylistSelectDialog.h"

#include "playlists/GroupListBoxItem.h"
#include "playlists/PlaylistListBoxItem.h"
#include "playlists/PlaylistRowFactory.h"
#include "playlists/PlaylistsDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/DialogPanelWithOkClose.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The other playlists are made by replacing the name in this text, so all three share the same
// description.
const juce::String playlistText ("# Quavero Playlist v1.00\r\n# Name=Friday Gig\r\n# Description=Songs for Friday\r\n");

/** A playlists folder with two playlists, a folder holding one more, and a stray file. */
juce::File makePlaylists (const juce::String& name)
{
    const auto root = testsupport::freshOutputFolder (name);
    root.getChildFile ("Friday Gig.qvpl").replaceWithText (playlistText);
    // The stray readme.txt is the file the ".qvpl" regex used by the list is expected to drop.
    root.getChildFile ("Practice.qvpl").replaceWithText (playlistText.replace ("Friday Gig", "Practice"));
    root.getChildFile ("Band").createDirectory();
    root.getChildFile ("Band/Rehearsal.qvpl").replaceWithText (playlistText.replace ("Friday Gig", "Rehearsal"));
    root.getChildFile ("readme.txt").replaceWithText ("x");
    return root;
}

DirectoryList_Searchable::FileInfo infoFor (const juce::File& file)
{
    DirectoryList_Searchable::FileInfo info;
    // Both fields hold the full path, so the factory sees the same string whichever one it reads.
    info.filename = info.path = file.getFullPathName();
    info.isDirectory = file.isDirectory();
    return info;
}

struct PickerResult
{
    int result = -1;
    juce::String path;
};

PlaylistSelectDialog& pickerIn (juce::DialogWindow& window)
{
    auto* panel = dynamic_cast<DialogPanelWithOkClose*> (window.getContentComponent());
    return dynamic_cast<PlaylistSelectDialog&> (panel->getContent());
}

juce::MouseEvent clickOn (juce::Component& c, juce::ModifierKeys mods = {})
{
    // The click lands at (5, 5) in the target's own coordinates, with the given modifiers and a
    // click count of 1.
    const juce::Point<float> p (5.0f, 5.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

DialogPanelWithOkClose& panelOf (juce::DialogWindow& window)
{
    // The result is dereferenced without a check, so the window's content must be a
    // DialogPanelWithOkClose.
    return *dynamic_cast<DialogPanelWithOkClose*> (window.getContentComponent());
}
} // namespace

TEST (PlaylistRowFactory, ReusesRowsOfTheRightKindAndReplacesOthers)
{
    testsupport::ScopedApp app;
    const auto root = makePlaylists ("PlaylistRowsFactory");
    auto list = std::make_shared<DirectoryList_Searchable> (root, std::regex ("\\.(?:qvpl)"));
    FileListBox_Searchable box (list);

    const auto folderInfo = infoFor (root.getChildFile ("Band"));
    const auto playlistInfo = infoFor (root.getChildFile ("Friday Gig.qvpl"));

    // A plain file row left from another tab is replaced by a folder row.
    juce::Component::SafePointer<juce::Component> plain (new FileListBoxItem (box));
    // From these calls the factory's arguments are: the box, a file, the info (may be null), the
    // row index, the selected flag, and the existing row. It returns either that row or a new one
    // that replaces it.
    std::unique_ptr<juce::Component> row (playlistRowFactory (box, root, &folderInfo, 0, false, plain.getComponent()));
    EXPECT_EQ (plain.getComponent(), nullptr);
    auto* group = dynamic_cast<GroupListBoxItem*> (row.get());
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->file, root.getChildFile ("Band"));

    // The same kind is reused and updated.
    EXPECT_EQ (playlistRowFactory (box, root, &folderInfo, 3, true, row.get()), row.get());
    EXPECT_TRUE (group->isSelected);
    EXPECT_EQ (group->rowIndex, 3);

    // A folder row handed a playlist becomes a playlist row that shows the model's playlist.
    juce::Component::SafePointer<juce::Component> oldRow (row.release());
    row.reset (playlistRowFactory (box, root, &playlistInfo, 1, false, oldRow.getComponent()));
    EXPECT_EQ (oldRow.getComponent(), nullptr);
    auto* item = dynamic_cast<PlaylistListBoxItem*> (row.get());
    ASSERT_NE (item, nullptr);
    ASSERT_NE (item->playlist, nullptr);
    auto& model = app.app->m_playlistsModel;
    // The row's playlist is the same object the model returns for that file, not a separate copy.
    EXPECT_EQ (item->playlist, model.loadPlaylist (root.getChildFile ("Friday Gig.qvpl")));
    EXPECT_EQ (item->header.getPlaylist(), item->playlist);
    bool clicksSelf = true, clicksChildren = true;
    item->header.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    // The header inside the row takes no clicks itself and passes none to its children, so clicks
    // reach the row.
    EXPECT_FALSE (clicksSelf || clicksChildren);

    // Without an info the file empties and the playlist stays.
    EXPECT_EQ (playlistRowFactory (box, root.getChildFile ("readme.txt"), nullptr, 1, false, row.get()), row.get());
    EXPECT_EQ (item->file, juce::File());
    EXPECT_NE (item->playlist, nullptr);

    // An unreadable playlist gives an empty playlist.
    const auto brokenInfo = infoFor (root.getChildFile ("readme.txt"));
    // readme.txt is not a playlist, so loading it gives null and the row's playlist is cleared.
    playlistRowFactory (box, root, &brokenInfo, 1, false, row.get());
    EXPECT_EQ (item->playlist, nullptr);
}

TEST (PlaylistRows, FillLineAndFolderIconFollowTheRules)
{
    AppLookAndFeel lnf;
    using D = juce::DirectoryContentsDisplayComponent;
    const auto highlight = lnf.findColour (D::highlightColourId);

    // The arguments are (look and feel, selected, hovered). Selected gives the full highlight with
    // no bottom line; hovered gives the highlight at alpha 0x80 with a line; neither gives a
    // transparent fill.
    const auto selected = PlaylistListBoxItem::lookFor (lnf, true, true);
    EXPECT_EQ (selected.fill, highlight);
    EXPECT_FALSE (selected.bottomLine);
    const auto hovered = PlaylistListBoxItem::lookFor (lnf, false, true);
    EXPECT_EQ (hovered.fill, highlight.withAlpha ((juce::uint8) 0x80));
    EXPECT_TRUE (hovered.bottomLine);
    const auto plain = PlaylistListBoxItem::lookFor (lnf, false, false);
    EXPECT_TRUE (plain.fill.isTransparent());
    EXPECT_EQ (plain.text, lnf.findColour (D::textColourId));

    // The framework's 706 x 532 folder drawing in a 60-pixel row: 28 wide, centred at x 16 and vertically.
    const juce::Rectangle<float> image (0.0f, 0.0f, 706.0f, 532.0f);
    // For a 60-pixel row the width limit applies: scale 28/706 makes the drawing about 28 x 21.1,
    // centred at x 16 and at y 30, half the row.
    const auto placed = image.transformedBy (GroupListBoxItem::iconTransform (image, 60));
    EXPECT_NEAR (placed.getWidth(), 28.0f, 0.01f);
    EXPECT_NEAR (placed.getCentreX(), 16.0f, 0.01f);
    EXPECT_NEAR (placed.getCentreY(), 30.0f, 0.01f);
    // Small rows: the height limit wins.
    EXPECT_NEAR (image.transformedBy (GroupListBoxItem::iconTransform (image, 20)).getHeight(), 16.0f, 0.01f);
}

TEST (PlaylistSelectDialog, ReturnsTheDoubleClickedPlaylistOrTheLastClickOnCancel)
{
    testsupport::ScopedApp app;
    AppLookAndFeel lnf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    const auto root = makePlaylists ("PlaylistPicker");
    const auto gig = root.getChildFile ("Friday Gig.qvpl");

    {
        PickerResult heard;
        auto* window = PlaylistSelectDialog::ShowDialog ("Select Playlist to add file to", root,
                                                         [&heard] (int r, juce::String p) { heard = { r, p }; });
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([window] { return window->isShowing(); }));
        auto& picker = pickerIn (*window);
        auto& list = picker.folderView->getFileList();
        EXPECT_EQ (list.getRowHeight(), 60);
        EXPECT_FALSE (picker.folderView->getPathBox().isEnabled());
        // Three entries remain: the folder and the two playlists. readme.txt is filtered out, and
        // the subfolder's playlist is not listed at this level.
        ASSERT_EQ (picker.directoryList->files.size(), 3u); // Band, the two playlists; no stray file
        EXPECT_NE (dynamic_cast<GroupListBoxItem*> (list.getComponentForRowNumber (0)), nullptr);
        EXPECT_NE (dynamic_cast<PlaylistListBoxItem*> (list.getComponentForRowNumber (1)), nullptr);
        // OK stays disabled until a playlist has been chosen.
        EXPECT_FALSE (panelOf (*window).getOkButton().isEnabled());

        // A click on a row (the header inside takes none) chooses its playlist.
        auto* row = list.getComponentForRowNumber (1);
        row->mouseDown (clickOn (*row));
        EXPECT_EQ (picker.selectedPath, gig.getFullPathName());
        EXPECT_TRUE (panelOf (*window).getOkButton().isEnabled());
        testsupport::saveSnapshot (*window, "PlaylistSelectDialog");

        // A double-click closes the dialog with result 1 and that playlist's full path.
        picker.fileDoubleClicked (gig);
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&heard] { return heard.result >= 0; }));
        EXPECT_EQ (heard.result, 1);
        EXPECT_EQ (heard.path, gig.getFullPathName());
    }

    {
        PickerResult heard;
        auto* window = PlaylistSelectDialog::ShowDialog ("Pick", root, [&heard] (int r, juce::String p) { heard = { r, p }; });
        auto& picker = pickerIn (*window);
        picker.fileClicked (root.getChildFile ("Practice.qvpl"), clickOn (picker));
        // Cancel still reports the last clicked playlist's path, with result 0.
        panelOf (*window).getCancelButton().triggerClick();
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&heard] { return heard.result >= 0; }));
        EXPECT_EQ (heard.result, 0);
        EXPECT_EQ (heard.path, root.getChildFile ("Practice.qvpl").getFullPathName());
    }

    {
        // A clicked folder is no choice: Ok stays off and Return does not close with it.
        PickerResult heard;
        auto* window = PlaylistSelectDialog::ShowDialog ("Pick", root, [&heard] (int r, juce::String p) { heard = { r, p }; });
        auto& picker = pickerIn (*window);
        // A right-button click on a folder leaves the choice empty.
        picker.fileClicked (root.getChildFile ("Band"), clickOn (picker, juce::ModifierKeys::rightButtonModifier));
        EXPECT_FALSE (panelOf (*window).getOkButton().isEnabled());
        // With no playlist chosen, Return does not close the dialog. The pause that follows gives
        // any close time to arrive before checking that the callback never ran.
        panelOf (*window).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        testsupport::pumpMessagesFor (50);
        EXPECT_EQ (heard.result, -1);
        panelOf (*window).getCancelButton().triggerClick();
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&heard] { return heard.result >= 0; }));
        EXPECT_EQ (heard.result, 0);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
