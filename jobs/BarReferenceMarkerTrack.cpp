/*
 * Builds a bars reference lane's own models: an empty Beats tree with a beats model on it, and a
 * time-signature model seeded with one 4/4 marker at 0 s, the two models then linked to each
 * other.
 */
#include "jobs/BarReferenceMarkerTrack.h"

#include "models/Identifiers.h"

BarReferenceMarkerTrack::BarReferenceMarkerTrack()
    : beatsTree (IDs::Beats),
      timeSignatures (juce::ValueTree (IDs::TimeSigs)),
      beats (beatsTree)
{
    auto fourFour = juce::ValueTree (IDs::Marker, { { IDs::markerText, "4" },
                                                    { IDs::startTime, 0.0 },
                                                    { IDs::endTime, 0.0 },
                                                    { IDs::addedBar, false },
                                                    { IDs::barNumber, 0 } });
    auto timeSigsTree = timeSignatures.GetTree();
    // No undo manager, since this tree belongs only to the lane and not to the song's history.
    timeSigsTree.appendChild (fourFour, nullptr);

    timeSignatures.SetBeatsDataModel (&beats);
    beats.SetTimeSignatureDataModel (&timeSignatures);
}

BarReferenceMarkerTrack::~BarReferenceMarkerTrack() = default;
