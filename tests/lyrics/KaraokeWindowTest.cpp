/*
 * Tests the karaoke window, which shows the song's lyrics with a background mode, font size and
 * lyric-colour flag read from, and saved under, a key of its own in a settings tree. The static
 * helpers come first: parsing the saved comma-separated string, choosing contrasting line colours
 * from a cover palette, and lightening or darkening header colours. The fixture binds the
 * application's lyric model to a tree and sets the app's look-and-feel as the default. Views built
 * on it are checked for restored state, for menu choices and what they write back, for header
 * visibility by size, for following lyric edits and the current line, and for snapshots of each
 * background.
 */
#include "lyrics/KaraokeWindow.h"

#include "models/Identifiers.h"
#include "models/ImagePalette.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using KW = KaraokeWindow;

// Wraps a 0xAARRGGBB value as a colour.
juce::Colour argb (juce::uint32 value) { return juce::Colour (value); }

/** The application's models with the song's lyric tree bound, and its look-and-feel as the default
    for the test's duration. */
class KaraokeFixture : public ::testing::Test
{
protected:
    // Sets the look-and-feel before any view exists, so views take their theme colours from it,
    // and binds lyricTree so tests can edit lyrics by changing the tree directly.
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&app.app->m_lookAndFeel);
        lyrics().SetTree (lyricTree, nullptr);
    }

    // Drops any track info a test installed, and clears the default look-and-feel before the app
    // that owns it is destroyed with the fixture's members.
    void TearDown() override
    {
        app.app->m_songInfoModel.m_trackInfo.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    LyricDataModel& lyrics() { return app.app->m_lyricModel; }

    // A floating window under the key LyWin with seven menu sizes, size 36 and black as the
    // defaults, reading and writing settings; the side bar views pass false here.
    std::unique_ptr<KW> makeFloating() { return std::make_unique<KW> (lyrics(), "LyWin", juce::Array<int> { 10, 16, 24, 36, 48, 60, 96 }, true, 36, KW::black, settings); }

    // Returns the background, current-line and other-lines colours as ARGB, in that order.
    std::array<juce::uint32, 3> lineColours (KW& view)
    {
        auto& lines = view.getLyricView();
        return { lines.getBackgroundColour().getARGB(), lines.getCurrentLineColour().getARGB(), lines.getOtherLinesColour().getARGB() };
    }

    // Walks the menu, submenus included, and returns the tick of the first entry with this text; a
    // missing entry fails the test.
    static bool isTicked (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return it.getItem().isTicked;
        ADD_FAILURE() << "no entry " << text;
        return false;
    }

    testsupport::ScopedApp app;
    juce::ValueTree settings { IDs::AppSettings };
    juce::ValueTree lyricTree { IDs::Lyric };
};
} // namespace

// Fields are mode, font size and flag, separated by commas with surrounding spaces ignored. Empty
// fields are skipped, so "2,,16" reads as mode 2 and size 16. Missing fields take the defaults
// passed in (2 and 36), any nonzero flag is true, an unknown mode such as 7 is kept, and fields
// past the third are ignored.
TEST (KaraokeWindowSettings, SavedStringsParseWithDefaultsForMissingPieces)
{
    struct Case { const char* text; int mode, size; bool flag; };
    for (auto c : { Case { "", 2, 36, false }, Case { "1", 1, 36, false }, Case { "0,20", 0, 20, false },
                    Case { "3,48,1", 3, 48, true }, Case { " 2 , 96 , 7 ", 2, 96, true }, Case { "2,,16", 2, 16, false },
                    Case { ",,", 2, 36, false }, Case { "7", 7, 36, false }, Case { "1,24,0,9", 1, 24, false } })
    {
        const auto parsed = KW::ViewSettings::parse (c.text, 2, 36);
        EXPECT_EQ (parsed.mode, c.mode) << c.text;
        EXPECT_EQ (parsed.fontSize, c.size) << c.text;
        EXPECT_EQ (parsed.useLyricColours, c.flag) << c.text;
    }
    // Writing joins the three fields with commas and stores the flag as 1 or 0.
    EXPECT_EQ ((KW::ViewSettings { 0, 24, true }).toString(), "0,24,1");
}

