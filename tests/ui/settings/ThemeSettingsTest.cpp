/*
 * Tests the Themes settings page and what each test expects of it. The page must preselect the
 * stored theme and load the selected theme into the live look-and-feel. It saves to a .theme file
 * through a replaceable chooser, reports damaged files, and handles the theme editor's Cancel and
 * Ok. On Ok it asks whether to save edits; the tests also cover layout and list row painting.
 * ThemePageTest runs the full application with scripted prompts, so notices and questions are
 * recorded and answered without any alert being shown. Colours are compared through "Surface 0",
 * read both from the look-and-feel and from a theme file's XML.
 */
#include "ui/settings/ThemeSettings.h"

#include "audio/AudioAppFixture.h"
#include "models/Identifiers.h"
#include "ui/look/AppTheme.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/settings/EditorColorSchemeWindowComponent.h"

#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** The application with fresh settings (and so a themes folder of its own) and scripted prompts. */
struct ThemePageTest : ::testing::Test
{
    ThemePageTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&app.app->m_lookAndFeel);
        app.app->m_alerts = &prompts;
    }

    ~ThemePageTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    AppTheme& theme() { return app.app->m_settings->m_appTheme; }
    juce::File folder() { return theme().getThemesFolder(); }
    juce::ValueTree appSettings() { return app.app->m_settings->m_appSettings; }

    // The Surface 0 colour as the look-and-feel reports it now; a loaded or edited theme is
    // expected to show here at once.
    juce::uint32 surface0() { return app.app->m_lookAndFeel.findColour (AppLookAndFeel::surface0ColourId).getARGB(); }

    static void select (ThemeSettings& page, const juce::String& name)
    {
        // Selects by display name; indexOf gives -1 for a name that is not listed.
        page.getThemeList().selectRow (page.getListModel().getNames().indexOf (name));
    }

    audiotest::AudioApp app { ::testing::UnitTest::GetInstance()->current_test_info()->name(), false };
    ScriptedPromptService prompts;
};

/** The "Surface 0" colour a theme file holds. */
juce::uint32 surface0In (const juce::File& file)
{
    // Parses the file into a ValueTree and reads the colour of the child named "Surface 0" as a
    // 32-bit hex value; a missing child or attribute reads as an empty string, which gives 0.
    const auto tree = juce::ValueTree::fromXml (file.loadFileAsString());
    return (juce::uint32) tree.getChildWithProperty (IDs::name, "Surface 0")[IDs::color].toString().getHexValue32();
}

/** Closes a dialog through its panel's button and waits until the window is gone. */
bool closeDialog (juce::DialogWindow* window, bool ok)
{
    // The SafePointer turns null when the dialog is deleted; the function returns false at once if
    // the content is not a DialogPanelWithOkClose.
    juce::Component::SafePointer<juce::DialogWindow> safe (window);
    auto* panel = dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent());
    if (panel == nullptr)
        return false;
    (ok ? panel->getOkButton() : panel->getCancelButton()).triggerClick();
    return testsupport::pumpMessagesUntil ([&] { return safe == nullptr; }, 30000);
}
} // namespace

TEST_F (ThemePageTest, PreselectsTheStoredThemeOnlyWhenItsFileExists)
{
    // Only the exact stored name of an existing file preselects a row; a case variant, a missing
    // file and an empty name all leave the list unselected.
    const std::pair<juce::String, juce::String> cases[] = {
        { "Ivory.theme", "Ivory" },
        { "ivory.THEME", "" }, // the file system decides whether the file exists; here it does not
        { "Gone.theme", "" },
        { "", "" },
    };

    for (const auto& [stored, expected] : cases)
    {
        appSettings().setProperty (IDs::ThemeFilename, stored, nullptr);
        ThemeSettings page (theme());
        const auto row = page.getThemeList().getSelectedRow();
        // Row -1 (nothing selected) maps to an empty name.
        EXPECT_EQ (row >= 0 ? page.getListModel().getNames()[row] : juce::String(), expected) << stored;
    }
}

