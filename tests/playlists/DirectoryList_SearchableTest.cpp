/*
 * Tests the searchable folder listing, its background index and the list box that shows it. A scan
 * walks a folder tree once into a flat, ordered list of entries: folders come before their
 * contents, and names are lowercased with files' extensions dropped. Searches then scan only the
 * entry range under the current folder. The listing sorts naturally and relists when the current
 * folder changes on disk. A search starts a scan on a thread pool, and the finished or cancelled
 * scan is reported back through the message loop. The list box keeps a stack of scroll positions
 * per folder, selects rows by typed letters and waits to select files that are not listed yet.
 */
#include "jobs/ProgressMonitoredThreadPool.h"
#include "playlists/DirectoryCacheJob.h"
#include "playlists/DirectoryList_Searchable.h"
#include "playlists/FileListBoxItem.h"

#include "ui/look/AppLookAndFeel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// The anchored, case-insensitive pattern keeps names ending in .wav or .mp3; folders are listed
// whatever their names.
const std::regex audioFilter ("\\.(wav|mp3)$", std::regex::icase);

using testsupport::touch;

/** Rock, its sibling Rock Classics, a dotted folder, hidden items, a non-ASCII name and a link cycle. */
juce::File makeTree (const juce::String& name)
{
    // The "loop" link inside Rock/Deep points back at the root, so a scan that entered links would
    // never end.
    const auto root = testsupport::freshOutputFolder (name);
    touch (root.getChildFile ("Rock/Ballad.wav"));
    touch (root.getChildFile ("Rock/Deep/Song.Two.mp3"));
    touch (root.getChildFile ("Rock Classics/Rock Anthem.wav"));
    touch (root.getChildFile ("old.mp3 rips/track.wav"));
    touch (root.getChildFile (".hidden/secret.wav"));
    touch (root.getChildFile (".quiet.wav"));
    touch (root.getChildFile (juce::CharPointer_UTF8 ("\xc3\x84rger.wav")));
    touch (root.getChildFile ("notes.txt"));
    touch (root.getChildFile ("Empty/x.txt"));
    EXPECT_EQ (symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("Rock/Deep/loop").getFullPathName().toRawUTF8()), 0);
    return root;
}

// Sorting the names makes the comparisons independent of scan and listing order.
std::vector<juce::String> names (const std::vector<juce::File>& files)
{
    std::vector<juce::String> result;
    for (const auto& f : files)
        result.push_back (f.getFileName());
    std::sort (result.begin(), result.end());
    return result;
}

// The abort callback always returns false, so the scan runs to the end and must report success.
DirectoryCache scanned (const juce::File& root)
{
    DirectoryCache cache;
    cache.root = root;
    cache.fileFilter = audioFilter;
    EXPECT_TRUE (DirectoryCacheJob::scan (cache, [] { return false; }));
    return cache;
}
} // namespace

TEST (DirectoryCache, ScanIndexesTheTreeOnceSkippingHiddenItems)
{
    const auto root = makeTree ("DirectoryCacheScan");
    const auto cache = scanned (root);

    std::vector<std::string> keys;
    for (const auto& e : cache.entries)
    {
        // Keys are the stored lower-case names, with files' extensions dropped, so "Song.Two.mp3"
        // becomes "song.two".
        keys.push_back (e.name + (e.isDirectory ? "/" : ""));
        // A folder's subtree follows its own entry.
        if (e.file.getParentDirectory() != root)
        {
            const auto parent = std::find_if (cache.entries.begin(), cache.entries.end(),
                                              [&] (const auto& p) { return p.file == e.file.getParentDirectory(); });
            // The parent's entry must come earlier in the vector than the child's, which is what
            // lets a folder's subtree be a contiguous range after it.
            EXPECT_TRUE (parent != cache.entries.end() && parent < cache.entries.begin() + (&e - cache.entries.data()));
        }
    }
    std::sort (keys.begin(), keys.end());
    // The link back to the root is indexed as a folder but not entered again.
    const std::vector<std::string> expected { "ballad", "deep/", "empty/", "loop/", "old.mp3 rips/", "rock anthem", "rock classics/",
                                              "rock/", "song.two", "track", "\xc3\x84rger" };
    EXPECT_EQ (keys, expected);
}

