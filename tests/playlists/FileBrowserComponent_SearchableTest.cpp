/*
 * Tests the searchable file browser over a fresh folder tree from makeSongs: nested folders A/B, a
 * .qvsong bundle holding a song, a bundle with no song, a loose song and a text file. A Heard
 * listener records the selection, click, double-click and root-change callbacks, and listed()
 * reads the names in the view's directory list in listing order. Together the tests cover the path
 * box and up button staying within the listing's root, bundles opening through their inner song,
 * selection filling chosenFiles and the filename box, the progress gauge and blanking overlay that
 * appear only for directory scans, and the folder the view starts in for a given initial path.
 */
#include "playlists/FileBrowserComponent_Searchable.h"

#include "jobs/ProgressGaugeGuiAttachment.h"
#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Searched against file names with std::regex's default, case-sensitive syntax, so only ".song"
// files pass; folders are listed whatever their name.
const std::regex songFilter ("\\.(?:song)");
constexpr int panelFlags = 597;

using testsupport::touch;

/** Songs/A/B, a bundle with its song, a bundle without, and a loose song. */
juce::File makeSongs (const juce::String& name)
{
    const auto root = testsupport::freshOutputFolder (name);
    root.getChildFile ("A/B").createDirectory();
    touch (root.getChildFile ("Tune.qvsong/Tune.song"));
    touch (root.getChildFile ("Empty.qvsong/notes.txt"));
    touch (root.getChildFile ("Loose.song"));
    touch (root.getChildFile ("skip.txt"));
    return root;
}

struct Heard : juce::FileBrowserListener
{
    void selectionChanged() override { ++selections; }
    void fileClicked (const juce::File& f, const juce::MouseEvent&) override { clicked = f; }
    void fileDoubleClicked (const juce::File& f) override { doubleClicked = f; }
    // Each root change is recorded, so the first test can count announcements cumulatively.
    void browserRootChanged (const juce::File& f) override { roots.add (f.getFullPathName()); }

    int selections = 0;
    juce::File clicked, doubleClicked;
    juce::StringArray roots;
};

std::vector<juce::String> listed (const FileBrowserComponent_Searchable& view)
{
    std::vector<juce::String> names;
    for (const auto& f : view.getDirectoryList()->files)
        names.push_back (f.getFileName());
    return names;
}
} // namespace

