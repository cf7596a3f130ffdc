/*
 * Tests for the main window's layout: the column of overview, work area, piano bar and bottom
 * panel (MainPanels), the right side bar's pages (RightSidebarContent), and the WorkspaceComponent
 * that docks that side bar beside the column or moves it into a sliding panel. Each fixture test
 * starts an application whose settings live in a fresh folder, so every layout and UI-state
 * property a test reads was written by the code under test in that run. Most tests drive the
 * public setters or synthetic mouse events and then check child bounds and the properties stored
 * back into the layout tree. Widths and heights in the expectations are worked from a 1200 x 800
 * workspace unless a test sets another size.
 */
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/LaneScaleFactor.h"
#include "ui/workspace/SidePanelHeader.h"
#include "ui/workspace/WorkspaceComponent.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

/** Sets the lane scale factor for one test and puts the old one back. */
struct ScopedLaneScale
{
    // The lane scale is process-wide, so it is saved here and put back in the destructor;
    // otherwise one test's scale would change the heights that later tests expect.
    explicit ScopedLaneScale (float factor) : saved (getLaneScaleFactor()) { setLaneScaleFactor (factor); }
    ~ScopedLaneScale() { setLaneScaleFactor (saved); }
    float saved;
};

/** A reference lane that is only a component. */
struct PlainLane : ExtraMarkerTrack
{
    // The work area only needs a component to lay out, so the lane hands back a bare one.
    juce::Component* getTrack() override { return &lane; }
    juce::Component lane;
};

/** The application with settings of the test's own, in a folder of its own. */
struct WorkspaceFixture : ::testing::Test
{
    // Replaces the application's settings with ones stored under a new output folder, then binds
    // the piano bar model to a fresh tree, so a shown piano bar or a stored width never carries
    // over between tests.
    WorkspaceFixture()
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        options.folderName = testsupport::freshOutputFolder ("settings").getFullPathName();
        app.app->m_settings = std::make_unique<AppSettings> (options);
        app.app->m_pianoBarModel.BindToSettings (juce::ValueTree (IDs::PianoBar));
    }

    // Passing false stops the animations where they are instead of moving components to their end
    // bounds, so no slide from a test is left running after its components are gone.
    ~WorkspaceFixture() override { juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false); }

    juce::ValueTree& layout() { return app.app->m_settings->m_layout; }
    juce::ValueTree& uiState() { return app.app->m_settings->m_uiState; }

    std::unique_ptr<WorkspaceComponent> makeWorkspace (int width = 1200, int height = 800)
    {
        // Width 1200 splits by default as 977 for the main column, 5 for the resize bar and 218
        // for the docked side bar.
        auto ws = std::make_unique<WorkspaceComponent> (layout(), app.app->m_audioModel, app.app->m_dspModel);
        ws->setSize (width, height);
        return ws;
    }

    // Bounds come back in the group's item order, so a list compared against these reads left to
    // right across the window.
    static std::vector<R> itemBounds (const bvnt::PaneResizingGroup& group)
    {
        std::vector<R> bounds;
        for (const auto& item : group.getItems())
            bounds.push_back (item.component->getBounds());
        return bounds;
    }

    // Positions are in the coordinates of c. With pressedAt given, the event is a drag that began
    // at pressedAt; without it, the press point is the event point and no drag is reported.
    static juce::MouseEvent event (juce::Component& c, juce::Point<float> at, std::optional<juce::Point<float>> pressedAt = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                 now, pressedAt.value_or (at), now, 1, pressedAt.has_value());
    }

    testsupport::ScopedApp app;
};

using MainPanelsFixture = WorkspaceFixture;
using SideBarFixture = WorkspaceFixture;
} // namespace

//==============================================================================
TEST (MainPanelsSizes, OverviewFollowsTheLaneScaleAndBottomPanelItsOwnScale)
{
    // Bottom height is 260 times the scale (1.5 gives 390, 0.5 gives 130), while the overview
    // grows less than the scale does: 40 at 1.0 but only 53 at 2.0.
    struct Case { float scale; int overview; int bottom; };
    for (auto c : { Case { 1.0f, 40, 260 }, Case { 1.5f, 47, 390 }, Case { 2.0f, 53, 520 }, Case { 0.5f, 33, 130 } })
    {
        EXPECT_EQ (MainPanels::overviewHeight (c.scale), c.overview) << c.scale;
        EXPECT_EQ (MainPanels::bottomPanelHeight (c.scale), c.bottom) << c.scale;
    }
}