TEST (DirectoryCache, RangeAndSearch)
{
    const auto root = makeTree ("DirectoryCacheSearch");
    const auto cache = scanned (root);
    // Each search looks up the folder's entry range first and then matches the query within that
    // range only.
    auto search = [&] (const juce::String& folder, const std::string& query)
    {
        std::vector<juce::File> found;
        searchDirectoryCache (cache, found, query, findDirectoryCacheEntry (cache, folder.isEmpty() ? root : root.getChildFile (folder)));
        return names (found);
    };
    using V = std::vector<juce::String>;

    // The query is matched against lower-case names, so "ROCK" finds both Rock folders and the
    // file with Rock in its name.
    EXPECT_EQ (search ("", "ROCK"), (V { "Rock", "Rock Anthem.wav", "Rock Classics" }));
    EXPECT_EQ (search ("Rock", ""), (V { "Ballad.wav", "Deep", "Song.Two.mp3", "loop" })); // not Rock Classics' file
    EXPECT_EQ (search ("Rock", "anthem"), V {});
    EXPECT_EQ (search ("", "mp3"), (V { "old.mp3 rips" }));                                  // files are searched without extension
    EXPECT_EQ (search ("", "\xc3\xa4rger"), V {});                                           // non-ASCII letters keep their case
    EXPECT_EQ (search ("", "\xc3\x84RGER"), (V { juce::CharPointer_UTF8 ("\xc3\x84rger.wav") }));
    EXPECT_EQ (search ("Empty", ""), V {});
    // A folder not in the cache gives an empty range, and so no results.
    EXPECT_EQ (search ("Missing", ""), V {});
    EXPECT_EQ (search ("", "a much longer query than any name"), V {});

    // The sibling whose name extends the folder's comes right after its subtree here.
    DirectoryCache handMade;
    // Entry names are left empty here because only the range lookup is tested.
    handMade.root = juce::File ("/music");
    for (auto* path : { "/music/Rock", "/music/Rock/a.wav", "/music/Rock Classics", "/music/Rock Classics/b.wav" })
        handMade.entries.push_back ({ "", ! juce::String (path).endsWith (".wav"), juce::File (path) });
    // Ranges are half-open indices after the folder's entry: Rock sits at 0 and its subtree is {1,
    // 2}. The lower-case path still finds Rock, and the lookup does not run on into Rock Classics.
    EXPECT_EQ (findDirectoryCacheEntry (handMade, juce::File ("/music/rock")), (DirectoryCache::Range { 1, 2 }));
    EXPECT_EQ (findDirectoryCacheEntry (handMade, juce::File ("/music/Rock Classics")), (DirectoryCache::Range { 3, 4 }));
}

TEST (DirectoryList_Searchable, PlainListingIsNaturallySorted)
{
    const auto root = testsupport::freshOutputFolder ("NaturalOrder");
    for (auto* name : { "b.wav", "A.wav", "a10.wav", "a9.wav", "notes.txt", ".hidden.wav" })
        touch (root.getChildFile (name));
    root.getChildFile ("B folder").createDirectory();

    DirectoryList_Searchable list (root, audioFilter);
    juce::StringArray order;
    for (const auto& f : list.files)
        order.add (f.getFileName());
    // Ordering ignores case and compares digit runs as numbers, so 9 comes before 10. Folders sort
    // among files by name, and the hidden and .txt files are left out.
    EXPECT_EQ (order.joinIntoString ("|"), "A.wav|a9.wav|a10.wav|B folder|b.wav");
}