TEST (FileBrowserComponent_Searchable, PathBoxAndUpButtonNeverLeadAboveTheRoot)
{
    const auto root = makeSongs ("FolderViewRoots");
    FileBrowserComponent_Searchable view (panelFlags, root.getFullPathName().toStdString(), songFilter, nullptr);
    Heard heard;
    view.addListener (&heard);

    // Folders are listed whatever their name, files only when the pattern matches.
    EXPECT_EQ (listed (view), (std::vector<juce::String> { "A", "Empty.qvsong", "Loose.song", "Tune.qvsong" }));

    // Counted at the root, so the difference measures the entries added for folders below the
    // root.
    const int fixedItems = view.getPathBox().getNumItems();
    // newItems is the number of path box entries beyond the fixed ones, and rootChanges is the
    // running total of browserRootChanged calls.
    struct Step { const char* what; juce::File to; bool upEnabled; int newItems; int rootChanges; };
    const auto inA = root.getChildFile ("A");
    // The same folder A spelled in lower case. The step expects no new root change, so the view
    // treats it as the folder it already shows.
    const juce::File sameInOtherCase (inA.getParentDirectory().getFullPathName() + "/a");
    // Setting the root it already has announces nothing (0 changes). Going back up keeps the count
    // of added entries at 2, so entries for deeper folders stay in the box.
    for (const auto& step : { Step { "at the root", root, false, 0, 0 },
                              Step { "one level below", inA, true, 1, 1 },
                              Step { "same folder, other case", sameInOtherCase, true, 1, 1 },
                              Step { "deeper", inA.getChildFile ("B"), true, 2, 2 },
                              Step { "back to A", inA, true, 2, 3 },
                              Step { "back to the root", root, false, 2, 4 } })
    {
        SCOPED_TRACE (step.what);
        view.setRoot (step.to);
        EXPECT_EQ (view.getGoUpButton().isEnabled(), step.upEnabled);
        EXPECT_EQ (view.getPathBox().getNumItems() - fixedItems, step.newItems);
        EXPECT_EQ (heard.roots.size(), step.rootChanges);
        // Compared ignoring case, because of the lower-case step.
        EXPECT_TRUE (view.getPathBox().getText().equalsIgnoreCase (step.to.getFullPathName()));
    }

    // Up from B stops at the root; the up button then gives out.
    view.setRoot (inA.getChildFile ("B"));
    // The first goUp goes from B to A and the second to the root, where the button is disabled.
    view.goUp();
    view.goUp();
    EXPECT_EQ (view.getRoot(), root);
    EXPECT_FALSE (view.getGoUpButton().isEnabled());

    // A fixed root outside the listing's root enables the up button again.
    view.getPathBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (view.getRoot(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    EXPECT_TRUE (view.getGoUpButton().isEnabled());

    // A typed path that does not exist leads to its nearest existing folder.
    view.getPathBox().setText (inA.getChildFile ("B/missing/deeper").getFullPathName(), juce::sendNotificationSync);
    EXPECT_EQ (view.getRoot(), inA.getChildFile ("B"));
    view.removeListener (&heard);
}

TEST (FileBrowserComponent_Searchable, DoubleClickOpensABundleThroughItsSongAndEntersOtherFolders)
{
    const auto root = makeSongs ("FolderViewBundles");
    FileBrowserComponent_Searchable view (panelFlags, root.getFullPathName().toStdString(), songFilter, nullptr);
    Heard heard;
    view.addListener (&heard);

    // A bundle with a song is not entered: listeners get its inner song and the root stays put.
    view.fileDoubleClicked (root.getChildFile ("Tune.qvsong"));
    EXPECT_EQ (heard.doubleClicked, root.getChildFile ("Tune.qvsong/Tune.song"));
    EXPECT_EQ (view.getRoot(), root);

    // Cleared so that an unchanged empty value proves the next double-click reported nothing.
    heard.doubleClicked = juce::File();
    // A bundle without a song is entered like a plain folder.
    view.fileDoubleClicked (root.getChildFile ("Empty.qvsong"));
    EXPECT_EQ (heard.doubleClicked, juce::File());
    EXPECT_EQ (view.getRoot(), root.getChildFile ("Empty.qvsong"));

    // Back at the root so the loose song can be double-clicked from there.
    view.setRoot (root);
    view.fileDoubleClicked (root.getChildFile ("Loose.song"));
    EXPECT_EQ (heard.doubleClicked, root.getChildFile ("Loose.song"));
    EXPECT_EQ (view.getRoot(), root);

    // A plain song file has no bundle song, so the result is an empty File.
    EXPECT_EQ (FileBrowserComponent_Searchable::bundleSongFile (root.getChildFile ("Loose.song")), juce::File());
    view.removeListener (&heard);
}

TEST (FileBrowserComponent_Searchable, SelectionFillsChosenFilesAndTheFilenameBox)
{
    const auto root = makeSongs ("FolderViewSelection");
    // Without flag 512 the filename box shows the relative paths of the selection.
    FileBrowserComponent_Searchable view (panelFlags & ~FileBrowserComponent_Searchable::hideFilenameBox,
                                          root.getFullPathName().toStdString(), songFilter, nullptr);
    // selectRow with false, false adds to the selection instead of replacing it.
    auto& list = view.getFileList();
    list.selectRow (0);
    list.selectRow (1, false, false);
    list.selectRow (2, false, false);
    EXPECT_EQ (view.chosenFiles.size(), 3);
    // Rows 0..2 are A, Empty.qvsong and Loose.song. Folders count too, names are joined with ", ",
    // and the current file is the last row selected.
    EXPECT_EQ (view.getFilenameBox().getText(), "A, Empty.qvsong, Loose.song");
    EXPECT_EQ (view.getCurrentFile(), root.getChildFile ("Loose.song"));

    // Deselecting empties chosenFiles and the current file but leaves the filename box text as it
    // was.
    list.deselectAllRows();
    EXPECT_TRUE (view.chosenFiles.isEmpty());
    EXPECT_EQ (view.getFilenameBox().getText(), "A, Empty.qvsong, Loose.song");
    EXPECT_EQ (view.getCurrentFile(), juce::File());
}

TEST (FileBrowserComponent_Searchable, GaugeShowsOnlyForScansAndIsCentred)
{
    struct Case { int w, h; juce::Rectangle<int> gauge; };
    // The cases fit a gauge width of w - 40 capped at 360 and floored at 0, a height capped at 30,
    // centred. For 1000 x 500 that gives x (1000 - 360) / 2 = 320 and y (500 - 30) / 2 = 235. For
    // 30 x 20 the width is 0 at x 15 and the height is 20 at y 0.
    for (const auto& c : { Case { 1000, 500, { 320, 235, 360, 30 } }, Case { 30, 20, { 15, 0, 0, 20 } },
                           Case { 300, 100, { 20, 35, 260, 30 } } })
        EXPECT_EQ (FileBrowserComponent_Searchable::gaugeBounds (c.w, c.h), c.gauge) << c.w << " x " << c.h;

    const auto root = makeSongs ("FolderViewGauge");
    AppLookAndFeel lnf;
    // Set before the view is built. The view lives in the inner scope, so it is destroyed before
    // the default is reset and before lnf dies.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    {
        FileBrowserComponent_Searchable view (panelFlags, root.getFullPathName().toStdString(), songFilter, nullptr);
        view.setSize (1000, 500);

        // A task that is not a directory scan gets no gauge and no overlay.
        view.taskAdded (std::make_shared<ProgressMonitorTask> ("Analyze chords"));
        EXPECT_EQ (view.getGauge(), nullptr);
        EXPECT_FALSE (view.blankingWindow.isVisible());

        // Both task names are expected to count as scans and bring up the gauge.
        for (const auto* name : { "dir cache", "Scanning directory /x" })
        {
            SCOPED_TRACE (name);
            const auto task = std::make_shared<ProgressMonitorTask> (name);
            view.taskAdded (task);
            auto* gauge = dynamic_cast<ProgressGaugeGuiAttachment*> (view.getGauge().get());
            ASSERT_NE (gauge, nullptr);
            // The scan gauge is forced busy, offers cancel, sits inside the view at the centred
            // bounds and is paired with an overlay covering the whole view.
            EXPECT_TRUE (gauge->m_forceBusy);
            EXPECT_TRUE (gauge->m_cancelButton.isVisible());
            EXPECT_EQ (gauge->getParentComponent(), &view);
            EXPECT_EQ (gauge->getBounds(), juce::Rectangle<int> (320, 235, 360, 30));
            EXPECT_TRUE (view.blankingWindow.isVisible());
            EXPECT_EQ (view.blankingWindow.getBounds(), view.getLocalBounds());

            view.addToDesktop (0);
            view.setVisible (true);
            // The overlay takes the clicks the list would get.
            EXPECT_EQ (view.getComponentAt (200, 100), &view.blankingWindow);
            testsupport::saveSnapshot (view, "FolderView_Scanning");
            view.removeFromDesktop();

            // Finishing an unrelated task leaves the gauge. Finishing the scan removes it, hides
            // the overlay and takes it out of the view.
            view.taskFinished (std::make_shared<ProgressMonitorTask> ("Analyze chords"));
            EXPECT_NE (view.getGauge(), nullptr);
            view.taskFinished (task);
            EXPECT_EQ (view.getGauge(), nullptr);
            EXPECT_FALSE (view.blankingWindow.isVisible());
            EXPECT_EQ (view.blankingWindow.getParentComponent(), nullptr);
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (FileBrowserComponent_Searchable, StartsOnAFileWithItChosenOrInTheWorkingDirectory)
{
    const auto root = makeSongs ("FolderViewStart");
    // Given a file path, the view opens the file's folder with that file as the current file.
    FileBrowserComponent_Searchable onFile (581, root.getChildFile ("Loose.song").getFullPathName().toStdString(), songFilter, nullptr);
    EXPECT_EQ (onFile.getRoot(), root);
    EXPECT_EQ (onFile.getCurrentFile(), root.getChildFile ("Loose.song"));

    // A path whose folders do not exist falls back to the working directory here, unlike a typed
    // path in the path box, which stops at the nearest existing folder.
    FileBrowserComponent_Searchable missing (581, root.getChildFile ("gone/none").getFullPathName().toStdString(), songFilter, nullptr);
    EXPECT_EQ (missing.getRoot(), juce::File::getCurrentWorkingDirectory());
}
