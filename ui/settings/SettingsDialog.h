#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's settings as one tabbed dialog: "General", "Themes", "Key Commands" and "Audio".

    Modal without blocking. Ok applies the pages, stores the audio device set-up and saves the
    settings file; Cancel applies nothing and puts the key mappings back as they were when the dialog
    opened. However it closes, its place, size and current tab are remembered. Message thread only.
*/
class SettingsDialog
{
public:
    /** Builds and opens the dialog and returns at once; does nothing while another modal component
        is active. */
    static void showSettings();

    static constexpr const char* windowStateKey = "SettingsDlg";
    static constexpr const char* activeTabKey = "SettingsDlg.ActiveTab";
};
