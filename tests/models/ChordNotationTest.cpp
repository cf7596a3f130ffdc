/*
 * Checks TransposeChordLabel, which turns a chord label such as "Bb:min7" into display text for a
 * key index, a notation number and a one- or two-line layout. Expected texts are written as code
 * point lists and built by glyphs. codePoints turns both the result and the expectation into
 * space-separated decimal numbers, so a mismatch names the differing glyph instead of printing
 * unreadable characters. Each Case row goes through expectDisplays, which tags a failure with its
 * label, key, notation and layout. The suites cover quality words, line breaks, key spelling,
 * no-chord and repeat labels, unreadable parts, very long labels and modifiers outside ASCII.
 */
#include "models/ChordNotation.h"

#include <gtest/gtest.h>

namespace
{
/** A display text from its code points; printable ones may be written as characters. */
juce::String glyphs (std::initializer_list<juce::juce_wchar> codes)
{
    // Appends each code point as its own one-character string, so a code point outside ASCII stays
    // a single character of the result and the lengths of expected and actual text can be compared
    // directly.
    juce::String text;

    for (auto c : codes)
        text += juce::String::charToString (c);

    return text;
}

/** Code points spelled out, so that a failing comparison shows which glyph differs. */
std::string codePoints (const juce::String& text)
{
    juce::StringArray codes;

    // Walks by code point rather than by byte, so a character outside ASCII appears as one number.
    // An empty text gives an empty string.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        codes.add (juce::String ((int) p.getAndAdvance()));

    return codes.joinIntoString (" ").toStdString();
}

// One row of expectations: the label, the key index and the notation number passed straight to
// TransposeChordLabel, whether the display is split into two lines, and the expected code points.
struct Case
{
    const char* label;
    int key, notation;
    bool twoLines;
    std::initializer_list<juce::juce_wchar> expected;
};

void expectDisplays (std::initializer_list<Case> cases)
{
    // Each row is checked with EXPECT rather than ASSERT, so a failing row is reported and the
    // remaining rows still run.
    for (const auto& c : cases)
        EXPECT_EQ (codePoints (TransposeChordLabel (c.label, c.key, c.notation, c.twoLines)), codePoints (glyphs (c.expected)))
            << c.label << " in key " << c.key << ", notation " << c.notation << (c.twoLines ? ", two lines" : "");
}
} // namespace

TEST (ChordNotation, WorkedExamplesRenderInAllThreeNotations)
{
    // Key 21 for "A:min/b7" is the index KeyNameToIndex gives for Am, and the bass degree b7 above
    // A is G. The key can also respell a root: B in key 1 is written on the letter C.
    expectDisplays ({
        { "Bb:min7", 3, normalNotation, false, { 'B', 168, 'm', '7' } },
        { "Bb:min7", 3, nashvilleNotation, false, { 220, 338, '7' } },
        { "Bb:min7", 3, romanNotation, false, { 'v', '7' } },
        { "G:maj7/3", 0, normalNotation, false, { 'G', 44, '7', 63, 'B' } },
        { "G:maj7/3", 0, nashvilleNotation, false, { 220, 94, '7', 63, 222 } },
        { "G:maj7/3", 0, romanNotation, false, { 'V', 44, '7', 63, 'V', 'I', 'I' } },
        { "A:min/b7", 21, normalNotation, false, { 'A', 'm', 63, 'G' } },
        { "A:min/b7", 21, nashvilleNotation, false, { 185, 338, 63, 168, 222 } },
        { "D:7(b9,#11)", 7, normalNotation, false, { 'D', '7', '(', 'b', '9', '#', '1', '1', ')' } },
        { "G:min/b3", 0, normalNotation, false, { 'G', 'm', 63, 'B', 168 } },
        { "B:maj", 1, normalNotation, false, { 'C', 168, 44 } },
        { "C:sus47", 0, normalNotation, false, { 'C', '7', 8220, '4' } },
    });
}

TEST (ChordNotation, QualityWordsFollowTheirExceptions)
{
    // Each row pins a quality word that is not shown letter by letter. For example "C:69"
    // collapses to one glyph after the root in normal notation but stays as the digits 6 and 9 in
    // Nashville notation, while "C:11" keeps its digits.
    expectDisplays ({
        { "C:5", 0, normalNotation, false, { 'C', 220 } },
        { "C:5", 0, nashvilleNotation, false, { 185, '5' } },
        { "C:5", 0, romanNotation, false, { 'I', 220 } },
        { "C:1", 0, normalNotation, false, { 'C', 185 } },
        { "C:11", 0, normalNotation, false, { 'C', '1', '1' } },
        { "C:13(#11)", 0, normalNotation, false, { 'C', '1', '3', '(', '#', '1', '1', ')' } },
        { "C:omit3", 0, normalNotation, false, { 'C', 59, '3' } },
        { "C:o7", 0, normalNotation, false, { 'C', 176, '7' } },
        { "C:maj6", 0, normalNotation, false, { 'C', 221 } },
        { "C:69", 0, normalNotation, false, { 'C', 37 } },
        { "C:69", 0, nashvilleNotation, false, { 185, '6', '9' } },
        { "C:dim7", 0, romanNotation, false, { 'i', 186, '7' } },
        { "C:aug", 0, romanNotation, false, { 'I', 38 } },
        { "C:min7", 0, romanNotation, false, { 'i', '7' } },
        { "C:7(b9.#9)", 0, normalNotation, false, { 'C', '7', '(', 'b', '9', '#', '9', ')' } },
        { "C:7~alt", 0, normalNotation, false, { 'C', '7', 161 } },
        { "Bb:7", 0, romanNotation, false, { 168, 'V', 'I', 'I', '7' } },
        { "F#:min", 0, nashvilleNotation, false, { 169, 219, 338 } },
    });
}