TEST_F (MainPanelsFixture, ColumnStacksOverviewWorkAreaAndBottomPanel)
{
    juce::ValueTree tree (IDs::Layout);
    MainPanels panels (tree, app.app->m_dspModel);
    EXPECT_EQ (panels.getName(), "MainPanels");
    panels.bottomPanelVisible = true;
    panels.updateLayout();
    // At 900 high, the 40-pixel overview and the 260-pixel bottom panel leave 900 - 40 - 260 = 600
    // for the work area.
    panels.setSize (1000, 900);

    auto& workArea = panels.getWorkArea();
    auto& bottom = panels.getBottomPanel();
    EXPECT_EQ (panels.getOverview()->getBounds(), R (0, 0, 1000, 40));
    EXPECT_EQ (workArea.getBounds(), R (0, 40, 1000, 600));
    EXPECT_EQ (bottom.getBounds(), R (0, 640, 1000, 260));

    // The work area's limits count every lane, shown or hidden: 361 + the one-line notes lane (24).
    const auto& items = panels.getPaneGroup().getItems();
    ASSERT_EQ (items.size(), 3u);
    // Minimum is the lanes' 385 less 140, which is 245; the maximum has 10000 of headroom above
    // the lanes' total.
    EXPECT_EQ (items[1].minimum, 385 - 140);
    EXPECT_EQ (items[1].maximum, 385 + 10000);
    EXPECT_EQ (items[1].preferred, -385);
    EXPECT_EQ (items[0].minimum, 40);
    EXPECT_EQ (items[0].maximum, 40);

    // Hiding a lane leaves the limits alone: the minimum stays 245 and the weight stays 385 / 100
    // = 3.85.
    workArea.setTrackVisible (WaveformWorkArea::chordTrack, false);
    panels.updateLayout();
    EXPECT_EQ (panels.getPaneGroup().getItems()[1].minimum, 245);
    EXPECT_FLOAT_EQ (panels.getPaneGroup().getItems()[1].weight, 3.85f);

    auto lane = std::make_shared<PlainLane>();
    // One reference lane raises the minimum by 30, from 245 to 275; it is removed again so the
    // later checks see the default lanes.
    workArea.addReferenceTrack (lane, "ref");
    panels.updateLayout();
    EXPECT_EQ (panels.getPaneGroup().getItems()[1].minimum, 275);
    workArea.removeReferenceTrack (lane.get());

    // Hidden, the bottom panel leaves the column and the work area takes its height.
    panels.bottomPanelVisible = false;
    panels.updateLayout();
    // resized() is called by hand because the size does not change here, so nothing else would lay
    // the children out again.
    panels.resized();
    EXPECT_EQ (bottom.getParentComponent(), nullptr);
    EXPECT_EQ (panels.getPaneGroup().getItems().size(), 2u);
    // With the bottom panel out of the column, the work area gets everything below the overview:
    // 900 - 40 = 860.
    EXPECT_EQ (workArea.getBounds(), R (0, 40, 1000, 860));

    panels.bottomPanelVisible = true;
    panels.updateLayout();
    panels.resized();
    EXPECT_EQ (bottom.getParentComponent(), &panels);
    EXPECT_EQ (bottom.getBounds(), R (0, 640, 1000, 260));
}

TEST_F (MainPanelsFixture, LaneScaleGrowsTheOverviewAndTheNotesLane)
{
    ScopedLaneScale scale (2.0f);
    juce::ValueTree tree (IDs::Layout);
    MainPanels panels (tree, app.app->m_dspModel);
    panels.setSize (1000, 900);
    // Only the component's size is set here, without updateLayout(), so the scaled heights must
    // already come from the constructor.
    EXPECT_EQ (panels.getOverview()->getBounds(), R (0, 0, 1000, 53));
    // The notes lane's line is 32 pixels at scale 2; the other lanes count unscaled.
    EXPECT_EQ (panels.getPaneGroup().getItems()[1].minimum, 361 + 40 - 140);
}

