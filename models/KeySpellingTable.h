#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>

/** How the twelve pitch classes (C = 0 ... B = 11) are spelled in each key: the chord-name helpers
    read it when they transpose or spell notes. Filled once by start-up on the message thread and
    only read afterwards. */
class KeySpellingTable
{
public:
    using Spellings = std::array<juce::String, 12>;

    /** Adds the 21 keys from "C" to "B#"; a key already present keeps its spellings. */
    static void fill();

    /** Adds one key unless it is present. */
    static void add (const juce::String& key, const juce::String& spellings);

    /** The spellings of a key; null for a key that is not in the table. */
    static const Spellings* find (const juce::String& key);

    static size_t size();

private:
    static std::map<juce::String, Spellings>& table();
};
