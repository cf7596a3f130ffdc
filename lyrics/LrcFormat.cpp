/*
 * Turns LRC text into timed lines and key/value tags, and writes times back as stamps. parse walks
 * the text one line at a time. It uses findClosingBracket to cut off each leading bracket, and
 * parseTimeStamp (built on readInteger) to tell time stamps from tags. Lines that fail the bracket
 * checks are counted as errors, and a fourth one ends the reading. formatTimeStamp writes a time
 * in the "[mm:ss.cc]" form that parse reads.
 */
#include "lyrics/LrcFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
/** A decimal integer as the stamps write it: leading blanks, one sign, digits up to the first other
    character (none give 0); also the number of digits read. */
std::pair<int, int> readInteger (juce::String::CharPointerType p)
{
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    int value = 0, digits = 0;
    for (; p.isDigit(); ++p, ++digits)
        if (value < 100000000)
            value = value * 10 + (int) (*p - '0');

    return { negative ? -value : value, digits };
}

/** Index of the "]" that closes the "[" at the start, counting nested brackets; -1 when none does. */
int findClosingBracket (const juce::String& line)
{
    // A ']' before any '[' pushes depth below zero, so it never matches. parse only calls this on
    // text that starts with '[': "[ti:a[b]]" returns 8, the outer bracket.
    int depth = 0;
    for (int i = 0; i < line.length(); ++i)
    {
        if (line[i] == '[')
            ++depth;
        else if (line[i] == ']' && --depth == 0)
            return i;
    }
    return -1;
}
} // namespace

float LrcFormat::parseTimeStamp (const juce::String& content)
{
    // Only a digit or a sign may open a stamp, so "ti:..." fails here and falls to the tag branch
    // in parse. Empty content reads as a zero character and fails as well.
    const auto first = content[0];
    if (! (juce::CharacterFunctions::isDigit (first) || first == '+' || first == '-'))
        return -1.0f;

    // A stamp needs a colon and then a dot after it, so "01:02" with no fraction is not taken as a
    // time.
    const auto colon = content.indexOfChar (':');
    const auto dot = colon < 0 ? -1 : content.indexOfChar (colon + 1, '.');
    if (dot < 0)
        return -1.0f;

    const auto minutes = readInteger (content.substring (0, colon).getCharPointer()).first;
    const auto seconds = readInteger (content.substring (colon + 1, dot).getCharPointer()).first;
    const auto [fraction, digits] = readInteger (content.substring (dot + 1).getCharPointer());

    // Two digits are hundredths as before; one is tenths and three milliseconds.
    const auto scale = std::pow (10.0f, (float) - std::max (digits, 1));
    // Example: "01:02.5" gives 60 + 2 + 5 × 0.1 = 62.5 s, and so does "01:02.50". "01:02." reads
    // no digits, uses a scale of 0.1 and gives 62 s.
    const auto time = (float) minutes * 60.0f + (float) seconds + (float) fraction * scale;
    // A negative total is reported with the same -1 as malformed text.
    return time < 0.0f ? -1.0f : time;
}

LrcFormat::Parsed LrcFormat::parse (const juce::String& text)
{
    Parsed parsed;
    bool severalStamps = false;

    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.trim();
        if (line.isEmpty())
            continue;

        juce::String error;
        int close = -1;
        // The bracket checks run in order and the first one that fails names the error. close
        // keeps the bracket index for the cutting below.
        if (! line.startsWithChar ('['))
            error = "Expecting line to start with '['";
        else if ((close = findClosingBracket (line)) < 0)
            error = "Missing ']'";
        else if (close == 1)
            error = "Empty brackets";

        if (error.isNotEmpty())
        {
            parsed.errors.add (error);
            // maxErrors is 3, so the fourth faulty line sets abandoned and returns whatever was
            // read so far.
            if (parsed.errors.size() > maxErrors)
            {
                parsed.abandoned = true;
                return parsed;
            }
            continue;
        }

        const auto content = line.substring (1, close);
        auto rest = line.substring (close + 1).trimStart();

        if (const auto time = parseTimeStamp (content); time >= 0.0f)
        {
            std::vector<float> times { time };

            // Further stamps right after the first one name further times for the same words.
            while (rest.startsWithChar ('['))
            {
                const auto next = findClosingBracket (rest);
                const auto nextTime = next < 0 ? -1.0f : parseTimeStamp (rest.substring (1, next));
                // A bracket that is not a time (no ']' or non-stamp content) ends the run and
                // stays part of the words.
                if (nextTime < 0.0f)
                    break;
                times.push_back (nextTime);
                rest = rest.substring (next + 1).trimStart();
            }

            severalStamps = severalStamps || times.size() > 1;
            // A stamp with no words gets "..." as a placeholder line.
            for (auto t : times)
                parsed.lines.push_back ({ t, rest.isEmpty() ? juce::String ("...") : rest });
        }
        else if (content.containsChar (':'))
        {
            parsed.tags.push_back ({ content.upToFirstOccurrenceOf (":", false, false),
                                     content.fromFirstOccurrenceOf (":", false, false) });
        }
    }

    // Without multi-stamp lines the lines keep file order. With them, a stable sort keeps equal
    // times in the order they were read.
    if (severalStamps)
        std::stable_sort (parsed.lines.begin(), parsed.lines.end(),
                          [] (const Line& a, const Line& b) { return a.time < b.time; });

    // If the first line starts at 12.0 s, a "..." line at 0 s is put in front of it, so the lines
    // always begin at 0.
    if (! parsed.lines.empty() && parsed.lines.front().time > 0.0f)
        parsed.lines.insert (parsed.lines.begin(), { 0.0f, "..." });

    return parsed;
}

juce::String LrcFormat::formatTimeStamp (float seconds)
{
    // Rounded once, as a whole number of hundredths, so that 59.996 s becomes 01:00.00.
    const auto hundredths = (juce::int64) (std::max (0.0f, seconds) * 100.0f + 0.5f);
    // Example: 125.456 s gives 12546 hundredths, which is minutes 2, seconds 125 % 60 = 5 and
    // cents 46: "[02:05.46]". Negative times clamp to 0, and past 99 minutes the field simply
    // grows to three digits.
    const auto minutes = hundredths / 6000;
    const auto secs = (hundredths / 100) % 60;
    const auto cents = hundredths % 100;
    return "[" + juce::String (minutes).paddedLeft ('0', 2) + ":" + juce::String (secs).paddedLeft ('0', 2) + "."
         + juce::String (cents).paddedLeft ('0', 2) + "]";
}
