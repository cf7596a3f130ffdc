/*
 * Tests the playlist header: it composes a cover from the songs' thumbnails, caches that cover as
 * a PNG beside the playlist without replacing a user's picture, lays itself out for its size, and
 * renames and saves the playlist through its edit path. The file also covers the file-name input
 * filter and the properties dialog. HeaderFixture writes a playlist on disk and loads it through
 * the model. Its read() sets song records to the read state with a chosen thumbnail, which is how
 * each test changes the cover's inputs. The header does its cover work while painting, so the
 * tests call paintOnce after each state change and pump messages until files are written. Tests
 * that open dialogs set AppLookAndFeel as the default and reset it to null at the end.
 */
#include "playlists/PlaylistHeader.h"

#include "playlists/FileNameTextFilter.h"
#include "playlists/PlaylistPropertiesDialog.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/DialogPanelWithOkClose.h"

#include "PlaylistFixture.h"

#include <gtest/gtest.h>

using playlisttest::PlaylistFolders;

namespace
{
// The image is cleared to the colour over its whole bounds, so any pixel the tests sample equals
// that colour.
juce::Image solid (juce::Colour colour, int w = 100, int h = 100)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** A playlist "Gig" of songs whose audio files exist, so each gets a record (unread until the
    test marks it read). */
struct HeaderFixture
{
    // Each song gets its own audio file, song and playlist line, so each song gets its own record
    // when the playlist loads.
    explicit HeaderFixture (const juce::String& name, int numSongs) : folders (name)
    {
        juce::String text ("# Quavero Playlist v1.00\r\n# Name=Gig\r\n# Description=Songs for Friday\r\n");
        for (int i = 0; i < numSongs; ++i)
        {
            // Ids run from 'A' by index: index 0 gives "A" and index 2 gives "C". The playlist
            // line becomes "C.qvsong/C.song".
            const auto id = juce::String::charToString ((juce::juce_wchar) ('A' + i));
            const auto audio = folders.songs.getChildFile (id + ".wav");
            // The content is not audio. The file only has to exist; its record is then set to read
            // by hand through read(), not by a reader.
            audio.replaceWithText ("not really audio");
            folders.writeSong (id, audio, "Song " + id);
            text << id << ".qvsong/" << id << ".song\r\n";
        }
        // The test code dereferences this pointer without checking it, so the header text above
        // must stay loadable.
        playlist = folders.model.loadPlaylist (folders.writePlaylist ("Gig.qvpl", text));
    }

    /** Marks the song's record read, with this thumbnail (none: no cover art), as the model does
        when the reader's answer arrives. */
    std::shared_ptr<MusicTrackInfo> read (int index, const juce::Image& thumbnail)
    {
        auto info = playlist->getSongInfo (index);
        // Both flags are set together; an invalid thumbnail stands for a song that has been read
        // but has no cover art.
        info->tagsValid = true;
        info->imagesLoaded = true;
        info->thumbnail = thumbnail;
        playlist->coverNeedsUpdate = true; // as the record's arrival marks it
        return info;
    }

    PlaylistFolders folders;
    std::shared_ptr<Playlist> playlist;
};

void paintOnce (juce::Component& c)
{
    // Each side is clamped to at least 1 because a header with no size set would otherwise need a
    // zero-sized image. The painted image is thrown away; only the side effects of paint matter.
    juce::Image target (juce::Image::ARGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), true);
    juce::Graphics g (target);
    c.paintEntireComponent (g, true);
}
} // namespace

