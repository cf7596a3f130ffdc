/*
 * Checks how MainMenuModel builds each menu from an ApplicationCommandManager. Each menu name maps
 * to a fixed run of command ids, and each item takes its text, tick and enabled state from
 * whichever target answers getCommandInfo. The fixture registers every id in shortNames through
 * one Target and routes calls to a second, so tests can tick, disable or withdraw ids on the
 * handler alone. describe flattens a PopupMenu into one comparable string, recursing into
 * submenus. Later tests cover the recent-songs submenu read from AppSettings, choosing its items
 * through the opener callback, and snapshots of the bar with an open menu.
 */
#include "ui/main/MainMenuModel.h"

#include "document/AppSettings.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
/** The short names the command targets give the menu's commands. */
const std::map<juce::CommandID, const char*> shortNames {
    { 0x100002, "Open audio file..." }, { 0x100001, "Open song file..." }, { 0x100007, "Clear Recent Files" },
    { 0x100003, "Save" }, { 0x100004, "Save Copy To..." }, { 0x100050, "Show Song in Finder..." },
    { 0x100051, "Show Audio in Finder..." }, { 0x100052, "Replace Audio..." },
    { 0x1008, "Undo Move Marker" }, { 0x1009, "Redo" }, { 0x1003, "Cut" }, { 0x1004, "Copy" }, { 0x1005, "Paste" },
    { 0x1002, "Delete" }, { 0x1006, "Select All" }, { 0x300059, "A,S,D keys navigate Note markers" },
    { 0x200100, "Song Info..." },
    { 0x200007, "Time Signature track" }, { 0x200008, "Section track" }, { 0x200012, "Sub-section track" },
    { 0x200009, "Chord track" }, { 0x20000a, "Note track" }, { 0x20001a, "Lyric track" },
    { 0x200014, "Show Waveform" }, { 0x200015, "Show Stems" }, { 0x20001c, "Toggle Onscreen Piano" },
    { 0x200006, "Bottom panel" }, { 0x200004, "Side panel" }, { 0x200013, "Karaoke Lyrics Window" },
    { 0x20001e, "Minimum view scrolling" }, { 0x20001f, "Continuously scroll view" }, { 0x200020, "Do not scroll" },
    { 0x300076, "Zoom to fit section" }, { 0x300077, "Zoom to fit notes" }, { 0x300078, "Zoom to fit loop" },
    { 0x300100, "Metronome" }, { 0x300105, "Metronome options" }, { 0x300103, "Count-in" },
    { 0x300104, "Metronome on play" },
    { 0x301020, "Halve BPM" }, { 0x301021, "Double BPM" }, { 0x301022, "Shift Beats Left" },
    { 0x301023, "Shift Beats Right" }, { 0x301026, "Modify bars in loop region" }, { 0x301024, "Edit bar times" },
    { 0x301025, "Edit as fixed bpm" }, { 0x301001, "Re-Analyze beats" },
    { 0x301407, "Use Traditional Notation" }, { 0x301408, "Use Roman Notation" }, { 0x301409, "Use Nashville Notation" },
    { 0x30140b, "Auto Play Chords" }, { 0x30140a, "Play chord when clicked" },
    { 0x30140c, "Auto Tidy Chords when Analyzed" }, { 0x301400, "Tidy Chord Markers" },
    { 0x301406, "Simplify Chords..." }, { 0x301002, "Re-Analyze Chords" },
    { 0x301300, "Tidy Section Markers" }, { 0x301000, "Re-Analyze Sections" },
    { 0x301006, "Stems" }, { 0x301007, "Save Stems" }, { 0x301008, "Open Folder Containing Stems" },
    { 0x305029, "Show Stereo As Mono" }, { 0x30502a, "Show Color BG" },
    { 0x100032, "Download Lyrics" }, { 0x100030, "Import Lyric LRC..." }, { 0x100031, "Import Lyric Text..." },
    { 0x100021, "Export Lyric to LRC..." }, { 0x100022, "Export Lyric to Text..." },
    { 0x306001, "Play next song" }, { 0x306000, "Play previous song" }, { 0x306003, "Play from top" },
    { 0x306005, "Toggle Auto Advance" }, { 0x306002, "Toggle Random Play" }, { 0x306004, "Show playlist" },
    { 0x200011, "Show keyboard help" }, { 0x20000f, "Documentation" }, { 0x200019, "Video tutorials" },
    { 0x20000c, "Check for new version" },
};

