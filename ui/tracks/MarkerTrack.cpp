#include "ui/tracks/MarkerTrack.h"

#include "models/Identifiers.h"

MarkerTrack::MarkerTrack (juce::UndoManager* undoManager)
    : m_undoManager (undoManager)
{
}

void MarkerTrack::setMarkersTree (juce::ValueTree markersTree)
{
    m_markersTree = std::move (markersTree);
    m_markers.clear();

    for (auto child : m_markersTree)
        if (child.hasType (IDs::Marker))
            m_markers.add (new SectionTimingVT (child));

    repaint();
}
