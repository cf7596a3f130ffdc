#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** A tree listener that hands every property change of the trees it listens to to one handler. */
class DataModelListener : public juce::ValueTree::Listener
{
public:
    ~DataModelListener() override = default;

    /** Called for a property change of a tree this object listens to. */
    virtual void dataModelPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) = 0;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
};
