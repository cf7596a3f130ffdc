/*
 * Limits chord editor input: replacing the whole text upper-cases it and keeps only allowed
 * characters, and any insertion is cut to the room left under maxLength.
 */
#include "ui/tracks/ChordNameFilter.h"

juce::String ChordNameFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    auto t = newInput;
    const auto total = editor.getTotalNumChars();
    const auto selected = editor.getHighlightedRegion().getLength();

    if (selected == total)
        t = t.toUpperCase().retainCharacters (allowedCharacters);

    if (maxLength > 0)
    {
        const auto room = maxLength - (total - selected);
        t = room < 1 ? juce::String() : t.substring (0, room);
    }

    return t;
}
