/*
 * Turns a chord label into display text made of glyph code points: a letter name, Nashville degree
 * or Roman numeral for the root, then the quality and bass. ChordGlyphsToFontText turns that
 * display text into plain Unicode for the chord face. TransposeChordLabel splits the label with
 * splitChordLabel and writes the root, then writeQuality and writeBass append to the same
 * GlyphWriter. That writer collects UTF-32 code points and converts them to a juce::String once at
 * the end. Quality, extension and digit fragments are looked up in the glyph tables by first
 * match, so table order decides between overlapping texts.
 */
#include "models/ChordNotation.h"

#include "models/ChordNames.h"

#include <algorithm>
#include <span>
#include <string>

namespace
{
using GlyphText = std::basic_string<juce::juce_wchar>;

// Decodes to code points so that later matching and copying work per character, not per UTF-8
// byte.
GlyphText toGlyphText (std::string_view utf8)
{
    const auto text = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    GlyphText result;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        result += p.getAndAdvance();

    return result;
}

bool startsWith (std::string_view text, std::string_view prefix)
{
    return text.substr (0, prefix.size()) == prefix;
}

bool matchesAt (const GlyphText& text, size_t position, std::string_view pattern)
{
    // The subtraction is unsigned. Every caller here passes a position no greater than the text
    // size, so it cannot wrap.
    if (text.size() - position < pattern.size())
        return false;

    for (size_t i = 0; i < pattern.size(); ++i)
        if (text[position + i] != (juce::juce_wchar) (unsigned char) pattern[i])
            return false;

    return true;
}

/** The first entry whose text stands at the position, or nullptr. */
const ChordGlyph* findGlyphAt (std::span<const ChordGlyph> table, const GlyphText& text, size_t position)
{
    // The first entry in table order wins, not the longest. An entry whose text is a prefix of a
    // later one hides that later one.
    for (const auto& glyph : table)
        if (matchesAt (text, position, glyph.text))
            return &glyph;

    return nullptr;
}

std::span<const ChordGlyph> leadingWordGlyphs (int notation)
{
    switch (notation)
    {
        case nashvilleNotation: return kQualityGlyphsNashville;
        case romanNotation:     return kQualityGlyphsRoman;
        default:                return kQualityGlyphsNormal;
    }
}

/** The number the text starts with (0 when none), capped so that long digit runs cannot overflow. */
int leadingNumber (std::string_view text)
{
    int number = 0;

    for (auto c : text)
    {
        if (c < '0' || c > '9')
            break;

        // Once the cap is reached, further digits keep it there: "12345" gives 1, 12, 123, then
        // 1000.
        number = std::min (number * 10 + (c - '0'), 1000);
    }

    return number;
}

/** "11" and "13" are chords of their own, not a "1" (root only) followed by a digit. */
bool isEleventhOrThirteenth (std::string_view quality)
{
    // The parenthesised part is ignored. Examples: "13" and "11(b9)" are true, while "1" (0 after
    // the digit) and "111" (11) are false.
    quality = quality.substr (0, quality.find ('('));

    if (! startsWith (quality, "1"))
        return false;

    const auto number = leadingNumber (quality.substr (1));
    return number == 1 || number == 3;
}

/** Semitones above the root of a bass degree such as "3", "b7" or "#11", or -1 when it is no degree. */
int bassDegreeSemitones (std::string_view bass)
{
    // Semitones of degrees 1..14 across two octaves, with degree n at index n - 1. Examples: "b7"
    // gives 11 - 1 = 10, "#11" gives 17 + 1, which wraps to 6, and "9" gives 14, which wraps to 2.
    constexpr int degreeSemitones[] { 0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23 };
    const auto firstDigit = bass.find_first_of ("0123456789");

    if (firstDigit == std::string_view::npos)
        return -1;

    int shift = 0;

    for (auto c : bass.substr (0, firstDigit))
        shift += c == '#' ? 1 : (c == 'b' ? -1 : 0);

    const auto degree = leadingNumber (bass.substr (firstDigit));

    if (degree < 1 || degree > 14)
        return -1;

    return wrapPitchClass (shift + degreeSemitones[degree - 1]);
}

/** Collects the code points of one display text. */
class GlyphWriter
{
public:
    void add (juce::juce_wchar code) { m_text += code; }

    void addText (std::string_view utf8) { m_text += toGlyphText (utf8); }

    /** A leading "b" or "#" as its sign, then the rest as written. */
    void addDegreeName (std::string_view name)
    {
        addText (name.substr (addLeadingAccidental (name)));
    }

    /** A leading "b" or "#" as its sign, then the first matching degree digit and nothing more. */
    void addNashvilleDegree (std::string_view name)
    {
        // Only a single digit glyph is written. Text after it, or text that matches no glyph, is
        // dropped, while the sign is already written.
        const auto digits = toGlyphText (name.substr (addLeadingAccidental (name)));

        if (const auto* glyph = findGlyphAt (kNashvilleDigitGlyphs, digits, 0))
            add (glyph->code);
    }