//==============================================================================
TEST (PlaylistHeader, ComposesTheCoverFromTheFirstDistinctSongCovers)
{
    const auto red = solid (juce::Colours::red), green = solid (juce::Colours::green), blue = solid (juce::Colours::blue),
               white = solid (juce::Colours::white);

    // One row describes songs, how many of them are read, and the expected cover.
    struct Case
    {
        const char* what;
        std::vector<juce::Image> thumbnails; // an invalid image: no cover art; absent past the end: unread
        // The first numRead thumbnails are applied; any song after them stays unread.
        int numRead;
        juce::Colour quarters[4];           // transparent: no picture there; all four the same: a single cover
        // The expected pending flag. When it is set, the fixture also gets one extra song that is
        // never read.
        bool pending;
        // When set, the case expects no cover image at all, whatever the quarters hold.
        bool none;
    };

    // A default Colour has ARGB 0, the value a cleared ARGB image returns where nothing was drawn.
    const juce::Colour none {};
    // In the case "one shared cover", the quarters are left empty, which sends it to the
    // single-cover branch: a 100x100 red image. In the last case three songs are created, two are
    // read, and the expected result is pending with no cover.
    const Case cases[] = {
        { "four different", { red, green, blue, white }, 4, { juce::Colours::red, juce::Colours::green, juce::Colours::blue, juce::Colours::white }, false, false },
        { "an art-less song keeps its quarter empty", { red, {}, blue, white }, 4, { juce::Colours::red, none, juce::Colours::blue, juce::Colours::white }, false, false },
        { "one shared cover, even as separate copies", { red, solid (juce::Colours::red), red, solid (juce::Colours::red) }, 4, {}, false, false },
        { "first without art, fewer than four", { {}, red, green }, 3, {}, false, true },
        { "an unread song makes it pending", { red, green }, 2, {}, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // For "an unread song makes it pending": 2 thumbnails + 1 = 3 songs, and only indices 0
        // and 1 are read.
        HeaderFixture f ("Compose", (int) c.thumbnails.size() + (c.pending ? 1 : 0));
        for (int i = 0; i < c.numRead; ++i)
            f.read (i, c.thumbnails[(size_t) i]);

        bool pending = false;
        const auto cover = PlaylistHeader::composeCover (*f.playlist, pending);
        EXPECT_EQ (pending, c.pending);

        if (c.none)
        {
            EXPECT_FALSE (cover.isValid());
        }
        else if (c.quarters[0] == none && c.quarters[1] == none)
        {
            ASSERT_TRUE (cover.isValid());
            EXPECT_EQ (cover.getBounds(), juce::Rectangle<int> (0, 0, 100, 100));
            EXPECT_EQ (cover.getPixelAt (50, 50), juce::Colours::red);
        }
        else
        {
            // The mosaic is two 100-pixel thumbnails per side. The centres sample quarter 0
            // top-left, 1 top-right, 2 bottom-left and 3 bottom-right.
            ASSERT_EQ (cover.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
            const juce::Point<int> centres[] = { { 50, 50 }, { 150, 50 }, { 50, 150 }, { 150, 150 } };
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ (cover.getPixelAt (centres[q].x, centres[q].y).getARGB(), c.quarters[q].getARGB()) << "quarter " << q;
        }
    }
}

TEST (PlaylistHeader, ComposesWhenThePendingRecordArrivesAndWritesItsOwnCoverFile)
{
    HeaderFixture f ("Pending", 2);
    f.read (0, solid (juce::Colours::red));

    PlaylistHeader header (false);
    header.setSize (400, 90);
    header.setPlaylist (f.playlist);

    // With song 1 still unread, the paint checks for a cover file but composes nothing, and leaves
    // coverNeedsUpdate set for a later paint.
    paintOnce (header);
    EXPECT_TRUE (f.playlist->coverFileChecked);
    EXPECT_FALSE (f.playlist->coverImage.isValid());
    EXPECT_TRUE (f.playlist->coverNeedsUpdate);

    // Once the last record is read, the next paint composes the cover and clears the flag.
    f.read (1, solid (juce::Colours::green));
    paintOnce (header);
    ASSERT_TRUE (f.playlist->coverImage.isValid());
    EXPECT_FALSE (f.playlist->coverNeedsUpdate);

    // The cover file takes the playlist file's name with a .png extension, in the same folder.
    const auto coverFile = f.folders.lists.getChildFile ("Gig.png");
    // The file is only checked after pumping messages until it exists, as the test has it written
    // outside this paint.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return coverFile.existsAsFile(); }));
    EXPECT_TRUE (PlaylistHeader::isOwnCoverFile (coverFile));
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (coverFile).getPixelAt (10, 10), juce::Colours::red);

    // The next run finds it and shows it without composing.
    f.playlist->coverFileChecked = false;
    // Clearing these three fields puts the playlist back in its just-loaded state, so the next
    // paint starts with the file check.
    f.playlist->coverImage = {};
    f.playlist->coverNeedsUpdate = true;
    paintOnce (header);
    EXPECT_EQ (f.playlist->coverImage.getPixelAt (10, 10), juce::Colours::red);
}

TEST (PlaylistHeader, NeverReplacesAPictureTheUserPutBesideThePlaylist)
{
    HeaderFixture f ("UserCover", 1);
    f.read (0, solid (juce::Colours::red));

    const auto coverFile = f.folders.lists.getChildFile ("Gig.png");
    {
        // The stream is scoped so the PNG is flushed and closed before its bytes are read back.
        juce::FileOutputStream out (coverFile);
        // The 30x20 size and yellow colour tell this picture apart from any composed cover, which
        // would be red here.
        juce::PNGImageFormat().writeImageToStream (solid (juce::Colours::yellow, 30, 20), out);
    }
    const auto userBytes = PlaylistFolders::bytesOf (coverFile);
    EXPECT_FALSE (PlaylistHeader::isOwnCoverFile (coverFile));

    PlaylistHeader header (false);
    header.setSize (400, 90);
    header.setPlaylist (f.playlist);
    paintOnce (header);
    EXPECT_EQ (f.playlist->coverImage.getPixelAt (5, 5), juce::Colours::yellow);

    // A content change drops the cover; the user's picture stays the cover and stays on disk.
    f.playlist->moveSong (0, 0);
    f.playlist->coverImage = {};
    f.playlist->coverNeedsUpdate = true;
    paintOnce (header);
    EXPECT_EQ (f.playlist->coverImage.getPixelAt (5, 5), juce::Colours::yellow);

    // writeCoverFile refuses a file it did not write and returns false; the byte comparison shows
    // nothing was touched.
    EXPECT_FALSE (PlaylistHeader::writeCoverFile (coverFile, solid (juce::Colours::red)));
    EXPECT_EQ (PlaylistFolders::bytesOf (coverFile), userBytes);

    // A cover of our own is replaced, whole.
    const auto ownFile = f.folders.lists.getChildFile ("Own.png");
    ASSERT_TRUE (PlaylistHeader::writeCoverFile (ownFile, solid (juce::Colours::red)));
    // The second write succeeds because the file is now one of the header's own, and it replaces
    // the whole image.
    ASSERT_TRUE (PlaylistHeader::writeCoverFile (ownFile, solid (juce::Colours::blue)));
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (ownFile).getPixelAt (1, 1), juce::Colours::blue);
    EXPECT_TRUE (PlaylistHeader::isOwnCoverFile (ownFile));
}

