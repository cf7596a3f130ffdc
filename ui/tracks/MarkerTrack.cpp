#include "ui/tracks/MarkerTrack.h"

#include "app/TheApp.h"
#include "models/Identifiers.h"

std::unique_ptr<GenericMarker> MarkerTrack::makeGenericMarker (const juce::ValueTree& tree, MarkerTrack& lane)
{
    return std::make_unique<GenericMarker> (tree, &lane);
}

MarkerTrack::MarkerTrack (juce::UndoManager* undoManager, MarkerFactory factory, int colourId)
    : ValueTreeObjectList<GenericMarker> (juce::ValueTree()),
      m_undoManager (undoManager),
      m_factory (std::move (factory)),
      m_colourId (colourId)
{
}

MarkerTrack::~MarkerTrack()
{
    setViewArea (nullptr);
    m_selection.clear();
    m_currentMarker = nullptr;
    freeObjects();
}

void MarkerTrack::setMarkersTree (juce::ValueTree markersTree)
{
    if (markersTree != parent)
    {
        clearSelection();
        setParent (markersTree);
    }

    invalidateLayout (true, true);
    repaint();
}

void MarkerTrack::setViewArea (ViewAreaDataModel* viewArea)
{
    if (m_viewArea != nullptr)
        m_viewArea->removeListener (this);

    m_viewArea = viewArea;
    m_visibleRange = { 0.0, 10.0 };

    if (m_viewArea != nullptr)
    {
        m_viewArea->addListener (this);
        m_visibleRange = m_viewArea->visibleRange.get();
    }

    invalidateLayout (true, true);
    repaint();
}

//==============================================================================
double MarkerTrack::timeToX (double t) const
{
    const auto length = m_visibleRange.getLength();
    return length <= 0.0 ? 0.0 : (t - m_visibleRange.getStart()) * getWidth() / length;
}

double MarkerTrack::xToTime (int x) const
{
    return getWidth() <= 0 ? 0.0 : x * m_visibleRange.getLength() / getWidth() + m_visibleRange.getStart();
}

double MarkerTrack::durationToWidth (double d) const
{
    const auto length = m_visibleRange.getLength();
    return getWidth() < 1 || length <= 0.0 ? 0.0 : d * getWidth() / length;
}

double MarkerTrack::widthToDuration (int pixels) const
{
    return getWidth() <= 0 ? 0.0 : pixels * m_visibleRange.getLength() / getWidth();
}

void MarkerTrack::invalidateLayout (bool positions, bool texts)
{
    m_needsPositionLayout = m_needsPositionLayout || positions;
    m_needsTextLayout = m_needsTextLayout || texts;
}

void MarkerTrack::layoutMarkers (bool positions, bool texts)
{
    if (! positions && ! texts)
        return;

    for (auto* marker : objects)
        marker->updateBounds ({ 0, 0, getWidth(), getHeight() }, positions, texts);

    m_needsPositionLayout = m_needsTextLayout = false;
}

void MarkerTrack::resized()
{
    layoutMarkers (true, true);
}

//==============================================================================
void MarkerTrack::paint (juce::Graphics& g)
{
    const auto background = findColour (m_colourId);
    g.fillAll (background);

    if (objects.isEmpty())
    {
        g.setColour (GenericMarker::getTextColourFor (background).withAlpha ((juce::uint8) 0x33));
        g.drawFittedText ("No markers", getLocalBounds(), juce::Justification::centred, 1);
        return;
    }

    m_font = getMarkerFont ((int) (0.9 * getHeight()));
    g.setFont (m_font);

    if (m_needsPositionLayout || m_needsTextLayout)
        layoutMarkers (m_needsPositionLayout, m_needsTextLayout || ! m_needsPositionLayout);

    const auto offset = (float) durationToWidth (m_visibleRange.getStart());
    const auto spanLeft = offset - 1.0f;
    const auto spanRight = (float) durationToWidth (m_visibleRange.getEnd()) + 1.0f;

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (-offset, 0.0f));

    for (auto* marker : objects)
    {
        if (marker == m_currentMarker)
            continue;
        if (marker->x > spanRight)
            break;
        if (marker->x + marker->width < spanLeft)
            continue;

        marker->draw (g, getWidth(), m_colourId, offset);
    }

    if (m_currentMarker != nullptr)
        m_currentMarker->draw (g, getWidth(), m_colourId, offset);
}

MarkerHit MarkerTrack::findMarkerAt (juce::Point<int> point)
{
    if (m_needsPositionLayout || m_needsTextLayout)
        layoutMarkers (true, true);

    const juce::Point<int> p ((int) (point.x + durationToWidth (m_visibleRange.getStart())), point.y);

    for (int i = objects.size(); --i >= 0;)
        if (const auto hit = objects.getUnchecked (i)->hitTest (p); hit.zone != MarkerHit::none)
            return hit;

    return {};
}

//==============================================================================
void MarkerTrack::selectMarker (GenericMarker* marker)
{
    if (marker == nullptr)
        return;

    m_currentMarker = marker;
    marker->selected = true;
    rebuildSelection();
    marker->changed();
}

void MarkerTrack::deselectMarker (GenericMarker* marker)
{
    if (marker == nullptr)
        return;

    if (m_currentMarker == marker)
        m_currentMarker = nullptr;

    marker->selected = false;
    rebuildSelection();
    marker->changed();
}

void MarkerTrack::clearSelection()
{
    if (m_currentMarker == nullptr && m_selection.isEmpty())
        return;

    m_currentMarker = nullptr;
    m_selection.clear();

    for (auto* marker : objects)
    {
        marker->selected = false;
        marker->changed();
    }
}

void MarkerTrack::rebuildSelection()
{
    m_selection.clearQuick();

    for (auto* marker : objects)
        if (marker->selected)
            m_selection.add (marker);
}

//==============================================================================
bool MarkerTrack::isSuitableType (const juce::ValueTree& tree) const
{
    return tree.hasType (IDs::Marker);
}

GenericMarker* MarkerTrack::createNewObject (const juce::ValueTree& tree)
{
    return m_factory (tree, *this).release(); // an empty factory throws: a programming error
}

void MarkerTrack::newObjectAdded (GenericMarker* marker)
{
    // Undoing a deletion shows the restored marker selected.
    if (m_undoManager != nullptr && m_undoManager->isPerformingUndoRedo())
        selectMarker (marker);

    invalidateLayout (true, true);

    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();

    repaint();
}

void MarkerTrack::objectRemoved (GenericMarker* marker)
{
    if (m_currentMarker == marker)
        m_currentMarker = nullptr;

    m_selection.removeFirstMatchingValue (marker);
    invalidateLayout (true, true);
    repaint();
}

void MarkerTrack::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // The markers follow their own trees; the lane only needs a new layout.
    invalidateLayout (true, true);
}

//==============================================================================
void MarkerTrack::visibleRangeChanged (juce::Range<double> range)
{
    m_visibleRange = range;
    repaint();
}

void MarkerTrack::visibleLengthChanged (double)
{
    invalidateLayout (true, true);
}

void MarkerTrack::totalRangeChanged (juce::Range<double>)
{
    invalidateLayout (true, true);
    repaint();
}
