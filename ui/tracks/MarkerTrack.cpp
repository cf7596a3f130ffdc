#include "ui/tracks/MarkerTrack.h"

#include "app/TheApp.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/tracks/BarTrack.h"

#include <cmath>

std::unique_ptr<GenericMarker> MarkerTrack::makeGenericMarker (const juce::ValueTree& tree, MarkerTrack& lane)
{
    return std::make_unique<GenericMarker> (tree, &lane);
}

MarkerTrack::MarkerTrack (juce::UndoManager* undoManager, MarkerFactory factory, int colourId)
    : ValueTreeObjectList<GenericMarker> (juce::ValueTree()),
      ProgressMonitorSite ({}, {}, this, nullptr),
      m_undoManager (undoManager),
      m_factory (std::move (factory)),
      m_colourId (colourId)
{
}

MarkerTrack::MarkerTrack (juce::ValueTree markersTree, const juce::String& name, ViewAreaDataModel* viewArea,
                          SnappingInterface* snapping, MarkerFactory factory, int colourId, const juce::String& kindName,
                          bool contiguous, const juce::String& progressFilter, const juce::String& progressText)
    : ValueTreeObjectList<GenericMarker> (markersTree),
      ProgressMonitorSite (progressFilter.toStdString(), progressText.toStdString(), this,
                           progressFilter.isEmpty() ? nullptr : ProgressMonitorSite::applicationPool()),
      m_undoManager (nullptr),
      m_factory (std::move (factory)),
      m_colourId (colourId),
      m_name (name),
      m_markerKindName (kindName),
      m_snapping (snapping),
      m_contiguous (contiguous)
{
    setViewArea (viewArea);
}

void MarkerTrack::initialise()
{
    sortMarkersByStartTime (parent);
    rebuildObjects();
    sortMarkersByStartTime (parent);
    setWantsKeyboardFocus (true);
}

MarkerTrack::~MarkerTrack()
{
    setViewArea (nullptr);
    m_dragCopy.reset();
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
        m_totalRange = m_viewArea->totalRange.get();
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

    // The tree's order and contiguity are repaired here, without undo, whatever loaded or changed it.
    if (m_contiguous)
    {
        joinMarkers (nullptr);
        if (m_dragCopy != nullptr)
            m_dragCopy->updateBounds ({ 0, 0, getWidth(), getHeight() }, true, true);
    }
    else
    {
        sortMarkersByStartTime (parent);
    }

    m_needsPositionLayout = m_needsTextLayout = false;
}

void MarkerTrack::resized()
{
    m_snapTolerance = xToTime (3) - xToTime (0);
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

    if (m_contiguous && m_dragCopy != nullptr)
        m_dragCopy->draw (g, getWidth(), m_colourId, offset);

    g.addTransform (juce::AffineTransform::translation (offset, 0.0f)); // the bar lines are drawn unshifted

    if (m_barLineDrawer != nullptr)
        m_barLineDrawer->drawBarLines (g);
}

MarkerHit MarkerTrack::findMarkerAt (juce::Point<int> point)
{
    if (m_needsPositionLayout || m_needsTextLayout)
        layoutMarkers (true, true);

    const juce::Point<int> p ((int) (point.x + durationToWidth (m_visibleRange.getStart())), point.y);

    for (int i = objects.size(); --i >= 0;)
    {
        auto hit = objects.getUnchecked (i)->hitTest (p);

        if (hit.zone == MarkerHit::none)
            continue;

        if (m_contiguous)
        {
            // Inner edges are boundaries; the outer edges of the sequence cannot be dragged.
            if (hit.zone == MarkerHit::endEdge)
                hit = i + 1 < objects.size() ? MarkerHit { hit.marker, MarkerHit::boundary, objects.getUnchecked (i + 1) }
                                             : MarkerHit { hit.marker, MarkerHit::none, nullptr };
            else if (hit.zone == MarkerHit::startEdge)
                hit = i > 0 ? MarkerHit { objects.getUnchecked (i - 1), MarkerHit::boundary, hit.marker }
                            : MarkerHit { hit.marker, MarkerHit::none, nullptr };
        }

        return hit;
    }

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
    if (m_dragMarker == marker)
        m_dragMarker = nullptr;
    if (m_dragOtherMarker == marker)
        m_dragOtherMarker = nullptr;

    m_selection.removeFirstMatchingValue (marker);
    invalidateLayout (true, true);
    repaint();
}

void MarkerTrack::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The markers follow their own trees; the lane needs a new layout, and lanes that keep data
    // depending on positions hear of starts that an undo or redo moved.
    invalidateLayout (true, true);

    if (property == IDs::startTime && m_undoManager != nullptr && m_undoManager->isPerformingUndoRedo())
        if (auto* marker = findMarkerAtTime ((double) tree[IDs::startTime]))
            markerMoved (marker->state, nullptr, -1.0f, marker->startTime.get());
}

