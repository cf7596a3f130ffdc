#include "stems/StemsDataModel.h"

#include "audio/MultiMixer.h"
#include "models/Identifiers.h"

StemsDataModel::StemsDataModel()
    : m_tree (IDs::Stems)
{
}

void StemsDataModel::setStemTracks (std::shared_ptr<MultiMixer> mixer, bool stemSourceState)
{
    m_stemSourceState = stemSourceState;
    m_tree.removeAllChildren (nullptr);

    const auto tracks = mixer != nullptr ? mixer->getNumTracks() : 0;
    for (int i = 0; i < tracks; ++i)
    {
        juce::ValueTree track (IDs::StemTrack);
        track.setProperty (IDs::StemName, mixer->getTrackName (i), nullptr);
        track.setProperty (IDs::StemIgnore, mixer->getTrackSource (i) == nullptr, nullptr);
        m_tree.appendChild (track, nullptr);
    }

    m_numStems = tracks;
}
