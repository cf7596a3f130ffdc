/*
 * Keeps the record of the open song's audio file. onAudioFilenameChanged resolves the path and
 * drops the old record. It then takes a record from the playlists model or reads tags and cover
 * from the file, lays the open song's name, album and artist over it, recomputes the cover colours
 * and notifies listeners. readTrackInfo turns an embedded cover into a thumbnail and a
 * border-cropped palette image. ComputeCoverColours quantises that image into the look and feel's
 * cover colours and, in two modes, its waveform colours. ShowSongInfoDialog edits the open
 * document's metadata.
 */
#include "models/SongInfoDataModel.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/SongDocument.h"
#include "document/MusicTrackInfoReader.h"
#include "models/CoverPalette.h"
#include "models/ImagePalette.h"
#include "playlists/PlaylistsDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/MainWindow.h"
#include "ui/main/SongInfoDialog.h"

SongInfoDataModel::SongInfoDataModel (juce::ValueTree tree)
    : m_tree (std::move (tree))
{
}

void SongInfoDataModel::onAudioFilenameChanged (const juce::String& path)
{
    // Relative paths resolve against the current working directory. An empty path becomes the
    // default File, which compares equal to an empty stored path, so clearing twice returns early.
    const auto file = path.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (path) : juce::File();

    // The platform's rule: on Linux two names differing in case are two files.
    if (file == (m_audioFilePath.isNotEmpty() ? juce::File (m_audioFilePath) : juce::File()))
        return;

    // The old record is dropped before the existence check, so a missing file leaves listeners
    // with a null m_trackInfo.
    m_trackInfo.reset();
    m_audioFilePath = file.getFullPathName();

    if (m_audioFilePath.isEmpty() || ! file.existsAsFile())
    {
        NotifyListeners();
        return;
    }

    auto* app = TheApp::getApp();

    // Files with the qvpl extension skip the playlists lookup. A null record, or one whose tags
    // are not valid, falls through to reading the file below.
    if (app != nullptr && ! file.hasFileExtension ("qvpl"))
        m_trackInfo = app->m_models.Get<PlaylistsDataModel> ("Playlists")->findSongInfo (m_audioFilePath);

    // readTrackInfo always returns a record, so the metadata overlay below can dereference
    // m_trackInfo.
    if (m_trackInfo == nullptr || ! m_trackInfo->tagsValid)
        m_trackInfo = readTrackInfo (file);

    if (m_currentSongMetadata != nullptr)
    {
        if (const auto song = m_currentSongMetadata())
        {
            // A song name equal to the file name is not used as a title, so the tag's title stays.
            if (song->songName.isNotEmpty() && song->songName != song->songFileName)
                m_trackInfo->tags.title = song->songName;
            if (song->album.isNotEmpty())
                m_trackInfo->tags.album = song->album;
            if (song->artist.isNotEmpty())
                m_trackInfo->tags.artist = song->artist;

            if (song->document != nullptr)
                song->document->songInfoChanged (*this);
        }
    }

    ComputeCoverColours (m_trackInfo);
    NotifyListeners();
}

// A failed or throwing tag read still yields a record whose status says why. Cover processing then
// works on whatever tag data was filled.
std::shared_ptr<MusicTrackInfo> SongInfoDataModel::readTrackInfo (const juce::File& file)
{
    auto info = std::make_shared<MusicTrackInfo>();
    info->path = file.getFullPathName();
    info->tags.path = info->path;

    try
    {
        if (! MusicTrackInfoReader::readAudioFileTags (info->path, info->tags))
            info->status = MusicTrackInfo::cannotOpen;
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Failed to get audio file tags.");
        info->status = MusicTrackInfo::readingFailed;
    }

    const auto& data = info->tags.coverData;
    if (data.empty())
        return info;

    // imagesLoaded is set as soon as cover bytes exist, even if they then fail to decode.
    info->imagesLoaded = true;
    info->cover = juce::ImageFileFormat::loadFrom (data.data(), data.size());

    if (! info->cover.isValid())
        return info;

    const auto& image = info->cover;
    // The width keeps the aspect ratio at thumbnailHeight. A 500×400 cover gives 500*102/400 = 127
    // with integer division. The rescale below is at least 1 pixel wide.
    const auto width = image.getWidth() * thumbnailHeight / image.getHeight();
    info->thumbnail = image.rescaled (std::max (1, width), thumbnailHeight, juce::Graphics::highResamplingQuality);

    const auto& thumb = info->thumbnail;
    // The palette image drops a one-pixel border, so 127×102 becomes 125×100. Thumbnails under 3
    // pixels on a side leave it invalid. createCopy gives it its own pixels.
    if (thumb.getWidth() >= 3 && thumb.getHeight() >= 3)
        info->paletteImage = thumb.getClippedImage ({ 1, 1, thumb.getWidth() - 2, thumb.getHeight() - 2 }).createCopy();

    info->colours = getImagePalette (info->paletteImage);
    return info;
}

