/*
 * Builds the piano-bar notes of a chord label. The label is split into root, quality, modifiers
 * and bass. The quality's base and extension rows and the listed degrees are merged into a 24-bit
 * mask of semitones above the root. Each set bit becomes a note above the root, which is raised an
 * octave when it is below 52, and a bass note comes first. readDegree is the single parser of
 * degree text, used for the degree list, the modifiers and the bass, and degreeSemitones turns its
 * numbers into semitones.
 */
#include "models/ChordVoicing.h"

#include "models/ChordNames.h"

#include <array>
#include <bitset>
#include <cctype>
#include <utility>

namespace
{
// Semitones above the root for the degrees 1 to 14, indexed by the number minus one: 9 is 14 and
// 13 is 21.
constexpr std::array<int, 14> degreeSemitones { 0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23 };

struct Row
{
    const char* name;
    std::vector<int> semitones;
};

// Rows are found by exact name, and the empty name matches the first row, so a quality whose base
// splitChordQuality leaves empty is voiced as a major triad.
const std::vector<Row>& baseRows()
{
    static const std::vector<Row> rows {
        { "", { 0, 4, 7 } },     { "maj", { 0, 4, 7 } },  { "min", { 0, 3, 7 } }, { "m", { 0, 3, 7 } },
        { "dim", { 0, 3, 6 } },  { "aug", { 0, 4, 8 } },  { "sus2", { 0, 2, 7 } }, { "sus4", { 0, 5, 7 } },
        { "1", { 0 } },          { "5", { 0, 7 } },
    };
    return rows;
}

// Semitones added on top of the base; an empty extension finds no row here and adds nothing.
const std::vector<Row>& extensionRows()
{
    static const std::vector<Row> rows {
        { "7", { 10 } },          { "9", { 10, 14 } },          { "11", { 10, 14, 17 } },     { "13", { 10, 14, 17, 21 } },
        { "maj7", { 11 } },       { "maj9", { 11, 14 } },       { "maj11", { 11, 14, 17 } }, { "maj13", { 11, 14, 17, 21 } },
        { "6", { 9 } },           { "69", { 9, 14 } },          { "7b5", { 6, 10 } },        { "alt7", { 10 } },
    };
    return rows;
}

// Linear search by exact name; nullptr when no row has that name.
const std::vector<int>* findRow (const std::vector<Row>& rows, const std::string& name)
{
    for (auto& row : rows)
        if (name == row.name)
            return &row.semitones;
    return nullptr;
}

/** Reads accidentals and a number 1..14 from the text at pos (other characters before the number are
    skipped); moves pos past the number. Returns the number and the accidentals' sum, or {0, 0}. */
std::pair<int, int> readDegree (const std::string& text, size_t& pos)
{
    auto accidentals = 0;
    // Every "b" before the number counts as a flat and every "#" as a sharp, whatever stands
    // between them, so "b9" gives {9, -1}.
    while (pos < text.size() && ! std::isdigit ((unsigned char) text[pos]))
    {
        if (text[pos] == 'b')
            --accidentals;
        else if (text[pos] == '#')
            ++accidentals;
        ++pos;
    }

    auto number = 0;
    // Digits stop being taken once the value reaches 100, so a long digit run still ends above 14
    // and is rejected.
    while (pos < text.size() && std::isdigit ((unsigned char) text[pos]) && number < 100)
        number = number * 10 + (text[pos++] - '0');

    if (number < 1 || number > 14)
        return { 0, 0 };
    return { number, accidentals };
}

/** The added and omitted degrees after "~", each with a "*" in front when it is removed; reading stops
    at the first item without a degree. */
std::vector<std::string> readModifiers (const std::string& text)
{
    std::vector<std::string> degrees;
    size_t pos = 0;

    while (pos < text.size())
    {
        if (text[pos] == ',')
        {
            ++pos;
            continue;
        }

        auto remove = false;
        // The prefix decides removal: "add" and a bare degree keep it, while "omit" and "*" remove
        // it; "add9,omit5" gives {"9", "*5"}.
        if (text.size() - pos >= 3 && text.compare (pos, 3, "add") == 0)
            pos += 3;
        else if (text.size() - pos >= 4 && text.compare (pos, 4, "omit") == 0)
            pos += 4, remove = true;
        else if (text[pos] == '*')
            ++pos, remove = true;

        const auto start = pos;
        auto stop = pos;
        while (stop < text.size() && text[stop] != ',')
            ++stop;
        const auto item = text.substr (start, stop - start);

        size_t itemPos = 0;
        // One item without a readable degree ends the whole list, so every item after it is
        // dropped too.
        if (readDegree (item, itemPos).first == 0)
            break;

        degrees.push_back ((remove ? "*" : "") + item);
        pos = stop;
    }

    return degrees;
}
} // namespace

