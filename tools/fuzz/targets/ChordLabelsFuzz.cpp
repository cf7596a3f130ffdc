// Chord and key names as songs, label files and the user's typing give them.
#include "../FuzzSupport.h"

#include "models/ChordNames.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::silenceLog(), true);
    juce::ignoreUnused (quiet);
    if (size < 1)
        return 0;

    // The first byte becomes a signed semitone offset from -128 to 127 for the two transpose
    // calls, so both directions and large intervals are tried.
    const auto semitones = (int) (int8_t) data[0];
    // The label keeps every remaining byte, including zero bytes; calls given label.c_str() below
    // see only the text up to the first zero byte.
    const std::string label (reinterpret_cast<const char*> (data + 1), size - 1);

    std::string root, quality, modifier, bass;
    std::vector<std::string> extensions;
    // Splitting and then joining the same parts exercises both directions of the label format on
    // identical input.
    splitChordLabel (label, root, quality, modifier, bass, &extensions);
    juce::ignoreUnused (joinChordLabel (root, quality, modifier, bass, extensions), formatChordExtensions (extensions));

    juce::ignoreUnused (chordRootPitchClass (label), parseChordRoot (label.c_str()), parseChordRoot (label.c_str(), true, true),
                        transposeChordName (label, semitones), transposeKeyName (label, semitones),
                        isMajorQuality (label.c_str()), findSpellingRow (label), trimString (label));

    auto shortened = label;
    shortenChordQuality (shortened);
    return 0;
}
