/*
 * Checks ChordVoicing, which turns chord labels into MIDI note numbers and splits quality words.
 * notesForLabel returns a bass note followed by the chord tones stacked on a root placed between
 * 52 and 63. Without a slash, the bass is that root an octave lower. Labels it cannot read give an
 * empty list. splitChordQuality and degreePosition are checked directly against their expected
 * base, extension and semitone positions.
 */
#include "models/ChordVoicing.h"

#include <gtest/gtest.h>

TEST (ChordVoicing, LabelsBecomeABassAndAVoicingAboveARootFromE3ToDSharp4)
{
    struct Case { const char* label; std::vector<int> notes; };
    for (const auto& c : {
             // Worked example for "A:min7(b9)/b7": the root A is 57, min7 adds 60, 64 and 67, the
             // b9 adds 70, and the b7 bass is G, placed at 43 instead of the root's lower octave.
             Case { "C:maj", { 48, 60, 64, 67 } },
             Case { "E:min", { 40, 52, 55, 59 } },
             Case { "D#:maj", { 51, 63, 67, 70 } },
             Case { "A:min7(b9)/b7", { 43, 57, 60, 64, 67, 70 } },
             Case { "C:maj7b5", { 48, 60, 64, 66, 70 } },
             Case { "C:alt7", { 48, 60, 64, 66, 67, 70 } },
             Case { "C:maj~omit5", { 48, 60, 64 } },
             Case { "C:maj~add9", { 48, 60, 64, 67, 74 } },
             Case { "C:maj~*3,add2", { 48, 60, 62, 67 } },
             Case { "C", { 48, 60, 64, 67 } },
             Case { "Cb:maj", { 47, 59, 63, 66 } },
             Case { "G:7/3", { 47, 55, 59, 62, 65 } },
             Case { "C:sus4(*5,x)", { 48, 60, 65 } },
             Case { "C:maj~add9,zz,add11", { 48, 60, 64, 67, 74 } },
             Case { "Am7", {} },
             Case { "N", {} },
             Case { "%", {} },
             Case { "", {} },
             Case { "H:maj", {} },
         })
        EXPECT_EQ (ChordVoicing::notesForLabel (c.label), c.notes) << c.label;
}

TEST (ChordVoicing, QualitiesSplitIntoBaseAndExtension)
{
    struct Case { const char* quality; const char* base; const char* extension; };
    // An empty quality counts as "maj" and "m" as "min". An unknown word gives two empty parts,
    // and "7b5" keeps its whole text as the extension over "maj".
    for (auto c : { Case { "min7", "min", "7" }, Case { "maj7", "maj", "maj7" }, Case { "m", "min", "" },
                    Case { "", "maj", "" }, Case { "hdim7", "dim", "7" }, Case { "sus4", "sus4", "" },
                    Case { "weird", "", "" }, Case { "7b5", "maj", "7b5" } })
    {
        std::string base, extension;
        ChordVoicing::splitChordQuality (c.quality, base, extension);
        EXPECT_EQ (base, c.base) << c.quality;
        EXPECT_EQ (extension, c.extension) << c.quality;
    }

    // Positions are semitones above the root. "bb1" wraps to 10, "14" counts on past the octave to
    // 23, and "15" or a non-degree gives -1.
    for (auto [degree, position] : { std::pair { "b9", 13 }, std::pair { "#11", 18 }, std::pair { "bb1", 10 },
                                     std::pair { "15", -1 }, std::pair { "x", -1 }, std::pair { "14", 23 } })
        EXPECT_EQ (ChordVoicing::degreePosition (degree), position) << degree;
}