TEST_F (MainPanelsFixture, BottomPanelScaleSetsHeightIndentAndPageScale)
{
    juce::ValueTree tree (IDs::Layout);
    MainPanels panels (tree, app.app->m_dspModel);
    panels.bottomPanelVisible = true;
    panels.setSize (1000, 900);

    struct Case { float scale; int indent; int height; };
    // The edge indent is 2 at scale 1.25 but 5 at scale 1.0 and 0.75. Heights follow 260 times the
    // scale, and the panel stays anchored to the bottom edge at 900.
    for (auto c : { Case { 1.25f, 2, 325 }, Case { 1.0f, 5, 260 }, Case { 0.75f, 5, 195 } })
    {
        panels.applyBottomPanelScale (c.scale);
        auto& bottom = panels.getBottomPanel();
        // The current page sits inside the edge indent.
        EXPECT_EQ (bottom.tools.getX(), c.indent) << c.scale;
        EXPECT_EQ (bottom.getHeight(), c.height) << c.scale;
        EXPECT_EQ (bottom.getBottom(), 900) << c.scale;
        EXPECT_FLOAT_EQ (bottom.analyzers.scale, c.scale);
        EXPECT_EQ (bottom.mixer.getTransform(), juce::AffineTransform::scale (c.scale)) << c.scale;
        EXPECT_EQ (bottom.tools.getTransform(), juce::AffineTransform::scale (c.scale)) << c.scale;
    }
}

TEST_F (MainPanelsFixture, PianoBarTakesTheLowest64PixelsOfTheWorkAreasSlot)
{
    juce::ValueTree tree (IDs::Layout);
    MainPanels panels (tree, app.app->m_dspModel);
    panels.bottomPanelVisible = true;
    panels.updateLayout();
    panels.setSize (1000, 900);
    // No piano bar exists until the model shows one.
    EXPECT_EQ (panels.getPianoBar(), nullptr);

    app.app->m_pianoBarModel.setShown (true);
    auto* piano = panels.getPianoBar();
    ASSERT_NE (piano, nullptr);
    EXPECT_EQ (piano->getParentComponent(), &panels);
    // The bar takes the lowest 64 pixels of the work area's 600-pixel slot, so the work area keeps
    // 536 and the bar starts at 40 + 536 = 576.
    EXPECT_EQ (panels.getWorkArea().getBounds(), R (0, 40, 1000, 536));
    EXPECT_EQ (piano->getBounds(), R (0, 576, 1000, 64));

    // At its smallest the work area still keeps its minimum above the piano bar.
    panels.setSize (1000, 400);
    // At 400 high the work area's slot is held at its 245-pixel minimum, so the work area keeps
    // 245 - 64 = 181 and the bar sits at 40 + 181 = 221.
    EXPECT_EQ (panels.getWorkArea().getBounds(), R (0, 40, 1000, 245 - 64));
    EXPECT_EQ (piano->getBounds(), R (0, 40 + 245 - 64, 1000, 64));
    panels.setSize (1000, 900);

    // Hidden, the bar leaves the children but is kept for the next show.
    app.app->m_pianoBarModel.setShown (false);
    EXPECT_EQ (piano->getParentComponent(), nullptr);
    // With the bar gone, the work area takes back the full 600-pixel slot.
    EXPECT_EQ (panels.getWorkArea().getBounds(), R (0, 40, 1000, 600));
    app.app->m_pianoBarModel.setShown (true);
    // Showing it again reuses the same object, so a pointer held across a hide stays valid.
    EXPECT_EQ (panels.getPianoBar(), piano);
    EXPECT_EQ (piano->getParentComponent(), &panels);
    // The bar is hidden again so the shown state does not reach the fixture's destructor.
    app.app->m_pianoBarModel.setShown (false);
}

