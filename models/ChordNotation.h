#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <string_view>

/** How chord lanes write chords: the three notations and the display text in the chord-symbol font.

    The display text is a sequence of code points of that font. All code points it uses are the
    constants and tables below, and nowhere else, so that a font can be paired with them in one place.
*/

/** The notation a chord lane shows; any other value is read as normal notation. */
enum ChordNotationFormat : int
{
    normalNotation = 0,    // chord letters spelled in the key
    nashvilleNotation = 1, // scale degrees of the key
    romanNotation = 2      // upper case for major-like chords, lower case for minor-like
};

inline constexpr std::array<const char*, 3> kChordNotationMenuTexts { "Normal Notation", "Nashville Notation",
                                                                      "Roman Notation" };

//==============================================================================
/** Code points with a fixed meaning in the display text. */
namespace ChordGlyphs
{
    inline constexpr juce::juce_wchar flat = 168;
    inline constexpr juce::juce_wchar sharp = 169;
    inline constexpr juce::juce_wchar noChord = 181; // root "N" or "X"
    inline constexpr juce::juce_wchar repeat = 163;  // root "%"
    inline constexpr juce::juce_wchar slash = 63;    // before the bass
    inline constexpr juce::juce_wchar lineBreak = 10;
    inline constexpr juce::juce_wchar plainFive = 53; // power chord in Nashville notation
    inline constexpr juce::juce_wchar raisedFive = 220;
} // namespace ChordGlyphs

/** A piece of label text and the code point that shows it. */
struct ChordGlyph
{
    std::string_view text;
    juce::juce_wchar code;
};

/** Degree digits of Nashville roots and basses, in lookup order ("9" shares the code of "8"). */
inline constexpr std::array<ChordGlyph, 9> kNashvilleDigitGlyphs { {
    { "1", 185 }, { "2", 217 }, { "3", 218 }, { "4", 219 }, { "5", 220 },
    { "6", 221 }, { "7", 222 }, { "8", 223 }, { "9", 223 },
} };

/** Leading quality words per notation, in lookup order. */
inline constexpr std::array<ChordGlyph, 7> kQualityGlyphsNormal { {
    { "min", 109 }, { "dim", 186 }, { "aug", 38 }, { "o", 176 }, { "m", 109 }, { "1", 185 }, { "5", 220 },
} };

inline constexpr std::array<ChordGlyph, 5> kQualityGlyphsNashville { {
    { "min", 338 }, { "dim", 186 }, { "aug", 38 }, { "o", 176 }, { "m", 338 },
} };

inline constexpr std::array<ChordGlyph, 5> kQualityGlyphsRoman { {
    { "min", 166 }, { "dim", 186 }, { "aug", 38 }, { "o", 176 }, { "m", 166 },
} };

/** Quality fragments after the leading word, in lookup order, for normal and Roman notation. */
inline constexpr std::array<ChordGlyph, 11> kExtensionGlyphs { {
    { "maj6", 221 }, { "maj", 44 }, { "M", 179 }, { "alt", 161 }, { "add", 39 }, { "sus", 8220 },
    { "omit", 59 }, { "69", 37 }, { "x", 120 }, { "bb", 187 }, { "+", 38 },
} };

/** The same for Nashville notation: another "maj", and no "69". */
inline constexpr std::array<ChordGlyph, 10> kExtensionGlyphsNashville { {
    { "maj6", 221 }, { "maj", 94 }, { "M", 179 }, { "alt", 161 }, { "add", 39 }, { "sus", 8220 },
    { "omit", 59 }, { "x", 120 }, { "bb", 187 }, { "+", 38 },
} };

/** Characters left out when a quality is shown. */
inline constexpr std::string_view kDroppedQualityChars = ",.";

//==============================================================================
/** The display text of a chord label: respelled for the key (0..23; anything else is read as C
    major) and written in the chord-symbol font's code points in the given notation. The root is
    not moved; transposing is transposeChordName's job. With twoLines the quality's tail and the
    bass go onto lines of their own.

    Never fails: a label whose root cannot be read comes back as it is, unknown quality text is
    shown as written, and so is a bass that is no degree.
*/
juce::String TransposeChordLabel (const juce::String& label, int keyIndex, int notationFormat, bool twoLines);

//==============================================================================
/** The display text as the program's own chord typeface shows it: the code points above that have a
    meaning of their own become the Unicode text drawn for them (U+266D for the flat, "N.C." for no
    chord, ...); every other character stays. */
juce::String ChordGlyphsToFontText (const juce::String& displayText);
