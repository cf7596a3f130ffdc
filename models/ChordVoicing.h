#pragma once

#include <string>
#include <vector>

/** Turns a chord label into the notes the piano bar sounds: a bass note and a voicing of the chord's
    semitones above a root placed between E3 (52) and D#4 (63).

    The label reads  root [":" quality] ["(" degrees ")"] ["~" added and omitted degrees] ["/" bass];
    a degree is any number of "b" and "#" and a number 1 to 14 ("b9", "#11"), a "*" in front removes
    it, and the bass is a degree above the root. Pure functions, any thread.
*/
class ChordVoicing
{
public:
    /** The bass note first, then the chord's notes upwards; empty when the label names no root
        ("N", "%", "Am7" without a ":", ...). */
    static std::vector<int> notesForLabel (const std::string& label);

    /** Splits a quality into its base ("maj", "min", "sus4", ...) and its extension ("7", "maj9",
        "7b5", ...): the extension is the first of a fixed list found anywhere in it, the base the first
        of another list found in what stands before; "m" alone is "min", nothing is "maj". */
    static void splitChordQuality (const std::string& quality, std::string& base, std::string& extension);

    /** The semitones above the root of a degree text, moved by its accidentals and folded into
        0..23; -1 when the text holds no number 1 to 14. */
    static int degreePosition (const std::string& degree);
};