TEST (PlaylistHeader, LayoutFollowsTheHeaderSize)
{
    // The long text is "word " repeated 21 times, 105 characters.
    const juce::String shortText ("Songs for Friday"), longText = juce::String::repeatedString ("word ", 21);

    // Narrow: no cover area, the text takes the whole width.
    auto l = PlaylistHeader::computeLayout (190, 86, 0, {}, shortText);
    EXPECT_FALSE (l.hasCoverArea);
    EXPECT_EQ (l.textAreaWidth, 190);

    // Wide and large, without a cover: a square frame at the right; the description shows.
    l = PlaylistHeader::computeLayout (400, 86, 0, {}, shortText);
    EXPECT_TRUE (l.hasCoverArea);
    EXPECT_EQ (l.coverBox, juce::Rectangle<int> (314, 0, 86, 86));
    EXPECT_EQ (l.textAreaWidth, 400 - 86 - 5);
    EXPECT_TRUE (l.large);
    EXPECT_EQ (l.nameArea, juce::Rectangle<int> (4, 4, 301, 26));
    EXPECT_TRUE (l.showDescription);
    EXPECT_EQ (l.descriptionArea.getY(), 4 + 30);
    // The long description starts 6 pixels higher: y 28 instead of 34.
    EXPECT_EQ (PlaylistHeader::computeLayout (400, 86, 0, {}, longText).descriptionArea.getY(), 4 + 30 - 6);

    // A 2:1 cover with a margin of 4.
    l = PlaylistHeader::computeLayout (400, 86, 4, { 0, 0, 200, 100 }, shortText);
    EXPECT_EQ (l.coverBox, juce::Rectangle<int> (400 - 164 + 4, 4, 156, 78));

    // Small: the lower 22-pixel name, no description, a 16-pixel info line.
    l = PlaylistHeader::computeLayout (400, 65, 0, {}, shortText);
    EXPECT_FALSE (l.large);
    EXPECT_FALSE (l.showDescription);
    // A height of 65 makes the layout small. The name is 400 - 65 - 5 - 8 = 322 wide at y 9, and
    // the info line starts at 22 + 5 + 8 = 35.
    EXPECT_EQ (l.nameArea, juce::Rectangle<int> (4, 9, 400 - 65 - 5 - 8, 22));
    EXPECT_EQ (l.infoTop, 22 + 5 + 8);
    EXPECT_EQ (l.infoFontHeight, 16.0f);
}

