#pragma once

#include "models/DataModelListener.h"

/** A DataModelListener that hears one property of one tree only, typically those of a cached value.

    The tree and the identifier are held by reference: both must outlive this object. Registering
    with the tree is left to the subclass.
*/
class DataModelListenerForID : public DataModelListener
{
public:
    DataModelListenerForID (juce::ValueTree& tree, const juce::Identifier& property);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    juce::ValueTree& m_tree;
    const juce::Identifier& m_property;

    JUCE_DECLARE_NON_COPYABLE (DataModelListenerForID)
};
