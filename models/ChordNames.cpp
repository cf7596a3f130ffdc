/*
 * Reads note, key and chord-label text into pitch classes 0..11 and writes them back as names by
 * indexing the constant rows. wrapPitchClass folds every shifted value back into 0..11 before it
 * is used as an index. splitChordLabel takes a label apart in a fixed order: the bass after "/",
 * then the parenthesised extensions, then the "~" modifier, then the root and quality around ":".
 * joinChordLabel writes the parts back in label order. Nothing but the constant tables is shared,
 * so the functions may be called in any order.
 */
#include "models/ChordNames.h"

#include "analysis/chords/TextSplitting.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

// Assigning from string objects sidesteps a false -Wrestrict alarm of GCC 12 on literals.
using namespace std::string_literals;

namespace
{
bool isBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The cast to unsigned char keeps bytes above 127 non-negative, since std::toupper on a negative
// value other than EOF is undefined.
char toUpper (char c)
{
    return (char) std::toupper ((unsigned char) c);
}

std::string toLower (std::string text)
{
    for (auto& c : text)
        c = (char) std::tolower ((unsigned char) c);

    return text;
}

/** C D E F G A B as pitch classes, -1 for anything else; expects an upper-case letter. */
int letterPitchClass (char upperCaseLetter)
{
    switch (upperCaseLetter)
    {
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        case 'A': return 9;
        case 'B': return 11;
        default:  return -1;
    }
}

bool isAccidental (char c)
{
    return c == 'b' || c == '#';
}
} // namespace

//==============================================================================
const NoteNameRow* findSpellingRow (std::string_view rootName)
{
    // A linear, case-sensitive match of the whole text, so "c#", "C " or "Am" find no row.
    for (const auto& entry : kSpellingRegistry)
        if (rootName == entry.rootName)
            return entry.row;

    return nullptr;
}

const char* spellNoteInKey (const char* root, int semitones, bool minorChord)
{
    if (root == nullptr)
        return "";

    // Non-strict parse: a second character that is not an accidental is ignored, and an unknown
    // letter reads as C rather than failing.
    const auto rootPitchClass = parseChordRoot (root);

    if (rootPitchClass < 0)
        return "";

    // Any minor root whose text starts with G, including "Gb" and "G#", takes the row registered
    // for "Bb". The lookup uses the full root text, so an unregistered spelling falls back to
    // kFlatNames below.
    const auto* row = findSpellingRow (minorChord && root[0] == 'G' ? "Bb" : root);

    if (row == nullptr)
        row = &kFlatNames;

    // The inner wrap keeps the sum within 0..22 for any shift. Example: root "D" with 4 semitones
    // gives 4 + 2 = 6, and the "D" row is the sharp row, so the result is "F#". Root "C" with -1
    // gives 11, which is "B".
    return (*row)[(size_t) wrapPitchClass (wrapPitchClass (semitones) + rootPitchClass)];
}

//==============================================================================
int parseChordRoot (const char* text, bool strict, bool badLetterIsNone)
{
    // These markers are tested before blanks are trimmed, so a text with a leading blank skips
    // this check and is decided by the letter check.
    if (text == nullptr || text[0] == '\0' || text[0] == '%' || text[0] == 'N' || text[0] == 'X')
        return -1;

    std::string_view name (text);

    while (! name.empty() && isBlank (name.front()))
        name.remove_prefix (1);

    while (! name.empty() && isBlank (name.back()))
        name.remove_suffix (1);

    if (name.empty() || (strict && name.size() > 2))
        return -1;

    auto pitchClass = letterPitchClass (toUpper (name[0]));

    if (pitchClass < 0)
    {
        if (badLetterIsNone)
            return -1;

        pitchClass = 0;
    }

    if (name.size() == 1)
        return pitchClass;

    // The case folding makes an upper-case "B" a flat too: "eb" and "EB" both give 3. Non-strict
    // "Cm" gives 0.
    switch (toUpper (name[1]))
    {
        case 'B': return wrapPitchClass (pitchClass - 1);
        case '#': return wrapPitchClass (pitchClass + 1);
        default:  return strict ? -1 : pitchClass;
    }
}

