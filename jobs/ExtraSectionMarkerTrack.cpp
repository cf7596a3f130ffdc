/*
 * Creates a section reference lane's own Sections tree and a sections model on it.
 */
#include "jobs/ExtraSectionMarkerTrack.h"

#include "models/Identifiers.h"

ExtraSectionMarkerTrack::ExtraSectionMarkerTrack()
    : sectionsTree (IDs::Sections),
      sections (sectionsTree)
{
}

ExtraSectionMarkerTrack::~ExtraSectionMarkerTrack() = default;