TEST_F (MainPanelsFixture, BottomTabIsStoredInTheCurrentLayoutTree)
{
    juce::ValueTree settingsLayout (IDs::Layout);
    settingsLayout.setProperty (IDs::BottomPanelActiveTab, 2, nullptr);
    MainPanels panels (settingsLayout, app.app->m_dspModel);
    EXPECT_EQ (panels.getBottomPanel().getCurrentTabIndex(), 2);

    panels.getBottomPanel().setCurrentTabIndex (1);
    // The tab choice is written straight into the tree the panels were built with.
    EXPECT_EQ ((int) settingsLayout[IDs::BottomPanelActiveTab], 1);

    // A song's tree takes over: its stored tab is selected and the choices go there.
    juce::ValueTree songWorkspace ("Workspace");
    songWorkspace.setProperty (IDs::BottomPanelActiveTab, 0, nullptr);
    // After the swap, reads and writes use only the new tree; the old tree keeps its last value of
    // 1.
    panels.setLayoutTree (songWorkspace);
    EXPECT_EQ (panels.getBottomPanel().getCurrentTabIndex(), 0);
    panels.getBottomPanel().setCurrentTabIndex (2);
    EXPECT_EQ ((int) songWorkspace[IDs::BottomPanelActiveTab], 2);
    EXPECT_EQ ((int) settingsLayout[IDs::BottomPanelActiveTab], 1);
}

//==============================================================================
TEST_F (SideBarFixture, ThreePagesAndTheStoredTab)
{
    struct Case { juce::var stored; int selected; };
    // An absent property selects the first page. Indexes 3 and -1 fall outside the three pages,
    // and the side bar then reports -1 instead of clamping.
    for (auto c : { Case { {}, 0 }, Case { 1, 1 }, Case { 2, 2 }, Case { 3, -1 }, Case { -1, -1 } })
    {
        if (c.stored.isVoid())
            uiState().removeProperty ("SB.ActiveTab", nullptr);
        else
            uiState().setProperty ("SB.ActiveTab", c.stored, nullptr);

        RightSidebarContent sideBar;
        EXPECT_EQ (sideBar.getCurrentTabIndex(), c.selected) << c.stored.toString();
        EXPECT_EQ (sideBar.getName(), "RightSidebarContent");
        EXPECT_EQ (sideBar.getTabNames(), juce::StringArray ({ "Browser", "Playlist", "Song Info" }));
        EXPECT_EQ (sideBar.getTabContentComponent (0), &sideBar.fileBrowser);
        EXPECT_EQ (sideBar.getTabContentComponent (1), &sideBar.playlist);
        EXPECT_EQ (sideBar.getTabContentComponent (2), &sideBar.songInfo);
        EXPECT_EQ (sideBar.getTabBackgroundColour (1), juce::Colour());
    }

    {
        RightSidebarContent sideBar;
        sideBar.setCurrentTabIndex (RightSidebarContent::playlistTab);
    }
    // The choice is in the UI state by the time that side bar has been destroyed.
    EXPECT_EQ ((int) uiState()["SB.ActiveTab"], 1);
}

