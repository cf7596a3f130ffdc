/*
 * Builds the side bar's three tabs over member pages that the tab component does not delete. It
 * reopens the tab index stored in the UI state and stores the open one there again on destruction.
 */
#include "ui/workspace/RightSidebarContent.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"

namespace
{
const juce::Identifier activeTabKey { "SB.ActiveTab" };
} // namespace

RightSidebarContent::RightSidebarContent()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      fileBrowser (TheApp::model<PlaylistsDataModel> ("Playlists")),
      playlist (TheApp::model<PlaylistsDataModel> ("Playlists"), &TheApp::model<TransportModel> ("Transport"),
                &TheApp::model<SongInfoDataModel> ("SongInfo"))
{
    setName ("RightSidebarContent");
    setOutline (0);
    getTabbedButtonBar().setMinimumTabScaleFactor (0.25);
    setIndent (0);

    addTab ("Browser", juce::Colour(), &fileBrowser, false);
    addTab ("Playlist", juce::Colour(), &playlist, false);
    addTab ("Song Info", juce::Colour(), &songInfo, false);
    // An index outside the three tabs selects none, as the tab bar does.
    setCurrentTabIndex ((int) TheApp::uiState().getProperty (activeTabKey, 0));

    // The browser's click is still being handled; the song opens after it.
    fileBrowser.onOpenFile = [] (const juce::File& file)
    {
        // If the app is gone by the time the message runs, nothing opens.
        juce::MessageManager::callAsync ([file]
        {
            if (auto* app = TheApp::getApp())
                app->openFiles (file);
        });
    };
}

RightSidebarContent::~RightSidebarContent()
{
    auto state = TheApp::uiState();
    if (state.isValid())
        state.setProperty (activeTabKey, getCurrentTabIndex(), nullptr);
    // Members are destroyed before the base class, so the pages are taken out of the tab component
    // here while they still exist.
    clearTabs();
}
