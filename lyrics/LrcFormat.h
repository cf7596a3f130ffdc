#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The LRC lyric text format: time-stamped lines and tags, read from outside text and written back.
    Pure text work, no model: the lyrics model turns the result into its lines. */
class LrcFormat
{
public:
    struct Line
    {
        float time = 0.0f; // seconds
        juce::String text;
    };

    struct Tag
    {
        juce::String key; // as written; compare without regard to case
        juce::String value;
    };

    struct Parsed
    {
        std::vector<Line> lines; // with a leading "..." at 0 s when the first line starts later
        std::vector<Tag> tags;   // in file order, every key; the caller picks the ones it knows
        juce::StringArray errors;
        bool abandoned = false; // a fourth faulty line ends the reading
    };

    /** Reads LRC text. A line may carry several time stamps ("[00:12.00][00:15.00]words"): each becomes
        a line of its own, and the lines are then ordered by time. Fractions count by their digits
        (".5" tenths, ".50" hundredths, ".500" milliseconds). */
    static Parsed parse (const juce::String& text);

    /** "[mm:ss.cc]" of a time, rounded to hundredths with the carry into seconds and minutes. */
    static juce::String formatTimeStamp (float seconds);

    /** The time of a stamp's content ("01:02.50"), or a negative value when it is no time stamp. */
    static float parseTimeStamp (const juce::String& content);

    static constexpr int maxErrors = 3;
};
