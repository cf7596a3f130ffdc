#pragma once

#include "audio/AudioDataModel.h"
#include "ui/workspace/MainPanels.h"
#include "ui/workspace/PaneResizeBar.h"
#include "ui/workspace/PaneResizingGroup.h"
#include "ui/workspace/RightSidebarContent.h"
#include "ui/workspace/SlidingSidePanel.h"

/** Everything below the control bar: the main panels on the left and the side bar on the right with
    a draggable bar between them. The side bar is either docked (a column of the layout) or undocked
    into a sliding panel over the right edge. The workspace also shows and hides the bottom panel,
    switches the main viewer, and enables its panels only while a song's audio is loaded.

    The layout state lives in the settings' "Layout" tree given at construction: "IsBottomPanelVisible",
    "IsSidePanelDocked" and "SidePanelWidth". Message thread only.
*/
class WorkspaceComponent : public juce::Component,
                           public AudioDataModel::Listener
{
public:
    /** Builds the panels from the registered models; throws the model store's text when one is missing. */
    WorkspaceComponent (juce::ValueTree& layoutTree, AudioDataModel& audioModel, DspDataModel& dspModel);
    ~WorkspaceComponent() override;

    //==============================================================================
    void setBottomPanelVisible (bool visible);
    /** Docks the side bar into the layout, or moves it into the sliding panel (hidden until slid in). */
    void setSidePanelDocked (bool docked);
    /** 0 shows the song's waveform, 1 the stems; the bottom panel switches to the matching tab. */
    void setMainViewerDisplaying (int mode);

    /** A song's "Workspace" tree (or the settings' "Layout" tree) becomes the home of the main panels'
        state; the three layout properties stay in the settings. */
    void setLayoutTree (juce::ValueTree tree);
    juce::ValueTree getLayoutTree() const { return layoutTree; }

    WaveformWorkArea& getWorkArea() noexcept { return mainPanels.getWorkArea(); }

    /** The first workspace built that still exists, or null. */
    static WorkspaceComponent* getActive() noexcept;

    //==============================================================================
    void paint (juce::Graphics&) override {}
    void resized() override;
    void onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double lengthSeconds, bool isStems,
                                      AudioFileLoader::CallbackStatus status) override;

    static constexpr int minSidePanelWidth = 80, maxSidePanelWidth = 550, defaultSidePanelWidth = 218;
    static constexpr int resizeBarWidth = 5;
    /** The sliding panel is this much wider than the side bar it holds (its shadow and some air). */
    static constexpr int slidingPanelExtraWidth = 20;

private:
    void setupSidePanel();
    void setPanelsEnabled (bool enabled);
    void recordSidePanelWidth();

    juce::ValueTree layoutTree;
    AudioDataModel& audioModel;

public:
    // The commands reach into these directly.
    MainPanels mainPanels;
    bvnt::PaneResizingGroup paneGroup { 0, 0 };
    bvnt::PaneResizeBar resizeBar { 1 };
    RightSidebarContent sideBar;
    SlidingSidePanel slidingPanel { "Browsers", defaultSidePanelWidth, false };
    juce::CachedValue<bool> isBottomPanelVisible;
    juce::CachedValue<bool> isSidePanelDocked;
    juce::CachedValue<int> sidePanelWidth;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceComponent)
};
