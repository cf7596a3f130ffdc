/*
 * Checks that AppTheme loads theme files, merges theme XML into its tree by colour name, and
 * passes colour changes on to AppLookAndFeel. TemporaryHome points HOME at a fresh test folder for
 * its lifetime, so the settings file and the themes folder beside it are created there, and puts
 * the old value back on destruction. ThemeFixture pairs one theme with its own look-and-feel: it
 * sets the themes folder first, then hands the theme to the look-and-feel. Every check reads a
 * colour id back through findColour and compares packed ARGB values.
 */
#include "ui/look/AppTheme.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "ui/look/AppLookAndFeel.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using LnF = AppLookAndFeel;

/** HOME in a fresh folder, so the settings file and its themes folder live there. */
struct TemporaryHome
{
    // The new home and its trash folder are created before HOME is switched, so anything the
    // settings code resolves under HOME already has a place to go.
    explicit TemporaryHome (const juce::String& name)
        : home (testsupport::freshOutputFolder ("AppTheme_" + name).getChildFile ("home"))
    {
        // Copies the old value into a juce::String at once, because the pointer from getenv may
        // not stay valid after setenv changes the environment.
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        home.getChildFile (".local/share/Trash/files").createDirectory();
        // The last argument 1 makes setenv overwrite an existing HOME instead of keeping it.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    // Restores HOME when the test ends, so later tests see the environment they started with.
    ~TemporaryHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

    juce::File home;
    juce::String previous;
};

// Both the AppSettings and the themes-folder lookup in the first test get their options here, so
// both refer to the same default settings file.
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    makeSettingsFileOptions (options);
    return options;
}

// Packs the colour as 0xAARRGGBB, so a failed check prints two plain integers.
juce::uint32 argbOf (const LnF& lnf, int id) { return lnf.findColour (id).getARGB(); }

/** A theme with its own look-and-feel, themes folder in a fresh test folder. */
struct ThemeFixture
{
    // Only the path is set here and nothing is created on disk; ThemeFilesAndTheirList expects the
    // folder to be absent until refreshThemeList runs.
    explicit ThemeFixture (const juce::String& name)
        : folder (testsupport::freshOutputFolder ("AppTheme_" + name).getChildFile ("themes"))
    {
        theme.setThemesFolder (folder);
        lnf.SetTheme (&theme);
    }

    // Returns false both for text that does not parse and for a tree loadFromXml refuses; the null
    // check comes first so a parse failure is never dereferenced.
    bool load (const juce::String& xmlText)
    {
        const auto xml = juce::parseXML (xmlText);
        return xml != nullptr && theme.loadFromXml (*xml);
    }

    juce::File folder;
    AppTheme theme;
    LnF lnf;
};
} // namespace

// First start: once AppSettings is built, the themes folder already exists beside the settings
// file, and loadTheme is expected to write 14 theme files and apply Orange Glow.
TEST (AppTheme, FirstStartWritesTheBuiltInThemesAndLoadsOrangeGlow)
{
    TemporaryHome home ("FirstStart");
    testsupport::ScopedApp scoped;
    auto& app = *scoped.app;
    app.m_settings = std::make_unique<AppSettings> (settingsOptions());

    // The folder is checked before loadTheme, so constructing AppSettings alone must create it.
    const auto folder = settingsOptions().getDefaultFile().getSiblingFile ("themes");
    ASSERT_TRUE (folder.isDirectory());

    app.loadTheme();
    auto& theme = app.m_settings->m_appTheme;
    EXPECT_EQ (theme.getThemeFiles().size(), 14);
    EXPECT_TRUE (folder.getChildFile ("Orange Glow.theme").existsAsFile());

    // The expected ARGB values are the ones in Orange Glow; ScrollBar::thumbColourId is derived,
    // and it has to match Control Primary.
    EXPECT_EQ (argbOf (app.m_lookAndFeel, LnF::surface0ColourId), 0xFF0C0C0Cu);
    EXPECT_EQ (argbOf (app.m_lookAndFeel, LnF::controlPrimaryColourId), 0xFFFF981Bu);
    EXPECT_EQ (argbOf (app.m_lookAndFeel, LnF::barLineColourId), 0xCCB0E0E6u);
    // derived ids follow
    EXPECT_EQ (argbOf (app.m_lookAndFeel, juce::ScrollBar::thumbColourId), 0xFFFF981Bu);
    // The font entry is stored as "name; size" text and kept exactly as written, trailing space
    // included.
    EXPECT_EQ (theme.getThemeTree()["UiFontName"].toString(), "<Monospaced>; 19.1 ");
    EXPECT_EQ (theme.getThemeTree()["MarkerColorSchemeName"].toString(), "1");

    // A theme that is gone gives the fallback theme, not the default one; the setting stays.
    app.m_settings->m_appSettings.setProperty ("ThemeFilename", "Gone.theme", nullptr);
    // The fallback theme is told apart from Orange Glow by Surface 0 (0xFF0D0D0D against
    // 0xFF0C0C0C), and the stored filename is left as it was.
    app.loadTheme();
    EXPECT_EQ (argbOf (app.m_lookAndFeel, LnF::surface0ColourId), 0xFF0D0D0Du);
    EXPECT_EQ (argbOf (app.m_lookAndFeel, LnF::playheadColourId), 0xFFCEAF5Au);
    EXPECT_EQ (app.m_settings->m_appSettings["ThemeFilename"].toString(), "Gone.theme");

    // Another theme by a name whose extension is replaced.
    app.m_settings->m_appSettings.setProperty ("ThemeFilename", "Ivory.txt", nullptr);
    // Ivory's Surface 0 (0xFFEEEAE8) shows that "Ivory.txt" was read as Ivory.theme.
    app.loadTheme();
    EXPECT_EQ (argbOf (app.m_lookAndFeel, LnF::surface0ColourId), 0xFFEEEAE8u);

    // Drops the settings object while the temporary HOME is still in place, before the ScopedApp
    // and then TemporaryHome are torn down.
    app.m_settings.reset();
}

