/*
 * Tests the song information panel. A table-driven test calls the static layout calculation with
 * no component, checking how the cover, the text rows, the duration row and the lyrics area follow
 * the panel size, the cover shape, the album and the duration. The fixture installs the
 * application's look and an open song, then publishes a track record through the song info model.
 * Each notification makes the panel re-read the document and the record. Tests then check the
 * search links, the download button and the colours, and save snapshots with and without a cover.
 */
#include "net/SongInfoComponent.h"

#include "document/SongDocument.h"
#include "models/Identifiers.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"
#include "ui/main/SongInfoColours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using R = juce::Rectangle<int>;

/** The application's models with an open song "My_Song (Live)" by "Band X" without an album, its
    lyric tree bound to the lyrics model, and the application's look as the default. */
class SongInfoPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default look is installed before any component exists, so the panel made later by
        // show() picks up the application's look without being given it.
        juce::LookAndFeel::setDefaultLookAndFeel (&app.app->m_lookAndFeel);
        document = std::make_shared<SongDocument> (app.app->m_audioModel, juce::File(), 0);
        document->bindSongTree();
        document->songName = "My_Song (Live)";
        document->artistNameMeta = "Band X";
        app.app->m_songDocument = document;
        // The lyrics model watches the document's lyric tree through the document's undo manager,
        // so markers appended by a test reach the panel with no explicit notification.
        app.app->m_lyricModel.SetTree (document->m_lyric, &document->m_undoManager);

        // The record's artist matches the song's artist here; one test later changes only the
        // record's artist to show the two are read from different places.
        record->tags.artist = "Band X";
        record->tags.durationSeconds = 215.4f;
    }

    void TearDown() override
    {
        // Teardown runs roughly in reverse of setup: the panel goes first, so it is no longer
        // listening while the models it reads are emptied.
        panel.reset();
        app.app->m_songInfoModel.m_trackInfo.reset();
        juce::ValueTree unbound (IDs::Lyric);
        // Binding the lyrics model to a fresh, unbound Lyric tree drops its reference to the
        // document's tree before the document itself is released.
        app.app->m_lyricModel.SetTree (unbound, nullptr);
        app.app->m_songDocument.reset();
        // The default look points into the app object, so it is cleared before the ScopedApp
        // member is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void show (int width, int height)
    {
        // The panel is built before the record is published, so it can only learn of the record
        // through the NotifyListeners call that follows.
        panel = std::make_unique<SongInfoComponent>();
        panel->setSize (width, height);
        app.app->m_songInfoModel.m_trackInfo = record;
        app.app->m_songInfoModel.NotifyListeners();
    }

    void addLyricLines (int count)
    {
        for (int i = 0; i < count; ++i)
            document->m_lyric.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 5 + 4 * i },
                                                                          { IDs::markerText, "Line " + juce::String (i + 1) } }),
                                           nullptr);
    }

    // Members are destroyed in reverse order, so the app outlives the panel, document and record
    // declared after it.
    testsupport::ScopedApp app;
    std::shared_ptr<SongDocument> document;
    std::shared_ptr<MusicTrackInfo> record = std::make_shared<MusicTrackInfo>();
    std::unique_ptr<SongInfoComponent> panel;
};

juce::Image makeCover (int width, int height)
{
    // A cleared RGB image with a corner-to-corner gradient gives the snapshot a visibly
    // non-uniform cover.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d3557), 0, 0, juce::Colour (0xffe63946), (float) width, (float) height, false));
    g.fillAll();
    return image;
}
} // namespace

