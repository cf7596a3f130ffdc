/*
 * Builds the application's menu bar from one static table of menus, each a list of entries for
 * command items, separators, submenu bounds and the slot for recent songs. getMenuBarNames and
 * getMenuForIndex both read that table, so the bar's names and each menu's contents come from the
 * same place. Command items go through the watched command manager, which gives them their name
 * unless the entry sets its own text. Recent songs get plain item IDs offset from
 * firstRecentSongId, and menuItemSelected turns a chosen ID back into an index into the
 * recent-file list as it stands when the item is picked.
 */
#include "ui/main/MainMenuModel.h"

#include "document/AppSettings.h"
#include "ui/main/MainCommandIDs.h"

namespace
{
namespace ids = MainCommandIDs;

/** One entry of a menu: a command item (with its own text when text is set), a separator, or the
    start or end of a submenu. */
struct Entry
{
    // recentSongs marks where the "Open Recent" submenu goes; such an entry uses neither id nor
    // text.
    enum Kind { command, separator, submenu, endSubmenu, recentSongs };

    Kind kind;
    juce::CommandID id = 0;
    const char* text = nullptr;
};

// With text left null, the menu shows the name the command manager has for the command.
Entry cmd (juce::CommandID id, const char* text = nullptr) { return { Entry::command, id, text }; }
const Entry sep { Entry::separator };
// A submenu entry keeps the submenu's name in text; the entries up to the next endSub fill that
// submenu.
Entry sub (const char* name) { return { Entry::submenu, 0, name }; }
const Entry endSub { Entry::endSubmenu };

struct MenuSpec
{
    const char* name;
    std::vector<Entry> entries;
};

// The table is built once, on first use. The menu builder holds one submenu at a time, so sub and
// endSub pairs follow one another and are not nested.
const std::vector<MenuSpec>& menus()
{
    static const std::vector<MenuSpec> table {
        { "File",
          { cmd (ids::openAudioFile), cmd (ids::openSongFile), { Entry::recentSongs }, cmd (ids::saveSong),
            cmd (ids::saveSongCopy), sep, cmd (ids::showSongInFileBrowser), cmd (ids::showAudioInFileBrowser),
            cmd (ids::replaceAudio) } },
        { "Edit",
          { cmd (ids::undo), cmd (ids::redo), sep, cmd (ids::cut), cmd (ids::copy), cmd (ids::paste),
            cmd (ids::deleteSelection), cmd (ids::selectAll), sep, cmd (ids::asdKeysNavigateNotes), sep,
            cmd (ids::songInfo) } },
        { "View",
          { cmd (ids::timeSigTrack), cmd (ids::sectionTrack), cmd (ids::subSectionTrack), cmd (ids::chordTrack),
            cmd (ids::noteTrack), cmd (ids::lyricTrack), sep, cmd (ids::showWaveform), cmd (ids::showStems), sep,
            cmd (ids::toggleOnscreenPiano), cmd (ids::bottomPanel), cmd (ids::sidePanel), sep,
            cmd (ids::karaokeLyricsWindow), sep, sub ("View scrolling"), cmd (ids::minimumScrolling),
            cmd (ids::continuousScrolling), cmd (ids::noScrolling), endSub, sep, sub ("Zoom to fit"),
            cmd (ids::zoomToFitSection, "current Section"), cmd (ids::zoomToFitNotes, "current Notes"),
            cmd (ids::zoomToFitLoop, "loop"), endSub } },
        { "Metronome",
          { cmd (ids::playMetronome, "Play Metronome"), cmd (ids::metronomeOptions, "Options..."), sep,
            cmd (ids::toggleCountIn, "Enable Count-in"), cmd (ids::metronomeOnPlay, "Enable on Play") } },
        { "Bars",
          { cmd (ids::halveBpm), cmd (ids::doubleBpm), cmd (ids::shiftBeatsLeft),
            cmd (ids::shiftBeatsRight), sep, cmd (ids::modifyBarsInLoop), sep,
            cmd (ids::editBarTimes), cmd (ids::editAsFixedBpm), sep,
            cmd (ids::reanalyseBeats) } },
        { "Chords",
          { cmd (ids::traditionalNotation), cmd (ids::romanNotation), cmd (ids::nashvilleNotation), sep,
            cmd (ids::autoPlayChords), cmd (ids::clickPlaysChords), cmd (ids::autoTidyChords), sep,
            cmd (ids::tidyChords), cmd (ids::simplifyChordsOptions), sep, cmd (ids::reanalyseChords) } },
        { "Sections", { cmd (ids::tidySections), sep, cmd (ids::reanalyseSections) } },
        { "Stems",
          { cmd (ids::generateStems, "Generate Stems..."), cmd (ids::saveStems),
            cmd (ids::revealStems), sep, cmd (ids::showStereoAsMono), cmd (ids::showColourBackground) } },
        { "Lyrics",
          { cmd (ids::downloadLyrics), cmd (ids::importLyricLrc), cmd (ids::importLyricText), sep,
            cmd (ids::exportLyricLrc), cmd (ids::exportLyricText) } },
        { "Playlist",
          { cmd (ids::playNextSong), cmd (ids::playPreviousSong), cmd (ids::playFromTop), sep,
            cmd (ids::toggleAutoAdvance), cmd (ids::toggleRandomPlay), sep, cmd (ids::showPlaylist) } },
        { "Help",
          { cmd (ids::showKeyboardHelp), cmd (ids::documentation), cmd (ids::videoTutorials), sep,
            cmd (ids::checkForNewVersion) } },
    };
    return table;
}
} // namespace