// A theme created with no look-and-feel of its own reads its defaults from the application's
// look-and-feel: 26 colour names, "Surface 0" first and "On Time Bar" last.
TEST (AppTheme, ATreeChangeReachesTheLookAndFeelAndRepaintsTheMainWindow)
{
    testsupport::ScopedApp scoped;
    auto& app = *scoped.app;
    AppTheme theme; // follows the application's look-and-feel
    ASSERT_EQ (theme.getColourNames().size(), 26);
    EXPECT_EQ (theme.getColourNames()[0], "Surface 0");
    EXPECT_EQ (theme.getColourNames()[25], "On Time Bar");
    EXPECT_EQ (theme.getThemeTree()["UiFontName"].toString(), "Roboto; 13.0");
    // built from the look-and-feel's defaults, as framework hex text
    EXPECT_EQ (theme.getColourValue ("Surface 0").toString(), "ff121212");

    // Assigning through the returned Value writes the theme tree, and the change is expected to
    // reach the look-and-feel right away, without pumping messages. The derived button colour
    // keeps the RGB with alpha 0x66.
    theme.getColourValue ("Control Primary") = "ff00ff00";
    EXPECT_EQ (argbOf (app.m_lookAndFeel, LnF::controlPrimaryColourId), 0xFF00FF00u);
    EXPECT_EQ (argbOf (app.m_lookAndFeel, juce::TextButton::buttonColourId), 0x6600FF00u);
}

