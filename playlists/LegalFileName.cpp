/*
 * Strips forbidden characters from a name and, when still too long, cuts it to 128 characters
 * while keeping a short extension.
 */
#include "playlists/LegalFileName.h"

juce::String makeLegalFileName (const juce::String& name)
{
    constexpr int maxLength = 128;
    constexpr int maxExtensionLength = 12;

    auto legal = name.removeCharacters ("#@:<>*^|?\\/\"");
    if (legal.length() <= maxLength)
        return legal;

    const auto dot = legal.lastIndexOfChar ('.');
    // E.g. 200 characters ending ".mp3": the dot at 196 is within the last 12, giving 124
    // characters plus ".mp3".
    if (dot >= 0 && dot >= legal.length() - maxExtensionLength)
    {
        const auto extension = legal.substring (dot);
        return legal.substring (0, maxLength - extension.length()) + extension;
    }

    return legal.substring (0, maxLength);
}