    /** A Nashville root: like a bass degree, but what follows the digit is kept. */
    void addNashvilleRoot (std::string_view name)
    {
        const auto rest = toGlyphText (name.substr (addLeadingAccidental (name)));
        size_t position = 0;

        if (const auto* glyph = findGlyphAt (kNashvilleDigitGlyphs, rest, 0))
        {
            add (glyph->code);
            position = glyph->text.size();
        }

        m_text += rest.substr (position);
    }

    /** A letter name: its letter, then the sign of a second character "b" or "#". */
    void addNoteName (std::string_view name)
    {
        if (name.empty())
            return;

        // The letter is copied as its byte value. Only the second character can add a sign, and
        // anything after it is dropped.
        add ((juce::juce_wchar) (unsigned char) name[0]);

        if (name.size() > 1)
        {
            if (name[1] == 'b')
                add (ChordGlyphs::flat);
            else if (name[1] == '#')
                add (ChordGlyphs::sharp);
        }
    }

    juce::String toString() const { return juce::String (juce::CharPointer_UTF32 (m_text.c_str())); }

private:
    // Returns how many characters were consumed: 1 after writing a sign, else 0. Only a lower-case
    // "b" counts as a flat.
    size_t addLeadingAccidental (std::string_view name)
    {
        if (startsWith (name, "b"))
            add (ChordGlyphs::flat);
        else if (startsWith (name, "#"))
            add (ChordGlyphs::sharp);
        else
            return 0;

        return 1;
    }

    GlyphText m_text;
};

void writeQuality (GlyphWriter& writer, const std::string& quality, int notation, bool twoLines)
{
    size_t consumed = 0;
    bool tookLeadingWord = false;

    for (const auto& glyph : leadingWordGlyphs (notation))
    {
        // A quality starting with "maj" takes no leading word, so "maj7" goes entirely through the
        // fragment loop.
        if (startsWith (quality, "maj") || ! startsWith (quality, glyph.text))
            continue;

        // "11" and "13" are not split into a "1" word and a digit, and "omit..." is not read as
        // the "o" word.
        if ((glyph.text == "1" && isEleventhOrThirteenth (quality)) || (glyph.text == "o" && startsWith (quality, "omit")))
            continue;

        // In Roman notation the lower-case numeral already says minor.
        if (! (notation == romanNotation && (glyph.text == "min" || glyph.text == "m")))
            writer.add (glyph.code);

        consumed = glyph.text.size();
        tookLeadingWord = true;
        break;
    }

    // A leading "5" gets its own glyph only when no leading word matched. Nashville uses the plain
    // form, and the other notations the raised one.
    if (! tookLeadingWord && startsWith (quality, "5"))
    {
        writer.add (notation == nashvilleNotation ? ChordGlyphs::plainFive : ChordGlyphs::raisedFive);
        consumed = 1;
    }

    // A quality made only of a leading word ends here, so no line break is written after it.
    if (consumed >= quality.size())
        return;

    if (twoLines)
        writer.add (ChordGlyphs::lineBreak);

    const auto rest = toGlyphText (std::string_view (quality).substr (consumed));
    const std::span<const ChordGlyph> fragments = notation == nashvilleNotation
                                                      ? std::span<const ChordGlyph> (kExtensionGlyphsNashville)
                                                      : std::span<const ChordGlyph> (kExtensionGlyphs);

    for (size_t position = 0; position < rest.size();)
    {
        // Listed ASCII characters are skipped one code point at a time. Code points at or above
        // 128 are never dropped here.
        if (rest[position] < 128 && kDroppedQualityChars.find ((char) rest[position]) != std::string_view::npos)
        {
            ++position;
        }
        else if (const auto* glyph = findGlyphAt (fragments, rest, position))
        {
            writer.add (glyph->code);
            position += glyph->text.size();
        }
        else
        {
            // An unmatched code point is copied as written.
            writer.add (rest[position++]);
        }
    }
}

void writeBass (GlyphWriter& writer, const std::string& bass, const std::string& rootName, int rootPitchClass,
                int tonic, int notation, bool minorChord, bool twoLines)
{
    if (twoLines)
        writer.add (ChordGlyphs::lineBreak);

    writer.add (ChordGlyphs::slash);
    const auto semitones = bassDegreeSemitones (bass);

    // Without a root there is no note to name, so the degree is shown as written.
    if (semitones < 0 || rootPitchClass < 0)
    {
        writer.addText (bass);
        return;
    }

    // The degree is taken from the key tonic, not the root. Example: key D (2), root A (9) and
    // bass "3" give 4 + 9 - 2 = 11, which is "7" in Nashville and "VII" in Roman. Letter notation
    // spells from the root instead, giving "C#" from the A row.
    const auto degreeInKey = (size_t) wrapPitchClass (semitones + rootPitchClass - tonic);

    switch (notation)
    {
        case nashvilleNotation: writer.addNashvilleDegree (kDegreeNames[degreeInKey]); break;
        case romanNotation:     writer.addDegreeName (kRomanUpper[degreeInKey]); break;
        default:                writer.addNoteName (spellNoteInKey (rootName.c_str(), semitones, minorChord)); break;
    }
}
} // namespace

