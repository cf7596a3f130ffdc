/*
 * Stacks the overview strip, the waveform work area and the tabbed bottom panel as items of a pane
 * group, and lays the piano bar over the bottom of the work area's slot. updateLayout rebuilds
 * those items from the lane scale, the work area's nominal height and the bottom-panel scale.
 * resized lays them out and then takes the piano bar's strip from the work area. The piano bar
 * follows the piano bar model through the listener, and every bottom-panel tab switch is written
 * into the layout tree through onTabChanged.
 */
#include "ui/workspace/MainPanels.h"

#include "app/TheApp.h"
#include "ui/tracks/LaneScaleFactor.h"

MainPanels::MainPanels (juce::ValueTree& tree, DspDataModel& dsp)
    : pianoBarModel (TheApp::model<PianoBarDataModel> ("PianoBar")),
      bottomPanel (dsp),
      layoutTree (tree)
{
    setName ("MainPanels");

    workArea = std::make_unique<WaveformWorkArea> (layoutTree, &TheApp::model<ViewAreaDataModel> ("ViewArea"), &TheApp::model<TransportModel> ("Transport"),
                                                   &TheApp::model<AudioThumbnailDataModel> ("AudioThumbnail"), &TheApp::model<BeatsDataModel> ("Bars"),
                                                   &TheApp::model<AudioDataModel> ("Audio"), &TheApp::model<StemsDataModel> ("Stems"));
    addAndMakeVisible (*workArea);

    overview = std::make_unique<OverviewWaveformComponent> (TheApp::model<ViewAreaDataModel> ("ViewArea"), TheApp::model<SectionsDataModel> ("Sections"),
                                                            TheApp::model<BeatsDataModel> ("Bars"), TheApp::model<TransportModel> ("Transport"),
                                                            TheApp::model<AudioThumbnailDataModel> ("AudioThumbnail"),
                                                            workArea->getWaveformView());
    addAndMakeVisible (*overview);

    // Registered here and removed in the destructor.
    pianoBarModel.addListener (this);
    if (pianoBarModel.m_shown.get())
        setPianoBarShown (true);

    addAndMakeVisible (bottomPanel);
    // Stored without undo in whichever tree is the layout tree at the time of the switch.
    bottomPanel.onTabChanged = [this] (int index, const juce::String&)
    {
        layoutTree.setProperty (IDs::BottomPanelActiveTab, index, nullptr);
    };

    updateLayout();
    resized();
    // The layout tree's tab takes precedence over the one the bottom panel restored from the UI
    // state.
    bottomPanel.setCurrentTabIndex ((int) layoutTree.getProperty (IDs::BottomPanelActiveTab, 0));
}

MainPanels::~MainPanels()
{
    pianoBarModel.removeListener (this);
    // The hook captures this, so it is cleared before the members, including the bottom panel, are
    // destroyed.
    bottomPanel.onTabChanged = nullptr;
}

void MainPanels::setLayoutTree (juce::ValueTree tree)
{
    layoutTree = tree;
    bottomPanel.setCurrentTabIndex ((int) layoutTree.getProperty (IDs::BottomPanelActiveTab, 0));
}

//==============================================================================
int MainPanels::overviewHeight (float laneScale) noexcept
{
    return OverviewWaveformComponent::heightFor (laneScale);
}

int MainPanels::workAreaNominalHeight (const WaveformWorkArea& area)
{
    // Fixed lanes plus 2 px and a 150 px allowance. The notes lane's height depends on its
    // markers, and each reference track adds one reference lane.
    int height = 2 + WaveformWorkArea::barLaneHeight + WaveformWorkArea::timeSigLaneHeight + WaveformWorkArea::sectionLaneHeight
               + WaveformWorkArea::subSectionLaneHeight + WaveformWorkArea::chordLaneHeight + WaveformWorkArea::lyricLaneHeight
               + WaveformWorkArea::scrollbarStripHeight + 150;

    if (auto* notes = area.getNotesTrack())
        height += NotesMarkerTrack::getTrackHeight (notes->getMarkersTree());

    height += WaveformWorkArea::referenceLaneHeight * (int) area.getReferenceTracks().size();
    return height;
}

