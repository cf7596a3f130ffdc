#pragma once

#include "models/TransportModel.h"
#include "ui/tracks/MarkerTrack.h"

/** The section lane: contiguous sections over a section timings tree, showing the progress of the
    section analysis named after it ("Section 1" for the first section lane of a run). */
class SectionMarkerTrack : public MarkerTrack
{
public:
    /** The tree, the lane name, the view area, the snapping provider (the "Bars" model), the transport,
        the marker factory and the marker kind name; `initialise` then builds the markers. */
    SectionMarkerTrack (juce::ValueTree sectionsTree, const juce::String& name, ViewAreaDataModel* viewArea,
                        SnappingInterface* snapping, TransportModel* transport, MarkerFactory factory,
                        const juce::String& kindName);
    ~SectionMarkerTrack() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionMarkerTrack)
};