MainMenuModel::MainMenuModel (juce::ApplicationCommandManager& commandManager, AppSettings& settings, OpenSong openSong)
    : m_commandManager (commandManager), m_settings (settings), m_openSong (std::move (openSong))
{
    // Watching the manager lets the menu bar refresh as commands change.
    setApplicationCommandManagerToWatch (&m_commandManager);
}

MainMenuModel::~MainMenuModel()
{
    // Stops watching before the model is destroyed, so the manager is left with no pointer to it.
    setApplicationCommandManagerToWatch (nullptr);
}

juce::StringArray MainMenuModel::getMenuBarNames()
{
    juce::StringArray names;
    for (const auto& menu : menus())
        names.add (menu.name);
    return names;
}

juce::PopupMenu MainMenuModel::getMenuForIndex (int, const juce::String& menuName)
{
    const auto& table = menus();
    // The menu is found by name and the index is ignored; a name not in the table gives an empty
    // menu.
    const auto found = std::find_if (table.begin(), table.end(), [&] (const auto& m) { return menuName == m.name; });
    if (found == table.end())
        return {};

    // The menu being filled: the top level, or the submenu under construction.
    juce::PopupMenu top, submenu;
    auto* current = &top;
    juce::String submenuName;

    for (const auto& entry : found->entries)
    {
        switch (entry.kind)
        {
            case Entry::command:
                current->addCommandItem (&m_commandManager, entry.id, entry.text != nullptr ? entry.text : juce::String());
                break;
            case Entry::separator:
                current->addSeparator();
                break;
            case Entry::submenu:
                // Clearing matters when one menu has two submenus, as View does with "View
                // scrolling" and "Zoom to fit": without it the second would also hold the items of
                // the first.
                submenu = {};
                submenuName = entry.text;
                current = &submenu;
                break;
            case Entry::endSubmenu:
                // The submenu is added to the top level only at its end marker, so it sits where
                // endSub stands among the top-level items.
                top.addSubMenu (submenuName, submenu);
                current = &top;
                break;
            case Entry::recentSongs:
                // This submenu always goes on the top level, even between sub and endSub.
                top.addSubMenu ("Open Recent", createRecentSongsMenu());
                break;
        }
    }
    return top;
}

juce::PopupMenu MainMenuModel::createRecentSongsMenu() const
{
    juce::PopupMenu menu;
    // Only absolute paths to files that exist are listed. A skipped path still uses up its index,
    // so IDs keep matching list positions: if the path at index 1 is missing, the one at index 2
    // still gets firstRecentSongId + 2.
    const auto paths = m_settings.m_recentFiles.getAllFilenames();

    for (int i = 0; i < paths.size(); ++i)
        if (juce::File::isAbsolutePath (paths[i]) && juce::File (paths[i]).existsAsFile())
            menu.addItem (firstRecentSongId + i, paths[i]);

    // The separator and the clear command appear only when at least one song is listed; otherwise
    // the submenu stays empty.
    if (menu.getNumItems() > 0)
    {
        menu.addSeparator();
        menu.addCommandItem (&m_commandManager, ids::clearRecentFiles);
    }
    return menu;
}

void MainMenuModel::menuItemSelected (int menuItemID, int)
{
    const auto paths = m_settings.m_recentFiles.getAllFilenames();
    // For example, ID firstRecentSongId + 2 gives index 2. IDs below the offset, or past the end
    // of the list, are ignored.
    const auto index = menuItemID - firstRecentSongId;
    if (index < 0 || index >= paths.size())
        return;

    // The file may have gone since the menu was built: the song opener refuses a missing file.
    if (m_openSong != nullptr && juce::File::isAbsolutePath (paths[index]))
        m_openSong (juce::File (paths[index]));
}
