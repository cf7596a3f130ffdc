#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

/** A reference lane: a second set of beats, chords or sections shown beside the song's own.

    It owns its own tree, data model and lane component, so nothing it shows touches the song's
    models. The work area keeps it through a shared pointer (as may the run that fills it) and shows
    the component `getTrack` returns. Message thread only.
*/
class ExtraMarkerTrack
{
public:
    /** The lane component the work area adds to itself (a marker lane or a bars lane). */
    virtual juce::Component* getTrack() = 0;

    virtual ~ExtraMarkerTrack() = default;
};

/** Removes the leading and trailing white space (blank, tab, line feed, vertical tab, form feed,
    carriage return) of the text in place, keeping everything between. */
void trimInPlace (std::string& text);