/** A command target for some of the names above; ticks and disables the ids it is told to. */
struct Target : juce::ApplicationCommandTarget
{
    // Ids that the target leaves out of getAllCommands, shows ticked, or shows inactive. All three
    // start empty, so a fresh Target offers every entry of shortNames, unticked and enabled.
    std::set<juce::CommandID> left, ticked, disabled;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    // Lists each id of shortNames that is not in left. The fixture's registrar keeps left empty,
    // so the manager registers every id even when the handler later leaves some out.
    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        for (const auto& [id, name] : shortNames)
            if (! left.count (id))
                commands.add (id);
    }

    // std::map::at throws for an id missing from shortNames, so only ids from the map may be asked
    // of this target.
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // Tick and active state are worked out again on every call, so changing the sets between
        // two menu builds changes what the next menu shows.
        info.setInfo (shortNames.at (id), {}, "General", 0);
        info.setTicked (ticked.count (id) > 0);
        info.setActive (disabled.count (id) == 0);
    }

    // Every invocation reports success and does nothing; these tests look at the built items, not
    // at their effects.
    bool perform (const InvocationInfo&) override { return true; }
};

/** The menu as one line: texts, "-" for separators, "Name[...]" for submenus; "(off)" and "(on)"
    mark disabled and ticked items. */
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;
    // The iterator is built without its recursive flag, so it visits only this level; submenus are
    // reached through the recursive call below.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            parts.add ("-");
        else if (item.subMenu != nullptr)
            parts.add (item.text + "[" + describe (*item.subMenu) + "]");
        else
            parts.add (item.text + (item.isEnabled ? "" : "(off)") + (item.isTicked ? "(on)" : ""));
    }
    // Joining with "|" makes an empty menu describe as the empty string, which the unknown-name
    // cases rely on.
    return parts.joinIntoString ("|");
}

struct MainMenu : ::testing::Test
{
    // Uses the application's own settings-file options but moves the folder under the test's fresh
    // output folder, so each run starts from its own settings.
    static std::unique_ptr<AppSettings> makeSettings (const juce::File& folder)
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        options.folderName = folder.getChildFile ("settings").getFullPathName();
        return std::make_unique<AppSettings> (options);
    }

    // The registrar supplies each command's info once, at registration. The handler is asked on
    // every menu build, so its ticked, disabled and left sets drive what the menus show.
    MainMenu()
    {
        commands.registerAllCommandsForTarget (&registrar);
        commands.setFirstCommandTarget (&handler);
    }

    // Detaches the handler from the manager before the members are destroyed.
    ~MainMenu() override { commands.setFirstCommandTarget (nullptr); }

    // The index is always 0; the first test shows that the name alone chooses the menu.
    juce::PopupMenu menu (const juce::String& name) { return model.getMenuForIndex (0, name); }

    // Members initialise in declaration order: folder must exist before makeSettings uses it, and
    // settings and commands must exist before model binds to them.
    juce::File folder = testsupport::freshOutputFolder ("MainMenu");
    std::unique_ptr<AppSettings> settings = makeSettings (folder);
    Target registrar, handler;
    juce::ApplicationCommandManager commands;
    juce::Array<juce::File> opened;
    // The opener only records the files it is handed, so tests can check which recent songs were
    // chosen and in what order.
    MainMenuModel model { commands, *settings, [this] (const juce::File& f) { opened.add (f); } };
};

