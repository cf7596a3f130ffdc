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
        && tree.getChildWithName (IDs::ChordLabelSet).isValid()
        && tree.getChildWithName (IDs::NoteLabelSet).isValid();
}

void MarkerLabelSets::LoadFromTree (const juce::XmlElement& element)
{
    auto tree = element.getTagName().equalsIgnoreCase (IDs::MarkerLabelSets.toString()) ? juce::ValueTree::fromXml (element)
                                                                                          : juce::ValueTree();

    // What cannot be used leaves the schemes in use as they are, and says why.
    if (! IsValidTree (tree))
    {
        juce::Logger::writeToLog ("Label-colour schemes not loaded: \"" + element.getTagName()
                                  + "\" is not a complete set of schemes");
        return;
    }

    m_tree = tree;
}