juce::String TransposeChordLabel (const juce::String& label, int keyIndex, int notationFormat, bool twoLines)
{
    std::string root, quality, modifier, bass;
    // No extension list is passed, so parenthesised text stays in the quality and is drawn by
    // writeQuality.
    splitChordLabel (label.toStdString(), root, quality, modifier, bass);

    if (root.empty())
        return label;

    GlyphWriter writer;

    // A repeat shows only its glyph, and the rest of the label is ignored.
    if (root[0] == '%')
    {
        writer.add (ChordGlyphs::repeat);
        return writer.toString();
    }

    // A strict parse: "N" and "X" give -1 and are drawn as no chord below, while any other
    // unreadable root returns the label untouched.
    const auto pitchClass = parseChordRoot (root.c_str(), true, true);

    if (pitchClass < 0 && root[0] != 'N' && root[0] != 'X')
        return label;

    // A leading sus2 or sus4 is moved behind what follows it: "sus4add9" becomes "add9sus4", while
    // a bare "sus4" stays as it is.
    if (quality.size() >= 5 && (startsWith (quality, "sus2") || startsWith (quality, "sus4")))
        quality = quality.substr (4) + quality.substr (0, 4);

    // An index outside 0..23 falls back to C major. Minor keys share the tonic of the same pitch
    // class.
    const auto key = keyIndex >= 0 && keyIndex < 24 ? keyIndex : 0;
    const auto tonic = key % 12;
    const auto notation = notationFormat == nashvilleNotation || notationFormat == romanNotation ? notationFormat
                                                                                                 : normalNotation;
    const auto degree = (size_t) wrapPitchClass (pitchClass - tonic);
    // The key's row spells the root. Example: key 1 (Db) and pitch class 11 give "Cb".
    const std::string rootName = pitchClass >= 0 ? kKeySpellings[(size_t) key][(size_t) pitchClass] : "N";

    if (pitchClass < 0)
        writer.add (ChordGlyphs::noChord);
    else if (notation == nashvilleNotation)
        writer.addNashvilleRoot (kDegreeNames[degree]);
    else if (notation == romanNotation)
        writer.addDegreeName ((isMajorQuality (quality.c_str()) ? kRomanUpper : kRomanLower)[degree]);
    else
        writer.addNoteName (rootName);

    // The modifier is drawn with the quality's tables. The major test below still looks at only
    // its first two characters.
    quality += modifier;

    if (! quality.empty())
        writeQuality (writer, quality, notation, twoLines);

    if (! bass.empty() && bass != "1")
        writeBass (writer, bass, rootName, pitchClass, tonic, notation, ! isMajorQuality (quality.c_str()), twoLines);

    return writer.toString();
}

juce::String ChordGlyphsToFontText (const juce::String& displayText)
{
    // The one pairing of display code points with the built-in chord face (a plain Unicode font).
    static const std::array<std::pair<juce::juce_wchar, const char*>, 30> fontTexts { {
        { ChordGlyphs::flat, "\u266d" }, { ChordGlyphs::sharp, "\u266f" }, { ChordGlyphs::noChord, "N.C." },
        { ChordGlyphs::repeat, "%" }, { ChordGlyphs::slash, "/" }, { 185, "1" }, { 217, "2" }, { 218, "3" },
        { 219, "4" }, { 220, "5" }, { 221, "6" }, { 222, "7" }, { 223, "8" }, { 338, "-" }, { 166, "m" },
        { 186, "\u00b0" }, { 176, "\u00b0" }, { 38, "+" }, { 44, "maj" }, { 94, "\u0394" }, { 179, "M" },
        { 161, "alt" }, { 39, "add" }, { 8220, "sus" }, { 59, "omit" }, { 37, "6/9" }, { 187, "\u266d\u266d" },
        { 120, "x" }, { 109, "m" }, { 53, "5" },
    } };

    juce::String result;
    // Reserves a little beyond the input because several entries expand to longer text; the string
    // still grows if that is not enough.
    result.preallocateBytes (displayText.getNumBytesAsUTF8() + 8);

    for (auto p = displayText.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // A linear search per code point. Code points with no entry are copied unchanged below.
        const auto found = std::find_if (fontTexts.begin(), fontTexts.end(), [c] (const auto& entry) { return entry.first == c; });

        if (found != fontTexts.end())
            result += juce::String (juce::CharPointer_UTF8 (found->second));
        else
            result += c;
    }

    return result;
}