//==============================================================================
void MarkerTrack::visibleRangeChanged (juce::Range<double> range)
{
    m_visibleRange = range;
    repaint();
    m_snapTolerance = 5.0 * (xToTime (1) - xToTime (0));
}

void MarkerTrack::visibleLengthChanged (double)
{
    invalidateLayout (true, true);
}

void MarkerTrack::totalRangeChanged (juce::Range<double> range)
{
    invalidateLayout (true, true);
    m_totalRange = range;
    repaint();
}

//==============================================================================
void MarkerTrack::setBarTrack (BarTrack* barTrack, TransportModel& transport, BeatsDataModel& beats)
{
    m_barTrack = barTrack;
    m_barLineDrawer.reset();

    if (m_barTrack != nullptr && m_viewArea != nullptr)
        m_barLineDrawer = std::make_unique<BarLineDrawer> (*this, m_barTrack, *m_viewArea, transport, beats);
}

void MarkerTrack::setMarkerTree (juce::ValueTree markersTree, juce::UndoManager* undoManager)
{
    if (undoManager != nullptr)
        m_undoManager = undoManager;

    if (markersTree != parent)
    {
        clearSelection();
        m_dragCopy.reset();
        m_dragMarker = m_dragOtherMarker = m_copySource = m_displacedMarker = nullptr;
        sortMarkersByStartTime (markersTree);
        setParent (markersTree);

        if (m_contiguous)
            joinMarkers (nullptr);
    }

    invalidateLayout (true, true);
    repaint();
}

void MarkerTrack::getSelectedMarkers (std::vector<GenericMarker*>& markers) const
{
    markers.clear();
    for (auto* marker : objects)
        if (marker->selected)
            markers.push_back (marker);
}

void MarkerTrack::toggleMarker (GenericMarker* marker)
{
    if (marker != nullptr && marker->selected)
        deselectMarker (marker);
    else
        selectMarker (marker);
}

GenericMarker* MarkerTrack::findMarkerAtTime (double t) const
{
    for (auto* marker : objects)
        if (std::abs (marker->startTime.get() - t) < 0.00001)
            return marker;

    GenericMarker* found = nullptr;

    for (auto* marker : objects)
    {
        if (m_contiguous ? marker->startTime.get() < t : marker->startTime.get() <= t)
        {
            if (found == nullptr || m_contiguous || marker->startTime.get() > found->startTime.get())
                found = marker;
        }
    }

    return found;
}

//==============================================================================
void MarkerTrack::setMarkerTimes (GenericMarker& marker, juce::UndoManager* undoManager, float a, float b)
{
    const auto start = juce::jmin (a, b), end = juce::jmax (a, b);

    if (marker.state.hasProperty (IDs::startTime) && marker.state.hasProperty (IDs::endTime)
        && marker.startTime.get() == start && marker.endTime.get() == end)
        return;

    marker.changed();

    if (! marker.state.hasProperty (IDs::startTime) || marker.startTime.get() != start)
        marker.state.setProperty (IDs::startTime, (double) start, undoManager);
    if (! marker.state.hasProperty (IDs::endTime) || marker.endTime.get() != end)
        marker.state.setProperty (IDs::endTime, (double) end, undoManager);
}

void MarkerTrack::closeGaps (juce::UndoManager* undoManager)
{
    if (! m_contiguous)
        return;

    for (int i = 1; i < objects.size(); ++i)
    {
        auto& marker = *objects.getUnchecked (i);
        const auto start = objects.getUnchecked (i - 1)->endTime.get();
        const auto length = juce::jmax (marker.endTime.get(), marker.startTime.get()) - marker.startTime.get();
        setMarkerTimes (marker, undoManager, start, start + length);
    }

    invalidateLayout (true, true);
}

void MarkerTrack::joinMarkers (juce::UndoManager* undoManager)
{
    if (! m_contiguous)
        return;

    for (int i = 0; i + 1 < objects.size(); ++i)
    {
        auto& marker = *objects.getUnchecked (i);
        const auto nextStart = objects.getUnchecked (i + 1)->startTime.get();
        setMarkerTimes (marker, undoManager, juce::jmin (marker.startTime.get(), nextStart), nextStart);
    }

    invalidateLayout (true, true);
}

void MarkerTrack::sortMarkersByStartTime (juce::ValueTree markersTree)
{
    struct ByStart
    {
        static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            const auto ta = (double) a[IDs::startTime], tb = (double) b[IDs::startTime];
            return ta < tb ? -1 : (tb < ta ? 1 : 0);
        }
    } comparator;

    if (markersTree.isValid())
        markersTree.sort (comparator, nullptr, true);
}

