/*
 * Checks the chord and key name helpers: reading a root letter into a pitch class or MIDI note,
 * naming keys from their index tables, transposing key and chord names, spelling notes to suit a
 * root, splitting and joining labels written root:quality(extensions)~modifier/bass, shortening
 * qualities, and small text and median helpers. Most tests loop over a table of cases and attach
 * the inputs to each failure message. Pitch classes run C = 0 to B = 11, with -1 for anything that
 * is not a note.
 */
#include "models/ChordNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

TEST (ChordNames, ParseChordRootHonoursStrictnessAndBadLetters)
{
    struct Case { const char* text; bool strict, badLetterIsNone; int expected; };

    // Cb wraps to 11 and B# to 0; lowercase and "BB" are read loosely; strict mode rejects "Am"
    // and "Ebm" yet trims " e "; H gives 0 unless badLetterIsNone.
    for (const auto& c : { Case { "Cb", false, false, 11 },  Case { "B#", false, false, 0 },
                           Case { "Ebm", false, false, 3 },  Case { "N", false, false, -1 },
                           Case { "X", false, false, -1 },   Case { "%", false, false, -1 },
                           Case { "am", false, false, 9 },   Case { "BB", false, false, 10 },
                           Case { "Am", true, false, -1 },   Case { " e ", true, true, 4 },
                           Case { "Ebm", true, true, -1 },   Case { "H", false, false, 0 },
                           Case { "H", false, true, -1 },    Case { "  \t", false, false, -1 },
                           Case { "", false, false, -1 } })
        EXPECT_EQ (parseChordRoot (c.text, c.strict, c.badLetterIsNone), c.expected)
            << c.text << " strict " << c.strict << " badLetterIsNone " << c.badLetterIsNone;

    EXPECT_EQ (parseChordRoot (nullptr, true, true), -1);
}

TEST (ChordNames, ChordRootPitchClassReadsAnOptionalOctaveAndStaysInTheMidiRange)
{
    struct Case { const char* text; int expected; };

    // Without an octave only the pitch class is returned; C4 is 60, C-1 is 0, G9 is 127; notes
    // outside 0 to 127, signs, trailing text and overlong digits give -1.
    for (const auto& c : { Case { "Bb", 10 },  Case { "Bb3", 58 }, Case { "G9", 127 },  Case { "G#9", -1 },
                           Case { "C4x", -1 }, Case { "C4", 60 },  Case { "A4", 69 },   Case { "C-1", 0 },
                           Case { "C-2", -1 }, Case { "Cb-1", 11 }, Case { "", -1 },    Case { "H4", -1 },
                           Case { "C+4", -1 }, Case { "C-", -1 },  Case { "C99999999999999999999", -1 },
                           Case { "N3", -1 }, Case { "C4611686018427387908", -1 } })
        EXPECT_EQ (chordRootPitchClass (c.text), c.expected) << c.text;
}

TEST (ChordNames, KeyNamesComeFromTheKeyNameTablesWhateverTheInputSpelling)
{
    // Indices 0 to 11 name major keys by pitch class and 12 to 23 minor keys, so 13 is C#m;
    // anything else gives "-".
    EXPECT_EQ (keyIndexToName (13), "C#m");
    EXPECT_EQ (keyIndexToName (10), "Bb");
    EXPECT_EQ (keyIndexToName (15), "Ebm");
    EXPECT_EQ (keyIndexToName (6), "Gb");

    for (auto outside : { -1, 24, INT_MIN, INT_MAX })
        EXPECT_EQ (keyIndexToName (outside), "-") << outside;

    struct Case { const char* key; int semitones; const char* expected; };

    // Shifts wrap modulo 12: Am by -100 adds 8, giving F minor; C by -37 adds 11, giving B; sharp
    // inputs come back in flat spelling.
    for (const auto& c : { Case { "Am", 3, "Cm" },    Case { "-", 5, "-" },      Case { "", 5, "-" },
                           Case { "A#", 0, "Bb" },    Case { "Ebm", 12, "Ebm" }, Case { "C", -1, "B" },
                           Case { "Am", -100, "Fm" }, Case { "C", -37, "B" },    Case { "N", 2, "-" },
                           Case { "D#m", 0, "Ebm" },  Case { "Gb", 1, "G" } })
        EXPECT_EQ (transposeKeyName (c.key, c.semitones), c.expected) << c.key << " by " << c.semitones;
}

TEST (ChordNames, TransposingAKeyByAnyShiftStaysInRange)
{
    // Transposes come unchecked from song files; the name must stay one of the 24 key names.
    for (auto semitones : { -36, -37, -48, -1000, INT_MIN, INT_MAX, 1000 })
    {
        const auto major = transposeKeyName ("C", semitones);
        const auto minor = transposeKeyName ("Am", semitones);
        // Whatever the shift, the major result is one of kFlatNames, the minor keeps its "m", and
        // its root is A (9) shifted by the wrapped amount.
        EXPECT_NE (std::find (kFlatNames.begin(), kFlatNames.end(), major), kFlatNames.end()) << semitones;
        EXPECT_EQ (minor.back(), 'm') << semitones;
        EXPECT_EQ (parseChordRoot (minor.c_str()), wrapPitchClass (wrapPitchClass (semitones) + 9)) << semitones;
    }
}

