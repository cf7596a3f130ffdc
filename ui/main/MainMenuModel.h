#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AppSettings;

/** The application's menu bar: eleven menus built on demand from the command table, so each
    entry's text, shortcut, tick and enabled state are the command's own at the moment the menu
    opens, plus the recently opened songs. Watches the command manager so the bar follows command
    changes. Message thread only. */
class MainMenuModel : public juce::MenuBarModel
{
public:
    /** Opens a song file as the current song. */
    using OpenSong = std::function<void (const juce::File& songFile)>;

    MainMenuModel (juce::ApplicationCommandManager& commandManager, AppSettings& settings, OpenSong openSong);
    ~MainMenuModel() override;

    /** Recent song i of the settings' list has the item id firstRecentSongId + i. */
    static constexpr int firstRecentSongId = 256;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** The "Open Recent" submenu: existing files only, each keeping its list index in its id. */
    juce::PopupMenu createRecentSongsMenu() const;

private:
    juce::ApplicationCommandManager& m_commandManager;
    AppSettings& m_settings;
    OpenSong m_openSong;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuModel)
};