void MarkerTrack::initNewMarker (juce::ValueTree& tree, float)
{
    tree.setProperty (IDs::markerText, "A", nullptr);

    const auto first = m_labelSet != nullptr ? m_labelSet->GetTree().getChild (0) : juce::ValueTree();
    tree.setProperty (IDs::markerColor, first.isValid() ? first[IDs::color].toString() : juce::Colours::white.toString(), nullptr);
}

void MarkerTrack::setMarkerTextAndColour (const juce::String& text, const juce::String& colour, GenericMarker& marker)
{
    if (! text.equalsIgnoreCase ("<default>"))
        marker.state.setProperty (IDs::markerText, text, m_undoManager);

    marker.state.setProperty (IDs::markerColor, colour, m_undoManager);
}

//==============================================================================
GenericMarker* MarkerTrack::addMarker (int labelIndex, int, GenericMarker* source, float t)
{
    if (! canPlaceMarker (nullptr, t))
        return nullptr;

    juce::ValueTree tree (IDs::Marker);
    initNewMarker (tree, t);

    if (source != nullptr)
        tree.copyPropertiesFrom (source->state, nullptr);

    if (m_contiguous)
    {
        if (auto* holder = findMarkerAtTime (t))
        {
            if (source == nullptr)
                tree.copyPropertiesFrom (holder->state, nullptr);
            tree.setProperty (IDs::endTime, (double) holder->endTime.get(), nullptr);
            tree.setProperty (IDs::startTime, (double) t, nullptr);
        }
        else
        {
            const auto songEnd = m_totalRange.getEnd() != 0.0 ? m_totalRange.getEnd() : 100.0;
            tree.setProperty (IDs::startTime, 0.0, nullptr);
            tree.setProperty (IDs::endTime, t + songEnd, nullptr);
        }
    }
    else
    {
        tree.setProperty (IDs::startTime, (double) t, nullptr);
        tree.setProperty (IDs::endTime, t + (xToTime (30) - xToTime (0)), nullptr);
    }

    if (source == nullptr && labelIndex >= 0 && m_labelSet != nullptr)
    {
        const auto entry = m_labelSet->GetTree().getChild (labelIndex);

        if (entry.isValid())
        {
            if (! MarkerLabelSet::IsDefaultLabel (entry[IDs::name].toString().trim()))
                tree.setProperty (IDs::markerText, entry[IDs::name].toString().trim(), nullptr);
            tree.setProperty (IDs::markerColor, entry[IDs::color].toString(), nullptr);
        }
    }

    if (m_undoManager != nullptr)
        m_undoManager->beginNewTransaction ("add " + m_name + " marker");

    insertMarkerSorted (tree);
    closeGaps (m_undoManager);

    auto* result = findMarkerAtTime (t);
    markerAdded (result, source == nullptr);
    clearSelection();
    selectMarker (result);

    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();

    if (m_undoManager != nullptr)
        m_undoManager->beginNewTransaction();

    return result;
}

void MarkerTrack::insertMarkerSorted (juce::ValueTree tree)
{
    const auto a = (double) tree[IDs::startTime];
    int index = 0;

    if (! m_contiguous)
    {
        sortMarkersByStartTime (parent);
        if (auto* marker = findMarkerAtTime (a))
            index = parent.indexOf (marker->state) + 1;
    }
    else
    {
        index = parent.getNumChildren();
        for (int i = 0; i < objects.size(); ++i)
        {
            const auto start = objects.getUnchecked (i)->startTime.get();
            if (std::abs (start - a) < 0.00001) { index = parent.indexOf (objects.getUnchecked (i)->state) + 1; break; }
            if (start > a) { index = parent.indexOf (objects.getUnchecked (i)->state); break; }
        }

        if (auto* holder = findMarkerAtTime (a))
        {
            const auto holderStart = holder->startTime.get(), holderEnd = holder->endTime.get();

            if (std::abs (holderStart - a) >= 0.00001)
            {
                setMarkerTimes (*holder, m_undoManager, holderStart, (float) a);
                tree.setProperty (IDs::endTime, (double) holderEnd, nullptr);
            }
            else
            {
                // The new marker takes the front of the one it lands on.
                const auto end = juce::jmin (holderEnd - (float) m_snapTolerance, juce::jmax ((float) a, (float) (double) tree[IDs::endTime]));
                tree.setProperty (IDs::endTime, (double) end, nullptr);
                setMarkerTimes (*holder, m_undoManager, end, holderEnd);
            }
        }
    }

    parent.addChild (tree, index, m_undoManager);

    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}

