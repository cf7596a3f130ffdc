#pragma once

#include "models/ModelListenerList.h"

#include <juce_data_structures/juce_data_structures.h>

/** The song's note markers: free text markers on the notes lane, kept as "Marker" children of the
    song's "Markers" tree, with time lookups for moving loops and zooming between them.

    The notes lane edits the markers in the tree directly; this model only answers lookups and tells
    its listeners when it was bound to a song. Message thread only.
*/
class NotesDataModel : public juce::ValueTree::Listener
{
public:
    /** Told when the model has been bound to a song's "Markers" tree. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void notesChanged (juce::ValueTree& markersTree, juce::UndoManager* undoManager)
        {
            juce::ignoreUnused (markersTree, undoManager);
        }
    };

    /** Starts with an empty "Markers" tree of its own. */
    NotesDataModel();
    explicit NotesDataModel (juce::ValueTree markersTree);
    ~NotesDataModel() override;

    //==============================================================================
    /** Binds the model to a song's "Markers" tree and tells the listeners, with the song's undo manager. */
    void SetTree (juce::ValueTree markersTree, juce::UndoManager* undoManager);
    juce::ValueTree& GetTree() noexcept { return m_tree; }

    //==============================================================================
    // Lookups over the markers, which are in ascending "startTime" order. A marker starts at t when
    // its start lies within markerTolerance of t.

    /** The first marker starting at t, else the last one starting before t; -1 when there is none. */
    int GetMarkerIndexAt (double t) const;

    /** The start of the marker after the one holding t; the last marker's start at or after it; 0 without markers. */
    float GetNextMarkerTime (double t) const;

    /** The start of the marker holding t, or of the one before when t lies on a marker's start.
        Before the first marker (and on it) the result is 0 when stopAtFirst is set, else the first marker's start.
    */
    float GetPreviousMarkerTime (bool stopAtFirst, double t) const;

    static constexpr double markerTolerance = 0.00001;

    //==============================================================================
    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

private:
    float getMarkerStart (int index) const;

    juce::ValueTree m_tree;
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotesDataModel)
};
