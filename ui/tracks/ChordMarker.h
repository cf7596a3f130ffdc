#pragma once

#include "ui/tracks/GenericMarker.h"

class ChordMarkerTrack;

/** One chord box of the chord lane. The written chord stays in "markerText"; the box shows it
    transposed and spelled for the lane's key and notation (`displayText`, derived, never stored),
    stacked on up to three lines when the box is narrow. Message thread only.
*/
class ChordMarker : public GenericMarker
{
public:
    ChordMarker (const juce::ValueTree& markerTree, MarkerTrack* owner);
    /** A drag copy, with the chord fields of the source. */
    explicit ChordMarker (const ChordMarker& source);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void setText (const juce::String& text, juce::UndoManager* undoManager) override;
    juce::String getText() const override { return displayText; }
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification) override;
    void updateBounds (juce::Rectangle<int> laneArea, bool positions, bool texts) override;

    /** Recomputes `displayText` for the key index; `changed` when it differs. */
    void updateDisplayText (int keyIndex);

    /** The written chord moved by `transpose`, spelled for the key in the notation. */
    juce::String makeLabel (int keyIndex, bool multiLine) const;

    int transpose = 0;           // semitones, kept equal to the lane's
    juce::String displayText;    // the label as shown, in the chord face's code points
    int notationFormat = 0;      // ChordNotationFormat

private:
    int ownerKeyIndex() const;

    JUCE_LEAK_DETECTOR (ChordMarker)
};
