/*
 * Trims white space from both ends of a string in place.
 */
#include "jobs/ExtraMarkerTrack.h"

void trimInPlace (std::string& text)
{
    constexpr const char* whiteSpace = " \t\n\v\f\r";

    const auto last = text.find_last_not_of (whiteSpace);
    if (last == std::string::npos)
    {
        text.clear();
        return;
    }

    // The end goes first because erasing the front would shift the index held in last; e.g. "  ab
    // \n" becomes "  ab", then "ab".
    text.erase (last + 1);
    text.erase (0, text.find_first_not_of (whiteSpace));
}