void MarkerTrack::removeMarker (GenericMarker* marker)
{
    if (marker == nullptr)
        return;

    if (m_contiguous)
    {
        const auto i = indexOf (marker);
        if (i > 0)
            setMarkerTimes (*objects.getUnchecked (i - 1), m_undoManager, objects.getUnchecked (i - 1)->startTime.get(), marker->endTime.get());
        else if (i == 0 && objects.size() > 1)
            setMarkerTimes (*objects.getUnchecked (1), m_undoManager, marker->startTime.get(), objects.getUnchecked (1)->endTime.get());
    }

    if (m_dragMarker == marker)
        m_dragMarker = nullptr;

    parent.removeChild (marker->state, m_undoManager);

    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}

void MarkerTrack::deleteAllMarkers()
{
    clearSelection();

    for (int i = objects.size(); --i >= 0;)
        if (i < objects.size() && canDeleteMarker (objects.getUnchecked (i)))
            removeMarker (objects.getUnchecked (i));

    if (m_contiguous)
    {
        addMarker (-1, -1, nullptr, 0.0f);
        invalidateLayout (true, true);
    }
}

//==============================================================================
void MarkerTrack::showGauge (std::shared_ptr<GuiAttachment> gauge)
{
    ProgressMonitorSite::showGauge (std::move (gauge));
    setEnabled (false);
}

void MarkerTrack::hideGauge (std::shared_ptr<GuiAttachment> gauge)
{
    ProgressMonitorSite::hideGauge (std::move (gauge));
    // Enabled again here: nobody else is bound to do it once the analysis is over.
    setEnabled (true);
    repaint();
}

bool MarkerTrack::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    if ((code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown())
    {
        if (m_dragMarker == nullptr && ! m_selection.isEmpty())
        {
            if (m_undoManager != nullptr)
                m_undoManager->beginNewTransaction ("Delete");

            for (auto* marker : juce::Array<GenericMarker*> (m_selection))
                if (canDeleteMarker (marker))
                    removeMarker (marker);
        }

        return true;
    }

    return false;
}

//==============================================================================
bool MarkerTrack::isIgnoredPress (const juce::ModifierKeys& mods) const
{
    return mods.isLeftButtonDown() && (mods.isMiddleButtonDown() || (mods.isShiftDown() && mods.isCtrlDown() && ! mods.isAltDown()));
}

float MarkerTrack::snapTime (double t, bool useDefaultForAuto) const
{
    if (m_snapping == nullptr)
        return (float) t;

    auto mode = (int) m_snapping->GetSnapping();
    if (useDefaultForAuto && (mode == (int) SnappingValue::Auto || mode == (int) SnappingValue::UseSetting))
        mode = m_defaultSnapMode;

    return m_snapping->Snap (mode, t, m_snapTolerance);
}

void MarkerTrack::showReference (double seconds)
{
    if (m_barTrack != nullptr)
        m_barTrack->setDragReferenceTime (seconds);
}

