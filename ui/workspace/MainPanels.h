#pragma once

#include "document/PianoBarDataModel.h"
#include "ui/workspace/BottomPanelContent.h"
#include "ui/workspace/PaneResizingGroup.h"
#include "ui/workspace/WaveformWorkArea.h"

#include <memory>

/** The workspace's left column: the overview strip, the waveform work area with the piano bar under
    it, and the tabbed bottom panel, stacked in a column whose heights follow the lane scale, the work
    area's lanes and the bottom-panel scale. Only the work area stretches. The bottom panel's tab is
    remembered in the layout tree (the settings' "Layout" tree, or the song's "Workspace" tree once a
    song is loaded). Message thread only.
*/
class MainPanels : public juce::Component,
                   public PianoBarDataModel::Listener
{
public:
    /** Builds the panels from the registered models; throws the model store's text when one is missing. */
    MainPanels (juce::ValueTree& layoutTree, DspDataModel& dsp);
    ~MainPanels() override;

    //==============================================================================
    /** Rebuilds the column's items and adds or removes the bottom panel; callers follow it with resized(). */
    void updateLayout();

    /** Creates (the first time), shows or hides the piano bar under the work area. */
    void setPianoBarShown (bool show);

    /** Applies a new bottom-panel scale: the tab indent, the pages' scale and the column's heights. */
    void applyBottomPanelScale (float scale);

    /** Makes the tree the home of the bottom panel's tab and selects the tab stored there. */
    void setLayoutTree (juce::ValueTree tree);
    juce::ValueTree getLayoutTree() const { return layoutTree; }

    /** Whether the bottom panel is part of the column; the workspace sets it before updateLayout(). */
    bool bottomPanelVisible = false;

    //==============================================================================
    /** The overview strip's height: 40 pixels at lane scale 1, growing by a third of the scale. */
    static int overviewHeight (float laneScale) noexcept;
    /** The work area's unscaled nominal height: every lane it has, shown or hidden. */
    static int workAreaNominalHeight (const WaveformWorkArea& area);
    static int bottomPanelHeight (float scale) noexcept;
    static constexpr int pianoBarHeight = 64;

    WaveformWorkArea& getWorkArea() noexcept { return *workArea; }
    BottomPanelContent& getBottomPanel() noexcept { return bottomPanel; }
    juce::Component* getOverview() const noexcept { return overview.get(); }
    juce::Component* getPianoBar() const noexcept { return pianoBar.get(); }
    float getBottomPanelScale() const noexcept { return bottomPanelScale; }
    const bvnt::PaneResizingGroup& getPaneGroup() const noexcept { return paneGroup; }

    //==============================================================================
    void resized() override;
    void pianoBarShownChanged (bool shown) override;

private:
    std::unique_ptr<juce::Component> makePianoBar();
    std::unique_ptr<juce::Component> makeOverview();

    std::unique_ptr<juce::Component> pianoBar;
    PianoBarDataModel& pianoBarModel;
    bvnt::PaneResizingGroup paneGroup { 1, 0 };
    std::unique_ptr<juce::Component> overview;
    std::unique_ptr<WaveformWorkArea> workArea;
    BottomPanelContent bottomPanel;
    float bottomPanelScale = 1.0f;
    juce::ValueTree layoutTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPanels)
};
