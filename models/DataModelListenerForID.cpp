#include "models/DataModelListenerForID.h"

DataModelListenerForID::DataModelListenerForID (juce::ValueTree& tree, const juce::Identifier& property)
    : m_tree (tree), m_property (property)
{
}

void DataModelListenerForID::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // ValueTree equality is identity of the shared tree, so an equal copy elsewhere does not count.
    if (tree == m_tree && property == m_property)
        dataModelPropertyChanged (tree, property);
}
