#pragma once

#include "models/TransportModel.h"
#include "models/ViewAreaDataModel.h"
#include "ui/tracks/BarTrack.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The transparent layer over the lane column and the waveform that draws what crosses every lane:
    the selection being dragged, the loop region with its shading and edges, a dashed line where
    playback last started, the playhead and the bar lane's drag reference line. It takes no mouse
    clicks, and a moving line repaints only the narrow bands it leaves and enters.
    Message thread only.
*/
class waveOverlay : public juce::Component,
                    public TransportModel::Listener,
                    public ViewAreaDataModel::Listener,
                    public BarTrack::Listener
{
public:
    /** A 2-px line: the playhead's rectangle is in whole-song pixels, the drag line's in overlay pixels. */
    struct LineMarker
    {
        juce::Rectangle<float> bounds;
        double position = -1.0;
        bool visible = false;
    };

    waveOverlay (ViewAreaDataModel* viewArea, TransportModel* transport, BarTrack* barTrack);
    ~waveOverlay() override;

    /** The whole-song pixel of a time: t × width / visible length (0 without a width or a length). */
    double wholeSongX (double time) const;
    /** The view start in whole-song pixels. */
    double viewStartX() const { return wholeSongX (m_viewArea->visibleRange.get().getStart()); }

    /** The area a playhead line at whole-song x covers, in overlay pixels, clipped to the overlay. */
    juce::Rectangle<int> playheadArea (double x) const;
    /** The drag line's area grown by a pixel, clipped to the overlay. */
    juce::Rectangle<int> dragLineArea() const;

    void movePlayheadLine (double x);
    void moveDragLine (double x);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void playheadTimeChanged (double time) override;
    void lastPlayheadStartTimeChanged (double time) override;
    void loopInnerRegionChanged (juce::Range<float>) override { repaint(); }
    void loopRegionChanged (juce::Range<float>) override { repaint(); }
    void selectedRangeChanged (juce::Range<float>) override { repaint(); }
    void loopingChanged (bool isLooping) override;
    void visibleRangeChanged (juce::Range<double> range) override;
    void zoomRefPointChanged (ViewAreaDataModel::ZoomRefPoint) override { repaint(); }
    void dragReferenceChanged (int visible, double seconds) override;

    //==============================================================================
    // Read by the work area's mouse handling and the tests.
    LineMarker m_playheadLine;
    LineMarker m_dragLine;
    double m_lastStartTime = 0.0;
    bool m_showLoop = false;
    /** Every area asked to repaint since the tests last cleared it (whole repaints are the full bounds). */
    std::vector<juce::Rectangle<int>> m_repaintedAreas;

private:
    void repaintArea (juce::Rectangle<int> area);
    void repaintAll();
    int barLaneHeight() const;

    ViewAreaDataModel* m_viewArea;
    TransportModel* m_transport;
    BarTrack* m_barTrack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (waveOverlay)
};
