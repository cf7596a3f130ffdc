#include "ui/workspace/RightSidebarContent.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"

namespace
{
const juce::Identifier activeTabKey { "SB.ActiveTab" };

template <typename Model>
Model& model (const char* name)
{
    auto* app = TheApp::getApp();
    if (app == nullptr)
        throw DataModelStore::notFoundText;
    return *app->m_models.Get<Model> (name);
}

juce::ValueTree uiState()
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_settings != nullptr ? app->m_settings->m_uiState : juce::ValueTree();
}
} // namespace

RightSidebarContent::RightSidebarContent()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      fileBrowser (model<PlaylistsDataModel> ("Playlists")),
      playlist (model<PlaylistsDataModel> ("Playlists"), &model<TransportModel> ("Transport"),
                &model<SongInfoDataModel> ("SongInfo"))
{
    setName ("RightSidebarContent");
    setOutline (0);
    getTabbedButtonBar().setMinimumTabScaleFactor (0.25);
    setIndent (0);

    addTab ("Browser", juce::Colour(), &fileBrowser, false);
    addTab ("Playlist", juce::Colour(), &playlist, false);
    addTab ("Song Info", juce::Colour(), &songInfo, false);
    // An index outside the three tabs selects none, as the tab bar does.
    setCurrentTabIndex ((int) uiState().getProperty (activeTabKey, 0));

    // The browser's click is still being handled; the song opens after it.
    fileBrowser.onOpenFile = [] (const juce::File& file)
    {
        juce::MessageManager::callAsync ([file]
        {
            if (auto* app = TheApp::getApp())
                app->openFiles (file);
        });
    };
}

RightSidebarContent::~RightSidebarContent()
{
    auto state = uiState();
    if (state.isValid())
        state.setProperty (activeTabKey, getCurrentTabIndex(), nullptr);
    clearTabs();
}
