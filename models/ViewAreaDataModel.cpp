#include "models/ViewAreaDataModel.h"

#include "models/Identifiers.h"

ViewAreaDataModel::ViewAreaDataModel()
    : m_tree (IDs::WaveView)
{
    autoScrollType.referTo (m_tree, IDs::autoScrollType, nullptr, AutoScrollType::Jump);
    m_tree.addListener (this);
}

ViewAreaDataModel::~ViewAreaDataModel()
{
    m_tree.removeListener (this);
}

void ViewAreaDataModel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == IDs::autoScrollType)
    {
        autoScrollType.forceUpdateOfCachedValue();
        m_listeners.call ([this] (Listener& l) { l.autoScrollTypeChanged (autoScrollType.get()); });
    }
}
