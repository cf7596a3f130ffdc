#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

/** Pitch classes, keys and chord labels: the shared name tables and the pure functions that read,
    write, respell and transpose them.

    Conventions: a pitch class is 0..11 (C = 0) and -1 means none; a key index is 0..11 for the major
    and 12..23 for the minor keys on those tonics, -1 for no key; the key name "-" (or the empty text)
    means no key, and a key name ending in "m" is minor.

    A chord label reads  root [":" quality] ["(" ext {"," ext} ")"] ["~" modifier] ["/" bass],
    where the bass is a scale degree above the root ("1", the root itself, is not written). The root
    "N" means no chord, "X" an unknown chord and "%" repeats the previous one.

    Every table is constant, so all of this may be used from any thread.
*/

/** Twelve names, indexed by pitch class or by semitones above a tonic. */
using NoteNameRow = std::array<const char*, 12>;

//==============================================================================
// Name tables

inline constexpr NoteNameRow kDegreeNames { "1", "b2", "2", "b3", "3", "4", "#4", "5", "b6", "6", "b7", "7" };
inline constexpr NoteNameRow kRomanLower { "i", "bii", "ii", "biii", "iii", "iv", "#iv", "v", "bvi", "vi", "bvii", "vii" };
inline constexpr NoteNameRow kRomanUpper { "I", "bII", "II", "bIII", "III", "IV", "#IV", "V", "bVI", "VI", "bVII", "VII" };
inline constexpr NoteNameRow kDegreeNamesFlatFive { "1", "b2", "2", "b3", "3", "4", "b5", "5", "b6", "6", "b7", "7" };
inline constexpr NoteNameRow kSharpNames { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
inline constexpr NoteNameRow kFlatNames { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
inline constexpr NoteNameRow kFlatNamesFromA { "A", "Bb", "B", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab" };

//==============================================================================
// Spelling of notes in a key

/** The spelling rows that keys and roots choose from. */
namespace SpellingRows
{
    inline constexpr NoteNameRow flat { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    inline constexpr NoteNameRow flatWithCb { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "Cb" };
    inline constexpr NoteNameRow sharp { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    inline constexpr NoteNameRow flatWithCbAndFb { "C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab", "A", "Bb", "Cb" };
    inline constexpr NoteNameRow sharpWithEs { "C", "C#", "D", "D#", "E", "E#", "F#", "G", "G#", "A", "A#", "B" };
} // namespace SpellingRows

/** Row k spells every pitch class in the key of index k; this table alone picks sharps or flats. */
inline constexpr std::array<NoteNameRow, 24> kKeySpellings {
    // C, Db, D, Eb, E, F, Gb, G, Ab, A, Bb, B
    SpellingRows::flat, SpellingRows::flatWithCb, SpellingRows::sharp, SpellingRows::flat,
    SpellingRows::sharp, SpellingRows::flat, SpellingRows::flat, SpellingRows::sharp,
    SpellingRows::flatWithCb, SpellingRows::sharp, SpellingRows::flat, SpellingRows::sharp,
    // Cm, C#m, Dm, Ebm, Em, Fm, F#m, Gm, G#m, Am, Bbm, Bm
    SpellingRows::flat, SpellingRows::sharp, SpellingRows::flat, SpellingRows::flat,
    SpellingRows::sharp, SpellingRows::flatWithCb, SpellingRows::sharp, SpellingRows::flat,
    SpellingRows::sharp, SpellingRows::flat, SpellingRows::flatWithCb, SpellingRows::sharp
};

/** One root name of the spelling registry and the row its notes are spelled with. */
struct SpellingRegistryEntry
{
    const char* rootName;
    const NoteNameRow* row;
};

/** Root name to spelling row, for the 21 names a root can be spelled as. It is a constant, so it
    needs no filling at start-up and can be read before anything else has run. */
inline constexpr std::array<SpellingRegistryEntry, 21> kSpellingRegistry { {
    { "C", &kKeySpellings[0] },  { "Db", &kKeySpellings[1] },  { "D", &kKeySpellings[2] },
    { "Eb", &kKeySpellings[3] }, { "E", &kKeySpellings[4] },   { "F", &kKeySpellings[5] },
    { "Gb", &kKeySpellings[6] }, { "G", &kKeySpellings[7] },   { "Ab", &kKeySpellings[8] },
    { "A", &kKeySpellings[9] },  { "Bb", &kKeySpellings[10] }, { "B", &kKeySpellings[11] },
    { "Cb", &SpellingRows::flatWithCbAndFb },
    { "C#", &SpellingRows::sharpWithEs }, { "D#", &SpellingRows::sharpWithEs },
    { "E#", &SpellingRows::sharp },       { "Fb", &SpellingRows::flat },
    { "F#", &SpellingRows::sharpWithEs }, { "G#", &SpellingRows::sharpWithEs },
    { "A#", &SpellingRows::sharpWithEs }, { "B#", &SpellingRows::sharpWithEs },
} };

/** The registry's row for a root name, or nullptr when the name is not registered. */
const NoteNameRow* findSpellingRow (std::string_view rootName);

/** The note `semitones` above the root, spelled as the registry spells notes for that root; a minor
    chord on G spells with flats (as Bb does). A root that is not registered spells with kFlatNames,
    and a root without a pitch class gives the empty text. */
const char* spellNoteInKey (const char* root, int semitones, bool minorChord);

//==============================================================================
// Reading and writing pitch classes and keys

/** Folds any semitone count into 0..11, negative counts included. */
constexpr int wrapPitchClass (int semitones) noexcept { return ((semitones % 12) + 12) % 12; }

/** The pitch class of a note, key or chord-root text, or -1.

    Blanks around the text are ignored and letters may be in either case. `strict` rejects texts
    longer than two characters and a second character other than "b" or "#"; without it the second
    character is ignored when it is not an accidental ("Am" gives 9). An unknown first letter gives
    -1 with `badLetterIsNone`, else 0. Texts starting with "%", "N" or "X" always give -1.
*/
int parseChordRoot (const char* text, bool strict = false, bool badLetterIsNone = false);

/** A note name with an optional octave number: "Bb" gives 10, "C4" gives the note number 60.
    Returns -1 for an unreadable name or rest, or a note number outside 0..127. */
int chordRootPitchClass (const std::string& noteName);

/** "C", "Db", ... for 0..11, "Cm", "C#m", ... for 12..23, and "-" for any other index. */
std::string keyIndexToName (int keyIndex);

/** The key name moved by a number of semitones (any count, negative included) and respelled with
    the key-name tables; "-" for no key or a key without a readable tonic. */
std::string transposeKeyName (const std::string& keyName, int semitones);

//==============================================================================
// Chord labels

/** Splits a chord label into its parts. Any text yields a root; malformed parts stay text.

    Without an extension list the parenthesised part stays inside the quality; with one, it is
    moved into the list, and a modifier written after it is dropped. "N" and the empty label give
    root "N" and an empty bass; any other label gets bass "1" unless it names one.
*/
void splitChordLabel (std::string label, std::string& root, std::string& quality,
                      std::string& modifier, std::string& bass,
                      std::vector<std::string>* extensions = nullptr);

/** Writes the parts back as a label: the inverse of splitChordLabel with an extension list. */
std::string joinChordLabel (const std::string& root, const std::string& quality, const std::string& modifier,
                            const std::string& bass, const std::vector<std::string>& extensions);

/** "(9,11)" for the list 9 and 11, the empty text for an empty list. */
std::string formatChordExtensions (const std::vector<std::string>& extensions);

/** The short form shown to users: "minmaj7" to "mM7", "maj" to "", "maj6" to "6", else "min" to "m". */
void shortenChordQuality (std::string& quality);

/** False for minor-like ("m", "min7", "mM7") and diminished ("dim", "dim7") qualities. */
bool isMajorQuality (const char* quality);

/** The label with its root letter moved by a number of semitones and spelled from kFlatNamesFromA;
    the rest of the label (the bass is a degree) is kept. Labels that do not start with A..G, and
    every label when the shift is 0, come back unchanged. */
std::string transposeChordName (const std::string& name, int semitones);

//==============================================================================
// Text and number helpers

/** A copy without leading and trailing blanks, tabs and line breaks. */
std::string trimString (const std::string& text);

/** Replaces every occurrence, left to right, without rescanning what was inserted. */
void replaceAll (std::string& text, const std::string& search, const std::string& replacement);

/** The median of values[0 .. lastIndex], lastIndex being count - 1: the mean of the two middle values
    for an even count. Reorders the values in place; gives 0 for no values or inconsistent counts. */
double median (double* values, int lastIndex, int count);