//==============================================================================
TEST (PlaylistHeader, EditingRenamesAndSavesThePlaylist)
{
    HeaderFixture f ("Rename", 1);
    f.folders.writePlaylist ("Rock.qvpl", "# Quavero Playlist v1.00\r\n# Name=Rock\r\n");
    const auto coverFile = f.folders.lists.getChildFile ("Gig.png");
    // A cover beside the old file name lets the last check show that covers move with renames.
    ASSERT_TRUE (PlaylistHeader::writeCoverFile (coverFile, solid (juce::Colours::red)));

    PlaylistHeader header (false);
    header.setPlaylist (f.playlist);

    // Result 0 leaves the playlist as it was; only result 1 applies the name and description.
    header.applyEdit (0, "Ignored", "Ignored");
    EXPECT_EQ (f.playlist->getName(), "Gig");

    struct Case { const char* name; const char* description; const char* file; };
    // The cases run in order, and each starts from the file the previous one left. Rock.qvpl
    // belongs to another playlist, which is why the numbered names appear.
    const Case cases[] = {
        { "Gig", "Changed words", "Gig.qvpl" },       // the name unchanged: saved in place
        { "Rock", "Loud", "Rock2.qvpl" },             // taken by another file: numbered
        { "Ro:ck?", "Louder", "Rock3.qvpl" },         // its legal form is taken too
        { "Rock3", "Same file", "Rock3.qvpl" },       // the file's own name: no number
        { "Blues/Jazz", "Mixed", "BluesJazz.qvpl" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        header.applyEdit (1, c.name, c.description);
        EXPECT_EQ (f.playlist->getName(), c.name);
        EXPECT_EQ (f.playlist->getPlaylistFile(), f.folders.lists.getChildFile (c.file));

        const auto text = PlaylistFolders::bytesOf (f.playlist->getPlaylistFile());
        EXPECT_TRUE (text.contains (juce::String ("# Name=") + c.name + "\r\n"));
        EXPECT_TRUE (text.contains (juce::String ("# Description=") + c.description + "\r\n"));
        EXPECT_TRUE (text.contains ("A.qvsong/A.song"));
    }

    // After the renames the original file is gone rather than copied.
    EXPECT_FALSE (f.folders.lists.getChildFile ("Gig.qvpl").exists());
    EXPECT_TRUE (f.folders.lists.getChildFile ("Rock.qvpl").existsAsFile()); // the other playlist untouched
    EXPECT_TRUE (f.folders.lists.getChildFile ("BluesJazz.png").existsAsFile()); // the cover followed
}

TEST (FileNameTextFilter, KeepsCharactersFileNamesMayNotHoldOut)
{
    juce::TextEditor editor;
    // The editor is given ownership of the filter (second argument true), so the new filter is not
    // deleted here.
    editor.setInputFilter (new FileNameTextFilter(), true);

    const std::pair<const char*, const char*> cases[] = {
        { "Rock & Roll", "Rock & Roll" },
        { "a\"b#c@d:e<f>g*h^i|j?k\\l/m", "abcdefghijklm" },
        { "???", "" },
        { "Ünïcödé 1.2", "Ünïcödé 1.2" },
    };

    for (auto [typed, kept] : cases)
    {
        editor.clear();
        // Strings go through fromUTF8 so the accented characters in the last case reach the editor
        // as single code points.
        editor.insertTextAtCaret (juce::String::fromUTF8 (typed));
        EXPECT_EQ (editor.getText(), juce::String::fromUTF8 (kept)) << typed;
    }
}

//==============================================================================
namespace
{
// result stays -1 until the dialog's callback runs, and the tests pump messages until it turns
// non-negative.
struct DialogResult
{
    int result = -1;
    juce::String name, description;
};

DialogPanelWithOkClose* panelOf (juce::DialogWindow* window)
{
    // This returns null both for a missing window and for content of another type, so a caller's
    // ASSERT_NE catches either one.
    return window != nullptr ? dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent()) : nullptr;
}
} // namespace

