#pragma once

#include "models/TransportModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BarTrack;

/** The pentagon in the lower part of the bar lane that marks the playhead; dragging it moves the
    playhead. Message thread only. */
class PlayheadMarker : public juce::Component,
                       public TransportModel::Listener
{
public:
    PlayheadMarker (TransportModel& transport, BarTrack& barTrack);
    ~PlayheadMarker() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void playheadTimeChanged (double time) override { moveTo (time); }

    /** Places the marker's centre at the time, through its transform. */
    void moveTo (double time);
    const juce::Path& getShape() const noexcept { return m_shape; }

private:
    TransportModel& m_transport;
    BarTrack& m_barTrack;
    juce::Path m_shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayheadMarker)
};