int MainPanels::bottomPanelHeight (float scale) noexcept
{
    // Example: scale 1.5 gives 390 px.
    return juce::roundToInt (260.0f * scale);
}

void MainPanels::updateLayout()
{
    // The items are rebuilt from scratch on each call.
    paneGroup.clear();

    // The bottom panel is attached or detached to match bottomPanelVisible; the check avoids
    // adding or removing it twice.
    const auto isChild = bottomPanel.getParentComponent() == this;
    if (bottomPanelVisible && ! isChild)
        addAndMakeVisible (bottomPanel);
    else if (! bottomPanelVisible && isChild)
        removeChildComponent (&bottomPanel);

    const auto stripHeight = overviewHeight (getLaneScaleFactor());
    // Minimum, maximum and preferred heights are equal, so the strip never stretches.
    paneGroup.addItem ({ overview.get(), stripHeight, stripHeight, stripHeight, 0.0f });

    if (workArea != nullptr && workArea->isVisible())
    {
        // Every lane counts, shown or hidden, so that hiding a lane never shrinks the minimum.
        const auto m = workAreaNominalHeight (*workArea);
        // Example: m = 500 gives a minimum of 360, a maximum of 10500, a preferred value of -500
        // and a weight of 5.
        paneGroup.addItem ({ workArea.get(), m - 140, m + 10000, -m, m > 0 ? (float) m * 0.01f : 0.0f });
    }

    if (bottomPanelVisible)
    {
        const auto h = bottomPanelHeight (bottomPanelScale);
        // Fixed like the overview, so any spare height goes to the work area.
        paneGroup.addItem ({ &bottomPanel, h, h, h, 0.0f });
    }
}

void MainPanels::resized()
{
    // Skipped while the component has no height, so the panes are never laid out into an empty
    // area.
    if (getHeight() == 0)
        return;

    paneGroup.layOut (getLocalBounds());

    // The piano bar takes up to 64 px from the bottom of the work area's slot. With a 40 px slot
    // the bar gets all 40 px and the work area gets none.
    if (workArea != nullptr && workArea->isVisible() && pianoBarModel.m_shown.get() && pianoBar != nullptr)
    {
        const auto area = workArea->getBounds();
        const auto d = juce::jmin (area.getHeight(), pianoBarHeight);
        pianoBar->setBounds (area.getX(), area.getBottom() - d, area.getWidth(), d);
        workArea->setBounds (area.withHeight (area.getHeight() - d));
    }
}

//==============================================================================
void MainPanels::setPianoBarShown (bool show)
{
    if (show)
    {
        // Created once and then kept; hiding only detaches it.
        if (pianoBar == nullptr)
            pianoBar = std::make_unique<PianoBarHorizontal> (pianoBarModel);
        if (pianoBar->getParentComponent() == nullptr)
            addAndMakeVisible (*pianoBar);
    }
    else if (pianoBar != nullptr)
    {
        removeChildComponent (pianoBar.get());
    }

    // Lays out again so the work area gains or loses the piano bar's strip.
    resized();
    repaint();
}

void MainPanels::pianoBarShownChanged (bool shown)
{
    setPianoBarShown (shown);
}

void MainPanels::applyBottomPanelScale (float scale)
{
    bottomPanelScale = scale;

    // The tab indent is 5 up to scale 1 and 2 above it.
    bottomPanel.setIndent (scale <= 1.0f ? 5 : 2);
    bottomPanel.resized();
    bottomPanel.repaint();

    bottomPanel.analyzers.scale = scale;
    for (auto* page : { static_cast<juce::Component*> (&bottomPanel.tools), static_cast<juce::Component*> (&bottomPanel.mixer),
                        static_cast<juce::Component*> (&bottomPanel.analyzers) })
    {
        // Each page is drawn scaled by a transform and then laid out again under the new scale.
        page->setTransform (juce::AffineTransform::scale (scale));
        page->resized();
    }

    // The bottom panel's height depends on the scale, so the items are rebuilt before layout.
    updateLayout();
    resized();
}
