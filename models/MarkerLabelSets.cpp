#include "models/MarkerLabelSets.h"

namespace
{
const juce::Identifier markerLabelSetsType ("MarkerLabelSets");
} // namespace

MarkerLabelSets::MarkerLabelSets()
    : m_tree (markerLabelSetsType)
{
}

bool MarkerLabelSets::IsValidTree (const juce::ValueTree& tree)
{
    return tree.hasType (markerLabelSetsType)
        && tree.getNumChildren() > 3
        && tree.getChildWithName ("TimeSigLabelSet").isValid()
        && tree.getChildWithName ("SectionLabelSet").isValid()
        && tree.getChildWithName ("ChordLabelSet").isValid();
}

void MarkerLabelSets::LoadFromTree (const juce::XmlElement& element)
{
    auto tree = juce::ValueTree::fromXml (element);

    if (IsValidTree (tree))
        m_tree = tree;
}
