/*
 * Lays out everything under the control bar: a PaneResizingGroup sizes the main panels, a resize
 * bar and a side bar from left to right, or only the main panels when the side bar has been moved
 * into a sliding panel over the right edge. Whether the bottom panel shows, whether the side bar
 * is docked, and its width are read from and written back to CachedValues bound to the layout tree
 * given at construction. The side bar's width is carried between docked and undocked states, with
 * slidingPanelExtraWidth added or removed. The workspace also fills the app's settings-view hooks
 * with lambdas that refresh its panels, and it enables or disables its panels whenever the primary
 * audio source appears or goes away.
 */
#include "ui/workspace/WorkspaceComponent.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"

namespace
{
// The first workspace built takes this slot, and only that workspace's destructor empties it
// again.
WorkspaceComponent* activeWorkspace = nullptr;

// Returns 1.0 when there is no app or no settings object, or when the property is missing from the
// app settings.
float storedBottomPanelScale()
{
    auto* app = TheApp::getApp();
    if (app == nullptr || app->m_settings == nullptr)
        return 1.0f;
    return (float) app->m_settings->m_appSettings.getProperty (IDs::BottomPanelScaleFactor, 1.0f);
}
} // namespace

WorkspaceComponent::WorkspaceComponent (juce::ValueTree& settingsLayout, AudioDataModel& audio, DspDataModel& dsp)
    : layoutTree (settingsLayout),
      audioModel (audio),
      mainPanels (settingsLayout, dsp)
{
    setName ("WorkspaceComponent");

    resizeBar.setName ("PaneResizeBar");
    resizeBar.setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);

    slidingPanel.titleBarHeight = 30;

    // Bound before any setter below, because setBottomPanelVisible and setSidePanelDocked write
    // back through these cached values.
    isBottomPanelVisible.referTo (settingsLayout, IDs::IsBottomPanelVisible, nullptr, true);
    isSidePanelDocked.referTo (settingsLayout, IDs::IsSidePanelDocked, nullptr, true);
    sidePanelWidth.referTo (settingsLayout, IDs::SidePanelWidth, nullptr, defaultSidePanelWidth);
    // A stored width outside the limits is corrected and written back: 600 becomes 550, and 50
    // becomes 80.
    sidePanelWidth = juce::jlimit (minSidePanelWidth, maxSidePanelWidth, sidePanelWidth.get());
    slidingPanel.panelWidth = sidePanelWidth.get();

    audioModel.addListener (this);
    addAndMakeVisible (mainPanels);
    addAndMakeVisible (resizeBar);
    addAndMakeVisible (sideBar);

    // Each layout pass of the pane group, such as a drag of the resize bar, stores the side bar's
    // new width.
    paneGroup.onLayoutChanged = [this] { recordSidePanelWidth(); };

    setBottomPanelVisible (isBottomPanelVisible.get());

    // Added before setSidePanelDocked so that, when the side bar starts undocked, the panel is
    // already a child and is placed at its not-showing bounds.
    addAndMakeVisible (slidingPanel);
    slidingPanel.setBounds (slidingPanel.getTargetBounds (false));

    setSidePanelDocked (isSidePanelDocked.get());
    setupSidePanel();

    // Panels start enabled if either a primary source or a stems mixer already exists.
    setPanelsEnabled (audioModel.primarySource != nullptr || audioModel.stemsMixer != nullptr);
    mainPanels.applyBottomPanelScale (storedBottomPanelScale());

    if (activeWorkspace == nullptr)
        activeWorkspace = this;

    // Every workspace built replaces the hooks with lambdas that capture itself.
    if (auto* app = TheApp::getApp())
    {
        auto& hooks = app->m_settingsViewHooks;
        hooks.laneScaleChanged = [this]
        {
            mainPanels.updateLayout();
            mainPanels.resized();
            getWorkArea().resized();
        };
        hooks.bottomPanelScaleChanged = [this] (float scale) { mainPanels.applyBottomPanelScale (scale); };
        hooks.sectionLaneNeedsRepaint = [this]
        {
            if (auto* lane = getWorkArea().getSectionTrack())
                lane->repaint();
        };
    }
}

WorkspaceComponent::~WorkspaceComponent()
{
    // Only the active workspace empties the hooks.
    if (auto* app = TheApp::getApp(); app != nullptr && activeWorkspace == this)
        app->m_settingsViewHooks = {};
    if (activeWorkspace == this)
        activeWorkspace = nullptr;

    audioModel.removeListener (this);
    // The callback is dropped before clear() so the pane group cannot call recordSidePanelWidth on
    // a workspace being destroyed.
    paneGroup.onLayoutChanged = nullptr;
    paneGroup.clear();
}

WorkspaceComponent* WorkspaceComponent::getActive() noexcept
{
    return activeWorkspace;
}

//==============================================================================
void WorkspaceComponent::setupSidePanel()
{
    slidingPanel.onPinClicked = [this] { setSidePanelDocked (true); };
    slidingPanel.onDismissClicked = [this] { slidingPanel.showPanel (false); };
}