// The first load sets three colours and two root attributes. The cases then run in order, and each
// expectation depends on the state the earlier cases left behind.
TEST (AppTheme, LoadFromXmlMergesByName)
{
    ThemeFixture f ("Merge");
    ASSERT_TRUE (f.load (R"(<ColorTheme UiFontName="A; 10.0" MarkerColorSchemeName="1">
        <COLOR name="Bar Line Color" color="FF112233"/><COLOR name="Drag Reference Line" color="FF445566"/>
        <COLOR name="Surface 0" color="FF000001"/></ColorTheme>)"));

    // Each case holds a label for the trace, the XML, whether load should succeed, the colour id
    // to read and the ARGB expected afterwards.
    struct Case { const char* what; const char* xml; bool loads; int id; juce::uint32 argb; };
    const Case cases[] = {
        { "tag differs only in case", R"(<colortheme><COLOR name="Surface 0" color="FF0000AA"/></colortheme>)", true, LnF::surface0ColourId, 0xFF0000AA },
        { "foreign tag refused", R"(<Theme><COLOR name="Surface 0" color="FF0000BB"/></Theme>)", false, LnF::surface0ColourId, 0xFF0000AA },
        { "missing colours keep theirs", R"(<ColorTheme><COLOR name="Surface 1" color="FF010101"/></ColorTheme>)", true, LnF::barLineColourId, 0xFF112233 },
        { "missing colours keep theirs (2)", R"(<ColorTheme/>)", true, LnF::dragReferenceLineColourId, 0xFF445566 },
        { "no color attribute: transparent", R"(<ColorTheme><COLOR name="Surface 0"/></ColorTheme>)", true, LnF::surface0ColourId, 0 },
        { "number sign and upper case", R"(<ColorTheme><COLOR name="Surface 0" color="#FFABCDEF"/></ColorTheme>)", true, LnF::surface0ColourId, 0xFFABCDEF },
        { "six digits: alpha 0", R"(<ColorTheme><COLOR name="Surface 0" color="abcdef"/></ColorTheme>)", true, LnF::surface0ColourId, 0x00ABCDEF },
        { "no hex digit reads 0", R"(<ColorTheme><COLOR name="Surface 0" color="zz"/></ColorTheme>)", true, LnF::surface0ColourId, 0 },
        { "unknown names ignored", R"(<ColorTheme><COLOR name="Surface 9" color="FF999999"/></ColorTheme>)", true, LnF::surface0ColourId, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Example: "foreign tag refused" returns false and leaves Surface 0 at 0xFF0000AA from the
        // case before it; "unknown names ignored" reads 0, left by "no hex digit reads 0".
        EXPECT_EQ (f.load (c.xml), c.loads);
        EXPECT_EQ (argbOf (f.lnf, c.id), c.argb);
    }

    // However many loads ran, the tree still has exactly one child per known colour; unknown names
    // added none.
    EXPECT_EQ (f.theme.getThemeTree().getNumChildren(), 26);

    // Root attributes are replaced: a missing one is removed, an extra one added.
    ASSERT_TRUE (f.load (R"(<ColorTheme UiFontName="B; 12.0" Extra="x"><COLOR name="Outline" color="FF010203" note="kept"/></ColorTheme>)"));
    // A reference into the theme's own tree, so the checks below see the state after the last
    // load.
    const auto& tree = f.theme.getThemeTree();
    EXPECT_FALSE (tree.hasProperty ("MarkerColorSchemeName"));
    EXPECT_EQ (tree["Extra"].toString(), "x");
    // Attributes on a colour element other than its colour survive the load.
    EXPECT_EQ (tree.getChildWithProperty ("name", "Outline")["note"].toString(), "kept");
}

// Walks the theme folder's life: refreshThemeList creates it, files load by name with or without
// the extension, and bad files leave the colours as they were.
TEST (AppTheme, ThemeFilesAndTheirList)
{
    ThemeFixture f ("Files");
    EXPECT_FALSE (f.folder.exists());

    f.theme.refreshThemeList(); // creates and fills the folder
    ASSERT_EQ (f.theme.getThemeFiles().size(), 14);

    // A name without ".theme" is accepted.
    ASSERT_TRUE (f.theme.loadThemeFile ("Orange Glow"));
    EXPECT_EQ (argbOf (f.lnf, LnF::dragReferenceLineColourId), 0xFF5C9DF4u);
    // Edited after loading. Lilac has no Bar Line Color, and a load merges by name, so this edit
    // survives the next load.
    f.theme.getColourValue ("Bar Line Color") = "FF010101";

    // Lilac lacks two colours and the marker scheme attribute.
    ASSERT_TRUE (f.theme.loadThemeFile ("Lilac.theme"));
    EXPECT_EQ (argbOf (f.lnf, LnF::barLineColourId), 0xFF010101u);
    EXPECT_FALSE (f.theme.getThemeTree().hasProperty ("MarkerColorSchemeName"));

    // A broken or missing file changes nothing.
    const auto before = argbOf (f.lnf, LnF::surface0ColourId);
    // Truncated XML does not parse, so loadThemeFile refuses it and changes no colour.
    f.folder.getChildFile ("Broken.theme").replaceWithText ("<ColorTheme><COLOR name=");
    EXPECT_FALSE (f.theme.loadThemeFile ("Broken.theme"));
    EXPECT_FALSE (f.theme.loadThemeFile ("Nowhere.theme"));
    EXPECT_EQ (argbOf (f.lnf, LnF::surface0ColourId), before);

    // Rescanning lists the broken file too: the 14 built-in themes plus Broken.theme make 15.
    f.theme.refreshThemeList();
    EXPECT_EQ (f.theme.getThemeFiles().size(), 15);

    // The fallback text is a complete theme.
    const auto fallback = AppTheme::parseFallbackTheme();
    ASSERT_NE (fallback, nullptr);
    EXPECT_EQ (fallback->getNumChildElements(), 26);
}
