#pragma once

#include "models/TransportModel.h"
#include "models/ViewAreaDataModel.h"
#include "ui/workspace/OverviewLens.h"
#include "ui/workspace/RegionMarkerBase.h"

#include <optional>

/** The overview strip's lens layer: it covers the strip, shades what lies outside the visible range
    and turns drags of the lens into new visible ranges. While a drag is under way the view stops
    following the playhead; following comes back when the playhead is in view again or the play
    state changes. Clicks outside the lens's handles fall through to the strip. Message thread only.
*/
class RegionMarker : public juce::Component,
                     public RegionMarkerBase,
                     public ViewAreaDataModel::Listener,
                     public TransportModel::Listener
{
public:
    /** The lens handle a gesture started on. */
    enum class Handle
    {
        leftEdge,
        rightEdge,
        centre,
        other
    };

    /** Pixels left and right of the song in the marker (the lens's edge width). */
    static constexpr int margin = 8;

    RegionMarker (ViewAreaDataModel& viewArea, TransportModel& transport);
    ~RegionMarker() override;

    /** Places the lens over the range (seconds). */
    void updateLens (juce::Range<double> range);

    /** The visible range a drag of the handle asks for, with the mouse at mouseX after a press at downX
        (both in marker pixels); none while the song or the marker has no length. */
    static std::optional<juce::Range<double>> dragRange (Handle handle, juce::Range<double> total, int innerWidth,
                                                         juce::Range<double> rangeAtDown, float downX, float mouseX,
                                                         int savedAutoScroll);

    Handle handleOf (const BaseMarker& marker) const;

    //==============================================================================
    void handleDown (BaseMarker& handle, const juce::MouseEvent& e) override;
    void handleDrag (BaseMarker& handle, const juce::MouseEvent& e) override;
    void handleUp (BaseMarker& handle, const juce::MouseEvent& e) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override { lookAndFeelChanged(); }

    void totalRangeChanged (juce::Range<double> range) override;
    void visibleRangeChanged (juce::Range<double> range) override;
    void autoScrollTypeChanged (ViewAreaDataModel::AutoScrollType type) override;
    void playheadTimeChanged (double time) override;
    void playStateChanged (TransportModel::PlayState state) override;

    //==============================================================================
    OverviewLens lens;
    int innerWidth = 0;
    bool dragging = false;
    bool autoScrollSaved = false;
    int savedAutoScroll = 0;
    juce::Range<double> rangeAtDown;
    float downX = 0.0f;
    /** The lens's start and end x as last placed. */
    float lensStartX = 0.0f, lensEndX = 0.0f;

private:
    void restoreAutoScroll();

    ViewAreaDataModel& viewArea;
    TransportModel& transport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegionMarker)
};
