#pragma once

#include "document/KeyTrainerDataModel.h"
#include "document/PhraseTrainerDataModel.h"
#include "models/BeatsDataModel.h"
#include "models/TransportModel.h"
#include "models/ViewAreaDataModel.h"
#include "ui/tracks/LoopCenterMarker.h"
#include "ui/tracks/LoopPointMarker.h"

/** The loop-region overlay of the bar lane: the transport's inner loop (start, end and body) and its
    loop region (an edge at each end and a span on each side) as handles that move the loop's edges,
    or the whole loop, with the mouse. The body carries the practice tools' counters in a badge.

    The overlay never moves its handles during a drag: the transport's notifications do. It takes no
    clicks itself; its handles do. Message thread only.
*/
class LoopPointsMarker : public juce::Component,
                         public TransportModel::Listener,
                         public ViewAreaDataModel::Listener,
                         public KeyTrainerDataModel::Listener,
                         public PhraseTrainerDataModel::Listener
{
public:
    /** The undo manager may be null: the drags are then not undoable. */
    LoopPointsMarker (TransportModel& transport, BeatsDataModel& beats, juce::Colour innerColour, juce::Colour loopColour,
                      ViewAreaDataModel& viewArea, PhraseTrainerDataModel& phraseTrainer, KeyTrainerDataModel& keyTrainer,
                      juce::UndoManager* undoManager = nullptr);
    ~LoopPointsMarker() override;

    /** Begins a drag of one of the overlay's handles (also called by the work area's own gestures). */
    void markerPressed (BaseMarker& handle, const juce::MouseEvent& e);
    /** Applies the drag of that handle at the event's position; snap unless Shift is held. */
    void markerDragged (BaseMarker& handle, const juce::MouseEvent& e, bool snap);

    void updateInnerHandles (float start, float end);
    void updateLoopHandles (float start, float end);
    void updateInfoText();

    void setVisible (bool shouldBeVisible) override;
    void resized() override;

    //==============================================================================
    /** The practice counters' text for the badge; empty when nothing counts. */
    juce::String makeInfoText() const;
    /** Tempo steps from start to end by increment, as the phrase trainer walks them (1..999). */
    static int countTempoSteps (float startBpm, float endBpm, float incBpm);

    float timeToX (double t) const;
    double timeAtPixel (int pixel) const;

    // The handles, bottom to top as stacked: inner span, outer spans, loop edges, inner edges.
    LoopCenterMarker m_innerSpan, m_startSpan, m_endSpan;
    LoopPointMarker m_loopStart, m_loopEnd, m_innerStart, m_innerEnd;

    //==============================================================================
    void transportTreeLoaded (juce::ValueTree) override;
    void loopInnerRegionChanged (juce::Range<float> region) override;
    void loopRegionChanged (juce::Range<float> region) override;
    void loopingChanged (bool) override { repaint(); }
    void looperNumRepeatsChanged (int) override { updateInfoText(); }
    void looperCurrentLoopChanged (int) override { updateInfoText(); }
    void visibleRangeChanged (juce::Range<double>) override;
    void keyTrainerEnabledChanged (bool) override { updateInfoText(); }
    void keyTrainerPropertyChanged (juce::ValueTree&, const juce::Identifier&) override { updateInfoText(); }
    void phraseTrainerEnabledChanged (bool) override { updateInfoText(); }
    void phraseTrainerPropertyChanged (juce::ValueTree&, const juce::Identifier&) override { updateInfoText(); }
    void trainerProgressChanged() override { updateInfoText(); }

private:
    double timeAt (const juce::MouseEvent& e);
    void placeEdge (LoopPointMarker& handle, float t);
    void stackInnerEdges();
    /** The drag steps for one handle at time t0. */
    void dragTo (BaseMarker& handle, double t0, bool snap);

    TransportModel& m_transport;
    BeatsDataModel& m_beats;
    ViewAreaDataModel& m_viewArea;
    PhraseTrainerDataModel& m_phraseTrainer;
    KeyTrainerDataModel& m_keyTrainer;
    juce::Range<float> m_dragInner, m_dragLoop;
    juce::UndoManager* m_undoManager;
    double m_pressTime = 0.0;
    bool m_linked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopPointsMarker)
};
