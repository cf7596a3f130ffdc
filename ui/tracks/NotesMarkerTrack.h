#pragma once

#include "ui/tracks/MarkerTrack.h"

/** The notes lane: free-text notes pinned to moments of the song, free (not contiguous). The lane is
    as high as the note with the most text lines needs; new notes number themselves after the note
    before them ("Solo 2" gives "Solo 3"); selected notes can become bar lines, and notes can be
    copied and pasted section by section through the work area's section lane. Message thread only.
*/
class NotesMarkerTrack : public MarkerTrack
{
public:
    NotesMarkerTrack (juce::ValueTree notesTree, const juce::String& name, ViewAreaDataModel* viewArea, SnappingInterface* snapping);
    ~NotesMarkerTrack() override;

    /** The notes lane's marker factory. */
    static std::unique_ptr<GenericMarker> createNoteMarker (const juce::ValueTree& tree, MarkerTrack& lane);

    /** The lane's height for its notes tree: one lane-scaled 16 px line per "NotesNumTextLines", plus 8. */
    static int getTrackHeight (const juce::ValueTree& notesTree);

    /** Sets "NotesNumTextLines" (without undo) to the most lines of any note, at least 1, and asks the
        work area to lay the lanes out again when that changed. */
    void updateNumTextLines();

    /** The text a note added at the time gets (-1: no time): the number after that of the nearest
        earlier note ending in a number, else the count of notes + 1. */
    juce::String makeNewNoteText (float seconds) const;

    //==============================================================================
    LaneKind getLaneKind() const override { return LaneKind::notes; }
    void paint (juce::Graphics& g) override;
    /** A song's notes; a line count the notes do not match (an older or edited file) is corrected. */
    void setMarkerTree (juce::ValueTree notesTree, juce::UndoManager* undoManager) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    bool customiseMarkerEditor (MarkerEditControl& control) override;
    std::unique_ptr<MarkerEditControl> CreateMarkerEditor (MarkerTrack& lane) override;
    void popupMenuResult (int result) override;
    void initNewMarker (juce::ValueTree& tree, float seconds) override;
    void valueTreeChildAdded (juce::ValueTree& tree, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& exParent, juce::ValueTree& child, int index) override;

private:
    void convertSelectionToBars();
    GenericMarker* sectionAtMenuTime() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotesMarkerTrack)
};