//==============================================================================
TEST_F (WorkspaceFixture, DefaultsDockTheSideBarAndStoreTheLayout)
{
    auto ws = makeWorkspace();
    // Building a workspace with empty settings writes the defaults back into the layout tree.
    EXPECT_EQ ((bool) layout()[IDs::IsBottomPanelVisible], true);
    EXPECT_EQ ((bool) layout()[IDs::IsSidePanelDocked], true);
    EXPECT_EQ ((int) layout()[IDs::SidePanelWidth], 218);

    EXPECT_EQ (ws->sideBar.getParentComponent(), ws.get());
    EXPECT_EQ (ws->resizeBar.getParentComponent(), ws.get());
    EXPECT_EQ (ws->resizeBar.getName(), "PaneResizeBar");
    EXPECT_EQ (ws->resizeBar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    // 1200 - 218 - 5 = 977 for the main column.
    EXPECT_EQ (itemBounds (ws->paneGroup), (std::vector<R> { { 0, 0, 977, 800 }, { 977, 0, 5, 800 }, { 982, 0, 218, 800 } }));
    EXPECT_EQ (ws->mainPanels.getBottomPanel().getParentComponent(), &ws->mainPanels);

    // The sliding panel lies on top of everything, just outside the right edge.
    EXPECT_EQ (ws->getChildComponent (ws->getNumChildComponents() - 1), &ws->slidingPanel);
    // The sliding panel is the last child, so it paints above everything else, and its x of 1200
    // puts it just past the right edge until it slides in.
    EXPECT_EQ (ws->slidingPanel.getBounds(), R (1200, 0, 218, 800));
    EXPECT_EQ (ws->slidingPanel.getTitle(), "Browsers");
    EXPECT_EQ (ws->slidingPanel.getContent(), nullptr);
    EXPECT_EQ (WorkspaceComponent::getActive(), ws.get());
}

TEST_F (WorkspaceFixture, StoredSidePanelWidthIsClampedAndStoredBack)
{
    struct Case { juce::var stored; int width; };
    // An absent width falls back to 218. Other values are clamped to the range 80 to 550 (30
    // becomes 80, 900 becomes 550), and the clamped value is stored back in the layout.
    for (auto c : { Case { {}, 218 }, Case { 30, 80 }, Case { 900, 550 }, Case { 300, 300 } })
    {
        // The properties are cleared on each pass, so one case's stored width cannot feed the
        // next.
        layout().removeAllProperties (nullptr);
        if (! c.stored.isVoid())
            layout().setProperty (IDs::SidePanelWidth, c.stored, nullptr);

        auto ws = makeWorkspace();
        EXPECT_EQ ((int) layout()[IDs::SidePanelWidth], c.width) << c.stored.toString();
        EXPECT_EQ (ws->sideBar.getWidth(), c.width) << c.stored.toString();
        EXPECT_EQ (ws->slidingPanel.panelWidth, c.width) << c.stored.toString();
    }
}

TEST_F (WorkspaceFixture, UndockingMovesTheSideBarIntoTheSlidingPanelAndBack)
{
    auto ws = makeWorkspace();
    ws->setSidePanelDocked (false);

    EXPECT_FALSE ((bool) layout()[IDs::IsSidePanelDocked]);
    EXPECT_EQ (ws->sideBar.getParentComponent(), &ws->slidingPanel);
    EXPECT_EQ (ws->slidingPanel.getContent(), &ws->sideBar);
    EXPECT_EQ (ws->resizeBar.getParentComponent(), nullptr);
    // Undocked, the panel is 20 wider than the side bar's 218.
    EXPECT_EQ (ws->slidingPanel.panelWidth, 238);
    EXPECT_FALSE (ws->slidingPanel.isPanelShowing());
    // With the side bar gone from the group, the main column fills the whole width and its minimum
    // becomes 200.
    EXPECT_EQ (itemBounds (ws->paneGroup), (std::vector<R> { { 0, 0, 1200, 800 } }));
    EXPECT_EQ (ws->paneGroup.getItems()[0].minimum, 200);

    ws->setSidePanelDocked (true);
    EXPECT_TRUE ((bool) layout()[IDs::IsSidePanelDocked]);
    EXPECT_EQ (ws->slidingPanel.getContent(), nullptr);
    EXPECT_EQ (ws->sideBar.getParentComponent(), ws.get());
    EXPECT_EQ (itemBounds (ws->paneGroup), (std::vector<R> { { 0, 0, 977, 800 }, { 977, 0, 5, 800 }, { 982, 0, 218, 800 } }));
    // After docking, the sliding panel is the last child again, so it still paints on top.
    EXPECT_EQ (ws->getChildComponent (ws->getNumChildComponents() - 1), &ws->slidingPanel);

    // The width survives any number of round trips, and a window resize while undocked.
    for (int i = 0; i < 3; ++i)
    {
        ws->setSidePanelDocked (false);
        // The resizes while undocked must not overwrite the stored width of 218 with anything
        // derived from the window size.
        ws->setSize (1100, 700);
        ws->setSize (1200, 800);
        EXPECT_EQ ((int) layout()[IDs::SidePanelWidth], 218);
        ws->setSidePanelDocked (true);
        EXPECT_EQ (ws->sideBar.getWidth(), 218);
        EXPECT_EQ ((int) layout()[IDs::SidePanelWidth], 218);
    }
}

TEST_F (WorkspaceFixture, StartingUndockedPutsTheSideBarStraightIntoTheSlidingPanel)
{
    layout().setProperty (IDs::IsSidePanelDocked, false, nullptr);
    layout().setProperty (IDs::SidePanelWidth, 260, nullptr);
    {
        auto ws = makeWorkspace();
        EXPECT_EQ (ws->slidingPanel.getContent(), &ws->sideBar);
        // A stored width of 260 gives a panel 280 wide, with the same 20 added as at undocking.
        EXPECT_EQ (ws->slidingPanel.panelWidth, 280);
        EXPECT_EQ (ws->resizeBar.getParentComponent(), nullptr);
        EXPECT_EQ (ws->slidingPanel.getBounds(), R (1200, 0, 280, 800));
        // Building undocked leaves the stored width unchanged, so the next workspace derives 280
        // again.
        EXPECT_EQ ((int) layout()[IDs::SidePanelWidth], 260);
    }
    // ...and a restart brings the same width back.
    auto ws = makeWorkspace();
    EXPECT_EQ (ws->slidingPanel.panelWidth, 280);
}

TEST_F (WorkspaceFixture, UndockedPanelSlidesInAndTheGripWidthIsKeptWhenDocking)
{
    layout().setProperty (IDs::IsSidePanelDocked, false, nullptr);
    auto ws = makeWorkspace();
    auto& panel = ws->slidingPanel;

    panel.showPanel (true);
    // The slide is animated, so messages are pumped until the animator has finished with the
    // panel.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&panel] { return ! juce::Desktop::getInstance().getAnimator().isAnimating (&panel); }));
    EXPECT_EQ (panel.getBounds(), R (1200 - 238, 0, 238, 800));
    // Inside the panel the side bar is inset 15 from the left and 30 from the top: 238 - 15 = 223
    // wide and 800 - 30 = 770 high.
    EXPECT_EQ (ws->sideBar.getBounds(), R (15, 30, 223, 770));

    // Widen by the grip: the setting does not follow the drag...
    const juce::Point<float> press { (float) panel.getX() + 5.0f, 100.0f };
    panel.mouseDown (event (*ws, press));
    // Dragging 62 pixels left widens the panel from 238 to 300.
    panel.mouseDrag (event (*ws, press - juce::Point<float> (62.0f, 0.0f), press));
    panel.mouseUp (event (*ws, press));
    EXPECT_EQ (panel.getWidth(), 300);
    EXPECT_EQ ((int) layout()[IDs::SidePanelWidth], 218);

    // ...but docking keeps the width the user left.
    auto* header = dynamic_cast<SidePanelHeader*> (panel.getTitleBar());
    ASSERT_NE (header, nullptr);
    header->pinButton.triggerClick();
    // The pin button's dock happens asynchronously, so messages are pumped until the workspace
    // reports it is docked.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&ws] { return ws->isSidePanelDocked.get(); }));
    EXPECT_EQ (ws->sideBar.getParentComponent(), ws.get());
    // The docked width is the dragged panel width less the 20 margin: 300 - 20 = 280.
    EXPECT_EQ (ws->sideBar.getWidth(), 280);
    EXPECT_EQ ((int) layout()[IDs::SidePanelWidth], 280);
}

TEST_F (WorkspaceFixture, DraggingTheBarKeepsTheSideBarWithinLimitsAndRecordsEveryStep)
{
    auto ws = makeWorkspace();
    auto& bar = ws->resizeBar;
    // The press point is inside the 5-pixel-wide bar, in the bar's own coordinates.
    const juce::Point<float> press { 2.0f, 300.0f };

    struct Step { float dx; int width; };
    bar.mouseDown (event (bar, press));
    // Each drag is measured from the press, not from the last step. Moving left widens the side
    // bar: -100 gives 218 + 100 = 318 and +50 gives 218 - 50 = 168. The large moves of -2000 and
    // +2000 stop at the 550 and 80 limits.
    for (auto s : { Step { -100.0f, 318 }, Step { -2000.0f, 550 }, Step { 50.0f, 168 }, Step { 2000.0f, 80 } })
    {
        bar.mouseDrag (event (bar, press + juce::Point<float> (s.dx, 0.0f), press));
        EXPECT_EQ (ws->sideBar.getWidth(), s.width) << s.dx;
        // The side bar keeps its right edge on the window edge while its width changes.
        EXPECT_EQ (ws->sideBar.getRight(), 1200) << s.dx;
        EXPECT_EQ ((int) layout()[IDs::SidePanelWidth], s.width) << s.dx;
    }
    bar.mouseUp (event (bar, press + juce::Point<float> (2000.0f, 0.0f), press));

    // A window resize keeps the user's width.
    ws->setSize (1000, 600);
    // A narrower window keeps the side bar at the user's 80 pixels instead of rescaling it.
    EXPECT_EQ (ws->sideBar.getWidth(), 80);
}

TEST_F (WorkspaceFixture, BottomPanelHidesAndShowsAndIsRemembered)
{
    auto ws = makeWorkspace();
    auto& panels = ws->mainPanels;
    const auto workAreaHeight = panels.getWorkArea().getHeight();

    ws->setBottomPanelVisible (false);
    EXPECT_FALSE ((bool) layout()[IDs::IsBottomPanelVisible]);
    EXPECT_EQ (panels.getBottomPanel().getParentComponent(), nullptr);
    // The work area takes back the 260 pixels the bottom panel had.
    EXPECT_EQ (panels.getWorkArea().getHeight(), workAreaHeight + 260);

    ws.reset();
    // A new workspace built from the same layout tree starts with the bottom panel hidden.
    ws = makeWorkspace();
    EXPECT_FALSE (ws->mainPanels.bottomPanelVisible);
    EXPECT_EQ (ws->mainPanels.getBottomPanel().getParentComponent(), nullptr);

    ws->setBottomPanelVisible (true);
    EXPECT_TRUE ((bool) layout()[IDs::IsBottomPanelVisible]);
    // Shown again, the panel sits at 800 - 260 = 540 and spans only the 977-pixel main column.
    EXPECT_EQ (ws->mainPanels.getBottomPanel().getBounds(), R (0, 540, 977, 260));
}

TEST_F (WorkspaceFixture, MainViewerModeSwitchesTheBottomTab)
{
    auto ws = makeWorkspace();
    auto& tabs = ws->mainPanels.getBottomPanel();
    ws->setMainViewerDisplaying (1);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 1);
    EXPECT_EQ (tabs.getCurrentTabName(), "Mixer/Stems");
    ws->setMainViewerDisplaying (0);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (tabs.getCurrentTabName(), "Tools");
}