TEST (SongInfoLayout, GeometryFollowsSizeCoverLinksAndDuration)
{
    using L = SongInfoComponent;
    // Each row gives the panel size, the cover image size (an empty rectangle means no cover),
    // whether there is an album and the duration, followed by the expected rectangles. A row
    // position of -1 means the row is absent.
    struct Case
    {
        const char* name;
        int w, h;
        R coverImage;
        bool album;
        double duration;
        bool tall;
        R cover;
        int titleY, artistY; // -1: no row
        bool durationRow;
        R caption, button, lyrics;
    };
    // Worked row "wide cover": a 600x300 image scaled to width 300 is 150 high. The title sits 10
    // below it at 160, and the artist at 204. The lyrics view starts at 290, 26 below its caption,
    // and is 500 - 290 - 5 = 205 high.
    const Case cases[] = {
        { "wide cover", 300, 500, { 600, 300 }, true, 215, true, { 0, 0, 300, 150 }, 160, 204, true,
          { 10, 264, 280, 30 }, { 70, 271, 100, 16 }, { 10, 290, 280, 205 } },
        { "no cover", 300, 500, {}, true, 215, true, { 2, 2, 296, 296 }, 308, 352, true,
          { 10, 412, 280, 30 }, { 70, 419, 100, 16 }, { 10, 438, 280, 57 } },
        { "no album moves up 20", 300, 500, {}, false, 215, true, { 2, 2, 296, 296 }, 308, 332, true,
          { 10, 392, 280, 30 }, { 70, 399, 100, 16 }, { 10, 418, 280, 77 } },
        { "height 190: compact", 300, 190, {}, true, 215, false, { 2, 2, 296, 186 }, -1, -1, false,
          { 10, 203, 280, 30 }, { 70, 210, 100, 16 }, { 10, 229, 280, 0 } },
        { "height 191: tall", 400, 191, { 100, 10 }, true, 215, true, { 0, 0, 400, 40 }, 50, 94, true,
          { 10, 154, 380, 30 }, { 70, 161, 100, 16 }, { 10, 180, 380, 6 } },
        { "width 116: no duration", 116, 400, { 116, 58 }, true, 215, true, { 0, 0, 116, 58 }, 68, 112, false,
          { 10, 154, 96, 30 }, { 70, 161, 100, 16 }, { 10, 180, 96, 215 } },
        { "width 117: duration", 117, 400, { 117, 58 }, true, 215, true, { 0, 0, 117, 58 }, 68, 112, true,
          { 10, 172, 97, 30 }, { 70, 179, 100, 16 }, { 10, 198, 97, 197 } },
        { "duration 0", 300, 500, { 600, 300 }, true, 0, true, { 0, 0, 300, 150 }, 160, 204, false,
          { 10, 246, 280, 30 }, { 70, 253, 100, 16 }, { 10, 272, 280, 223 } },
        { "duration NaN", 300, 500, { 600, 300 }, true, std::numeric_limits<double>::quiet_NaN(), true, { 0, 0, 300, 150 }, 160, 204, false,
          { 10, 246, 280, 30 }, { 70, 253, 100, 16 }, { 10, 272, 280, 223 } },
        { "tall cover is cut to the panel", 200, 300, { 100, 400 }, true, 1, true, { 0, 0, 200, 300 }, 310, 354, true,
          { 10, 414, 180, 30 }, { 70, 421, 100, 16 }, { 10, 440, 180, 0 } },
        { "tiny", 10, 3, {}, true, 1, false, { 2, 2, 6, 0 }, -1, -1, false,
          { 10, 17, 0, 30 }, { 70, 24, 100, 16 }, { 10, 43, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        // A case with no cover gets a square inset by 2 (296x296 at width 300). When that square
        // is taller than the panel allows, it is limited to height - 4, for example 186 at height
        // 190, and never drops below 0.
        const auto layout = L::computeLayout (c.w, c.h, c.coverImage, true, c.album, true, c.duration);
        // The tall layout starts at height 191; at 190 the title, artist and album rows disappear
        // and the caption moves up.
        EXPECT_EQ (layout.tall, c.tall) << c.name;
        EXPECT_EQ (layout.cover, c.cover) << c.name;
        EXPECT_EQ (layout.title.has_value() ? layout.title->getY() : -1, c.titleY) << c.name;
        EXPECT_EQ (layout.artist.has_value() ? layout.artist->getY() : -1, c.artistY) << c.name;
        EXPECT_EQ (layout.album.has_value(), c.tall && c.album) << c.name;
        // The duration row needs a width of at least 117 and a duration that is neither 0 nor NaN;
        // the boundary rows pin both limits.
        EXPECT_EQ (layout.durationCaption.has_value(), c.durationRow) << c.name;
        // Without the duration row the caption sits 18 higher, for example 246 instead of 264 in
        // the wide case. The download button stays at x 70, 7 below the caption.
        EXPECT_EQ (layout.lyricsCaption, c.caption) << c.name;
        EXPECT_EQ (layout.downloadButton, c.button) << c.name;
        // The lyrics view height is the height left to 5 pixels above the bottom, clamped at 0. At
        // height 190 this is 190 - 229 - 5, which is negative, so it becomes 0.
        EXPECT_EQ (layout.lyricsView, c.lyrics) << c.name;
    }

    // The wide case repeated to check row sizes: 24-high text rows, a 1-pixel separator at 236,
    // and the duration caption 5 below it with its text 10 to its right.
    const auto wide = L::computeLayout (300, 500, { 600, 300 }, true, true, true, 215);
    EXPECT_EQ (*wide.title, R (10, 160, 280, 24));
    EXPECT_EQ (*wide.album, R (10, 184, 280, 24));
    EXPECT_EQ (wide.separator, R (10, 236, 280, 1));
    EXPECT_EQ (*wide.durationCaption, R (10, 241, 76, 30));
    EXPECT_EQ (*wide.durationText, R (96, 241, 194, 30));
    // 215.4 seconds is shown as 3 minutes 35 seconds, with the fraction dropped.
    EXPECT_EQ (SongInfoColours::durationText (-215.4), "3:35") << "a negative duration is shown without its sign";
}

TEST_F (SongInfoPanel, LinksSearchForTheSongsTitleAlbumAndArtist)
{
    // The underscore, comma and bracketed part show how the album name is tidied before searching.
    document->albumNameMeta = "Best_Of, Vol. 1 [Remaster]";
    show (300, 500);

    auto& title = panel->getTitleLink();
    EXPECT_TRUE (title.isVisible());
    EXPECT_EQ (title.getButtonText(), "My_Song (Live)");
    // The title link shows the raw song name but searches the tidied title. Its extra term is the
    // artist followed by " song".
    EXPECT_EQ (title.getPrimaryTerm(), "My Song");
    EXPECT_EQ (title.getExtraTerm(), "Band X song");
    // With no cover the 296-pixel square ends at 298, so the title row starts 10 lower at 308 and
    // takes the link font's 24-pixel height.
    EXPECT_EQ (title.getBounds(), R (10, 308, 280, 24));
    EXPECT_EQ (title.getLinkFont().getHeight(), 24.0f);

    // The underscore becomes a space, the comma goes and the bracketed part is removed, leaving
    // "Best Of Vol. 1".
    EXPECT_EQ (panel->getAlbumLink().getPrimaryTerm(), "Best Of Vol. 1");
    EXPECT_EQ (panel->getAlbumLink().getExtraTerm(), "Band X album");
    EXPECT_EQ (panel->getArtistLink().getPrimaryTerm(), "Band X");
    EXPECT_EQ (panel->getArtistLink().getExtraTerm(), "band");
    EXPECT_TRUE (panel->getArtistLink().getLinkFont().isItalic());

    // The record has no cover data, so the colours come from the fallback set derived from the
    // theme's control surface colour.
    const auto fallback = SongInfoColours::fallbackColours (app.app->m_lookAndFeel.findColour (AppLookAndFeel::controlSurfaceColourId));
    EXPECT_EQ (panel->getColours(), fallback) << "a file without a picture takes the theme's colours";
    EXPECT_EQ (title.findColour (juce::HyperlinkButton::textColourId), fallback[SongInfoColours::title]);

    // The record's artist may differ from the song's: the artist link searches the record's.
    record->tags.artist = "The Band X";
    // Emptying the album and notifying rebuilds the panel: the album link hides and the rows below
    // it close up.
    document->albumNameMeta = "";
    app.app->m_songInfoModel.NotifyListeners();
    EXPECT_FALSE (panel->getAlbumLink().isVisible());
    // The artist button text comes from the song document, while its search term comes from the
    // record's tags.
    EXPECT_EQ (panel->getArtistLink().getButtonText(), "Band X");
    EXPECT_EQ (panel->getArtistLink().getPrimaryTerm(), "The Band X");
    EXPECT_EQ (panel->getArtistLink().getBounds().getY(), 332) << "moved up by the album's 20 pixels";

    // With no song open the links are hidden.
    app.app->m_songDocument.reset();
    // With no song open the notification hides the song-specific links instead of showing stale
    // text.
    app.app->m_songInfoModel.NotifyListeners();
    EXPECT_FALSE (panel->getTitleLink().isVisible());
    EXPECT_FALSE (panel->getArtistLink().isVisible());
}

TEST_F (SongInfoPanel, DownloadLyricsShowsWhileTheSongHasFewerThanTwoLines)
{
    show (300, 500);
    EXPECT_TRUE (panel->getDownloadButton().isVisible());

    // No notification is sent between these additions, so the button follows marker changes on the
    // lyric tree directly.
    addLyricLines (1);
    EXPECT_TRUE (panel->getDownloadButton().isVisible());
    addLyricLines (1);
    // The second marker crosses the threshold of two lines, and the button hides.
    EXPECT_FALSE (panel->getDownloadButton().isVisible());
    document->m_lyric.removeAllChildren (nullptr);
    EXPECT_TRUE (panel->getDownloadButton().isVisible());

    // The button asks for the track information first, as the menu command does.
    juce::StringArray asked;
    // Replacing the dialog hook captures its arguments instead of opening a window. The hook is
    // cleared right after the click because the lambda captures a local.
    app.app->m_lyricModel.m_showTrackDialog = [&asked] (const juce::String& windowTitle, const juce::String& t, const juce::String& al,
                                                        const juce::String& ar, auto) { asked = { windowTitle, t, al, ar }; };
    panel->getDownloadButton().onClick();
    app.app->m_lyricModel.m_showTrackDialog = nullptr;
    // The album argument is empty because the fixture's song has no album; the artist comes from
    // the document.
    EXPECT_EQ (asked, juce::StringArray ({ "Enter track info for lyrics", "My_Song (Live)", "", "Band X" }));
    // The click leaves the lyrics model in interactive mode, as the menu command does.
    EXPECT_TRUE (app.app->m_lyricModel.m_interactive);
}

TEST_F (SongInfoPanel, SnapshotsWithAndWithoutCover)
{
    // The window is put on the desktop and the test waits until it shows, so snapshots render
    // through a real peer.
    juce::Component window;
    window.setSize (300, 560);
    window.addToDesktop (juce::ComponentPeer::windowIgnoresKeyPresses);
    window.setVisible (true);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&window] { return window.isShowing(); }));

    document->albumNameMeta = "Night Drives";
    // Six lines exist before the panel is made, so the button state must be read from the tree
    // when the panel is built, not only on later changes.
    addLyricLines (6);
    show (300, 560);
    window.addAndMakeVisible (*panel);
    EXPECT_FALSE (panel->getDownloadButton().isVisible()) << "the song had lyrics before the panel was made";
    EXPECT_TRUE (testsupport::saveSnapshot (*panel, "SongInfoComponent_NoCover").existsAsFile());

    // Setting a cover image, non-empty cover data and five colours makes the panel use the
    // record's colours instead of the fallback set.
    record->cover = makeCover (600, 400);
    record->tags.coverData = { 1, 2, 3 };
    record->colours = { juce::Colour (0xff1d3557), juce::Colour (0xfff1faee), juce::Colour (0xffa8dadc),
                        juce::Colour (0xffe9c46a), juce::Colour (0xffcccccc) };
    // Cutting the lyrics back to one line and then notifying shows that the button reappears
    // together with the cover.
    document->m_lyric.removeAllChildren (nullptr);
    addLyricLines (1);
    app.app->m_songInfoModel.NotifyListeners();
    // The 600x400 cover scaled to the 300-pixel width is 200 high.
    EXPECT_EQ (panel->getLayout().cover, R (0, 0, 300, 200));
    EXPECT_TRUE (panel->getDownloadButton().isVisible());
    EXPECT_TRUE (testsupport::saveSnapshot (*panel, "SongInfoComponent_Cover").existsAsFile());

    // 180 is below the 191-pixel limit for the tall layout, so this snapshot shows the compact
    // layout.
    panel->setSize (300, 180);
    EXPECT_TRUE (testsupport::saveSnapshot (*panel, "SongInfoComponent_Compact").existsAsFile());
    // The panel outlives this local window because TearDown destroys it later, so it is detached
    // here first.
    window.removeChildComponent (panel.get());
}
