#pragma once

#include "models/BeatsDataModel.h"
#include "models/TransportModel.h"
#include "models/ViewAreaDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BarTrack;

/** Draws the bar lines and, with the grid shown, the beat and sub-beat lines of the visible range
    over a lane or the waveform. It thins its bar lines as the bar lane thins its labels and takes
    the bar lane's editing-mode colour. Not a component: its owner calls drawBarLines from paint.
    Message thread only.
*/
class BarLineDrawer : public TransportModel::Listener,
                      public ViewAreaDataModel::Listener,
                      public BeatsDataModel::Listener
{
public:
    BarLineDrawer (juce::Component& owner, BarTrack* barTrack, ViewAreaDataModel& viewArea,
                   TransportModel& transport, BeatsDataModel& beats);
    ~BarLineDrawer() override;

    /** One vertical line, in the owner's coordinates before the shift by the visible start. */
    struct Line
    {
        enum Kind { bar, beat, fine };
        float x;
        Kind kind;
        bool operator== (const Line&) const = default;
    };

    /** The lines of the visible range for an owner of the given width. */
    std::vector<Line> collectLines (int width) const;
    void drawBarLines (juce::Graphics& g);

    void visibleRangeChanged (juce::Range<double>) override { m_owner.repaint(); }
    void zoomRefPointChanged (ViewAreaDataModel::ZoomRefPoint) override { m_owner.repaint(); }
    void beatTimingsChanged (std::shared_ptr<const BeatTimings>, bool, bool) override { m_owner.repaint(); }
    void snappingChanged (SnappingValue value) override;
    void showGridChanged (bool show) override;

    int m_snapping = 2;
    int m_autoSnapping = 1;
    int m_showGrid = 1;

private:
    juce::Component& m_owner;
    BarTrack* m_barTrack;
    ViewAreaDataModel& m_viewArea;
    TransportModel& m_transport;
    BeatsDataModel& m_beats;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarLineDrawer)
};
