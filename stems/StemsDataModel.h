#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The stems of the current song: a "Stems" tree with one "StemTrack" child per stem, in stem order
    ("StemName" is the stem file's name without extension, "StemIgnore" keeps the stem out of the mix).

    So far it holds the tree and the track count that stem loading reads; the mixer, the loading and
    the listeners join it later. Message thread only.
*/
class StemsDataModel
{
public:
    StemsDataModel();

    /** The "StemTrack" child of a stem; an invalid tree when there is none. */
    juce::ValueTree getStemTrack (int index) const { return m_tree.getChild (index); }

    juce::ValueTree m_tree;
    int m_numStems = 0; // the number of "StemTrack" children

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemsDataModel)
};
