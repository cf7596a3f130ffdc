#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class MultiMixer;

/** The stems of the current song: a "Stems" tree with one "StemTrack" child per stem, in stem order
    ("StemName" is the stem file's name without extension, "StemIgnore" keeps the stem out of the mix).

    So far it holds the tree, the track count that stem loading reads and the tracks of the stem mixer
    the audio model plays; the loading, the separation and the listeners join it later. Message thread
    only.
*/
class StemsDataModel
{
public:
    StemsDataModel();

    /** The "StemTrack" child of a stem; an invalid tree when there is none. */
    juce::ValueTree getStemTrack (int index) const { return m_tree.getChild (index); }

    /** Rebuilds the "StemTrack" children from the mixer's tracks (none for an empty mixer): the
        track's name, and ignored when its slot holds no source. The flag is kept as the model's
        stem-source state. */
    void setStemTracks (std::shared_ptr<MultiMixer> mixer, bool stemSourceState);

    juce::ValueTree m_tree;
    int m_numStems = 0; // the number of "StemTrack" children
    bool m_stemSourceState = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemsDataModel)
};