TEST (DirectoryList_Searchable, SearchScansThenUsesTheCacheAndCancelClearsIt)
{
    const auto root = makeTree ("SearchScan");
    ProgressMonitoredThreadPool pool;

    {
        DirectoryList_Searchable list (root, audioFilter, &pool);
        // The first search text starts a background scan; until it ends, the listing stays empty.
        list.setSearchText ("ROCK");
        EXPECT_TRUE (list.isCaching);
        EXPECT_TRUE (list.files.empty());
        list.setSearchText ("rock"); // typed while scanning: only stored
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! list.isCaching; }));
        EXPECT_FALSE (list.needsRecache);
        // The result reflects the last text typed during the scan, not the first.
        EXPECT_EQ (names (list.files), (std::vector<juce::String> { "Rock", "Rock Anthem.wav", "Rock Classics" }));

        // Going down searches the cached subtree without a new scan.
        list.setDirectory (root.getChildFile ("Rock"));
        EXPECT_FALSE (list.isCaching);
        list.setSearchText ("o");
        // Within Rock, "o" matches "song.two" and "loop" but not "ballad" or "deep".
        EXPECT_EQ (names (list.files), (std::vector<juce::String> { "Song.Two.mp3", "loop" }));
    }

    // Cancel: enough files that the abort lands before the scan ends.
    const auto big = testsupport::freshOutputFolder ("SearchCancel");
    for (int i = 0; i < 3000; ++i)
        big.getChildFile ("f" + juce::String (i) + ".wav").create();
    // The listing is shared because the list box keeps its own pointer to it.
    auto shared = std::make_shared<DirectoryList_Searchable> (big, audioFilter, &pool);
    auto& list = *shared;
    FileListBox_Searchable box (shared);
    int cleared = 0;
    // The box reports a cancelled search through its notification hook; this counts only
    // clear-search reasons.
    box.onNotification = [&] (FileListBox_Searchable::NotificationReason r) { cleared += r == FileListBox_Searchable::clearSearch; };
    box.searchText = "f1";
    list.setSearchText ("f1");
    ASSERT_FALSE (pool.getTasks().empty());
    // Aborting the newest pool task interrupts the scan, which is given 3000 files so it is still
    // running when the abort arrives.
    pool.getTasks().back()->requestAbort();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! list.isCaching; }));
    testsupport::pumpMessagesFor (50);
    // A cancelled scan clears the search text, marks the cache for rebuilding and restores the
    // full plain listing.
    EXPECT_EQ (cleared, 1);
    EXPECT_EQ (box.getNumRows(), 3000);
    EXPECT_TRUE (list.searchText.isEmpty());
    EXPECT_TRUE (list.needsRecache);
    EXPECT_EQ (list.files.size(), 3000u);
}

TEST (DirectoryList_Searchable, DestroyedListGetsNoScanResult)
{
    const auto root = makeTree ("SearchDestroyed");
    ProgressMonitoredThreadPool pool;
    auto list = std::make_unique<DirectoryList_Searchable> (root, audioFilter, &pool);
    list->setSearchText ("rock");
    // The listing is destroyed while its scan is still queued or running; the job must finish
    // without delivering into the freed object.
    list.reset();
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return pool.getNumJobs() == 0; }));
    testsupport::pumpMessagesFor (50);
}

TEST (DirectoryList_Searchable, WatcherRelistsOnlyTheCurrentFolder)
{
    const auto root = testsupport::freshOutputFolder ("Watcher");
    touch (root.getChildFile ("one.wav"));
    root.getChildFile ("sub").createDirectory();
    DirectoryList_Searchable list (root, audioFilter);
    auto listed = [&] { return names (list.files); };
    using V = std::vector<juce::String>;

    // Creating, renaming and deleting a file in the current folder each cause a relisting; each
    // wait polls until the listing matches.
    touch (root.getChildFile ("two.wav"));
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return listed() == V { "one.wav", "sub", "two.wav" }; }));
    root.getChildFile ("two.wav").moveFileTo (root.getChildFile ("zwei.wav"));
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return listed() == V { "one.wav", "sub", "zwei.wav" }; }));
    root.getChildFile ("one.wav").deleteFile();
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return listed() == V { "sub", "zwei.wav" }; }));

    // A file in a subfolder does not rebuild: the listing object stays untouched.
    list.files.push_back (root.getChildFile ("marker"));
    // The marker entry would vanish on any rebuild, so a count of 3 proves the change in the
    // subfolder was ignored.
    touch (root.getChildFile ("sub/three.wav"));
    testsupport::pumpMessagesFor (300);
    EXPECT_EQ (list.files.size(), 3u);
}