// Of e and f, the colour that contrasts more with the background becomes the current line and the
// other becomes the other lines: the darker one on a light cover, the lighter one on a dark cover.
TEST (KaraokeWindowColours, CoverLineColoursContrastWithTheBackground)
{
    struct Case { juce::uint32 background, e, f, current, others; };
    for (auto c : { Case { 0xFFE0E0E0, 0xFF202020, 0xFF606060, 0xFF202020, 0xFF606060 },  // light: the darker reads
                    Case { 0xFFE0E0E0, 0xFF606060, 0xFF202020, 0xFF202020, 0xFF606060 },
                    Case { 0xFFE0E0E0, 0xFF404040, 0xFF404040, 0xFF404040, 0xFF404040 },  // tie: e is current
                    Case { 0xFF101010, 0xFF606060, 0xFFF0F0F0, 0xFFF0F0F0, 0xFF606060 },  // dark: the lighter reads
                    Case { 0xFF101010, 0xFFF0F0F0, 0xFF606060, 0xFFF0F0F0, 0xFF606060 } })
    {
        const auto chosen = KW::chooseCoverLineColours (argb (c.background), argb (c.e), argb (c.f));
        EXPECT_EQ (chosen.current.getARGB(), c.current) << juce::String::toHexString ((int) c.e);
        EXPECT_EQ (chosen.others.getARGB(), c.others) << juce::String::toHexString ((int) c.e);
    }

    // Too dark a current line on a dark cover becomes the same hue and saturation at lightness 0.3.
    const auto red = argb (0xFF600000), darkRed = argb (0xFF300000);
    // Worked: red 0x600000 at saturation 1 and lightness 0.3 gives red = 0.3 + 0.6 / 2 = 0.6, or
    // 153 = 0x99, with green and blue at 0.
    const auto fixed = KW::chooseCoverLineColours (argb (0xFF404040), red, darkRed);
    EXPECT_NEAR (KW::lightness (fixed.current), 0.3f, 0.005f);
    EXPECT_EQ (fixed.current.getAlpha(), 0xFF);
    EXPECT_EQ (fixed.current.getGreen(), fixed.current.getBlue());
    EXPECT_NEAR (fixed.current.getRed(), 0x99, 1); // saturation 1 kept: pure red at lightness 0.3
    EXPECT_EQ (fixed.others, darkRed);

    // A clear colour stays clear; a translucent one becomes opaque.
    EXPECT_EQ (KW::withLightness (argb (0x00336699), 0.3f).getAlpha(), 0);
    EXPECT_EQ (KW::withLightness (argb (0x80336699), 0.3f).getAlpha(), 0xFF);
    // For an opaque colour, the result equals juce's own withLightness.
    EXPECT_EQ (KW::withLightness (argb (0xFF808080), 0.3f).getARGB(), argb (0xFF808080).withLightness (0.3f).getARGB());
}

TEST (KaraokeWindowColours, HeaderColoursAreLightenedOrDarkenedOnce)
{
    // Light header (value 0.94): colours of a value above 0.47 are darkened by 0.6 (x 0.625).
    auto light = KW::adjustHeaderColours ({ argb (0xFFFFFFFF), argb (0xFF707070), argb (0xFF7A7A7A) }, argb (0xFFF0F0F0));
    // Worked: 0xFF x 0.625 = 159.4, stored as 0x9F; 0x70 has value 0.44 and is kept; 0x7A = 122
    // has value 0.48 and becomes 76 = 0x4C.
    EXPECT_EQ (light[0].getARGB(), 0xFF9F9F9Fu);
    EXPECT_EQ (light[1].getARGB(), 0xFF707070u);
    EXPECT_EQ (light[2].getARGB(), 0xFF4C4C4Cu);

    // Dark header (value 0.125): colours of a value below 0.5 are brightened by 0.6, c' = 255 - (255 - c) x 0.625.
    auto dark = KW::adjustHeaderColours ({ argb (0xFF404040), argb (0xFFC0C0C0), argb (0xFF000000) }, argb (0xFF202020));
    // Worked: 0x40 gives 255 - 191 x 0.625 = 135.6, stored as 0x87; 0xC0 has value 0.75 and is
    // kept; 0x00 gives 255 - 159.4 = 95.6, stored as 0x5F.
    EXPECT_EQ (dark[0].getARGB(), 0xFF878787u);
    EXPECT_EQ (dark[1].getARGB(), 0xFFC0C0C0u);
    EXPECT_EQ (dark[2].getARGB(), 0xFF5F5F5Fu);
}