TEST (ChordNames, NotesAreSpelledTheWayTheirRootSpellsThem)
{
    struct Case { const char* root; int semitones; bool minorChord; const char* expected; };

    // The same interval is spelled by the root and mode: G plus 3 is Bb in minor but A# in major;
    // Db plus 10 gives Cb.
    for (const auto& c : { Case { "G", 3, true, "Bb" },  Case { "G", 3, false, "A#" }, Case { "Db", 10, false, "Cb" },
                           Case { "C#", 4, false, "E#" }, Case { "Cb", 5, false, "Fb" }, Case { "A", 10, true, "G" },
                           Case { "E", 11, false, "D#" }, Case { "F", 13, false, "Gb" } })
        EXPECT_STREQ (spellNoteInKey (c.root, c.semitones, c.minorChord), c.expected)
            << c.root << " + " << c.semitones << (c.minorChord ? " minor" : " major");

    // An unreadable root spells as an empty string and has no spelling row.
    EXPECT_STREQ (spellNoteInKey ("N", 3, false), "");
    EXPECT_EQ (findSpellingRow ("H"), nullptr);
}

TEST (ChordNames, TheKeySpellingTableChoosesSharpsOrFlatsPerKey)
{
    // Rows follow the key index order of keyIndexToName; columns are pitch classes.
    EXPECT_STREQ (kKeySpellings[6][11], "B");   // Gb major: B, not Cb
    EXPECT_STREQ (kKeySpellings[1][11], "Cb");  // Db major
    EXPECT_STREQ (kKeySpellings[15][3], "Eb");  // Eb minor: plain flats
    EXPECT_STREQ (kKeySpellings[13][1], "C#");  // C# minor
    EXPECT_STREQ (kKeySpellings[22][11], "Cb"); // Bb minor

    // Every registered root name must find its own row.
    for (const auto& entry : kSpellingRegistry)
        EXPECT_EQ (findSpellingRow (entry.rootName), entry.row) << entry.rootName;
}

TEST (ChordNames, SplitChordLabelSeparatesRootQualityExtensionsModifierAndBass)
{
    struct Case
    {
        const char* label;
        bool withList;
        const char* root, *quality, *modifier, *bass;
        std::vector<std::string> extensions;
    };

    // With a list, extensions leave the quality and the modifier comes back empty; without one,
    // they stay in the quality and the modifier is split off; a root with no valid bass gets "1",
    // "N" or empty text gives root "N" and empty bass, and text without a colon is all root.
    for (const auto& c : { Case { "Bb:min7(9,11)/b3", true, "Bb", "min7", "", "b3", { "9", "11" } },
                           Case { "Bb:min7(9,11)/b3", false, "Bb", "min7(9,11)", "", "b3", {} },
                           Case { "C:maj7(9)~x/3", true, "C", "maj7", "", "3", { "9" } },
                           Case { "C:maj7(9)~x/3", false, "C", "maj7(9)", "x", "3", {} },
                           Case { "C:maj7( 9 , b13", true, "C", "maj7", "", "1", { "9", "b13" } },
                           Case { "C:MAJ", false, "C", "maj", "", "1", {} },
                           Case { "N", true, "N", "", "", "", {} },
                           Case { "", true, "N", "", "", "", {} },
                           Case { "C", false, "C", "", "", "1", {} },
                           Case { "Cmaj7", false, "Cmaj7", "", "", "1", {} },
                           Case { "C:maj/3/5", false, "C", "maj", "", "1", {} },
                           Case { "C:maj/", false, "C", "maj", "", "1", {} },
                           Case { "C#x:min", false, "C#", "min", "", "1", {} },
                           Case { ":maj", false, "", "maj", "", "1", {} },
                           Case { "C:", false, "C", "", "", "1", {} },
                           Case { "E:7~a~b", false, "E", "7~a~b", "", "1", {} } })
    {
        // Prefilling every output with "junk" shows each one is overwritten, and the extension
        // list cleared, on every path.
        std::string root = "junk", quality = "junk", modifier = "junk", bass = "junk";
        std::vector<std::string> extensions { "junk" };
        splitChordLabel (c.label, root, quality, modifier, bass, c.withList ? &extensions : nullptr);

        EXPECT_EQ (root, c.root) << c.label;
        EXPECT_EQ (quality, c.quality) << c.label;
        EXPECT_EQ (modifier, c.modifier) << c.label;
        EXPECT_EQ (bass, c.bass) << c.label;

        if (c.withList)
        {
            EXPECT_EQ (extensions, c.extensions) << c.label;
        }
    }
}

