/*
 * Passes every tree property change on to the subclass's single handler.
 */
#include "models/DataModelListener.h"

void DataModelListener::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    dataModelPropertyChanged (tree, property);
}
