#include "models/MarkerLabelSets.h"

#include "models/Identifiers.h"

MarkerLabelSets::MarkerLabelSets()
    : m_tree (IDs::MarkerLabelSets)
{
}

bool MarkerLabelSets::IsValidTree (const juce::ValueTree& tree)
{
    return tree.hasType (IDs::MarkerLabelSets)
        && tree.getNumChildren() > 3
        && tree.getChildWithName (IDs::TimeSigLabelSet).isValid()
        && tree.getChildWithName (IDs::SectionLabelSet).isValid()
        && tree.getChildWithName (IDs::ChordLabelSet).isValid();
}

void MarkerLabelSets::LoadFromTree (const juce::XmlElement& element)
{
    auto tree = juce::ValueTree::fromXml (element);

    if (IsValidTree (tree))
        m_tree = tree;
}
