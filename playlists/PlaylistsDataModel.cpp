#include "playlists/PlaylistsDataModel.h"

#include "models/Identifiers.h"

PlaylistsDataModel::PlaylistsDataModel() = default;

PlaylistsDataModel::~PlaylistsDataModel()
{
    releaseTrackInfoReader();
}

void PlaylistsDataModel::setTrackInfoReader (std::unique_ptr<MusicTrackInfoReader> reader)
{
    releaseTrackInfoReader();
    m_reader = std::move (reader);

    if (m_reader != nullptr)
        m_reader->addChangeListener (this);
}

void PlaylistsDataModel::releaseTrackInfoReader()
{
    if (m_reader != nullptr)
        m_reader->removeChangeListener (this);

    m_reader.reset();
}

std::shared_ptr<MusicTrackInfo> PlaylistsDataModel::getSongInfo (const juce::String& path, MusicTrackInfoReader::Callback callback)
{
    if (const auto found = m_songInfoCache.find (path); found != m_songInfoCache.end() && found->second != nullptr)
        return found->second;

    if (m_reader != nullptr && juce::File (path).exists())
    {
        // An entry now, so that a second question before the answer does not ask again.
        if (m_songInfoCache.emplace (path, nullptr).second)
            m_reader->addRequest (path, 2, std::move (callback));
    }

    return nullptr;
}

void PlaylistsDataModel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (m_reader == nullptr)
        return;

    for (auto& result : m_reader->takeResults())
    {
        m_songInfoCache[result.info->path] = result.info;

        if (result.callback)
            result.callback (result.info);
    }
}

void PlaylistsDataModel::setRandomPlayback (bool random)
{
    m_randomPlayback = random;
    if (m_appSettings.isValid())
        m_appSettings.setProperty (IDs::PLRandomize, random, nullptr);
}

void PlaylistsDataModel::setAutoAdvance (bool autoAdvance)
{
    m_autoAdvance = autoAdvance;
    if (m_appSettings.isValid())
        m_appSettings.setProperty (IDs::PLAutoAdvance, autoAdvance, nullptr);
}

std::shared_ptr<MusicTrackInfo> PlaylistsDataModel::findSongInfo (const juce::String& path) const
{
    const auto found = m_songInfoCache.find (path);
    return found != m_songInfoCache.end() ? found->second : nullptr;
}

void PlaylistsDataModel::storeSongInfo (std::shared_ptr<MusicTrackInfo> info)
{
    if (info != nullptr)
        m_songInfoCache[info->path] = std::move (info);
}
