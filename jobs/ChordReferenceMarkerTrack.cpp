/*
 * Creates a chord reference lane's own Tonal tree and a chords model on it.
 */
#include "jobs/ChordReferenceMarkerTrack.h"

#include "models/Identifiers.h"

ChordReferenceMarkerTrack::ChordReferenceMarkerTrack()
    : tonalTree (IDs::Tonal),
      chords (tonalTree)
{
}

ChordReferenceMarkerTrack::~ChordReferenceMarkerTrack() = default;