int ChordVoicing::degreePosition (const std::string& degree)
{
    size_t pos = 0;
    const auto [number, accidentals] = readDegree (degree, pos);
    if (number == 0)
        return -1;

    // A flat root such as "b1" gives -1, which is raised to 11; the fold turns "#14" (24) into 0.
    auto position = degreeSemitones[(size_t) number - 1] + accidentals;
    if (position < 0)
        position += 12;
    return ((position % 24) + 24) % 24;
}

void ChordVoicing::splitChordQuality (const std::string& quality, std::string& base, std::string& extension)
{
    // Matches are substrings found anywhere, so longer names must come first: "maj7" before "7"
    // and "69" before "6". For "m7" the match "7" leaves "m" as the rest, and that becomes "min".
    static const char* const extensions[] { "alt7", "7b5", "69", "6", "maj13", "maj11", "maj9", "maj7", "13", "11", "9", "7" };
    static const char* const bases[] { "1", "5", "sus4", "sus2", "aug", "dim", "min", "maj" };

    extension.clear();
    auto rest = quality;
    for (auto* candidate : extensions)
    {
        if (const auto at = quality.find (candidate); at != std::string::npos)
        {
            extension = candidate;
            rest = quality.substr (0, at);
            break;
        }
    }

    for (auto* candidate : bases)
    {
        if (rest.find (candidate) != std::string::npos)
        {
            base = candidate;
            return;
        }
    }

    // No base word was found: "m" alone is minor, an empty rest is major, and anything else gets
    // the empty base.
    base = rest == "m" ? "min" : (rest.empty() ? "maj" : "");
}

std::vector<int> ChordVoicing::notesForLabel (const std::string& label)
{
    if (label.empty() || label == "N" || label == "%")
        return {};

    std::string root, quality, modifier, bass;
    std::vector<std::string> degrees;
    splitChordLabel (label, root, quality, modifier, bass, &degrees);

    for (auto& added : readModifiers (modifier))
        degrees.push_back (added);

    std::string base, extension;
    splitChordQuality (quality, base, extension);

    std::bitset<24> mask;
    for (auto* row : { findRow (baseRows(), base), findRow (extensionRows(), extension) })
        if (row != nullptr)
            for (auto semitone : *row)
                mask.set ((size_t) semitone);
    // The root always sounds, even when neither row was found.
    mask.set (0);

    for (auto& degree : degrees)
    {
        const auto removes = ! degree.empty() && degree.front() == '*';
        const auto position = degreePosition (removes ? degree.substr (1) : degree);
        // A removal clears the bit, so "*5" drops the fifth set by the base row; positions 12 and
        // up sound in the octave above.
        if (position >= 0)
            mask.set ((size_t) position, ! removes);
    }

    // A root of one letter and at most one accidental, in the octave from E3 to D#4.
    auto r = root.size() <= 2 ? chordRootPitchClass (root + "3") : -1;
    // A negative result means the root could not be read, and the label gives no notes.
    if (r < 0)
        return {};
    if (r < 52)
        r += 12;

    // Without a readable bass, and for bass "1", the bass is the root an octave lower.
    auto b = r - 12;
    if (bass != "1")
    {
        size_t pos = 0;
        if (const auto [number, accidentals] = readDegree (bass, pos); number != 0)
        {
            auto interval = degreeSemitones[(size_t) number - 1] + accidentals;
            if (interval < 0)
                interval += 12;
            // The bass's pitch class is placed in 48..59 and kept only when it lies at least 9
            // semitones below the root, else it drops an octave: root 60 with bass "5" gives 55,
            // which is not below 52, so the bass is 43.
            const auto note = 48 + (r % 12 + interval % 12) % 12;
            b = note < r - 8 ? note : note - 12;
        }
    }

    // A flat or sharp fifth replaces the fifth; the altered seventh keeps it and adds both.
    if (mask[6] || mask[8])
        mask.reset (7);
    if (extension == "alt7")
        mask.set (6).set (4);

    // The bass comes first, then the mask's notes from the root upwards, so a chord note may
    // repeat the bass's pitch class.
    std::vector<int> notes { b };
    for (size_t k = 0; k < mask.size(); ++k)
        if (mask[k])
            notes.push_back (r + (int) k);
    return notes;
}