// Without a saved string, the constructor's defaults apply and nothing is written back. "1" gives
// the UI theme (Surface 2 behind On Surface, with others darker by 0.7). "3,20,1" gives white at
// size 20. Mode 7 falls back to a plain LyricComponent's colours with no background ticked.
TEST_F (KaraokeFixture, StateComesFromTheSettingsString)
{
    {
        auto view = makeFloating(); // nothing saved
        EXPECT_EQ (view->getBackgroundMode(), KW::black);
        EXPECT_EQ (lineColours (*view), (std::array<juce::uint32, 3> { 0xFF111111, 0xFFF2F2F2, 0xFF808080 }));
        EXPECT_EQ (view->getLyricView().getFont().getHeight(), 36.0f);
        EXPECT_FALSE (view->getLyricView().getUseLyricColours());
        EXPECT_FALSE (settings.hasProperty ("LyWin")) << "reading writes nothing";
    }

    settings.setProperty ("LyWin", "1", nullptr);
    {
        auto view = makeFloating();
        EXPECT_EQ (view->getBackgroundMode(), KW::uiTheme);
        const auto onSurface = app.app->m_lookAndFeel.getThemeColour ("On Surface");
        EXPECT_EQ (lineColours (*view), (std::array<juce::uint32, 3> { app.app->m_lookAndFeel.getThemeColour ("Surface 2").getARGB(),
                                                                        onSurface.getARGB(), onSurface.darker (0.7f).getARGB() }));
    }

    settings.setProperty ("LyWin", "3,20,1", nullptr);
    {
        auto view = makeFloating(); // 20 is not on the menu, and is still restored
        EXPECT_EQ (lineColours (*view), (std::array<juce::uint32, 3> { 0xFFE7E7E7, 0xFF000000, 0xFF787878 }));
        EXPECT_EQ (view->getLyricView().getFont().getHeight(), 20.0f);
        // The line gap equals the size here; at size 48 the next test shows it held at 42.
        EXPECT_EQ (view->getLyricView().getLineGap(), 20);
        EXPECT_TRUE (view->getLyricView().getUseLyricColours());
    }

    settings.setProperty ("LyWin", "7", nullptr);
    {
        auto view = makeFloating();
        LyricComponent fresh (lyrics(), app.app->m_sectionsModel);
        EXPECT_EQ (lineColours (*view), (std::array<juce::uint32, 3> { fresh.getBackgroundColour().getARGB(), fresh.getCurrentLineColour().getARGB(),
                                                                        fresh.getOtherLinesColour().getARGB() }));
        const auto menu = view->makeContextMenu();
        for (auto* entry : { "Black", "White", "UI theme", "Cover art theme" })
            EXPECT_FALSE (isTicked (menu, entry)) << entry;
    }
}

// Menu ids 1 to 4 select modes 0 to 3 (cover art, UI theme, black, white), id 5 (Use Lyric Colors)
// changes the flag from 0 to 1 here, a size id such as 48 sets that size, and 0 changes nothing;
// each choice is saved at once under the window's key.
TEST_F (KaraokeFixture, MenuChoicesApplyAndAreSaved)
{
    settings.setProperty ("LyWin", "2,36,1", nullptr);
    auto view = makeFloating();
    EXPECT_TRUE (isTicked (view->makeContextMenu(), "Black"));
    EXPECT_TRUE (isTicked (view->makeContextMenu(), "Use Lyric Colors"));

    view->handleMenuChoice (48);
    EXPECT_EQ (settings["LyWin"].toString(), "2,48,1");
    EXPECT_EQ (view->getLyricView().getLineGap(), 42) << "the gap stops at 42";

    view->handleMenuChoice (4);
    EXPECT_EQ (settings["LyWin"].toString(), "3,48,1");
    EXPECT_TRUE (isTicked (view->makeContextMenu(), "White"));

    view->handleMenuChoice (1); // cover art theme switches the lyric colours off
    EXPECT_EQ (settings["LyWin"].toString(), "0,48,0");
    EXPECT_FALSE (view->getLyricView().getUseLyricColours());

    view->handleMenuChoice (5);
    EXPECT_EQ (settings["LyWin"].toString(), "0,48,1");

    view->handleMenuChoice (0); // dismissed
    EXPECT_EQ (settings["LyWin"].toString(), "0,48,1");

    // The side bar's own key and sizes.
    KW tab (lyrics(), "LyTab", { 16, 24, 36 }, false, 24, KW::coverArtTheme, settings);
    EXPECT_EQ (tab.getLyricView().getFont().getHeight(), 24.0f);
    // The side bar writes only its own key, LyTab, and leaves LyWin as it was.
    tab.handleMenuChoice (16);
    EXPECT_EQ (settings["LyTab"].toString(), "0,16,0");
    EXPECT_EQ (settings["LyWin"].toString(), "0,48,1");
}