void WorkspaceComponent::recordSidePanelWidth()
{
    // Inside the sliding panel the side bar is narrower than the panel by its shadow, and the panel
    // is wider than the recorded width by a fixed amount; recording the panel's width less that
    // amount keeps the user's width through any number of docks, undocks and restarts.
    if (sideBar.getParentComponent() == this)
    {
        // A docked side bar with zero width has not been laid out yet, so the stored width is left
        // alone.
        if (sideBar.getWidth() > 0)
            sidePanelWidth = sideBar.getWidth();
    }
    else
    {
        // For example, a panel width of 250 records 230.
        sidePanelWidth = juce::jlimit (minSidePanelWidth, maxSidePanelWidth, slidingPanel.panelWidth - slidingPanelExtraWidth);
    }
}

void WorkspaceComponent::setBottomPanelVisible (bool visible)
{
    // The flag is applied and the layout rebuilt before the state is persisted.
    mainPanels.bottomPanelVisible = visible;
    mainPanels.updateLayout();
    mainPanels.resized();
    isBottomPanelVisible = visible;
}

void WorkspaceComponent::setSidePanelDocked (bool docked)
{
    if (! docked)
    {
        removeChildComponent (&sideBar);
        removeChildComponent (&resizeBar);

        // Undocked: the side bar becomes the sliding panel's content, and the panel is 20 wider
        // than the stored width, so 218 gives 238.
        slidingPanel.setContent (&sideBar, false);
        slidingPanel.panelWidth = sidePanelWidth.get() + slidingPanelExtraWidth;
        if (slidingPanel.getParentComponent() == this && ! slidingPanel.isPanelShowing())
            slidingPanel.setBounds (slidingPanel.getTargetBounds (false));

        // Only the main panels stay in the pane group, so they take the whole width.
        paneGroup.clear();
        paneGroup.addItem ({ &mainPanels, 200, 10000, -100, 1.0f });
        paneGroup.layOut (paneGroup.getArea());
    }
    else
    {
        // There is content only when this workspace is returning from the undocked state; the
        // first call from the constructor skips this.
        if (slidingPanel.getContent() != nullptr)
        {
            // The width the user left the sliding panel at is the one the docked side bar takes.
            const auto width = juce::jlimit (minSidePanelWidth, maxSidePanelWidth, slidingPanel.panelWidth - slidingPanelExtraWidth);
            slidingPanel.setVisible (false);
            slidingPanel.setContent (nullptr, false);
            slidingPanel.resized();
            slidingPanel.showPanel (false);
            sidePanelWidth = width;
            sideBar.setSize (width, sideBar.getHeight());
        }

        addAndMakeVisible (sideBar);
        addAndMakeVisible (resizeBar);
        // Keeps the now-empty sliding panel above the newly added columns.
        slidingPanel.toFront (false);

        paneGroup.clear();
        paneGroup.addItem ({ &mainPanels, 200, 10000, -100, 1.0f });
        paneGroup.addItem ({ &resizeBar, resizeBarWidth, resizeBarWidth, resizeBarWidth, 0.0f });
        // The side bar keeps the stored width within its limits, and its stretch factor of 0
        // leaves all spare width to the main panels.
        paneGroup.addItem ({ &sideBar, minSidePanelWidth, maxSidePanelWidth, sidePanelWidth.get(), 0.0f });
        resized();
    }

    isSidePanelDocked = docked;
}

void WorkspaceComponent::setMainViewerDisplaying (int mode)
{
    // The same mode number selects both the work area's display and the bottom panel's tab index.
    getWorkArea().setMainViewerDisplaying (mode);
    mainPanels.getBottomPanel().setCurrentTabIndex (mode);
}

void WorkspaceComponent::setLayoutTree (juce::ValueTree tree)
{
    // Only the main panels move to the new tree; the three cached layout values stay bound to the
    // tree given at construction.
    layoutTree = tree;
    mainPanels.setLayoutTree (tree);
}

//==============================================================================
void WorkspaceComponent::resized()
{
    paneGroup.layOut (getLocalBounds());
}

void WorkspaceComponent::onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double, bool,
                                                      AudioFileLoader::CallbackStatus)
{
    // Only whether a source exists matters; length, stem flag and status are ignored.
    setPanelsEnabled (source != nullptr);
}

void WorkspaceComponent::setPanelsEnabled (bool enabled)
{
    auto& bottom = mainPanels.getBottomPanel();
    // The overview can be null, so every entry is checked before it is enabled.
    for (auto* panel : { mainPanels.getOverview(), static_cast<juce::Component*> (&getWorkArea()),
                         static_cast<juce::Component*> (&bottom.tools), static_cast<juce::Component*> (&bottom.mixer),
                         static_cast<juce::Component*> (&bottom.analyzers), static_cast<juce::Component*> (&sideBar.songInfo) })
        if (panel != nullptr)
            panel->setEnabled (enabled);
}
