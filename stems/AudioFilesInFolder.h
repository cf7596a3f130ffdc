#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The readable audio files directly inside a folder (every name, in directory order, not
    recursive); empty for a path that is not a folder and when there are more than 20, which is no
    set of stems. Safe on any thread. */
std::vector<juce::File> findAudioFilesInFolder (const juce::File& folder);

/** Whether the file has the extension of a format the program reads (".mogg" counts as Ogg Vorbis). */
bool isAudioFile (const juce::File& file);

/** A folder of stems for the file browser: it holds audio files, or its name ends in ".stems". */
bool isStemsFolder (const juce::File& folder);