void MarkerTrack::mouseMove (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto mods = e.mods;
    const bool ctrlAlt = mods.isCtrlDown() && mods.isAltDown();
    const auto hit = findMarkerAt (e.getPosition());

    if ((mods.isShiftDown() && mods.isCtrlDown() && ! mods.isAltDown()) || mods.isMiddleButtonDown())
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (mods.isAltDown() && ! mods.isShiftDown() && ! mods.isCtrlDown())
        setMouseCursor (juce::MouseCursor::CopyingCursor);
    else if (hit.zone == MarkerHit::boundary)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (hit.zone == MarkerHit::startEdge)
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
    else if (hit.zone == MarkerHit::endEdge)
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
    else if (hit.zone == MarkerHit::body && m_contiguous && ctrlAlt && hit.marker->selected)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MarkerTrack::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    m_dragMarker = nullptr;
    const auto mods = e.mods;

    if (isIgnoredPress (mods))
        return;

    m_mouseDownPos = e.getPosition();

    if (mods.isPopupMenu() && ! mods.isAltDown())
    {
        const auto hit = findMarkerAt (e.getPosition());
        if (hit.marker != nullptr && hit.zone != MarkerHit::boundary && ! hit.marker->selected)
        {
            clearSelection();
            selectMarker (hit.marker);
        }
        else if (hit.marker == nullptr && ! m_contiguous)
        {
            clearSelection();
        }
        return; // the context menu belongs to the lane's editing commands
    }

    if (! mods.isLeftButtonDown())
        return;

    const bool shift = mods.isShiftDown(), ctrl = mods.isCtrlDown(), alt = mods.isAltDown(), cmd = mods.isCommandDown() && ! ctrl;

    if (alt && ! shift && ! ctrl)
    {
        addMarker (-1, -1, nullptr, snapTime (xToTime (e.x), true));
        return;
    }

    const auto hit = findMarkerAt (e.getPosition());

    if (hit.zone != MarkerHit::boundary)
    {
        if (hit.marker == nullptr)
            clearSelection();
        else if (! shift && ! ctrl && ! alt && ! cmd)
        {
            clearSelection();
            selectMarker (hit.marker);
        }
        else if (shift && ! ctrl && ! alt)
        {
            if (hit.marker->selected)
                deselectMarker (hit.marker);
            else if (m_currentMarker != nullptr)
            {
                const auto a = indexOf (m_currentMarker), b = indexOf (hit.marker);
                for (int i = juce::jmin (a, b); i <= juce::jmax (a, b); ++i)
                    if (i >= 0)
                        objects.getUnchecked (i)->selected = true;
                repaint();
            }
            else
                selectMarker (hit.marker);
        }
        else if (ctrl && ! shift && ! alt)
            toggleMarker (hit.marker);

        rebuildSelection();
    }

    if (hit.marker == nullptr || ! hit.marker->movable)
        return;

    if (hit.zone == MarkerHit::boundary)
    {
        clearSelection();
        if (m_contiguous && ctrl && alt && hit.second != nullptr)
        {
            for (int i = indexOf (hit.second); i >= 0 && i < objects.size(); ++i)
                objects.getUnchecked (i)->selected = true;
            m_currentMarker = hit.second;
        }
        else
        {
            selectMarker (hit.second);
            selectMarker (hit.marker);
        }
        rebuildSelection();
    }

    if (m_selection.isEmpty())
        return;

    m_dragMarker = hit.marker;
    m_dragZone = hit.zone;
    m_dragOtherMarker = hit.second;
    m_displacedMarker = nullptr;
    m_dragStartTimes = { m_dragMarker->startTime.get(), juce::jmax (m_dragMarker->endTime.get(), m_dragMarker->startTime.get()) };
    dragStarted (m_dragMarker, m_dragStartTimes.getStart(), m_dragStartTimes.getEnd());

    if (m_barTrack != nullptr && ! (m_contiguous && m_dragZone == MarkerHit::body))
    {
        m_barTrack->setDragReferenceVisible (1);
        showReference (m_dragOtherMarker != nullptr ? m_dragOtherMarker->startTime.get() : m_dragStartTimes.getStart());
    }
}

bool MarkerTrack::prepareRippleDrag()
{
    rebuildSelection();

    if (m_selection.isEmpty() || objects.size() <= 2)
        return false;

    const auto first = indexOf (m_selection.getFirst());

    for (int i = 0; i < m_selection.size(); ++i)
        if (indexOf (m_selection[i]) != first + i || ! m_selection[i]->movable)
            return false;

    for (auto* marker : m_selection)
        marker->drawState = GenericMarker::beingMoved;

    return true;
}

void MarkerTrack::mouseDrag (const juce::MouseEvent& e)
{
    const auto mods = e.mods;

    if (! isEnabled() || m_dragMarker == nullptr || (mods.isPopupMenu() && ! mods.isAltDown()) || isIgnoredPress (mods))
        return;

    if (! m_isDragging)
    {
        if (juce::roundToInt (e.position.getDistanceFrom (m_mouseDownPos.toFloat())) <= 3)
            return;

        m_isDragging = true;

        if (m_barTrack != nullptr && ! (m_contiguous && m_dragZone == MarkerHit::body))
            m_barTrack->setDragReferenceVisible (1);

        const bool ctrlAlt = mods.isCtrlDown() && mods.isAltDown();
        if (m_contiguous && ctrlAlt && (m_dragZone == MarkerHit::boundary || (m_dragZone == MarkerHit::body && m_dragMarker->selected)))
            m_rippleDrag = prepareRippleDrag();

        rebuildSelection();
        m_dragSavedStates.clear();
        for (auto* marker : m_selection)
            m_dragSavedStates.push_back (marker->state.createCopy());

        // Every marker's times and place, so that the release can record the whole drag as one step.
        m_dragAllMarkers.clear();
        for (const auto& child : parent)
            m_dragAllMarkers.push_back ({ child, child[IDs::startTime], child[IDs::endTime] });

        m_dragMods = mods;

        if (m_undoManager != nullptr)
            m_undoManager->beginNewTransaction();
    }

    dragSelection (e.position, mods);
}