TEST_F (WorkspaceFixture, PanelsAreEnabledOnlyWithSongAudio)
{
    auto ws = makeWorkspace();
    auto& bottom = ws->mainPanels.getBottomPanel();
    // These are the panels that need a song. The file browser and the playlist are checked on
    // their own below because they stay enabled without one.
    const std::vector<juce::Component*> panels { ws->mainPanels.getOverview(), &ws->getWorkArea(), &bottom.tools, &bottom.mixer,
                                                 &bottom.analyzers, &ws->sideBar.songInfo };
    const auto all = [&panels] (bool enabled)
    {
        return std::all_of (panels.begin(), panels.end(), [enabled] (juce::Component* c) { return c->isEnabled() == enabled; });
    };

    EXPECT_TRUE (all (false));
    // The rest of the side bar works without a song.
    EXPECT_TRUE (ws->sideBar.fileBrowser.isEnabled());
    EXPECT_TRUE (ws->sideBar.playlist.isEnabled());

    juce::AudioBuffer<float> audio (2, 4410);
    audio.clear();
    // The second argument makes the source keep its own copy of the buffer.
    auto source = std::make_shared<juce::MemoryAudioSource> (audio, true);
    ws->onPrimaryAudioSourceChanged (source, 0.1, false, AudioFileLoader::Finished);
    EXPECT_TRUE (all (true));
    // A null source returns every listed panel to disabled.
    ws->onPrimaryAudioSourceChanged (nullptr, 0.0, false, AudioFileLoader::Finished);
    EXPECT_TRUE (all (false));
}

