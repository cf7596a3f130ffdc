#include "models/AudioThumbnailDataModel.h"

#include "models/Identifiers.h"

AudioThumbnailDataModel::AudioThumbnailDataModel (juce::ValueTree tree)
    : m_tree (std::move (tree))
{
    m_largeThumbnail.referTo (m_tree, IDs::largeThumnail, nullptr);
    m_smallThumbnail.referTo (m_tree, IDs::smallThumbnail, nullptr);
    m_stemsThumbnail.referTo (m_tree, IDs::stemsThumbnail, nullptr);
    m_tree.addListener (this);
}

AudioThumbnailDataModel::~AudioThumbnailDataModel()
{
    m_tree.removeListener (this);
}

void AudioThumbnailDataModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != m_tree)
        return;

    using Callback = void (Listener::*) (std::shared_ptr<WaveformDisplay>);
    juce::CachedValue<std::shared_ptr<WaveformDisplay>>* value = nullptr;
    Callback callback = nullptr;

    if (property == IDs::largeThumnail)
        value = &m_largeThumbnail, callback = &Listener::largeThumbnailChanged;
    else if (property == IDs::smallThumbnail)
        value = &m_smallThumbnail, callback = &Listener::smallThumbnailChanged;
    else if (property == IDs::stemsThumbnail)
        value = &m_stemsThumbnail, callback = &Listener::stemsThumbnailChanged;
    else
        return;

    value->forceUpdateOfCachedValue();

    if (m_listeners.isEmpty())
        return;

    const auto display = value->get();
    m_listeners.call ([&] (Listener& l) { (l.*callback) (display); });
}
