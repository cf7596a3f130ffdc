/*
 * Keeps one process-wide map from key name to its twelve note spellings. Every static member
 * reaches it through table(), whose function-local static is built on first use. fill() loads the
 * fixed rows through add(), and find() hands out a pointer into the map rather than a copy.
 */
#include "models/KeySpellingTable.h"

std::map<juce::String, KeySpellingTable::Spellings>& KeySpellingTable::table()
{
    static std::map<juce::String, Spellings> keys;
    return keys;
}

void KeySpellingTable::add (const juce::String& key, const juce::String& spellings)
{
    // Names are split on spaces. In debug builds the assertion fires when the count is not 12;
    // names past the twelfth are dropped, and missing ones stay empty.
    const auto names = juce::StringArray::fromTokens (spellings, " ", {});
    jassert (names.size() == 12);

    Spellings row;
    for (int i = 0; i < 12 && i < names.size(); ++i)
        row[(size_t) i] = names[i];

    table().emplace (key, row); // keeps the first value of a key
}

void KeySpellingTable::fill()
{
    const char* const flats = "C Db D Eb E F Gb G Ab A Bb B";
    const char* const sharps = "C C# D D# E F F# G G# A A# B";
    const char* const sharpsWithEs = "C C# D D# E E# F# G G# A A# B";
    const char* const flatsWithCb = "C Db D Eb E F Gb G Ab A Bb Cb";

    const std::pair<const char*, const char*> rows[] = {
        { "C", flats }, { "Db", flatsWithCb }, { "D", sharps }, { "Eb", flats }, { "E", sharps }, { "F", flats },
        { "Gb", flats }, { "G", sharps }, { "Ab", flatsWithCb }, { "A", sharps }, { "Bb", flats }, { "B", sharps },
        { "Cb", "C Db D Eb Fb F Gb G Ab A Bb Cb" }, { "C#", sharpsWithEs }, { "D#", sharpsWithEs }, { "E#", sharps },
        { "Fb", flats }, { "F#", sharpsWithEs }, { "G#", sharpsWithEs }, { "A#", sharpsWithEs }, { "B#", sharpsWithEs },
    };

    for (const auto& [key, spellings] : rows)
        add (key, spellings);
}

const KeySpellingTable::Spellings* KeySpellingTable::find (const juce::String& key)
{
    const auto found = table().find (key);
    return found != table().end() ? &found->second : nullptr;
}

size_t KeySpellingTable::size()
{
    return table().size();
}