void MarkerTrack::dragSelection (juce::Point<float> position, juce::ModifierKeys mods)
{
    if (! m_contiguous)
    {
        moveSelectedMarkers (position, mods);
        return;
    }

    auto t = (float) xToTime ((int) position.x);

    if (m_snapping != nullptr && m_snapping->GetSnapping() != SnappingValue::None && m_dragZone != MarkerHit::body && ! mods.isShiftDown())
        t = snapTime (t, true);

    const auto tolerance = (float) m_snapTolerance;
    const bool ctrlAlt = m_dragMods.isCtrlDown() && m_dragMods.isAltDown();
    const auto total = m_totalRange.getLength() > 0.0 ? m_totalRange : juce::Range<double> (0.0, 1.0e9);

    if (m_dragZone == MarkerHit::startEdge)
    {
        auto start = (float) juce::jlimit (total.getStart(), total.getEnd(), (double) juce::jmin (t, m_dragMarker->endTime.get()));
        if (m_dragMarker->endTime.get() - start < tolerance)
            start = m_dragMarker->endTime.get() - tolerance;
        setMarkerTimes (*m_dragMarker, nullptr, start, m_dragMarker->endTime.get());
    }
    else if (m_dragZone == MarkerHit::endEdge)
    {
        auto end = (float) juce::jlimit (total.getStart(), total.getEnd(), (double) juce::jmax (t, m_dragMarker->startTime.get()));
        if (end - m_dragMarker->startTime.get() < tolerance)
            end = m_dragMarker->startTime.get() + tolerance;
        setMarkerTimes (*m_dragMarker, nullptr, m_dragMarker->startTime.get(), end);
    }
    else if (ctrlAlt && (m_dragZone == MarkerHit::boundary || m_dragZone == MarkerHit::body))
    {
        if (m_rippleDrag && ! m_selection.isEmpty())
            rippleTo (t);
    }
    else if (m_dragZone == MarkerHit::boundary)
    {
        moveBoundary (m_dragMarker, m_dragOtherMarker, nullptr, t);
    }
    else if (m_dragZone == MarkerHit::body && ! m_dragMods.isAnyModifierKeyDown())
    {
        reorderTo (t);
    }

    if (m_barTrack != nullptr && m_dragZone != MarkerHit::body)
        showReference (t);

    invalidateLayout (true, false);
    repaint();
}

void MarkerTrack::moveSelectedMarkers (juce::Point<float> position, juce::ModifierKeys mods)
{
    const bool snap = m_snapping != nullptr && m_snapping->GetSnapping() != SnappingValue::None && ! mods.isShiftDown();
    const auto delta = xToTime ((int) position.x) - xToTime (m_mouseDownPos.x);
    const auto place = [&] (double t) { return juce::jmax (0.0f, snap ? snapTime (t, true) : (float) t); };
    const auto newStart = place (m_dragStartTimes.getStart() + delta);

    if (! canPlaceMarker (m_dragMarker, newStart))
    {
        m_dragMarker->drawState = GenericMarker::moveRefused;
        repaint();
        return;
    }

    m_dragMarker->drawState = GenericMarker::beingMoved;

    for (size_t i = 0; i < m_dragSavedStates.size() && (int) i < m_selection.size(); ++i)
    {
        auto& marker = *m_selection[(int) i];
        const auto savedStart = (float) (double) m_dragSavedStates[i][IDs::startTime];
        const auto start = place (savedStart + delta);
        const auto length = juce::jmax (marker.endTime.get(), marker.startTime.get()) - marker.startTime.get();
        setMarkerTimes (marker, nullptr, start, start + length);
        markerMoved (marker.state, nullptr, savedStart, start);
    }

    showReference (m_dragMarker->startTime.get());
    invalidateLayout (true, false);
    repaint();
}

float MarkerTrack::moveBoundary (GenericMarker* left, GenericMarker* right, juce::UndoManager* undoManager, float t)
{
    if (left == nullptr || right == nullptr)
        return t;

    const auto tolerance = (float) m_snapTolerance;
    const auto lo = left->startTime.get(), hi = right->endTime.get();
    t = juce::jlimit (lo, juce::jmax (lo, hi), t);
    t = juce::jmax (lo + tolerance, juce::jmin (t, hi - tolerance)); // the lower limit wins on a short span

    setMarkerTimes (*left, undoManager, lo, juce::jmax (t, lo + tolerance));
    setMarkerTimes (*right, undoManager, t, juce::jmax (hi, t + tolerance));
    invalidateLayout (true, true);
    repaint();
    return t;
}