TEST (ChordNames, JoinChordLabelWritesWhatSplitChordLabelReads)
{
    // Bass "1" and an empty extension list are left out of the joined label.
    EXPECT_EQ (joinChordLabel ("A", "min", "", "1", {}), "A:min");
    EXPECT_EQ (joinChordLabel ("A", "min", "", "5", {}), "A:min/5");
    EXPECT_EQ (joinChordLabel ("A", "min", "", "1", { "9", "11" }), "A:min(9,11)");
    EXPECT_EQ (joinChordLabel ("N", "", "", "", {}), "N");
    EXPECT_EQ (formatChordExtensions ({}), "");

    for (const auto* label : { "Bb:min7(9,11)/b3", "C:sus4~no5/5", "G:7(b9)", "F#", "D:min" })
    {
        std::string root, quality, modifier, bass;
        std::vector<std::string> extensions;
        splitChordLabel (label, root, quality, modifier, bass, &extensions);
        // These five labels must come back unchanged after a split and join.
        EXPECT_EQ (joinChordLabel (root, quality, modifier, bass, extensions), label);
    }
}

TEST (ChordNames, QualitiesShortenAndTellMajorFromMinor)
{
    struct Shortened { const char* quality, *expected; };

    // "min" is replaced everywhere, even inside parentheses; plain "maj" disappears and "maj7"
    // stays.
    for (const auto& c : { Shortened { "minmaj7", "mM7" }, Shortened { "maj", "" }, Shortened { "maj6", "6" },
                           Shortened { "min7", "m7" }, Shortened { "min", "m" }, Shortened { "maj7", "maj7" },
                           Shortened { "min(9,min)", "m(9,m)" } })
    {
        std::string quality = c.quality;
        shortenChordQuality (quality);
        EXPECT_EQ (quality, c.expected) << c.quality;
    }

    struct Mode { const char* quality; bool major; };

    // Qualities starting with m or dim count as minor; hdim7, aug, sus4, "d" and empty count as
    // major, as does null.
    for (const auto& c : { Mode { "", true },     Mode { "m", false },   Mode { "min", false }, Mode { "m7", false },
                           Mode { "mM7", false }, Mode { "dim", false }, Mode { "dim7", false }, Mode { "maj7", true },
                           Mode { "aug", true },  Mode { "sus4", true }, Mode { "hdim7", true }, Mode { "d", true } })
        EXPECT_EQ (isMajorQuality (c.quality), c.major) << c.quality;

    EXPECT_TRUE (isMajorQuality (nullptr));
}

TEST (ChordNames, TransposeChordNameMovesOnlyTheRootLetter)
{
    struct Case { const char* name; int semitones; const char* expected; };

    // Only the root moves; F# by 12 comes back as Gb and C# by 0 stays C#; lowercase, "N", "%" and
    // empty names are unchanged; INT_MIN wraps to a shift of 4, so G becomes B.
    for (const auto& c : { Case { "Bb:maj7", 2, "C:maj7" },  Case { "F#:min", 12, "Gb:min" }, Case { "N", 5, "N" },
                           Case { "c:maj", 1, "c:maj" },     Case { "C#", 12, "Db" },          Case { "C#", 0, "C#" },
                           Case { "E/3", -40, "C/3" },       Case { "Ab:7/b7", -1, "G:7/b7" },  Case { "%", 3, "%" },
                           Case { "", 3, "" },               Case { "Cb", 1, "C" },             Case { "G:min", INT_MIN, "B:min" } })
        EXPECT_EQ (transposeChordName (c.name, c.semitones), c.expected) << c.name << " by " << c.semitones;
}

TEST (ChordNames, TextHelpersTrimAndReplaceWithoutRescanning)
{
    // Spaces, tabs, carriage returns and newlines are trimmed from both ends.
    EXPECT_EQ (trimString (" \t b13 \n"), "b13");
    EXPECT_EQ (trimString (" \t\r\n"), "");
    EXPECT_EQ (trimString ("9"), "9");

    std::string text = "aXa";
    // Inserted text is not searched again, so replacing "a" with "aa" ends, and an empty pattern
    // changes nothing.
    replaceAll (text, "a", "aa");
    EXPECT_EQ (text, "aaXaa");

    text = "minmin";
    replaceAll (text, "min", "m");
    EXPECT_EQ (text, "mm");

    replaceAll (text, "", "x");
    EXPECT_EQ (text, "mm");
}

TEST (ChordNames, MedianTakesTheMiddleOrTheMeanOfTheTwoMiddleValues)
{
    std::vector<double> odd { 5, 1, 4, 2, 3 };
    // Five unsorted values give their middle, 3; four give the mean of the two middle values, 0.5
    // and 0.75.
    EXPECT_DOUBLE_EQ (median (odd.data(), 4, 5), 3.0);

    std::vector<double> even { 0.5, 0.25, 1.0, 0.75 };
    EXPECT_DOUBLE_EQ (median (even.data(), 3, 4), 0.625);

    std::vector<double> repeated { 2, 2, 9, 2 };
    EXPECT_DOUBLE_EQ (median (repeated.data(), 3, 4), 2.0);

    double single = 7.5;
    EXPECT_DOUBLE_EQ (median (&single, 0, 1), 7.5);
    // A null array with these arguments gives 0.
    EXPECT_DOUBLE_EQ (median (nullptr, -1, 0), 0.0);
}