// With no track info, cover art mode puts the black mode's light and grey lines on the Control
// Surface theme colour.
TEST_F (KaraokeFixture, ASongWithoutCoverGetsTheDefaultCoverColours)
{
    KW tab (lyrics(), "LyTab", { 16, 24, 36 }, false, 24, KW::coverArtTheme, settings);
    EXPECT_EQ (lineColours (tab), (std::array<juce::uint32, 3> { app.app->m_lookAndFeel.getThemeColour ("Control Surface").getARGB(),
                                                                  0xFFF2F2F2, 0xFF808080 }));

    // A cover brings its own colours, and the cover art theme follows them.
    auto info = std::make_shared<MusicTrackInfo>();
    info->paletteImage = juce::Image (juce::Image::RGB, 4, 4, true);
    info->colours = { argb (0xFFF0F0F0), argb (0xFF101060), argb (0xFF606010), argb (0xFF103010), argb (0xFF301010) };
    app.app->m_songInfoModel.m_trackInfo = info;
    app.app->m_songInfoModel.NotifyListeners();
    // Once listeners are told of the new info, the first palette colour is the background and the
    // next two are the lines, the darker one current on this light background.
    EXPECT_EQ (lineColours (tab), (std::array<juce::uint32, 3> { 0xFFF0F0F0, 0xFF101060, 0xFF606010 }));
}

// At 241 px tall, the floating window gives its top 80 px to the header and 161 to the lyrics; at
// 240 the lyrics fill it, and the side bar shows no header even at 600.
TEST_F (KaraokeFixture, OnlyAFloatingWindowTallerThan240ShowsTheHeader)
{
    auto view = makeFloating();
    view->setSize (300, 241);
    EXPECT_TRUE (view->isHeaderShown());
    EXPECT_EQ (view->getLyricView().getBounds(), juce::Rectangle<int> (0, 80, 300, 161));
    view->setSize (300, 240);
    EXPECT_FALSE (view->isHeaderShown());
    EXPECT_EQ (view->getLyricView().getBounds(), juce::Rectangle<int> (0, 0, 300, 240));

    KW tab (lyrics(), "LyTab", { 16, 24, 36 }, false, 24, KW::coverArtTheme, settings);
    tab.setSize (300, 600);
    EXPECT_FALSE (tab.isHeaderShown());
}

// onLyricsAvailable reports after each change whether there are lyrics: importing three lines
// reports true, and removals that leave one line report false.
TEST_F (KaraokeFixture, TheViewFollowsTheLyricsAndTheirCurrentLine)
{
    auto view = makeFloating();
    std::vector<bool> told;
    view->onLyricsAvailable = [&told] (bool has) { told.push_back (has); };
    view->setSize (300, 200);

    ASSERT_TRUE (lyrics().ImportLrcLyrics ("[00:00.00]one\n[00:05.00]two\n[00:10.00]three", 20.0f));
    ASSERT_EQ (view->getLyricView().getLines().size(), 3u);
    EXPECT_EQ (view->getLyricView().getLines()[1].text, "two");
    ASSERT_FALSE (told.empty());
    EXPECT_TRUE (told.back());

    // At 11 s, the line that starts at 10 s is current, at index 2.
    lyrics().updateCurrentLyric (11.0);
    EXPECT_EQ (view->getLyricView().getCurrentLine(), 2);

    // Fewer lines than the current index: the view moves to the last one.
    lyricTree.removeChild (2, nullptr);
    EXPECT_EQ (view->getLyricView().getLines().size(), 2u);
    EXPECT_LT (view->getLyricView().getCurrentLine(), 2);

    lyricTree.removeChild (1, nullptr);
    EXPECT_FALSE (told.back()) << "one line is no lyrics";
}

