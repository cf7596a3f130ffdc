#include "ui/workspace/MainPanels.h"

#include "app/TheApp.h"
#include "ui/tracks/LaneScaleFactor.h"

namespace
{
template <typename Model>
Model& model (const char* name)
{
    auto* app = TheApp::getApp();
    if (app == nullptr)
        throw DataModelStore::notFoundText;
    return *app->m_models.Get<Model> (name);
}
} // namespace

MainPanels::MainPanels (juce::ValueTree& tree, DspDataModel& dsp)
    : pianoBarModel (model<PianoBarDataModel> ("PianoBar")),
      bottomPanel (dsp),
      layoutTree (tree)
{
    setName ("MainPanels");

    workArea = std::make_unique<WaveformWorkArea> (layoutTree, &model<ViewAreaDataModel> ("ViewArea"), &model<TransportModel> ("Transport"),
                                                   &model<AudioThumbnailDataModel> ("AudioThumbnail"), &model<BeatsDataModel> ("Bars"),
                                                   &model<AudioDataModel> ("Audio"), &model<StemsDataModel> ("Stems"));
    addAndMakeVisible (*workArea);

    overview = makeOverview();
    addAndMakeVisible (*overview);

    pianoBarModel.addListener (this);
    if (pianoBarModel.m_shown.get())
        setPianoBarShown (true);

    addAndMakeVisible (bottomPanel);
    bottomPanel.onTabChanged = [this] (int index, const juce::String&)
    {
        layoutTree.setProperty (IDs::BottomPanelActiveTab, index, nullptr);
    };

    updateLayout();
    resized();
    bottomPanel.setCurrentTabIndex ((int) layoutTree.getProperty (IDs::BottomPanelActiveTab, 0));
}

MainPanels::~MainPanels()
{
    pianoBarModel.removeListener (this);
    bottomPanel.onTabChanged = nullptr;
}

std::unique_ptr<juce::Component> MainPanels::makeOverview()
{
    // The slot of the overview strip.
    auto strip = std::make_unique<juce::Component>();
    strip->setName ("OverviewWaveformComponent");
    return strip;
}

std::unique_ptr<juce::Component> MainPanels::makePianoBar()
{
    // The slot of the on-screen piano.
    auto bar = std::make_unique<juce::Component>();
    bar->setName ("PianoBarHorizontal");
    return bar;
}

void MainPanels::setLayoutTree (juce::ValueTree tree)
{
    layoutTree = tree;
    bottomPanel.setCurrentTabIndex ((int) layoutTree.getProperty (IDs::BottomPanelActiveTab, 0));
}

//==============================================================================
int MainPanels::overviewHeight (float laneScale) noexcept
{
    const float f = 0.33333334f * laneScale + 0.6666666f;
    return juce::roundToInt (40.0f * f);
}

int MainPanels::workAreaNominalHeight (const WaveformWorkArea& area)
{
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
    return juce::roundToInt (260.0f * scale);
}

void MainPanels::updateLayout()
{
    paneGroup.clear();

    const auto isChild = bottomPanel.getParentComponent() == this;
    if (bottomPanelVisible && ! isChild)
        addAndMakeVisible (bottomPanel);
    else if (! bottomPanelVisible && isChild)
        removeChildComponent (&bottomPanel);

    const auto stripHeight = overviewHeight (getLaneScaleFactor());
    paneGroup.addItem ({ overview.get(), stripHeight, stripHeight, stripHeight, 0.0f });

    if (workArea != nullptr && workArea->isVisible())
    {
        // Every lane counts, shown or hidden, so that hiding a lane never shrinks the minimum.
        const auto m = workAreaNominalHeight (*workArea);
        paneGroup.addItem ({ workArea.get(), m - 140, m + 10000, -m, m > 0 ? (float) m * 0.01f : 0.0f });
    }

    if (bottomPanelVisible)
    {
        const auto h = bottomPanelHeight (bottomPanelScale);
        paneGroup.addItem ({ &bottomPanel, h, h, h, 0.0f });
    }
}

void MainPanels::resized()
{
    if (getHeight() == 0)
        return;

    paneGroup.layOut (getLocalBounds());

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
        if (pianoBar == nullptr)
            pianoBar = makePianoBar();
        if (pianoBar->getParentComponent() == nullptr)
            addAndMakeVisible (*pianoBar);
    }
    else if (pianoBar != nullptr)
    {
        removeChildComponent (pianoBar.get());
    }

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

    bottomPanel.setIndent (scale <= 1.0f ? 5 : 2);
    bottomPanel.resized();
    bottomPanel.repaint();

    bottomPanel.analyzers.scale = scale;
    for (auto* page : { static_cast<juce::Component*> (&bottomPanel.tools), static_cast<juce::Component*> (&bottomPanel.mixer),
                        static_cast<juce::Component*> (&bottomPanel.analyzers) })
    {
        page->setTransform (juce::AffineTransform::scale (scale));
        page->resized();
    }

    updateLayout();
    resized();
}