void MarkerTrack::rippleTo (float t)
{
    const auto first = indexOf (m_selection.getFirst()), last = indexOf (m_selection.getLast());

    // A run that is only the lane's first marker has nothing to anchor on: no ripple.
    const auto anchorIndex = first == 0 ? 1 : first;
    if (first < 0 || anchorIndex > last)
        return;

    const auto savedStartOf = [this] (int index)
    {
        const auto& tree = objects.getUnchecked (index)->state;
        for (const auto& saved : m_dragAllMarkers)
            if (saved.tree == tree)
                return (float) (double) saved.start;
        return objects.getUnchecked (index)->startTime.get();
    };
    const auto savedEndOf = [this] (int index)
    {
        const auto& tree = objects.getUnchecked (index)->state;
        for (const auto& saved : m_dragAllMarkers)
            if (saved.tree == tree)
                return (float) (double) saved.end;
        return objects.getUnchecked (index)->endTime.get();
    };

    auto* before = objects.getUnchecked (anchorIndex - 1);
    auto* anchor = objects.getUnchecked (anchorIndex);
    const auto anchorSavedStart = savedStartOf (anchorIndex);
    const auto lastSavedEnd = savedEndOf (last);

    const auto firstBoundary = moveBoundary (before, anchor, nullptr, t);
    const auto wanted = lastSavedEnd + (t - anchorSavedStart) + (firstBoundary - t);
    auto* after = last + 1 < objects.size() ? objects.getUnchecked (last + 1) : nullptr;
    const auto secondBoundary = after != nullptr ? moveBoundary (objects.getUnchecked (last), after, nullptr, wanted) : wanted;
    const auto shift = secondBoundary - lastSavedEnd;

    for (int i = anchorIndex; i <= last; ++i)
    {
        auto& marker = *objects.getUnchecked (i);
        const auto savedStart = savedStartOf (i);
        const auto length = juce::jmax (marker.endTime.get(), marker.startTime.get()) - marker.startTime.get();
        setMarkerTimes (marker, nullptr, savedStart + shift, savedStart + shift + length);
        markerMoved (marker.state, nullptr, savedStart, savedStart + shift);
    }

    joinMarkers (nullptr);
}

void MarkerTrack::reorderTo (float t)
{
    if (m_dragCopy == nullptr)
    {
        m_copySource = m_dragMarker;
        m_copySource->drawState = GenericMarker::reorderSource;
        m_dragCopy = std::make_unique<GenericMarker> (*m_copySource);
        m_dragCopy->selected = true;
        m_dragCopy->drawState = GenericMarker::beingMoved;
    }

    auto& copy = *m_dragCopy;
    const auto length = m_dragStartTimes.getLength();
    const auto start = m_dragStartTimes.getStart() + (t - (float) xToTime (m_mouseDownPos.x));
    copy.startTime = start;
    copy.endTime = start + length;
    markerMoved (copy.state, nullptr, m_dragStartTimes.getStart(), start);

    auto* source = m_copySource;
    auto* target = findMarkerAtTime (start);
    if (target == source)
        target = nullptr;
    if (target != m_displacedMarker)
        m_displacedMarker = nullptr;

    bool moved = false;
    const auto sourceLength = juce::jmax (source->endTime.get(), source->startTime.get()) - source->startTime.get();

    if (objects.size() > 0 && start < objects.getFirst()->startTime.get() && source != objects.getFirst())
    {
        auto* formerFirst = objects.getFirst();
        const auto firstStart = formerFirst->startTime.get();
        setMarkerTimes (*source, nullptr, firstStart, firstStart + sourceLength);
        const auto formerLength = juce::jmax (formerFirst->endTime.get(), formerFirst->startTime.get()) - formerFirst->startTime.get();
        const auto middle = firstStart + sourceLength / 2.0f;
        setMarkerTimes (*formerFirst, nullptr, middle, middle + formerLength);
        moved = true;
    }
    else if (target != nullptr && m_displacedMarker == nullptr
             && (start > source->startTime.get() || std::abs (source->startTime.get() - target->endTime.get()) >= 0.00001f))
    {
        m_displacedMarker = target;

        if (source == objects.getFirst() && objects.size() > 1)
        {
            auto* second = objects.getUnchecked (1);
            setMarkerTimes (*second, nullptr, source->startTime.get(), source->startTime.get() + (second->endTime.get() - second->startTime.get()));
        }

        const auto middle = (target->startTime.get() + juce::jmax (target->endTime.get(), target->startTime.get())) / 2.0f;
        setMarkerTimes (*source, nullptr, middle, middle + sourceLength);
        moved = true;
    }

    if (moved)
    {
        sortMarkersByStartTime (parent);
        closeGaps (nullptr);
        copy.updateBounds ({ 0, 0, getWidth(), getHeight() }, true, true);
    }
}

void MarkerTrack::mouseUp (const juce::MouseEvent& e)
{
    const auto mods = e.mods;

    if (! isEnabled() || (mods.isPopupMenu() && ! mods.isAltDown()) || isIgnoredPress (mods))
        return;

    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (m_barTrack != nullptr)
        m_barTrack->setDragReferenceVisible (0);

    if (m_isDragging)
        endDrag();

    m_dragSavedStates.clear();
    m_dragAllMarkers.clear();
    m_dragMarker = nullptr;
    m_isDragging = false;
    m_rippleDrag = false;
}