TEST (ChordNotation, TwoLinesBreakOnlyWhereSomethingFollows)
{
    // Code 10 is the line break. "E:min" has nothing after its quality and gets none, "E:min7"
    // breaks before the 7, and a bass part adds a break of its own before it.
    expectDisplays ({
        { "E:min", 4, normalNotation, true, { 'E', 'm' } },
        { "E:min7", 4, normalNotation, true, { 'E', 'm', 10, '7' } },
        { "E:min7/b3", 4, normalNotation, true, { 'E', 'm', 10, '7', 10, 63, 'G' } },
        { "E/5", 4, normalNotation, true, { 'E', 10, 63, 'B' } },
    });
}

TEST (ChordNotation, TheKeyDecidesTheSpellingAndBadKeysReadAsC)
{
    // Keys -1 and 24 spell "A#:min" exactly as key 0 does. Key 24 in Nashville notation gives G
    // the same glyph that key 0 gives it. An unknown notation number, 7, gives the plain letter
    // root.
    expectDisplays ({
        { "C#:maj", 1, normalNotation, false, { 'D', 168, 44 } },
        { "C#:maj", 2, normalNotation, false, { 'C', 169, 44 } },
        { "Gb", 6, normalNotation, false, { 'G', 168 } },
        { "F#", 4, normalNotation, false, { 'F', 169 } },
        { "A#:min", -1, normalNotation, false, { 'B', 168, 'm' } },
        { "A#:min", 24, normalNotation, false, { 'B', 168, 'm' } },
        { "G", 24, nashvilleNotation, false, { 220 } },
        { "G", 0, 7, false, { 'G' } },
    });
}

TEST (ChordNotation, NoChordRepeatAndUnreadableLabels)
{
    // A repeat label drops whatever follows it, while a no-chord label keeps its quality and bass
    // text. A bass that cannot be read as a degree, such as "q" or "15", is shown as written. A
    // long run of flats still renders to four glyphs.
    expectDisplays ({
        { "N", 0, normalNotation, false, { 181 } },
        { "X", 0, nashvilleNotation, false, { 181 } },
        { "%", 0, normalNotation, false, { 163 } },
        { "%:min/3", 0, romanNotation, false, { 163 } },
        { "X:min/3", 0, normalNotation, false, { 181, 'm', 63, '3' } },
        { "C:maj/q", 0, normalNotation, false, { 'C', 44, 63, 'q' } },
        { "C/15", 0, normalNotation, false, { 'C', 63, '1', '5' } },
        { "C/bbbbbbbbbbbbbbbbbbbb3", 0, nashvilleNotation, false, { 185, 63, 168, 221 } },
    });

    // These labels lack a readable root-and-quality form, having no colon with a quality word, an
    // empty root, or a root letter outside A to G. They come back as given instead of being
    // rendered.
    for (const auto* unchanged : { "Cmaj7", ":maj", "H:min" })
        EXPECT_EQ (TransposeChordLabel (unchanged, 0, normalNotation, false), juce::String (unchanged)) << unchanged;
}

TEST (ChordNotation, LongLabelsAreShownWhole)
{
    // Labels come from song files; nothing limits how long they are.
    const auto modifier = juce::String::repeatedString ("q", 5000);
    // The expected length counts one glyph for the root, one for the 7, the 5000 modifier
    // characters and two glyphs for the bass part above C. The '~' itself is not shown, and
    // nothing is cut.
    const auto display = TransposeChordLabel ("C:7~" + modifier + "/5", 0, normalNotation, false);

    EXPECT_EQ (display.length(), 1 + 1 + 5000 + 2);
    EXPECT_TRUE (display.endsWith (glyphs ({ 'q', 63, 'G' })));
}

TEST (ChordNotation, ModifiersKeepCharactersOutsideAscii)
{
    // The label must be decoded from UTF-8 before the call. The modifier after '~' then comes back
    // as its single code point rather than as separate bytes.
    EXPECT_EQ (TransposeChordLabel (juce::String::fromUTF8 ("C:maj~\xc3\xbc"), 0, normalNotation, false),
               glyphs ({ 'C', 44, 0xfc }));
    EXPECT_EQ (TransposeChordLabel (juce::String::fromUTF8 ("D:min~\xe2\x99\xaf"), 2, normalNotation, false),
               glyphs ({ 'D', 'm', 0x266f }));
}
