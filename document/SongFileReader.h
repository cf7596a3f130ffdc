#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads the text of a song file into a "SongData" tree, refusing anything else, and brings trees of
    older files up to date. Touches nothing but its result, so a refused file leaves the open song as it was. */
struct SongFileReader
{
    /** The tree of the text, or a failure: "Not a valid song file" when it is not XML with a "SongData"
        root (any case), "The document contains errors and couldn't be parsed!" when its root is not
        exactly "SongData". */
    static juce::Result parse (const juce::String& text, juce::ValueTree& tree);

    /** The same for the bytes of a file; bytes that are not UTF-8 are refused as not a song file. */
    static juce::Result parse (const void* data, size_t size, juce::ValueTree& tree);
};