TEST_F (WorkspaceFixture, SettingsHooksReachTheWorkspaceWhileItExists)
{
    {
        auto ws = makeWorkspace();
        auto& hooks = app.app->m_settingsViewHooks;
        ASSERT_TRUE (hooks.bottomPanelScaleChanged != nullptr);
        // The hook reaches this workspace: a scale of 1.5 gives 260 * 1.5 = 390.
        hooks.bottomPanelScaleChanged (1.5f);
        EXPECT_EQ (ws->mainPanels.getBottomPanel().getHeight(), 390);

        ScopedLaneScale scale (2.0f);
        ASSERT_TRUE (hooks.laneScaleChanged != nullptr);
        // This hook takes no value and reads the global lane scale that the guard just set to 2,
        // which gives the 53-pixel overview.
        hooks.laneScaleChanged();
        EXPECT_EQ (ws->mainPanels.getOverview()->getHeight(), 53);
    }
    // Destroying the workspace clears the hooks and the active-workspace pointer, so later calls
    // cannot reach a deleted component.
    EXPECT_TRUE (app.app->m_settingsViewHooks.laneScaleChanged == nullptr);
    EXPECT_EQ (WorkspaceComponent::getActive(), nullptr);
}

TEST (WorkspaceConstruction, MissingModelStopsIt)
{
    testsupport::ScopedApp bare (false);
    juce::ValueTree tree (IDs::Layout);
    // The constructor reports the failure by throwing a C string.
    EXPECT_THROW (WorkspaceComponent (tree, bare.app->m_audioModel, bare.app->m_dspModel), const char*);
}