TEST (FileListBox_Searchable, ScrollStackWaitingFileAndTypedKeys)
{
    const auto root = testsupport::freshOutputFolder ("FileListScroll");
    for (int i = 0; i < 60; ++i)
        touch (root.getChildFile ("take " + juce::String (i) + ".wav"));
    touch (root.getChildFile ("a.wav"));
    root.getChildFile ("B folder").createDirectory();
    touch (root.getChildFile ("B folder/inner.wav"));
    touch (root.getChildFile ("b.wav"));
    auto list = std::make_shared<DirectoryList_Searchable> (root, audioFilter);
    FileListBox_Searchable box (list);
    box.setSize (400, 220);
    box.updateContent();
    // The box learns of a directory change by an async message: a loaded machine can take a while.
    const auto settle = [&] { EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return box.lastDirectory == list->currentDirectory; })); };

    // Typing selects the first name starting with the letter; an unknown letter is still consumed.
    EXPECT_TRUE (box.keyPressed (juce::KeyPress ('b', {}, 'b')));
    // Natural order places "B folder" before "b.wav", so the letter b selects the folder first.
    EXPECT_EQ (box.getSelectedFile (0).getFileName(), "B folder");
    EXPECT_TRUE (box.keyPressed (juce::KeyPress ('q', {}, 'q')));
    EXPECT_EQ (box.getSelectedFile (0).getFileName(), "B folder");

    // The scroll position is saved when the box moves into a subfolder and restored when it
    // returns to the parent.
    box.getViewport()->setViewPosition (0, 300);
    list->setDirectory (root.getChildFile ("B folder"));
    settle();
    EXPECT_EQ (box.scrollPositions.size(), 1u);
    // After a folder change the first row is selected.
    EXPECT_EQ (box.getSelectedFile (0).getFileName(), "inner.wav"); // first row after a change
    list->setDirectory (root);
    settle();
    EXPECT_TRUE (box.scrollPositions.empty());
    // Returning to the parent pops the saved position and restores y 300.
    EXPECT_EQ (box.getViewport()->getViewPosition().y, 300);

    // A file not listed yet waits until a later change lists it.
    const auto later = root.getChildFile ("later.wav");
    // Asking to select a file that does not exist yet selects nothing and stores the file as
    // waiting.
    box.setSelectedFile (later);
    EXPECT_EQ (box.getNumSelectedFiles(), 0);
    touch (later);
    // The folder watcher's event can be slow to come on a loaded machine.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return box.getSelectedFile (0) == later; }, 30000));
    // Once the waiting file is selected, it is cleared.
    EXPECT_EQ (box.fileWaitingToBeSelected, juce::File());

    // Jumping elsewhere forgets the saved positions.
    list->setDirectory (root.getChildFile ("B folder"));
    settle();
    // A jump to a folder that is neither a child nor the parent empties the saved positions.
    list->setDirectory (testsupport::freshOutputFolder ("FileListElsewhere"));
    settle();
    EXPECT_TRUE (box.scrollPositions.empty());
    FileListState state;
    box.saveState (state);
    // The saved state holds the same listing object, not a copy of its contents.
    EXPECT_EQ (state.directoryList, list);
}

