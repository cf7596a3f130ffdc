#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The application's label-colour schemes, kept in a "MarkerLabelSets" tree. */
class MarkerLabelSets
{
public:
    MarkerLabelSets();

    /** True for a "MarkerLabelSets" tree holding more than three schemes, among them the
        time-signature, section, chord and note schemes. */
    static bool IsValidTree (const juce::ValueTree& tree);

    /** Replaces the schemes with those of a "MarkerLabelSets" element; any other element is
        logged and leaves the schemes as they are. */
    void LoadFromTree (const juce::XmlElement& element);

    const juce::ValueTree& getTree() const { return m_tree; }

private:
    juce::ValueTree m_tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerLabelSets)
};