void SongInfoDataModel::ComputeCoverColours (const std::shared_ptr<MusicTrackInfo>& info)
{
    // Without a look and feel there is nowhere to store the colours.
    if (info == nullptr || m_lookAndFeel == nullptr)
        return;

    std::vector<MedianCutQuantiser::Rgb> pixels;
    // An invalid palette image leaves pixels empty for the quantiser.
    if (info->paletteImage.isValid())
        pixels = CoverPalette::collectPixels (info->paletteImage, 0x7D);

    std::vector<juce::Colour> colours;
    for (const auto& rgb : MedianCutQuantiser::quantise (pixels, 30))
    {
        const auto c = juce::Colour (rgb[0], rgb[1], rgb[2]);

        // Text and lines are drawn over these: very light colours are dimmed, dark ones lightened.
        if (! CoverPalette::isDark (c))
        {
            // Each channel of a near-white colour is scaled by this factor, so 255 becomes 182.
            const auto dim = [] (juce::uint8 v) { return (juce::uint8) ((float) v * 0.71428573f); };
            colours.push_back (CoverPalette::isNearWhite (c) ? juce::Colour (dim (c.getRed()), dim (c.getGreen()), dim (c.getBlue())) : c);
        }
        else
        {
            colours.push_back (lightenForWaveform (c));
        }
    }

    m_lookAndFeel->m_coverColours = colours;

    // Only waveform colour modes 2 and 3 take their colours from the cover.
    const auto mode = m_lookAndFeel->m_waveformColourMode;
    if (mode != 2 && mode != 3)
        return;

    auto& waveform = m_lookAndFeel->m_waveformColours;
    waveform = colours;

    // With no cover colours, a generated palette stands in, with mode 3 passed as true.
    if (waveform.empty())
        makeWaveformColourPalette (*m_lookAndFeel, mode == 3, waveform);

    for (auto& c : waveform)
    {
        // Only colours under half saturation are boosted: saturation ×1.4 and brightness ×1.5,
        // each capped at 1. So 0.3 becomes 0.42 and 0.6 becomes 0.9. Mode 3 then washes the colour
        // with white.
        if (c.getSaturation() >= 0.5f)
            continue;

        c = c.withSaturation (std::min (1.0f, c.getSaturation() * 1.4f));
        c = c.withBrightness (std::min (1.0f, c.getBrightness() * 1.5f));

        if (mode == 3)
            c = washWithWhite (c);
    }
}

void SongInfoDataModel::NotifyListeners()
{
    m_listeners.call ([this] (Listener& l) { l.songInfoChanged (*this); });
}

juce::DialogWindow* SongInfoDataModel::ShowSongInfoDialog (
    std::function<void (int, const juce::String&, const juce::String&, const juce::String&)> callback)
{
    auto* app = TheApp::getApp();

    // Without an open song document, no dialog opens and null is returned.
    if (app == nullptr || app->m_songDocument == nullptr)
        return nullptr;

    const auto& document = app->m_songDocument;
    auto dialog = std::make_unique<SongInfoDialog> (document->getSongName(), document->albumNameMeta.get().toString(),
                                                    document->artistNameMeta.get().toString());

    const auto panelColour = m_lookAndFeel != nullptr ? m_lookAndFeel->getThemeColour ("Surface 2") : juce::Colours::darkgrey;
    // Window positions come from the settings when they exist, otherwise from this model's own
    // tree.
    const auto windowPositions = app->m_settings != nullptr ? app->m_settings->m_windowPos : m_windowPositions;
    // The dialog centres on the main window, or on the first top-level window when there is no
    // main window.
    juce::Component* centreAround = app->getMainWindow();
    if (centreAround == nullptr && juce::TopLevelWindow::getNumTopLevelWindows() > 0)
        centreAround = juce::TopLevelWindow::getTopLevelWindow (0);

    // The lambda holds only a weak pointer, so a document closed while the dialog is open is not
    // updated. The callback runs either way.
    return SongInfoDialog::ShowDialog ("Song Information", std::move (dialog), panelColour, windowPositions, centreAround,
                                       [weak = std::weak_ptr<SongDocument> (document), callback] (int result, const juce::String& title,
                                                                                                  const juce::String& album,
                                                                                                  const juce::String& artist)
    {
        // Only result 1, a confirmed dialog, writes the metadata.
        if (result == 1)
            if (const auto song = weak.lock())
                song->updateSongMetadata (title, album, artist, false);

        if (callback != nullptr)
            callback (result, title, album, artist);
    });
}
