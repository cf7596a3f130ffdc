/*
 * Wraps a "Markers" tree and answers navigation questions about its markers, treating the children
 * as ordered by startTime: each search stops at the first marker past the time. The model listens
 * to whichever tree it holds, and SetTree moves that registration to the new tree before telling
 * its own listeners.
 */
#include "models/NotesDataModel.h"

#include "models/Identifiers.h"

#include <cmath>

NotesDataModel::NotesDataModel()
    : NotesDataModel (juce::ValueTree (IDs::Markers))
{
}

NotesDataModel::NotesDataModel (juce::ValueTree markersTree)
    : m_tree (std::move (markersTree))
{
    m_tree.addListener (this);
}

NotesDataModel::~NotesDataModel()
{
    m_tree.removeListener (this);
}

void NotesDataModel::SetTree (juce::ValueTree markersTree, juce::UndoManager* undoManager)
{
    m_tree.removeListener (this);
    m_tree = std::move (markersTree);
    m_tree.addListener (this);

    m_listeners.call ([this, undoManager] (Listener& l) { l.notesChanged (m_tree, undoManager); });
}

float NotesDataModel::getMarkerStart (int index) const
{
    return static_cast<float> (m_tree.getChild (index).getProperty (IDs::startTime));
}

// Returns the marker within tolerance of t, else the last marker starting before t, else -1; with
// markers at 1, 2 and 3 s, t = 2.5 gives index 1.
int NotesDataModel::GetMarkerIndexAt (double t) const
{
    int index = -1;

    for (int i = 0; i < m_tree.getNumChildren(); ++i)
    {
        const double start = getMarkerStart (i);

        if (std::abs (start - t) <= markerTolerance)
            return i;

        if (start > t)
            break;

        index = i;
    }

    return index;
}

float NotesDataModel::GetNextMarkerTime (double t) const
{
    const int numMarkers = m_tree.getNumChildren();

    if (numMarkers == 0)
        return 0.0f;

    auto index = GetMarkerIndexAt (t);

    // At the last marker that marker's own start is returned; before the first marker, index -1
    // becomes 0.
    if (index < numMarkers - 1)
        ++index;

    return getMarkerStart (index);
}

float NotesDataModel::GetPreviousMarkerTime (bool stopAtFirst, double t) const
{
    if (m_tree.getNumChildren() == 0)
        return 0.0f;

    auto index = GetMarkerIndexAt (t);

    if (index < 0)
    {
        if (stopAtFirst)
            return 0.0f;

        index = 0;
    }

    const auto start = getMarkerStart (index);

    // Away from a marker the answer is the marker before t; on a marker it is the one before that
    // marker, so markers at 1, 2 and 3 s with t = 2 give 1.
    if (std::abs (static_cast<double> (start) - t) > markerTolerance)
        return start;

    if (index > 0)
        return getMarkerStart (index - 1);

    return stopAtFirst ? 0.0f : start;
}
