#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The readable audio files directly inside a folder (every name, in directory order, not
    recursive); empty for a path that is not a folder and when there are more than 20, which is no
    set of stems. Safe on any thread. */
std::vector<juce::File> findAudioFilesInFolder (const juce::File& folder);
