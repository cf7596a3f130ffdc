#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The song's audio, kept in an "AudioData" tree of its own. So far it holds the song's length,
    which bounds the playhead; loading files into it comes with the loaders. Message thread only.
*/
class AudioDataModel
{
public:
    AudioDataModel();

    juce::ValueTree tree;
    /** The loaded song's length in seconds; 0 while nothing is loaded. */
    juce::CachedValue<double> audioLength;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDataModel)
};
