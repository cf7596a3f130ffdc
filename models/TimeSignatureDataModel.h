#pragma once

#include "models/ModelListenerList.h"
#include "models/TimeSignature.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <vector>

class BeatsDataModel;

/** The song's time signatures: "Marker" children of the song's "TimeSigs" tree, each starting on a bar
    line of the beats model and saying how many beats its bars have.

    A signature takes effect with the first bar line at or after its start and keeps its marker on that
    line ("barNumber" is the line's index, "startTime" its time). Markers lie in time order. Whoever
    edits the markers calls NotifyChanged afterwards, which is what re-announces the beats. Message
    thread only.
*/
class TimeSignatureDataModel : public juce::ValueTree::Listener
{
public:
    /** Told whenever the signatures change; undoManager is the one given to SetTree, else null. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void timeSignaturesChanged (const juce::ValueTree& timeSigsTree, juce::UndoManager* undoManager)
        {
            juce::ignoreUnused (timeSigsTree, undoManager);
        }
    };

    /** Starts with an empty "TimeSigs" tree of its own. */
    TimeSignatureDataModel();
    explicit TimeSignatureDataModel (juce::ValueTree timeSigsTree);
    ~TimeSignatureDataModel() override;

    /** The beats model whose bar lines and audio length the markers are anchored to (may be null). */
    void SetBeatsDataModel (BeatsDataModel* beatsModel) noexcept { m_beatsModel = beatsModel; }
    BeatsDataModel* GetBeatsDataModel() const noexcept { return m_beatsModel; }

    //==============================================================================
    // Lookups. Markers starting within markerTolerance of a time count as starting at it.

    /** The index of the marker in force at the time; 0 for times up to the first marker; without
        markers 0 for times up to 0 and -1 after. */
    int GetIndexAt (double time) const;

    /** The parsed signatures in marker order (each as the marker in force at its own start). */
    std::vector<TimeSignature> GetTimeSignatures() const;

    /** The signature in force at the time; 4/4 at bar 1 without markers. */
    TimeSignature GetTimeSignatureAt (double time) const;

    /** The numerator in force at the time; 4 without markers. */
    int GetBeatsPerBarAt (double time) const;

    /** Where the signature in force at the time ends: the next marker's start, else the audio length. */
    double GetEndTimeAt (double time) const;

    //==============================================================================
    // Changes.

    /** Overwrites the marker in force at the signature's start (no undo; no marker is added). */
    void SetTimeSignature (const TimeSignature& signature, bool notify);

    /** Drops the parsed list and tells every listener. */
    void NotifyChanged();

    /** Binds the model to a song's "TimeSigs" tree, corrects unusable marker texts and tells the listeners. */
    void SetTree (juce::ValueTree timeSigsTree, juce::UndoManager* undoManager);
    const juce::ValueTree& GetTree() const noexcept { return m_tree; }

    /** Puts every marker back on a bar line of the beats model: by its bar number, or on the line
        nearest its time. Markers whose bar or time no longer exists are removed. */
    void AnchorMarkersToBars (bool anchorByBarNumber, juce::UndoManager* undoManager);

    //==============================================================================
    /** Reads a marker. Unusable texts read safely: the numerator is clamped to 1..16, a denominator
        other than 2, 4, 8 or 16 reads as 4, and a missing or non-numeric part as 4. */
    static TimeSignature ParseMarker (const juce::ValueTree& marker);

    /** A new "Marker" tree holding the signature. */
    static juce::ValueTree CreateMarker (const TimeSignature& signature);

    /** "numerator/denominator". */
    static juce::String FormatTimeSignature (int numerator, int denominator);

    static constexpr std::array<int, 4> kAllowedDenominators { 2, 4, 8, 16 };
    static constexpr int kMaxNumerator = 16;
    static constexpr double markerTolerance = 0.00001;

    //==============================================================================
    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

private:
    void callListeners (juce::UndoManager* undoManager);

    // Edits of the markers made straight in the tree (undo, the lanes) must not leave a stale parse.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { m_cache.clear(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { m_cache.clear(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { m_cache.clear(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { m_cache.clear(); }

    juce::ValueTree m_tree;
    ModelListenerList<Listener> m_listeners;
    mutable std::vector<TimeSignature> m_cache; // empty: rebuild on the next request
    BeatsDataModel* m_beatsModel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeSignatureDataModel)
};