void MarkerTrack::endDrag()
{
    if (m_undoManager != nullptr)
        m_undoManager->setCurrentTransactionName ("Move Marker");

    dragEnded (m_dragMarker);

    // Put every marker back to its drag-start state without undo, then apply the final state with
    // undo: one step that restores the drag start exactly.
    std::vector<SavedMarker> finalState;
    for (const auto& child : parent)
        finalState.push_back ({ child, child[IDs::startTime], child[IDs::endTime] });

    const auto setTimes = [] (juce::ValueTree tree, const juce::var& start, const juce::var& end, juce::UndoManager* um)
    {
        for (const auto& [id, value] : { std::pair { IDs::startTime, start }, std::pair { IDs::endTime, end } })
        {
            if (tree[id] == value)
                continue;
            if (value.isVoid())
                tree.removeProperty (id, um);
            else
                tree.setProperty (id, value, um);
        }
    };
    const auto placeInOrder = [this] (const std::vector<SavedMarker>& order, juce::UndoManager* um)
    {
        for (int i = 0; i < (int) order.size(); ++i)
            if (const auto at = parent.indexOf (order[(size_t) i].tree); at >= 0 && at != i)
                parent.moveChild (at, i, um);
    };

    for (const auto& saved : m_dragAllMarkers)
        setTimes (saved.tree, saved.start, saved.end, nullptr);
    placeInOrder (m_dragAllMarkers, nullptr);

    for (const auto& target : finalState)
        setTimes (target.tree, target.start, target.end, m_undoManager);
    placeInOrder (finalState, m_undoManager);

    for (auto* marker : objects)
        marker->drawState = GenericMarker::normal;

    const bool reordered = m_dragCopy != nullptr;
    m_dragCopy.reset();
    m_copySource = nullptr;

    if (m_contiguous && (m_dragZone == MarkerHit::boundary || m_dragZone == MarkerHit::startEdge || m_dragZone == MarkerHit::endEdge))
        clearSelection();

    auto* dragged = reordered ? nullptr : m_dragMarker;
    m_dragMarker = nullptr;

    if (m_undoManager != nullptr)
    {
        m_undoManager->beginNewTransaction();

        if (dragged != nullptr && ! canPlaceMarker (dragged, dragged->startTime.get()))
            m_undoManager->undo();
    }

    invalidateLayout (true, false);
    repaint();

    if (auto* app = TheApp::getApp())
        app->m_commandManager.commandStatusChanged();
}

void MarkerTrack::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto mods = e.mods;

    if (! isEnabled() || (mods.isPopupMenu() && ! mods.isAltDown()) || isIgnoredPress (mods))
        return;

    m_mouseDownPos = e.getPosition();
    const auto hit = findMarkerAt (e.getPosition());

    if (hit.zone == MarkerHit::boundary || hit.marker != nullptr || m_contiguous)
        return; // the marker editor opens from the lane's editing commands

    auto t = (float) xToTime (e.x);
    if (m_snapping != nullptr)
    {
        const auto mode = (int) m_snapping->GetSnapping();
        if (mode == (int) SnappingValue::Auto || mode == (int) SnappingValue::UseSetting)
            t = m_snapping->Snap ((int) SnappingValue::BarIfClose, t, m_snapTolerance);
    }

    addMarker (-1, -1, nullptr, t);
}

void MarkerTrack::tidyUpTimings (int mode, bool ownTransaction)
{
    if (objects.isEmpty() || m_snapping == nullptr)
        return;

    if (mode == (int) SnappingValue::UseSetting)
        mode = (int) m_snapping->GetSnapping();
    if (mode == (int) SnappingValue::None || mode == (int) SnappingValue::Auto)
        mode = (int) SnappingValue::HalfNote;

    if (ownTransaction && m_undoManager != nullptr)
        m_undoManager->beginNewTransaction ("Tidy up timings");

    rebuildSelection();
    const auto selectedAtStart = m_selection.size();

    if (m_selection.isEmpty())
        for (auto* marker : objects)
            marker->selected = true;

    rebuildSelection();

    if (m_selection.size() == objects.size())
    {
        BeatsDataModel::SnapMarkersToGrid (*m_snapping, parent, mode, m_undoManager, m_snapTolerance);
    }
    else
    {
        float previous = -1.0f;

        for (auto* marker : m_selection)
        {
            if (! marker->movable || marker->startTime.get() == 0.0f)
                continue;

            auto snapped = m_snapping->Snap (mode, marker->startTime.get(), 0.0);
            if (snapped == previous)
                snapped = previous + (float) m_snapTolerance;

            marker->state.setProperty (IDs::startTime, (double) snapped, m_undoManager);
            previous = snapped;
        }
    }

    joinMarkers (m_undoManager);
    invalidateLayout (true, true);

    if (selectedAtStart < 2 || selectedAtStart == objects.size())
        clearSelection();

    if (ownTransaction && m_undoManager != nullptr)
        m_undoManager->beginNewTransaction();

    repaint();
}
