#include "ui/tracks/TimeSignatureMoveAction.h"

#include "models/Identifiers.h"
#include "models/TimeSignatureDataModel.h"
#include "ui/tracks/MarkerTrack.h"

TimeSignatureMoveAction::TimeSignatureMoveAction (BeatsDataModel* beats, TimeSignatureDataModel* timeSigs, MarkerTrack* lane,
                                                  float oldStart, float newStart, bool movesBar)
    : m_beats (beats), m_timeSigs (timeSigs), m_lane (lane), m_oldStart (oldStart), m_newStart (newStart), m_movesBar (movesBar)
{
}

juce::ValueTree TimeSignatureMoveAction::moveMarker (float from, float to, bool addedBar)
{
    auto marker = m_timeSigs->GetTree().getChild (m_timeSigs->GetIndexAt (from));

    if (! marker.isValid())
        return marker;

    marker.setProperty (IDs::addedBar, addedBar, nullptr);
    marker.setProperty (IDs::startTime, (double) to, nullptr);
    m_lane->markerMoved (marker, nullptr, from, to);

    // A signature dragged past another one keeps the markers in time order for the lookups.
    MarkerTrack::sortMarkersByStartTime (m_timeSigs->GetTree());
    return marker;
}

bool TimeSignatureMoveAction::perform()
{
    m_addedBarBeforeMove = (bool) m_timeSigs->GetTree().getChild (m_timeSigs->GetIndexAt (m_oldStart))[IDs::addedBar];
    const auto marker = moveMarker (m_oldStart, m_newStart, m_movesBar);

    if (! marker.isValid())
        return false;

    // The placement at the new start decided whether a bar line was inserted there.
    m_addedBarAfterMove = (bool) marker[IDs::addedBar];
    return true;
}

bool TimeSignatureMoveAction::undo()
{
    auto marker = moveMarker (m_newStart, m_oldStart, m_addedBarAfterMove);

    if (! marker.isValid())
        return false;

    // Back on its old bar line the signature knows again whether it brought that line: a detected bar
    // line must not become one that a later delete takes away.
    marker.setProperty (IDs::addedBar, m_addedBarBeforeMove, nullptr);
    return true;
}
