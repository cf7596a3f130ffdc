#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <initializer_list>
#include <string_view>

/** Estimating a song's key from its chord markers: a duration-weighted pitch-class histogram of the
    chords is correlated with three pairs of major and minor key profiles, and the three candidate
    keys vote. Pure functions over constant tables, usable from any thread.
*/

/** Twelve weights, one per pitch class or per semitone above a tonic. */
using PitchClassProfile = std::array<float, 12>;

/** The pitch classes a chord quality counts, as semitones above the root. */
struct ChordTemplate
{
    std::string_view quality;
    PitchClassProfile tones;
};

/** A profile with 1 at each listed semitone and 0 elsewhere. */
constexpr PitchClassProfile makePitchClassSet (std::initializer_list<int> semitones)
{
    PitchClassProfile profile {};

    for (auto s : semitones)
        profile[(size_t) s] = 1.0f;

    return profile;
}

/** The templates by quality text; a quality missing here counts as its root alone ("1"). */
inline constexpr std::array<ChordTemplate, 37> kChordTemplates { {
    { "", makePitchClassSet ({ 0, 4, 7 }) },          { "maj", makePitchClassSet ({ 0, 4, 7 }) },
    { "min", makePitchClassSet ({ 0, 3, 7 }) },       { "m", makePitchClassSet ({ 0, 3, 7 }) },
    { "aug", makePitchClassSet ({ 0, 4, 8 }) },       { "dim", makePitchClassSet ({ 0, 3, 6 }) },
    { "sus4", makePitchClassSet ({ 0, 5, 7 }) },      { "sus2", makePitchClassSet ({ 0, 2, 7 }) },
    { "7", makePitchClassSet ({ 0, 4, 7, 10 }) },     { "9", makePitchClassSet ({ 0, 4, 7, 10 }) },
    { "b9", makePitchClassSet ({ 0, 4, 7, 10 }) },    { "#9", makePitchClassSet ({ 0, 4, 7, 10 }) },
    { "11", makePitchClassSet ({ 0, 4, 7, 10 }) },    { "#11", makePitchClassSet ({ 0, 4, 7, 10 }) },
    { "13", makePitchClassSet ({ 0, 4, 7, 10 }) },    { "b13", makePitchClassSet ({ 0, 4, 7, 10 }) },
    { "maj7", makePitchClassSet ({ 0, 4, 7, 11 }) },  { "maj9", makePitchClassSet ({ 0, 4, 7, 11 }) },
    { "maj13", makePitchClassSet ({ 0, 4, 7, 11 }) },
    { "min7", makePitchClassSet ({ 0, 3, 7, 10 }) },  { "m7", makePitchClassSet ({ 0, 3, 7, 10 }) },
    { "min9", makePitchClassSet ({ 0, 3, 7, 10 }) },  { "m9", makePitchClassSet ({ 0, 3, 7, 10 }) },
    { "min11", makePitchClassSet ({ 0, 3, 7, 10 }) }, { "m11", makePitchClassSet ({ 0, 3, 7, 10 }) },
    { "min13", makePitchClassSet ({ 0, 3, 7, 10 }) }, { "m13", makePitchClassSet ({ 0, 3, 7, 10 }) },
    { "minmaj7", makePitchClassSet ({ 0, 3, 7, 11 }) }, { "mm7", makePitchClassSet ({ 0, 3, 7, 11 }) },
    { "maj6", makePitchClassSet ({ 0, 4, 7, 9 }) },   { "6", makePitchClassSet ({ 0, 4, 7, 9 }) },
    { "min6", makePitchClassSet ({ 0, 3, 7, 9 }) },   { "m6", makePitchClassSet ({ 0, 3, 7, 9 }) },
    { "dim7", makePitchClassSet ({ 0, 3, 6, 9 }) },   { "hdim7", makePitchClassSet ({ 0, 3, 6, 10 }) },
    { "1", makePitchClassSet ({ 0 }) },               { "5", makePitchClassSet ({ 0, 7 }) },
} };

/** The template of a quality, or that of "1" (the root alone) for a quality not in the table. */
const PitchClassProfile& chordTemplateFor (std::string_view quality);

/** A major and a minor key profile, index 0 being the tonic. */
struct KeyProfilePair
{
    PitchClassProfile major, minor;
};

/** The three profile pairs, in voting order; the first (plain triads) breaks a three-way split. */
inline constexpr std::array<KeyProfilePair, 3> kKeyProfiles { {
    { { 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 },
      { 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0 } },
    { { 5.0f, 2.0f, 3.5f, 2.0f, 4.5f, 4.0f, 2.0f, 4.5f, 2.0f, 3.5f, 1.5f, 4.0f },
      { 5.0f, 2.0f, 3.5f, 4.5f, 2.0f, 4.0f, 2.0f, 4.5f, 3.5f, 2.0f, 1.5f, 4.0f } },
    { { 0.82f, 0.0f, 0.55f, 0.0f, 0.53f, 0.30f, 0.08f, 1.00f, 0.0f, 0.38f, 0.0f, 0.47f },
      { 0.81f, 0.0f, 0.53f, 0.54f, 0.0f, 0.27f, 0.07f, 1.00f, 0.27f, 0.07f, 0.10f, 0.36f } },
} };

/** One score per tonic i: the square root of sum over k of profile[(k - i) mod 12] * histogram[k],
    or 0 where that sum is below 0.001. */
PitchClassProfile correlateKeyProfile (const PitchClassProfile& profile, const PitchClassProfile& histogram);

/** The key index 0..23 that best fits the "Marker" children of a "Chords" tree, weighting each chord
    by its length; -1 when the chords tell nothing (no chord with a root, or a flat histogram). */
int estimateKeyFromChords (const juce::ValueTree& chords);