TEST_F (ThemePageTest, LoadsTheSelectedThemeAndSavesItAsATheme_FileInTheFolder)
{
    ThemeSettings page (theme());
    const auto names = page.getListModel().getNames();
    // A fresh folder lists 14 themes sorted by name, so "Orange Glow" comes right after "Navy".
    ASSERT_EQ (names.size(), 14);
    EXPECT_EQ (names[0], "Crimson") << "listed by name";
    EXPECT_EQ (names.indexOf ("Orange Glow"), names.indexOf ("Navy") + 1);

    // Nothing selected: nothing loads.
    page.getThemeList().deselectAllRows();
    // With no row selected, loading must change neither the loaded file nor the colours.
    const auto before = surface0();
    page.loadSelectedTheme();
    EXPECT_EQ (page.getLoadedThemeFile(), "");
    EXPECT_EQ (surface0(), before);

    select (page, "Ivory");
    page.loadSelectedTheme();
    EXPECT_EQ (page.getLoadedThemeFile(), "Ivory.theme");
    EXPECT_EQ (surface0(), surface0In (folder().getChildFile ("Ivory.theme")));

    // The chooser proposes the loaded file; cancelling it writes nothing.
    juce::String title;
    juce::File proposed;
    // m_chooseSaveFile stands in for the file dialog; returning an empty File acts as a cancel, so
    // the folder keeps its 14 files.
    page.m_chooseSaveFile = [&] (const juce::String& t, const juce::File& p) { title = t; proposed = p; return juce::File(); };
    page.saveTheme();
    EXPECT_EQ (title, "Select a file in which to save this Theme...");
    EXPECT_EQ (proposed, folder().getChildFile ("Ivory.theme"));
    EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false, "*.theme").size(), 14);

    // Surface 0 is edited before saving; the chooser returns a name without an extension, and
    // ".theme" is expected to be added and the list to grow to 15 rows.
    theme().getColourValue ("Surface 0") = "FF102030";
    page.m_chooseSaveFile = [&] (const juce::String&, const juce::File&) { return folder().getChildFile ("My Theme"); };
    page.saveTheme();

    const auto saved = folder().getChildFile ("My Theme.theme");
    ASSERT_TRUE (saved.existsAsFile()) << "the extension is added";
    EXPECT_EQ (page.getLoadedThemeFile(), "My Theme.theme");
    EXPECT_TRUE (page.getListModel().getNames().contains ("My Theme"));
    EXPECT_EQ (page.getThemeList().getModel()->getNumRows(), 15);

    // The saved text must be XML with a header and CRLF line ends, and must parse back to a tree
    // equal to the live theme.
    const auto text = saved.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (juce::ValueTree::fromXml (text).isEquivalentTo (theme().getThemeTree()));
    EXPECT_EQ (surface0In (saved), 0xFF102030u);

    // Loading the saved theme after another one brings its colours back.
    select (page, "Crimson");
    // Loading Crimson first means the final check sees colours from the saved file, not leftovers.
    page.loadSelectedTheme();
    select (page, "My Theme");
    page.loadSelectedTheme();
    EXPECT_EQ (surface0(), 0xFF102030u);
    EXPECT_TRUE (prompts.notices().empty());
}

TEST_F (ThemePageTest, ADamagedThemeIsReportedAndChangesNothing)
{
    // Broken is truncated XML and Alien parses to a tree of another kind; each must leave the
    // theme and the loaded file as they were and raise one notice.
    folder().getChildFile ("Broken.theme").replaceWithText ("<ColorTheme><COLOR name=\"Surface 0\" color=\"FF");
    folder().getChildFile ("Alien.theme").replaceWithText ("<Playlist/>");
    ThemeSettings page (theme());

    select (page, "Ivory");
    page.loadSelectedTheme();
    const auto atStart = theme().getThemeTree().createCopy();

    for (const auto* name : { "Broken", "Alien" })
    {
        select (page, name);
        page.loadSelectedTheme();
        EXPECT_TRUE (theme().getThemeTree().isEquivalentTo (atStart)) << name;
        EXPECT_EQ (page.getLoadedThemeFile(), "Ivory.theme") << name;
    }

    ASSERT_EQ (prompts.notices().size(), 2u);
    EXPECT_EQ (prompts.notices()[0].title, "Load Theme");
    EXPECT_TRUE (prompts.notices()[0].message.contains ("Broken.theme"));
}