TEST_F (MainMenu, ElevenMenusListTheirCommandsInOrderWithTheirOwnTexts)
{
    // The bar lists eleven names in this order; "Window" is not among them.
    EXPECT_EQ (model.getMenuBarNames().joinIntoString (","),
               "File,Edit,View,Metronome,Bars,Chords,Sections,Stems,Lyrics,Playlist,Help");

    struct Case { const char* name; const char* items; };
    for (auto c : {
             // Most items show the command's short name, but some carry the menu's own text:
             // "Metronome" shows as "Play Metronome", "Stems" as "Generate Stems...", and the
             // three zoom commands as "current Section", "current Notes" and "loop". Open Recent
             // is empty because the fixture's settings hold no recent files.
             Case { "File", "Open audio file...|Open song file...|Open Recent[]|Save|Save Copy To...|-|"
                            "Show Song in Finder...|Show Audio in Finder...|Replace Audio..." },
             Case { "Edit", "Undo Move Marker|Redo|-|Cut|Copy|Paste|Delete|Select All|-|"
                            "A,S,D keys navigate Note markers|-|Song Info..." },
             Case { "View", "Time Signature track|Section track|Sub-section track|Chord track|Note track|Lyric track|-|"
                            "Show Waveform|Show Stems|-|Toggle Onscreen Piano|Bottom panel|Side panel|-|"
                            "Karaoke Lyrics Window|-|View scrolling[Minimum view scrolling|Continuously scroll view|"
                            "Do not scroll]|-|Zoom to fit[current Section|current Notes|loop]" },
             Case { "Metronome", "Play Metronome|Options...|-|Enable Count-in|Enable on Play" },
             Case { "Bars", "Halve BPM|Double BPM|Shift Beats Left|Shift Beats Right|-|Modify bars in loop region|-|"
                            "Edit bar times|Edit as fixed bpm|-|Re-Analyze beats" },
             Case { "Chords", "Use Traditional Notation|Use Roman Notation|Use Nashville Notation|-|Auto Play Chords|"
                              "Play chord when clicked|Auto Tidy Chords when Analyzed|-|Tidy Chord Markers|"
                              "Simplify Chords...|-|Re-Analyze Chords" },
             Case { "Sections", "Tidy Section Markers|-|Re-Analyze Sections" },
             Case { "Stems", "Generate Stems...|Save Stems|Open Folder Containing Stems|-|Show Stereo As Mono|Show Color BG" },
             Case { "Lyrics", "Download Lyrics|Import Lyric LRC...|Import Lyric Text...|-|Export Lyric to LRC...|"
                              "Export Lyric to Text..." },
             Case { "Playlist", "Play next song|Play previous song|Play from top|-|Toggle Auto Advance|"
                                "Toggle Random Play|-|Show playlist" },
             Case { "Help", "Show keyboard help|Documentation|Video tutorials|-|Check for new version" },
             Case { "Window", "" },
             Case { "", "" } })
        EXPECT_EQ (describe (menu (c.name)), c.items) << c.name;

    // The index is not used: the name alone picks the menu.
    EXPECT_EQ (describe (model.getMenuForIndex (7, "Help")), describe (menu ("Help")));
}

TEST_F (MainMenu, ItemsFollowTheCommandsStateAndUnregisteredCommandsAreLeftOut)
{
    // In shortNames these ids are "Time Signature track" and "Count-in"; their items show "(on)"
    // under the menus' own texts where those differ.
    handler.ticked = { 0x200007, 0x300103 };
    handler.disabled = { 0x100003 };
    handler.left = { 0x100004 }; // registered, but no target handles it now
    // Save, disabled by the handler, and Save Copy To..., which no target answers, both show
    // "(off)"; neither item is dropped from the menu.
    EXPECT_EQ (describe (menu ("File")), "Open audio file...|Open song file...|Open Recent[]|Save(off)|"
                                         "Save Copy To...(off)|-|Show Song in Finder...|Show Audio in Finder...|"
                                         "Replace Audio...");
    EXPECT_TRUE (describe (menu ("View")).startsWith ("Time Signature track(on)|Section track|"));
    EXPECT_EQ (describe (menu ("Metronome")), "Play Metronome|Options...|-|Enable Count-in(on)|Enable on Play");

    // A second manager that never registers Open song file... or Save Copy To...: the model leaves
    // their items out altogether, so the separator after Save is the only thing that follows Save.
    juce::ApplicationCommandManager fewer;
    Target some;
    some.left = { 0x100001, 0x100004 };
    fewer.registerAllCommandsForTarget (&some);
    fewer.setFirstCommandTarget (&some);
    MainMenuModel fewerModel (fewer, *settings, {});
    EXPECT_EQ (describe (fewerModel.getMenuForIndex (0, "File")),
               "Open audio file...|Open Recent[]|Save|-|Show Song in Finder...|Show Audio in Finder...|Replace Audio...");
    // Detaches the local target before fewer and some go out of scope.
    fewer.setFirstCommandTarget (nullptr);

    // Each item invokes its command through the manager; only recent songs are the model's own.
    const auto help = menu ("Help");
    juce::PopupMenu::MenuItemIterator it (help);
    ASSERT_TRUE (it.next());
    // The item carries the command id itself and a pointer to the fixture's manager, so choosing
    // it invokes the command through the manager instead of through menuItemSelected.
    EXPECT_EQ (it.getItem().itemID, 0x200011);
    EXPECT_EQ (it.getItem().commandManager, &commands);
}

