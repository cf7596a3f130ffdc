#pragma once

#include "models/ChordsDataModel.h"
#include "ui/tracks/MarkerTrack.h"

class ChordMarker;

/** The chord lane: one contiguous row of chord boxes over a "Chords" tree, each showing its chord
    transposed and spelled for the song's key in the chosen notation. It follows the key, the
    transpositions and the notation of the "Chords" model, plays a clicked chord on the piano bar,
    tidies chords onto beats, simplifies chord names, and shows the progress of the chord analysis
    named after it ("Chord 1" for the first chord lane of a run). Message thread only.
*/
class ChordMarkerTrack : public MarkerTrack,
                         public ChordsDataModel::Listener
{
public:
    /** How the built-in chord face is placed in a box: font height per requested size, how far the text
        drops, how far the first of several lines rises, and the step adjustment of lines after the second. */
    struct ChordFaceMetrics
    {
        float heightFactor;
        int textDrop;
        int firstLineRise;
        int lineStepAdjust;
    };
    static constexpr ChordFaceMetrics chordFaceMetrics { 0.85f, 0, 0, 0 };

    /** The tree, the lane name, the view area, the snapping provider (the "Bars" model), the marker
        factory (createChordMarker) and the marker kind name; `initialise` then builds the markers.
        Follows the application's "Chords" model when there is an application. */
    ChordMarkerTrack (juce::ValueTree chordsTree, const juce::String& name, ViewAreaDataModel* viewArea,
                      SnappingInterface* snapping, MarkerFactory factory, const juce::String& kindName);
    ~ChordMarkerTrack() override;

    /** The chord lane's marker factory. */
    static std::unique_ptr<GenericMarker> createChordMarker (const juce::ValueTree& tree, MarkerTrack& lane);

    /** The marker-lane scale factor of the settings, read once a run (1 without settings). */
    static float getLaneScaleFactor();

    int getKeyIndex() const noexcept { return keyIndex; }
    int getTranspose() const noexcept { return transpose; }
    juce::Colour getDefaultChordColour() const noexcept { return defaultChordColour; }

    /** Rewrites the selected chords (all with wholeLane or no selection) to the simplification level of
        the settings and merges neighbours that become equal; one undo step with ownTransaction. */
    void SimplifyChords (bool ownTransaction, bool wholeLane);

    /** One chord name simplified to a level (0 major/minor, 1 triads, 2 sevenths, 3 all), the bass
        kept or not; the name unchanged (and a log line) for a quality the tables do not know. */
    static juce::String simplifyChordName (const juce::String& name, int level, bool showBass);

    //==============================================================================
    LaneKind getLaneKind() const override { return LaneKind::chords; }
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    juce::Font getMarkerFont (int size) const override;
    void setMarkerTree (juce::ValueTree markersTree, juce::UndoManager* undoManager) override;
    std::unique_ptr<GenericMarker> createDragCopy (const GenericMarker& source) override;
    void newObjectAdded (GenericMarker* marker) override;
    std::unique_ptr<MarkerEditControl> CreateMarkerEditor (MarkerTrack& lane) override;
    bool customiseMarkerEditor (MarkerEditControl& control) override;
    void tidyUpTimings (int snapMode, bool ownTransaction) override;
    void setMarkerTextAndColour (const juce::String& text, const juce::String& colour, GenericMarker& marker) override;
    void popupMenuResult (int result) override;
    void initNewMarker (juce::ValueTree& tree, float seconds) override;

    void keyChanged (const juce::String& realKey, int transposition, const juce::String& key) override;
    void transposeChanged (int pitchTranspose, int userTranspose, int octaveTranspose, bool pitchChangesTranspose) override;
    void notationFormatChanged (int format) override;

protected:
    /** Sounds the chord on the piano bar while it shows; an empty label stops the sounding chord. */
    virtual void playChord (const juce::String& label, int transposition);

private:
    void forEachChordMarker (const std::function<void (ChordMarker&)>& action);
    bool clickPlaysChords (const juce::MouseEvent& e) const;
    void tidyChordsOntoBeats (bool ownTransaction);

    juce::Colour defaultChordColour;
    int keyIndex = 0;
    int transpose = 0;
    ChordsDataModel* m_chordsModel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordMarkerTrack)
};