int chordRootPitchClass (const std::string& noteName)
{
    if (noteName.empty())
        return -1;

    // Only a lower-case "b" or "#" counts as part of the root here, so "CB4" is read as root "C"
    // with the rest "B4", which is refused.
    const auto rootLength = noteName.size() > 1 && isAccidental (noteName[1]) ? 2u : 1u;
    // Strict with badLetterIsNone, so "H" gives -1 instead of C.
    const auto pitchClass = parseChordRoot (noteName.substr (0, rootLength).c_str(), true, true);

    if (pitchClass < 0)
        return -1;

    if (noteName.size() == rootLength)
        return pitchClass;

    // The octave must fill the rest of the text: "C4x" and "C+4" are not note names.
    const auto* first = noteName.data() + rootLength;
    const auto* last = noteName.data() + noteName.size();
    long long octave = 0;
    // from_chars accepts a leading "-" but not "+", which is why "C-1" is read and "C+4" is not.
    const auto [end, error] = std::from_chars (first, last, octave);

    // Octaves beyond the MIDI range are refused before the multiplication could overflow.
    if (error != std::errc() || end != last || octave < -1 || octave > 9)
        return -1;

    // Without an octave the result is a pitch class; with one it is a note number. Examples: "C4"
    // gives 48 + 0 + 12 = 60, "C-1" gives 0, and "G#9" gives 128, which the next line refuses.
    const auto noteNumber = octave * 12 + pitchClass + 12;
    return noteNumber >= 0 && noteNumber <= 127 ? (int) noteNumber : -1;
}

std::string keyIndexToName (int keyIndex)
{
    // Major keys use the flat names and minor keys the sharp names plus "m". For example, 13 gives
    // "C#m" and 22 gives "Bbm".
    if (keyIndex >= 0 && keyIndex < 12)
        return kFlatNames[(size_t) keyIndex];

    if (keyIndex >= 12 && keyIndex < 24)
        return std::string (kSharpNames[(size_t) keyIndex - 12]) + "m";

    return "-";
}

std::string transposeKeyName (const std::string& keyName, int semitones)
{
    if (keyName.empty() || keyName == "-")
        return "-";

    // Read non-strictly so "Am" yields A. Example: "Am" shifted by 3 gives 12, which wraps to 0,
    // so the result is "Cm". An unknown letter reads as C.
    const auto tonic = parseChordRoot (keyName.c_str());

    if (tonic < 0)
        return "-";

    const auto index = (size_t) wrapPitchClass (wrapPitchClass (semitones) + tonic);

    if (keyName.back() == 'm')
        return std::string (kSharpNames[index]) + "m";

    return kFlatNames[index];
}

//==============================================================================
void splitChordLabel (std::string label, std::string& root, std::string& quality,
                      std::string& modifier, std::string& bass, std::vector<std::string>* extensions)
{
    // The outputs are reset first, so every early return leaves a consistent set.
    root = "N"s;
    quality.clear();
    modifier.clear();
    bass.clear();

    if (extensions != nullptr)
        extensions->clear();

    if (label.empty() || label == "N")
        return;

    bass = "1"s;
    std::vector<std::string> pieces;

    if (label.find ('/') != std::string::npos)
    {
        TokenizeString (label, '/', pieces);

        if (! pieces.empty())
            label = pieces[0];

        // More than one "/" is no bass we could read, so the root stays the bass.
        if (pieces.size() == 2)
            bass = pieces[1];
    }

    // Without a list, the parenthesised text stays in the label and ends up in the quality. With
    // one, resize(open) also drops anything after the "(", a "~modifier" included. Example:
    // "C:7(9, 13)" yields the extensions "9" and "13" and the label "C:7".
    if (const auto open = label.find ('('); extensions != nullptr && open != std::string::npos)
    {
        auto inside = label.substr (open + 1);

        if (const auto close = inside.rfind (')'); close != std::string::npos)
            inside.resize (close);

        TokenizeString (inside, ',', pieces);

        for (const auto& item : pieces)
            extensions->push_back (trimString (item));

        label.resize (open);
    }

    if (label.find ('~') != std::string::npos)
    {
        TokenizeString (label, '~', pieces);

        // Any other count leaves the "~" inside the label, where it becomes part of the root or
        // quality.
        if (pieces.size() == 2)
        {
            label = pieces[0];
            modifier = pieces[1];
        }
    }

    const auto colon = label.find (':');

    if (colon == std::string::npos)
    {
        root = label;
        return;
    }

    // Anything between the accidental and the ":" is junk that no root can hold.
    const auto rootLength = label.size() > 1 && isAccidental (label[1]) ? 2u : 1u;
    // Capping at the colon gives an empty root for a label starting with ":". Example: "Eb:min7"
    // gives root "Eb" and quality "min7".
    root = label.substr (0, std::min<size_t> (colon, rootLength));

    if (colon + 1 < label.size())
        quality = toLower (label.substr (colon + 1));
}

