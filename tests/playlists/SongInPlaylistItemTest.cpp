/*
 * Checks SongInPlaylistItem's static helpers against case tables: icon choice, detail line text,
 * cover rectangle and missing-file text. PanelFixture then shows a real PlaylistComponent on the
 * desktop for a four-song active playlist, with track records filled in by hand, so that mouse
 * clicks on the row components and painted snapshots can be tested. Rows are looked up afresh
 * through the panel's list after each change, not kept.
 */
#include "playlists/SongInPlaylistItem.h"

#include "models/TransportModel.h"
#include "playlists/PlaylistComponent.h"
#include "ui/look/AppLookAndFeel.h"

#include "PlaylistFixture.h"

#include <gtest/gtest.h>

using playlisttest::FakeOpener;
using playlisttest::PlaylistFolders;
using Icon = SongInPlaylistItem::Icon;

// With the pointer over a row, the icon shows what a click would do: pause for the playing current
// song, play otherwise. Without it, the current song shows its state (playing or paused), and
// other rows show nothing.
TEST (SongInPlaylistItem, IconShowsWhatAClickWouldDoOrWhatTheSongDoes)
{
    struct Case { bool current, over, paused; Icon icon; };
    const Case cases[] = {
        { true, true, true, Icon::play },     { true, true, false, Icon::pause },
        { true, false, true, Icon::paused },  { true, false, false, Icon::playing },
        { false, true, true, Icon::play },    { false, true, false, Icon::play },
        { false, false, true, Icon::none },   { false, false, false, Icon::none },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SongInPlaylistItem::chooseIcon (c.current, c.over, c.paused), c.icon)
            << c.current << c.over << c.paused;
}