TEST_F (ThemePageTest, EditorCancelPutsTheFontAndColoursBackAndOkMarksTheThemeEdited)
{
    ThemeSettings page (theme());
    select (page, "Ivory");
    page.loadSelectedTheme();
    // The tree and font are copied before editing, so Cancel can be checked against them.
    const auto atOpening = theme().getThemeTree().createCopy();
    const auto fontAtOpening = juce::Font::fromString (atOpening[IDs::UiFontName].toString());

    auto* window = page.showThemeEditor();
    ASSERT_NE (window, nullptr);
    auto* panel = dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);
    auto* content = dynamic_cast<EditorColorSchemeWindowComponent*> (&panel->getContent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (window->getName(), "Theme Editor");
    // The property panel is expected to be 26 × 25 + 8 × 20 = 810 px tall.
    EXPECT_EQ (content->getEditPanel().getPropertyPanel().getTotalContentHeight(), 26 * 25 + 8 * 20);

    // Edits go straight into the theme and the look-and-feel while the editor is open.
    theme().getColourValue ("Surface 0") = "FF203040";
    theme().getColourValue ("Playhead") = "FFFF0000";
    theme().getThemeTree().setProperty (IDs::UiFontName, "Roboto Condensed; 22.0 Bold", nullptr);
    EXPECT_EQ (surface0(), 0xFF203040u) << "edits show at once";
    testsupport::pumpMessagesFor (100);
    testsupport::saveSnapshot (*window, "ThemeEditor_Window");

    // Cancel must put back the font, compared as parsed fonts rather than strings, and every
    // colour, and must leave isThemeEdited false.
    ASSERT_TRUE (closeDialog (window, false));
    EXPECT_FALSE (page.isThemeEdited());
    EXPECT_EQ (juce::Font::fromString (theme().getThemeTree()[IDs::UiFontName].toString()), fontAtOpening);
    for (const auto& name : theme().getColourNames())
        EXPECT_EQ (theme().getColourValue (name).toString(), atOpening.getChildWithProperty (IDs::name, name)[IDs::color].toString()) << name;
    EXPECT_EQ (surface0(), surface0In (folder().getChildFile ("Ivory.theme")));

    // This time Ok keeps the new colour and marks the theme edited.
    window = page.showThemeEditor();
    theme().getColourValue ("Surface 0") = "FF405060";
    ASSERT_TRUE (closeDialog (window, true));
    EXPECT_TRUE (page.isThemeEdited());
    EXPECT_EQ (surface0(), 0xFF405060u);
}

TEST_F (ThemePageTest, OkStoresTheLoadedThemeAndAsksToSaveEditsAndAFailedSaveKeepsThemUnsaved)
{
    ThemeSettings page (theme());
    appSettings().setProperty (IDs::ThemeFilename, "Orange Glow.theme", nullptr);

    // Nothing loaded or edited: Ok changes nothing and asks nothing.
    page.applySettings (*app.app->m_settings);
    EXPECT_EQ (appSettings()[IDs::ThemeFilename].toString(), "Orange Glow.theme");
    EXPECT_TRUE (prompts.questions().empty());

    select (page, "Navy");
    page.loadSelectedTheme();
    auto* window = page.showThemeEditor();
    theme().getColourValue ("Outline") = "FF00FF00";
    ASSERT_TRUE (closeDialog (window, true));

    // "Don't Save" keeps the edits in memory only.
    prompts.answerWith ("Don't Save");
    page.applySettings (*app.app->m_settings);
    EXPECT_EQ (appSettings()[IDs::ThemeFilename].toString(), "Navy.theme");
    ASSERT_EQ (prompts.questions().size(), 1u);
    EXPECT_EQ (prompts.questions()[0].title, "Save Theme");
    EXPECT_EQ (prompts.questions()[0].message, "Your theme changes are currently in memory, do want to Save them?");
    EXPECT_EQ (prompts.questions()[0].buttons, juce::StringArray ({ "Save", "Don't Save" }));
    EXPECT_TRUE (page.isThemeEdited());

    // A write that fails is reported, leaves the good file whole and keeps the edits marked unsaved.
    const auto navy = folder().getChildFile ("Navy.theme");
    const auto navyText = navy.loadFileAsString();
    // A plain file named "not a folder" makes a path inside it unwritable, so the save must fail
    // with a notice, leave Navy.theme whole and keep the edits marked unsaved.
    const auto blocker = folder().getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    page.m_chooseSaveFile = [&] (const juce::String&, const juce::File&) { return blocker.getChildFile ("Navy"); };
    prompts.answerWith ("Save");
    page.applySettings (*app.app->m_settings);
    EXPECT_TRUE (page.isThemeEdited());
    ASSERT_EQ (prompts.notices().size(), 1u);
    EXPECT_EQ (prompts.notices()[0].title, "Save Theme");
    EXPECT_EQ (navy.loadFileAsString(), navyText);
    EXPECT_EQ (page.getLoadedThemeFile(), "Navy.theme");

    // Saving over Navy.theme then succeeds and clears the edited flag; allAnswersUsed confirms
    // that both "Save" answers were used.
    page.m_chooseSaveFile = [&] (const juce::String&, const juce::File&) { return navy; };
    prompts.answerWith ("Save");
    page.applySettings (*app.app->m_settings);
    EXPECT_FALSE (page.isThemeEdited());
    EXPECT_TRUE (navy.loadFileAsString().contains ("FF00FF00"));
    EXPECT_TRUE (prompts.allAnswersUsed());
    EXPECT_EQ (prompts.unexpectedQuestions(), 0);
}

