#include "ui/tracks/SectionMarkerTrack.h"

#include "ui/look/AppLookAndFeel.h"

namespace
{
int nextInstanceNumber = 1;
}

SectionMarkerTrack::SectionMarkerTrack (juce::ValueTree sectionsTree, const juce::String& name, ViewAreaDataModel* viewArea,
                                        SnappingInterface* snapping, TransportModel*, MarkerFactory factory,
                                        const juce::String& kindName)
    : MarkerTrack (std::move (sectionsTree), name, viewArea, snapping, std::move (factory), AppLookAndFeel::sectionLaneColourId,
                   kindName, true, "Section " + juce::String (nextInstanceNumber++), "Analyzing Sections:")
{
}

SectionMarkerTrack::~SectionMarkerTrack() = default;
