#pragma once

#include "models/BeatTimings.h"
#include "models/Identifiers.h"
#include "models/TimeSignatureDataModel.h"
#include "ui/tracks/MarkerTrack.h"

#include <memory>

class BeatsDataModel;

/** The time-signature lane: one marker per signature of the song, standing on the bar line where it
    starts. A signature placed off the bar lines inserts one there and remembers it ("addedBar"); moving
    or deleting it takes that line along. Adding a marker opens the time-signature editor at once, and a
    drag is recorded as one TimeSignatureMoveAction. Without beats the bar-line steps are skipped and the
    bar numbers stay as they are. Message thread only.
*/
class TimeSigMarkerTrack : public MarkerTrack,
                           public TimeSignatureDataModel::Listener
{
public:
    /** Shows the model's "TimeSigs" tree, placing signatures on the beats model's bar lines (which is
        also the lane's snapping); `initialise` then builds the markers. */
    TimeSigMarkerTrack (TimeSignatureDataModel& timeSigModel, BeatsDataModel& beatsModel, const juce::String& name,
                        ViewAreaDataModel* viewArea);
    ~TimeSigMarkerTrack() override;

    static std::unique_ptr<GenericMarker> createTimeSigMarker (const juce::ValueTree& tree, MarkerTrack& lane);

    //==============================================================================
    // The bar grid as the lane reads it; every index is an index into the list, -1 for an empty list.

    /** The first entry of the bar holding t (a line within 1e-5 s counts as reached). */
    static int barStartAtOrBefore (const BeatTimings& beats, double t);
    /** That bar start or the next one, whichever is nearer to t (the later on a tie). */
    static int nearestBarStart (const BeatTimings& beats, double t);
    /** The earliest start allowed for the marker (or for a new one when null). */
    double earliestStart (const GenericMarker* marker) const;

    /** Inserts a bar line at the marker unless one lies within 0.1 s, and renumbers every marker's bar. */
    void placeBarAtMarker (juce::ValueTree marker);

    TimeSignatureDataModel& getTimeSignatureModel() const noexcept { return *m_timeSigModel; }
    BeatsDataModel& getBeatsModel() const noexcept { return *m_beatsModel; }

    //==============================================================================
    LaneKind getLaneKind() const override { return LaneKind::timeSignatures; }
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void insertMarkerSorted (juce::ValueTree tree) override;
    void deleteAllMarkers() override;
    void newObjectAdded (GenericMarker* marker) override;
    void objectRemoved (GenericMarker* marker) override;
    /** Only a new layout: an undone start is put right by the move action, not by the base lane. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { invalidateLayout (true, true); }
    std::unique_ptr<MarkerEditControl> CreateMarkerEditor (MarkerTrack& lane) override;
    GenericMarker* addMarker (int labelIndex, int unused, GenericMarker* source, float seconds) override;
    bool canPlaceMarker (GenericMarker* marker, float seconds) override;
    bool canDeleteMarker (GenericMarker* marker) override;
    void markerAdded (GenericMarker* marker, bool) override;
    void markerMoved (juce::ValueTree marker, juce::UndoManager* undoManager, float oldStart, float newStart) override;
    void dragStarted (GenericMarker* marker, float start, float end) override;
    void initNewMarker (juce::ValueTree& tree, float seconds) override;

    void timeSignaturesChanged (const juce::ValueTree& timeSigsTree, juce::UndoManager* undoManager) override;

protected:
    void moveSelectedMarkers (juce::Point<float> position, juce::ModifierKeys mods) override;
    void endDrag() override;

private:
    int barNumberAtOrBefore (double t) const;
    bool isPerformingUndoRedo() const;

    TimeSignatureDataModel* m_timeSigModel;
    BeatsDataModel* m_beatsModel;
    int m_savedSnapMode = 0;
    std::shared_ptr<const BeatTimings> m_dragBeats;
    juce::ValueTree m_dragState { IDs::TimeSigs };
    int m_dragIndex = -1;
    bool m_dragMovesBar = false;
    bool m_pressed = false;
    juce::var m_addedBarAtPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeSigMarkerTrack)
};