TEST_F (MainMenu, RecentSongsKeepTheirListIndexAndSkipMissingFiles)
{
    // Creates the file only when exists is true, so gone.song is listed but absent on disk.
    auto song = [this] (const char* name, bool exists)
    {
        auto f = folder.getChildFile (name);
        if (exists)
            f.replaceWithText ("x");
        return f.getFullPathName();
    };
    const juce::StringArray paths { song ("a.song", true), song ("gone.song", false), song ("c.song", true) };
    // restoreFromString takes newline-separated paths and keeps all three, the missing one
    // included, as the assert checks.
    settings->m_recentFiles.restoreFromString (paths.joinIntoString ("\n"));
    ASSERT_EQ (settings->m_recentFiles.getNumFiles(), 3);

    std::vector<std::pair<int, juce::String>> items;
    const auto recent = model.createRecentSongsMenu();
    for (juce::PopupMenu::MenuItemIterator it (recent); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text);
    // Recent items take id 256 plus their list index: a.song at index 0 gets 256, c.song at index
    // 2 gets 258, and missing gone.song leaves 257 out. A separator (id 0, no text) comes before
    // the clear command.
    const std::vector<std::pair<int, juce::String>> expected { { 256, paths[0] }, { 258, paths[2] }, { 0, {} },
                                                               { 0x100007, "Clear Recent Files" } };
    EXPECT_EQ (items, expected);

    // A song chosen from the menu opens; one deleted since the menu was built is still handed to the
    // opener, which refuses it; ids past the list and command ids open nothing.
    for (int id : { 258, 257, 259, 255, 0x100003 })
        model.menuItemSelected (id, 0);
    // Calls reach the opener in selection order: c.song first, then gone.song.
    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0].getFullPathName(), paths[2]);
    EXPECT_EQ (opened[1].getFullPathName(), paths[1]);

    // Without existing songs the submenu is there, but empty and without "Clear Recent Files".
    juce::File (paths[0]).deleteFile();
    juce::File (paths[2]).deleteFile();
    // Only the text before Save is compared; the submenu describes as empty brackets.
    EXPECT_EQ (describe (menu ("File")).upToFirstOccurrenceOf ("|Save", false, false),
               "Open audio file...|Open song file...|Open Recent[]");
}

TEST_F (MainMenu, DrawsTheBarAndAnOpenMenuInAWindow)
{
    // The theme folder lies in the test output. The look-and-feel is made the default so that the
    // bar and its popup windows draw with it.
    AppTheme theme;
    theme.setThemesFolder (folder.getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

    const auto recent = folder.getChildFile ("Recent Song.song");
    recent.replaceWithText ("x");
    settings->m_recentFiles.addFile (recent);
    // Ticked items and one disabled item in View, so the snapshots show both states.
    handler.ticked = { 0x200007, 0x200008, 0x200009, 0x200014, 0x20001f };
    handler.disabled = { 0x20001a };

    {
        // Scoped so that the bar leaves the desktop and drops its model before lnf and theme are
        // destroyed.
        juce::MenuBarComponent bar (&model);
        bar.setSize (900, 24);
        bar.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        bar.setVisible (true);
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([&] { return bar.isShowing(); }));
        EXPECT_TRUE (testsupport::saveSnapshot (bar, "MainMenu_Bar").existsAsFile());

        // Open "View" and photograph the menu window that appears.
        const auto before = juce::Desktop::getInstance().getNumComponents();
        // Index 2 is View in the bar's name order.
        bar.showMenu (2);
        EXPECT_TRUE (testsupport::pumpMessagesUntil (
            [&] { return juce::Desktop::getInstance().getNumComponents() > before; }));
        // Extra pumping gives the popup time to paint before it is captured.
        testsupport::pumpMessagesFor (50);
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        {
            auto* c = juce::Desktop::getInstance().getComponent (i);
            // The popup is taken to be any other showing desktop component taller than 100 pixels;
            // the 24-pixel bar is excluded by the pointer check.
            if (c != &bar && c->isShowing() && c->getHeight() > 100)
            {
                EXPECT_TRUE (testsupport::saveSnapshot (*c, "MainMenu_View").existsAsFile());
            }
        }
        EXPECT_TRUE (testsupport::saveSnapshot (bar, "MainMenu_BarOpen").existsAsFile());

        juce::PopupMenu::dismissAllActiveMenus();
        // The result is not checked; this only waits for the popups to close before the bar is
        // removed.
        testsupport::pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getNumComponents() <= before; });
        bar.removeFromDesktop();
        // Unhooks the bar from the model, which outlives it.
        bar.setModel (nullptr);
    }

    // Clears the default before lnf, a local, is destroyed at the end of the test.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace
