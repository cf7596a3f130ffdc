/*
 * Binds three cached thumbnail values to properties of one tree and turns each property change on
 * that tree into the listener call for the matching thumbnail. The constructor starts listening
 * and the destructor stops, so no change reaches a destroyed model.
 */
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
    // Changes on child trees also reach this callback; only the model's own tree holds thumbnails.
    if (tree != m_tree)
        return;

    // The || chain stops at the first announceChange that returns true.
    m_listeners.announceChange (property, IDs::largeThumnail, m_largeThumbnail, &Listener::largeThumbnailChanged)
        || m_listeners.announceChange (property, IDs::smallThumbnail, m_smallThumbnail, &Listener::smallThumbnailChanged)
        || m_listeners.announceChange (property, IDs::stemsThumbnail, m_stemsThumbnail, &Listener::stemsThumbnailChanged);
}