// "Duration: " leads only when neither genre nor year is shown; otherwise the parts are joined by
// " - ". For example, 185.4 s gives 3:05, and a zero time gives no time text but keeps the
// separator.
TEST (SongInPlaylistItem, DetailLineShowsTimeGenreAndAPlausibleYear)
{
    struct Case { float seconds; const char* genre; const char* year; const char* line; };
    const Case cases[] = {
        { 185.4f, "", "", "Duration: 3:05" },
        { 185.4f, "Rock", "", "3:05 - Rock" },
        { 185.4f, "", "1999", "3:05 - 1999" },
        { 185.4f, "Jazz", "1975-03-01", "3:05 - Jazz - 1975" },   // the leading number of the year
        { 185.4f, "", "1899", "Duration: 3:05" },                // too early to count
        { 185.4f, "", "0", "Duration: 3:05" },                   // a tag without a year
        { 0.0f, "Pop", "2001", " - Pop - 2001" },                // no time text
        { 0.0f, "", "", "" },
        { 59.9996f, "", "", "Duration: 1:00" },                  // rounded to the millisecond
        { 3665.0f, "", "", "Duration: 1:01:05" },                // an hour is never wrapped away
        { 36000.0f, "Live", "", "10:00:00 - Live" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SongInPlaylistItem::makeDetailLine (c.seconds, c.genre, c.year), c.line) << c.seconds << " " << c.year;
}

TEST (SongInPlaylistItem, CoverTakesTheRowHeightAndTheCoverProportions)
{
    MusicTrackInfo wide, none;
    wide.thumbnail = juce::Image (juce::Image::ARGB, 200, 100, true);
    const juce::Rectangle<int> previous (1, 2, 3, 4);

    // All cases use a 60-pixel row: the cover is 52 tall at y 4. With no thumbnail it is square;
    // the 200x100 thumbnail makes it 104 wide. Narrow rows clip the width to 33, and at width 10
    // to 0 at x 14. A null record returns the previous rectangle unchanged.
    EXPECT_EQ (SongInPlaylistItem::computeCoverRect (400, 60, &none, previous), juce::Rectangle<int> (23, 4, 52, 52));
    EXPECT_EQ (SongInPlaylistItem::computeCoverRect (400, 60, &wide, previous), juce::Rectangle<int> (23, 4, 104, 52));
    EXPECT_EQ (SongInPlaylistItem::computeCoverRect (60, 60, &wide, previous), juce::Rectangle<int> (23, 4, 33, 52));
    EXPECT_EQ (SongInPlaylistItem::computeCoverRect (10, 60, &wide, previous), juce::Rectangle<int> (14, 4, 0, 52));
    EXPECT_EQ (SongInPlaylistItem::computeCoverRect (400, 60, nullptr, previous), previous);
}

TEST (SongInPlaylistItem, MissingFilesAreNamed)
{
    const auto folder = testsupport::freshOutputFolder ("SongRowMissing");
    const auto song = folder.getChildFile ("Here.song");
    song.replaceWithText ("<SongData/>");

    // A path that does not exist, or a folder, is named as a missing song file. An existing song
    // file whose audio is missing is named as missing audio.
    EXPECT_EQ (SongInPlaylistItem::makeMissingText (folder.getChildFile ("Gone.song")), "Song file not found: \nGone.song");
    EXPECT_EQ (SongInPlaylistItem::makeMissingText (folder), "Song file not found: \n" + folder.getFileName());
    EXPECT_EQ (SongInPlaylistItem::makeMissingText (song), "Audio file not found for song: \nHere.song");
}

//==============================================================================
namespace
{

// Makes an image of one solid colour, used as a cover thumbnail.
juce::Image solid (juce::Colour colour, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** The playlist panel on an active playlist of four songs: A with a square cover, B with a wide
    one, C without art and D whose song file is gone. */
struct PanelFixture
{
    PanelFixture()
    {
        // The look and feel is set before the panel is built, so the panel and rows draw with
        // AppLookAndFeel.
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        juce::String text ("# Quavero Playlist v1.00\r\n# Name=Friday\r\n# Description=Four songs\r\n");
        for (const auto* id : { "A", "B", "C" })
        {
            const auto audio = folders.songs.getChildFile (juce::String (id) + ".wav");
            audio.replaceWithText ("not really audio");
            // Songs A to C get placeholder audio files and titles. D is listed in the playlist but
            // never written, so its row shows the missing-file text.
            folders.writeSong (id, audio, juce::String ("Song ") + id);
        }
        text << "A.qvsong/A.song\r\nB.qvsong/B.song\r\nC.qvsong/C.song\r\nD.qvsong/D.song\r\n";

        folders.model.setTransportModel (&transport);
        folders.model.setSongOpener (&opener);
        transport.playState = TransportModel::PlayState::Stopped;
        EXPECT_TRUE (folders.model.openPlaylist (folders.writePlaylist ("Friday.qvpl", text)));

        const juce::Image covers[] = { solid (juce::Colours::orange, 100, 100), solid (juce::Colours::teal, 200, 100), {} };
        const char* genres[] = { "Rock", "", "Jazz" };
        const char* years[] = { "1999", "2004", "" };
        for (int i = 0; i < 3; ++i)
        {
            // The records are filled directly and marked valid with images loaded, so the rows
            // paint them as already read. Durations are 150, 220 and 290 seconds.
            auto info = folders.model.getActivePlaylist()->getSongInfo (i);
            info->tagsValid = info->imagesLoaded = true;
            info->thumbnail = covers[i];
            info->tags.artist = "The Band";
            info->tags.album = i == 2 ? "" : "First Album";
            info->tags.genre = genres[i];
            info->tags.year = years[i];
            info->tags.durationSeconds = 150.0f + 70.0f * (float) i;
            info->colours = { juce::Colour (0xff3a2a1a), juce::Colour (0xfff0d8b0), juce::Colour (0xffc0a080),
                              juce::Colour (0xffb09070), juce::Colour (0xffa08060) };
        }
        folders.model.getActivePlaylist()->coverNeedsUpdate = true; // as the records' arrival marks it

        panel = std::make_unique<PlaylistComponent> (folders.model, &transport);
        // The height holds four 60-pixel rows plus 94 more pixels.
        panel->setBounds (0, 0, 420, 90 + 4 * 60 + 4);
        panel->addToDesktop (0);
        panel->setVisible (true);
        // Pumping messages lets the panel lay out and create its row components before tests look
        // for them.
        testsupport::pumpMessagesFor (50);
    }

    ~PanelFixture()
    {
        // The panel is destroyed before the default look and feel is cleared.
        panel.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    SongInPlaylistItem* row (int index)
    {
        // This is a depth-first search under the list for a visible item whose m_row equals index.
        // It returns nullptr when no row is shown for that index.
        std::function<SongInPlaylistItem* (juce::Component&)> find = [&] (juce::Component& c) -> SongInPlaylistItem*
        {
            if (auto* item = dynamic_cast<SongInPlaylistItem*> (&c); item != nullptr && item->m_row == index && item->isVisible())
                return item;
            for (auto* child : c.getChildren())
                if (auto* found = find (*child))
                    return found;
            return nullptr;
        };
        return find (panel->getList());
    }

    // Builds a single click at at, in the item's own coordinates, with the item as both event and
    // originating component.
    static juce::MouseEvent press (SongInPlaylistItem& item, juce::Point<float> at, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &item, &item, now, at, now, 1, false };
    }

    AppLookAndFeel lnf;
    PlaylistFolders folders { "SongRows" };
    TransportModel transport;
    FakeOpener opener;
    std::unique_ptr<PlaylistComponent> panel;
};
} // namespace

TEST (SongInPlaylistItem, CoverClicksPlayTheSongAndRightClicksKeepASelection)
{
    PanelFixture f;
    auto* b = f.row (1);
    ASSERT_NE (b, nullptr);
    // Row B's cover uses the same numbers as the wide case of computeCoverRect.
    EXPECT_EQ (b->m_coverRect, juce::Rectangle<int> (23, 4, 104, 52));

    // The cover of another row loads and plays that song, started by the playlist.
    b->mouseDown (PanelFixture::press (*b, b->m_coverRect.getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (f.opener.opened.joinIntoString (","), "B play");
    EXPECT_TRUE (f.folders.model.isSongStartedByPlaylist());
    EXPECT_EQ (f.panel->getCurrentSongRow(), 1);

    // The current song's cover toggles playback instead of loading it again.
    f.folders.model.setSongStartedByPlaylist (false);
    b = f.row (1);
    ASSERT_NE (b, nullptr);
    b->mouseDown (PanelFixture::press (*b, b->m_coverRect.getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (f.opener.opened.size(), 1);
    EXPECT_TRUE (f.folders.model.isSongStartedByPlaylist());

    // A right-click on an unselected row selects only it; on a selected row it keeps the selection.
    auto& list = f.panel->getList();
    // The right-click at (300, 30) lands outside the cover of row 2.
    list.selectRangeOfRows (0, 1);
    auto* c = f.row (2);
    ASSERT_NE (c, nullptr);
    c->mouseDown (PanelFixture::press (*c, { 300.0f, 30.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (list.getSelectedRows().size(), 1);
    EXPECT_TRUE (list.isRowSelected (2));

    list.selectRangeOfRows (1, 2);
    c = f.row (2);
    ASSERT_NE (c, nullptr);
    c->mouseDown (PanelFixture::press (*c, { 300.0f, 30.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (list.getSelectedRows().size(), 2);
}

TEST (SongInPlaylistItem, Snapshots)
{
    PanelFixture f;
    // Row 0 is loaded and shown playing, and row 1 is hovered, so the snapshot shows the playing
    // icon, the hover icon and the missing row D.
    ASSERT_TRUE (f.panel->loadSongAtRow (0, true, true));
    f.transport.playState = TransportModel::PlayState::Playing;
    f.panel->getListData().m_paused = false;
    if (auto* b = f.row (1))
        b->m_hover = true;
    f.panel->repaint();
    testsupport::saveSnapshot (*f.panel, "SongInPlaylistItem_Rows");

    // Narrow rows: the wrapped title alone, then no text at all.
    for (const int width : { 190, 120 })
    {
        f.panel->setSize (width, f.panel->getHeight());
        testsupport::pumpMessagesFor (20);
        testsupport::saveSnapshot (*f.panel, "SongInPlaylistItem_Rows_" + juce::String (width));
    }
}