TEST (FileListBox_Searchable, RowTextsAndSnapshot)
{
    struct Case { juce::int64 bytes; const char* text; };
    // Sizes below 1024 are shown in bytes, with a singular for 1; 1536 is 1.5 KB.
    for (const auto& c : { Case { 1, "1 byte" }, Case { 1023, "1023 bytes" }, Case { 1536, "1.5 KB" } })
        EXPECT_EQ (FileListBoxItem::sizeText (c.bytes), c.text);
    // juce::Time takes a zero-based month, so the month argument 2 appears as the third month in
    // the text.
    const auto when = juce::Time (2024, 2, 7, 14, 5).toMilliseconds();
    EXPECT_EQ (FileListBoxItem::dateText (when), "07 Mar '24 14:05");

    using K = FileListBoxItem::IconKind;
    // The extension is matched regardless of case, so .MP3 counts as audio.
    EXPECT_EQ (FileListBoxItem::iconKindFor (juce::File ("/m/Tune.MP3")), K::audio);
    EXPECT_EQ (FileListBoxItem::iconKindFor (juce::File ("/m/Tune.qvsong")), K::song);
    EXPECT_EQ (FileListBoxItem::iconKindFor (juce::File ("/m/Tune.txt")), K::other);

    const auto root = testsupport::freshOutputFolder ("FileListRows");
    root.getChildFile ("Band folder").createDirectory();
    // 1536 bytes of text give the 1.5 KB size checked on the row below.
    root.getChildFile ("Tune.MP3").replaceWithText (juce::String::repeatedString ("x", 1536));
    root.getChildFile ("take 10.wav").replaceWithText ("x");
    root.getChildFile ("take 2.wav").replaceWithText ("");
    auto list = std::make_shared<DirectoryList_Searchable> (root, audioFilter);
    AppLookAndFeel lnf;
    FileListBox_Searchable box (list);
    box.setLookAndFeel (&lnf);
    box.setRowHeight (30);
    box.setSize (520, 150);
    box.addToDesktop (0);
    box.setVisible (true);
    box.updateContent();
    // Row 1 is selected so the snapshot shows a highlighted row.
    box.selectRow (1);
    testsupport::pumpMessagesFor (50);

    // In natural order the rows are Band folder, take 2, take 10 and Tune.MP3, so row 3 is the MP3
    // file.
    auto* row = dynamic_cast<FileListBoxItem*> (box.getComponentForRowNumber (3));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->file.getFileName(), "Tune.MP3");
    EXPECT_EQ (row->fileSize, "1.5 KB");

    // A cached icon reaches the row without being made while painting.
    const auto other = root.getChildFile ("notes.txt");
    juce::Image cached (juce::Image::ARGB, 16, 16, true);
    // An image stored under the file's cache key must be found by update() without the row making
    // one itself.
    juce::ImageCache::addImageToCache (cached, FileListBoxItem::iconCacheKey (other));
    FileListBoxItem item (box);
    DirectoryList_Searchable::FileInfo info { other.getFullPathName(), other.getFullPathName(), 3, 0, false, false };
    // The FileInfo values used here are the two paths, a size of 3, a time of 0 and both flags
    // false.
    item.update (root, &info, 0, false);
    EXPECT_TRUE (item.icon.isValid());
    testsupport::saveSnapshot (box, "FileListBox_Rows");
    box.removeFromDesktop();
    box.setLookAndFeel (nullptr);
}

TEST (DirectoryList_Searchable, SearchOutsideTheRootMovesTheRoot)
{
    const auto root = makeTree ("SearchOutsideRoot");
    ProgressMonitoredThreadPool pool;
    // "Rock Classics" starts with the root's path but lies outside "Rock".
    DirectoryList_Searchable list (root.getChildFile ("Rock"), audioFilter, &pool);
    // The scan is rooted at Rock, the folder the listing starts in.
    list.setSearchText ("a");
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! list.isCaching; }));
    list.setDirectory (root.getChildFile ("Rock Classics"));
    // Rock Classics shares Rock's path as a prefix but is not inside it, so moving there makes it
    // the new root and triggers a fresh scan.
    EXPECT_EQ (list.rootDirectory, root.getChildFile ("Rock Classics"));
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! list.isCaching; }));
    EXPECT_EQ (names (list.files), std::vector<juce::String> { "Rock Anthem.wav" });
}