TEST_F (ThemePageTest, PageLayoutAndSnapshot)
{
    appSettings().setProperty (IDs::ThemeFilename, "Orange Glow.theme", nullptr);
    ThemeSettings page (theme());
    page.setSize (400, 400);

    // Layout at 400x400: edit and save buttons side by side, the list below them and the load
    // button under the list.
    EXPECT_EQ (page.getEditButton().getBounds(), juce::Rectangle<int> (30, 60, 160, 30));
    EXPECT_EQ (page.getSaveButton().getBounds(), juce::Rectangle<int> (210, 60, 160, 30));
    EXPECT_EQ (page.getThemeList().getBounds(), juce::Rectangle<int> (20, 150, 360, 190));
    EXPECT_EQ (page.getLoadButton().getBounds(), juce::Rectangle<int> (20, 350, 150, 30));
    EXPECT_EQ (page.getEditButton().getTooltip(), "Edit the current theme");

    // At 30x100 there is no room left, so the widths and heights come out as zero.
    page.setSize (30, 100);
    EXPECT_EQ (page.getSaveButton().getWidth(), 0);
    EXPECT_EQ (page.getThemeList().getHeight(), 0);
    EXPECT_EQ (page.getLoadButton().getWidth(), 0);

    page.setSize (400, 400);
    juce::DocumentWindow window ("Themes", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (false);
    // The page is added to a visible window without being owned by it, so it can be drawn for the
    // snapshot; clearContentComponent detaches it before the window is destroyed.
    window.setContentNonOwned (&page, true);
    window.setVisible (true);
    testsupport::pumpMessagesFor (100);
    testsupport::saveSnapshot (page, "ThemeSettings_Page");
    window.clearContentComponent();
}

TEST_F (ThemePageTest, RowsSwapTheControlColoursWhenSelectedAndADoubleClickLoads)
{
    ThemeSettings page (theme());
    auto& model = page.getListModel();
    const auto onControl = app.app->m_lookAndFeel.findColour (AppLookAndFeel::onControlColourId);
    const auto surface = app.app->m_lookAndFeel.findColour (AppLookAndFeel::controlSurfaceColourId);

    for (const bool selected : { false, true })
    {
        // The image starts fully transparent, so the pixel near the right edge shows the row fill:
        // the on-control colour when selected, the control surface otherwise.
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        {
            juce::Graphics g (image);
            model.paintListBoxItem (0, g, 200, 20, selected);
        }
        // Stored premultiplied, so a translucent colour comes back within rounding.
        const auto pixel = image.getPixelAt (190, 2);
        const auto expected = selected ? onControl : surface;
        EXPECT_EQ (pixel.getAlpha(), expected.getAlpha()) << selected;
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 3) << selected;
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 3) << selected;
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 3) << selected;
    }

    const auto row = model.getNames().indexOf ("Jade");
    page.getThemeList().selectRow (row);
    // Builds a mouse event with a click count of 2 on the page; a double-click on a row is
    // expected to load that row's theme.
    model.listBoxItemDoubleClicked (row, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0,
                                                           &page, &page, juce::Time(), {}, juce::Time(), 2, false));
    EXPECT_EQ (page.getLoadedThemeFile(), "Jade.theme");
}