std::string joinChordLabel (const std::string& root, const std::string& quality, const std::string& modifier,
                            const std::string& bass, const std::vector<std::string>& extensions)
{
    auto label = root;

    if (! quality.empty())
        label += ":" + quality;

    label += formatChordExtensions (extensions);

    if (! modifier.empty())
        label += "~" + modifier;

    if (! bass.empty() && bass != "1")
        label += "/" + bass;

    return label;
}

std::string formatChordExtensions (const std::vector<std::string>& extensions)
{
    if (extensions.empty())
        return {};

    std::string text = "(";

    for (size_t i = 0; i < extensions.size(); ++i)
        text += (i > 0 ? "," : "") + extensions[i];

    return text + ")";
}

void shortenChordQuality (std::string& quality)
{
    // The exact matches are tested first, because the generic replacement would turn "minmaj7"
    // into "mmaj7".
    if (quality == "minmaj7")
        quality = "mM7"s;
    else if (quality == "maj")
        quality.clear();
    else if (quality == "maj6")
        quality = "6"s;
    else
        replaceAll (quality, "min", "m");
}

bool isMajorQuality (const char* quality)
{
    if (quality == nullptr || quality[0] == '\0')
        return true;

    // Only the first two characters decide. Reading index 1 stays within the text, since index 0
    // is not the terminator. Starts such as "sus4", "7" or "aug" count as major.
    if (quality[0] == 'm')
        return quality[1] == 'a';

    return ! (quality[0] == 'd' && quality[1] == 'i');
}

std::string transposeChordName (const std::string& name, int semitones)
{
    if (name.empty() || semitones == 0)
        return name;

    const auto letter = name[0];

    if (letter < 'A' || letter > 'G')
        return name;

    // Positions of the letters in kFlatNamesFromA.
    constexpr int letterPositions[] { 0, 2, 3, 5, 7, 8, 10 };
    // Only upper-case A..G reach here. Example: "Bb:min7" shifted by 2 gives position 2 - 1 + 2 =
    // 3, so the result is "C:min7". A flat on "A" gives -1, which the outer wrap folds to 11.
    auto position = letterPositions[letter - 'A'];
    size_t replaced = 1;

    if (name.size() > 1 && isAccidental (name[1]))
    {
        position += name[1] == '#' ? 1 : -1;
        replaced = 2;
    }

    return kFlatNamesFromA[(size_t) wrapPitchClass (position + wrapPitchClass (semitones))] + name.substr (replaced);
}

//==============================================================================
std::string trimString (const std::string& text)
{
    const auto first = std::find_if_not (text.begin(), text.end(), isBlank);
    const auto last = std::find_if_not (text.rbegin(), text.rend(), isBlank).base();

    // For all-blank or empty text, first lands at the end and last at the beginning, so the test
    // yields the empty string.
    return first < last ? std::string (first, last) : std::string();
}

void replaceAll (std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return;

    // Searching resumes after the inserted text, so "minmin" with "min" to "m" becomes "mm". An
    // empty search is refused because it matches at every position.
    for (auto at = text.find (search); at != std::string::npos; at = text.find (search, at + replacement.size()))
        text.replace (at, search.size(), replacement);
}

double median (double* values, int lastIndex, int count)
{
    if (values == nullptr || count <= 0 || lastIndex != count - 1)
        return 0.0;

    const auto end = values + count;
    // Index count / 2 is the middle for odd counts and the upper middle for even ones. For 4
    // values it is index 2, and the lower middle is the largest of indices 0 and 1.
    const auto upperMiddle = values + count / 2;
    std::nth_element (values, upperMiddle, end);

    if (count % 2 != 0)
        return *upperMiddle;

    // nth_element leaves the smaller half in front, so its largest value is the lower middle.
    const auto lowerMiddle = *std::max_element (values, upperMiddle);
    return (lowerMiddle + *upperMiddle) * 0.5;
}
