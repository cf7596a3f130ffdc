/*
 * Builds the marker font by passing the requested height to setMarkerTrackFont.
 */
#include "ui/tracks/MarkerTrackBase.h"

#include "ui/look/AppLookAndFeel.h"

juce::Font MarkerTrackBase::getMarkerFont (int height) const
{
    return setMarkerTrackFont (height);
}