TEST_F (WorkspaceFixture, Snapshots)
{
    AppLookAndFeel lnf;
    // The look-and-feel must outlive every component that uses it, so the workspace lives in the
    // inner scope and is destroyed before the default is reset and lnf is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    {
        auto ws = makeWorkspace (1280, 720);
        // A window of its own that takes no keyboard focus from other tests on the display.
        ws->addToDesktop (juce::ComponentPeer::windowIgnoresKeyPresses);
        ws->setVisible (true);
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&ws] { return ws->isShowing(); }));
        EXPECT_TRUE (testsupport::saveSnapshot (*ws, "Workspace_Docked").existsAsFile());

        ws->setSidePanelDocked (false);
        EXPECT_TRUE (testsupport::saveSnapshot (*ws, "Workspace_Undocked").existsAsFile());

        ws->slidingPanel.showPanel (true);
        // Messages are pumped until the slide has finished, so the snapshot shows the panel fully
        // in.
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&ws] { return ! juce::Desktop::getInstance().getAnimator().isAnimating (&ws->slidingPanel); }));
        EXPECT_TRUE (testsupport::saveSnapshot (*ws, "Workspace_SlidIn").existsAsFile());

        ws->setBottomPanelVisible (false);
        ws->setSidePanelDocked (true);
        EXPECT_TRUE (testsupport::saveSnapshot (*ws, "Workspace_NoBottomPanel").existsAsFile());
        // The window is removed before the workspace is destroyed at the end of the scope.
        ws->removeFromDesktop();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (WorkspaceFixture, LoadingAPlaylistShowsThePlaylistPage)
{
    uiState().setProperty ("SB.ActiveTab", RightSidebarContent::browserTab, nullptr);
    auto ws = makeWorkspace();
    // While the side bar is docked, finishing a load switches it to the playlist page.
    app.app->showSidePanelTabAfterLoad (2);
    EXPECT_EQ (ws->sideBar.getCurrentTabIndex(), RightSidebarContent::playlistTab);

    // A panel slid away stays as it is.
    ws->sideBar.setCurrentTabIndex (RightSidebarContent::browserTab);
    ws->setSidePanelDocked (false);
    // When the side bar is undocked and its panel is not showing, the same call leaves the page
    // the user chose.
    app.app->showSidePanelTabAfterLoad (2);
    EXPECT_EQ (ws->sideBar.getCurrentTabIndex(), RightSidebarContent::browserTab);
}