TEST (PlaylistPropertiesDialog, ReturnsTheFieldsAndShowsTheDescriptionOnlyWhenAsked)
{
    AppLookAndFeel lnf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

    for (const bool nameOnly : { false, true })
    {
        SCOPED_TRACE (nameOnly ? "name only" : "with description");
        DialogResult heard;
        // The last argument (nameOnly) hides the description field. In that mode the callback
        // hands back an empty description even though one was passed in.
        auto* window = PlaylistPropertiesDialog::ShowDialog ("Edit Playlist", "Gig", "Songs for Friday",
                                                             [&heard] (int r, const juce::String& n, const juce::String& d)
                                                             { heard = { r, n, d }; },
                                                             nameOnly);
        auto* panel = panelOf (window);
        ASSERT_NE (panel, nullptr);
        auto& dialog = dynamic_cast<PlaylistPropertiesDialog&> (panel->getContent());
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([window] { return window->isShowing(); }));

        // Upper bounds are used rather than exact heights: under 42 with the name only, under 142
        // with the description.
        EXPECT_LT (dialog.getHeight(), nameOnly ? 42 : 100 + 42); // the frame may add a little room
        EXPECT_EQ (dialog.m_descriptionEditor.isShowing(), ! nameOnly);
        EXPECT_EQ (dialog.m_nameEditor.getBounds(), juce::Rectangle<int> (80, 0, 314, 28));
        if (! nameOnly)
            testsupport::saveSnapshot (*window, "PlaylistPropertiesDialog");

        dialog.m_nameEditor.setText ("Gig 2");
        panel->getOkButton().triggerClick();
        // The OK click reports result 1 with the edited name through the callback, once messages
        // have been pumped.
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&heard] { return heard.result >= 0; }));
        EXPECT_EQ (heard.result, 1);
        EXPECT_EQ (heard.name, "Gig 2");
        EXPECT_EQ (heard.description, nameOnly ? juce::String() : juce::String ("Songs for Friday"));
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (PlaylistHeader, ADialogOutlivingItsHeaderEditsNothing)
{
    AppLookAndFeel lnf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    HeaderFixture f ("Outlive", 1);

    auto header = std::make_unique<PlaylistHeader> (false);
    header->setSize (300, 60);
    header->setPlaylist (f.playlist);
    // A two-click event sent straight to the header opens the "Edit Playlist" dialog, which the
    // loop below finds by name among the top-level windows.
    header->mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f,
                                                0.0f, 0.0f, header.get(), header.get(), juce::Time::getCurrentTime(), {},
                                                juce::Time::getCurrentTime(), 2, false));

    juce::DialogWindow* window = nullptr;
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&window]
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)); w != nullptr && w->getName() == "Edit Playlist")
                window = w;
        return window != nullptr && window->isShowing();
    }));

    auto* panel = panelOf (window);
    ASSERT_NE (panel, nullptr);
    dynamic_cast<PlaylistPropertiesDialog&> (panel->getContent()).m_nameEditor.setText ("Renamed");

    // The header is destroyed while its dialog is still open, and the dialog is then confirmed
    // with a new name.
    header.reset();
    panel->getOkButton().triggerClick();
    // Waiting until no modal components remain means the dialog has closed and its callback has
    // run.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

    // The name and file are unchanged, so confirming a dialog after its header is gone edits
    // nothing.
    EXPECT_EQ (f.playlist->getName(), "Gig");
    EXPECT_TRUE (f.folders.lists.getChildFile ("Gig.qvpl").existsAsFile());
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
TEST (PlaylistHeader, Snapshots)
{
    AppLookAndFeel lnf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

    HeaderFixture f ("Snapshots", 4);
    const juce::Colour colours[] = { juce::Colours::orange, juce::Colours::teal, juce::Colours::purple, juce::Colours::olive };
    for (int i = 0; i < 4; ++i)
    {
        // Four distinct colours make each mosaic quarter tell which song's thumbnail landed where.
        auto info = f.read (i, solid (colours[i]));
        info->tags.durationSeconds = 200.0f;
        info->tags.path = info->path;
    }
    // With four songs of 200 seconds each, updateDuration has a running time to show in the
    // snapshot.
    f.playlist->updateDuration();
    f.playlist->setDescription ("Songs for Friday's gig at the club: the opener, two ballads and the long closing jam that always runs over.");

    HeaderFixture empty ("SnapshotsEmpty", 0);
    // This playlist is built directly rather than loaded, so it has no file on disk behind it,
    // which the "FileMissing" snapshot shows.
    auto missing = std::make_shared<Playlist> (nullptr);

    struct Shot { const char* name; int w, h; std::shared_ptr<Playlist> playlist; int margin; };
    const Shot shots[] = {
        { "Large", 420, 86, f.playlist, 0 },
        { "Small", 320, 60, f.playlist, 4 },
        { "Narrow", 180, 86, f.playlist, 0 },
        { "NoCover", 420, 86, empty.playlist, 0 },
        { "NoPlaylist", 420, 86, nullptr, 0 },
        { "FileMissing", 420, 86, missing, 0 },
    };

    juce::Component host;
    // The six headers are stacked 90 pixels apart, so header k starts at y = 90 * k.
    host.setSize (420, 6 * 90);
    std::vector<std::unique_ptr<PlaylistHeader>> headers;
    int y = 0;
    for (const auto& s : shots)
    {
        auto& header = *headers.emplace_back (std::make_unique<PlaylistHeader> (false));
        header.setName (s.name);
        header.setMargin (s.margin);
        header.setPlaylist (s.playlist);
        header.setBounds (0, y, s.w, s.h);
        host.addAndMakeVisible (header);
        y += 90;
    }
    host.addToDesktop (0);
    host.setVisible (true);
    testsupport::saveSnapshot (host, "PlaylistHeader_Sizes");

    // The large header's cover is the 2 x 2 mosaic, at the right; the narrow one has none.
    const auto shot = host.createComponentSnapshot (host.getLocalBounds());
    // The large header's 86-pixel cover starts at x 334. A pixel 10 in from the top-left shows
    // song 0 (orange), and 10 in from the bottom-right shows song 3 (olive).
    EXPECT_EQ (shot.getPixelAt (420 - 86 + 10, 10), juce::Colours::orange);
    EXPECT_EQ (shot.getPixelAt (420 - 10, 86 - 10), juce::Colours::olive);
    // This pixel is inside the narrow header (row 2, 180 wide) near its right edge, where no cover
    // area exists.
    EXPECT_NE (shot.getPixelAt (170, 2 * 90 + 10), juce::Colours::orange);

    // The headers are deleted before the host. A deleted JUCE component detaches itself from its
    // parent, so the host never holds a dangling child.
    headers.clear();
    host.removeFromDesktop();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
