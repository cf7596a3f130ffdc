#pragma once

#include "models/SectionTimingVT.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A marker lane: the markers of one "Marker" list drawn along the song, edited through the lane's
    undo manager.

    So far the lane holds its markers in lane order, each a typed view of its "Marker" tree, and the
    undo manager its edits go through; drawing, selection and dragging join it later. Message thread only.
*/
class MarkerTrack : public juce::Component
{
public:
    /** The undo manager may be null: the lane's edits are then not undoable. */
    explicit MarkerTrack (juce::UndoManager* undoManager = nullptr);

    /** Shows the "Marker" children of the tree, in their order. */
    void setMarkersTree (juce::ValueTree markersTree);
    const juce::ValueTree& getMarkersTree() const noexcept { return m_markersTree; }

    int getNumMarkers() const noexcept { return m_markers.size(); }
    SectionTimingVT& getMarker (int index) const { return *m_markers.getObjectPointer (index); }

    juce::UndoManager* getUndoManager() const noexcept { return m_undoManager; }

private:
    juce::ValueTree m_markersTree;
    juce::ReferenceCountedArray<SectionTimingVT> m_markers;
    juce::UndoManager* m_undoManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerTrack)
};