// Fills the song with six lyric lines, two coloured sections and a drawn cover with its palette
// and tags, then snapshots a 400 x 500 floating window in each background and a 260 x 300 side
// bar.
TEST_F (KaraokeFixture, SnapshotsOfTheFourBackgrounds)
{
    ASSERT_TRUE (lyrics().ImportLrcLyrics ("[00:00.00]Here comes the morning light\n[00:04.00]Over hills and over streams\n"
                                           "[00:08.00]Every word a little brighter\n[00:12.00]Than the last one in my dreams\n"
                                           "[00:16.00]Sing it once and sing it louder\n[00:20.00]Till the echo sings along",
                                           30.0f));
    auto& sections = app.app->m_sectionsModel.m_sectionTimings;
    // Sections start at 0 s and 11 s, so the current line at 13 s falls in the chorus.
    for (auto [start, name, colour] : { std::tuple { 0.0f, "Verse", "ff4a90d9" }, std::tuple { 11.0f, "Chorus", "ffe8c547" } })
    {
        juce::ValueTree marker (IDs::Marker);
        marker.setProperty (IDs::startTime, start, nullptr);
        marker.setProperty (IDs::markerText, name, nullptr);
        marker.setProperty (IDs::markerColor, colour, nullptr);
        sections.appendChild (marker, nullptr);
    }

    // A cover drawn here: a warm gradient with a dark disc.
    juce::Image cover (juce::Image::RGB, 120, 120, true);
    {
        juce::Graphics g (cover);
        g.setGradientFill (juce::ColourGradient (argb (0xFF7A2E1C), 0, 0, argb (0xFFE0A040), 120, 120, false));
        g.fillAll();
        g.setColour (argb (0xFF1E2A3A));
        g.fillEllipse (30, 30, 60, 60);
    }
    auto info = std::make_shared<MusicTrackInfo>();
    info->cover = cover;
    info->paletteImage = cover;
    info->colours = getImagePalette (cover);
    info->tags.title = "Morning Light";
    info->tags.album = "Streams and Hills";
    info->tags.artist = "The Test Singers";
    app.app->m_songInfoModel.m_trackInfo = info;

    auto view = makeFloating();
    // A window of its own that takes no keyboard focus from other tests on the display.
    juce::Component window;
    window.setSize (400, 500);
    window.addAndMakeVisible (*view);
    view->setBounds (window.getLocalBounds());
    window.addToDesktop (juce::ComponentPeer::windowIgnoresKeyPresses);
    window.setVisible (true);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&window] { return window.isShowing(); }));
    // 13 s lies between the lines at 12 s and 16 s, so the fourth line, index 3, is current.
    lyrics().updateCurrentLyric (13.0);
    ASSERT_EQ (view->getLyricView().getCurrentLine(), 3);

    struct Shot { int menuId; const char* name; };
    for (auto shot : { Shot { 3, "Black" }, Shot { 4, "White" }, Shot { 2, "UiTheme" }, Shot { 1, "CoverArt" } })
    {
        view->handleMenuChoice (shot.menuId);
        // Moves the scroll to 1000 past the view's clock, so each snapshot is taken at the same
        // scroll position.
        view->getLyricView().advanceScroll (view->getLyricView().m_clock() + 1000);
        ASSERT_TRUE (view->isHeaderShown());
        EXPECT_TRUE (testsupport::saveSnapshot (*view, juce::String ("KaraokeWindow_") + shot.name).existsAsFile());
    }

    // The side bar's view: no header, label above the chorus.
    KW tab (lyrics(), "LyTab", { 16, 24, 36 }, false, 24, KW::coverArtTheme, settings);
    tab.setSize (260, 300);
    EXPECT_TRUE (testsupport::saveSnapshot (tab, "KaraokeWindow_SideBar").existsAsFile());

    // Detaches the view before the window, declared after it, is destroyed, and removes the
    // sections added straight to the app's model.
    window.removeChildComponent (view.get());
    sections.removeAllChildren (nullptr);
}
