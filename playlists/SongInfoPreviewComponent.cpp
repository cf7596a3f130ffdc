/*
 * Turns the file browser's selection into a song record and paints it as a preview.
 * selectedFileChanged resolves a folder to its first song document or audio file, and a song
 * document to the audio path it names. It then asks the playlists model for the record, whose
 * callback repaints the pane if the pane still exists. paint draws the cover, or a placeholder, at
 * the right edge and, when the pane is wide enough, title, album, artist and a detail line to its
 * left, in the colours chosen by getDisplayColours.
 */
#include "playlists/SongInfoPreviewComponent.h"

#include "audio/AudioEngine.h"
#include "document/SongBundles.h"
#include "playlists/PlaylistsDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/SongInfoColours.h"

SongInfoPreviewComponent::SongInfoPreviewComponent (PlaylistsDataModel& playlists, const AudioEngine& audioEngine)
    : m_playlists (playlists), m_audioEngine (audioEngine)
{
}

SongInfoPreviewComponent::~SongInfoPreviewComponent() = default;

// Returns the first match in directory order, without recursing; with no match the folder itself
// comes back, which fails the existsAsFile test in selectedFileChanged, so no record is requested.
juce::File SongInfoPreviewComponent::findSongInFolder (const juce::File& folder) const
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        if (file.hasFileExtension (".song") || m_audioEngine.findFormatForFile (file) != nullptr)
            return file;
    }

    return folder;
}

void SongInfoPreviewComponent::selectedFileChanged (const juce::File& newSelectedFile)
{
    const auto path = newSelectedFile.getFullPathName();
    // Repeated notifications for the same path, in any letter case, keep the current record
    // instead of dropping it and asking again.
    if (path.equalsIgnoreCase (m_currentPath))
        return;

    // The old record goes first, so an entry that is not a song paints only the background.
    m_record.reset();
    m_currentPath = path;
    m_isFolder = path.isNotEmpty() && newSelectedFile.isDirectory();

    auto songFile = m_isFolder ? findSongInFolder (newSelectedFile) : newSelectedFile;
    SongFileSummary summary;

    if (songFile.hasFileExtension (".song"))
    {
        // The summary's song, album and artist names go with the request below; an empty audio
        // path gives an empty File, which fails the existence test.
        const auto audioPath = readSongFileSummary (songFile, &summary);
        songFile = audioPath.isNotEmpty() ? juce::File (audioPath) : juce::File();
    }

    if (songFile.existsAsFile() && ! songFile.hasFileExtension (".qvpl"))
    {
        // The callback may run after the pane is gone; the SafePointer turns into null then, so
        // the repaint is skipped.
        m_record = m_playlists.getSongInfo (songFile.getFullPathName(), summary.songName, summary.albumName, summary.artistName,
                                            [safeThis = juce::Component::SafePointer (this)] (std::shared_ptr<MusicTrackInfo>)
                                            {
                                                if (safeThis != nullptr)
                                                    safeThis->repaint();
                                            });
    }

    // Repaints at once, showing the background alone or the record as far as it is known yet.
    repaint();
}

std::array<juce::Colour, 5> SongInfoPreviewComponent::getDisplayColours() const
{
    const auto themeBackground = findColour (AppLookAndFeel::controlSurfaceColourId);

    // Without a record only the background is set; the other four colours stay
    // default-constructed.
    if (m_record == nullptr)
        return { themeBackground, {}, {}, {}, {} };

    // Colours taken from the cover are used only when cover data exists; otherwise they are made
    // from the theme background.
    if (! m_record->tags.coverData.empty())
        return m_record->colours;

    return SongInfoColours::fallbackColours (themeBackground);
}

juce::String SongInfoPreviewComponent::detailText (const MusicTrackInfo& record)
{
    const auto& tags = record.tags;
    const auto duration = tags.durationSeconds != 0.0f ? SongInfoColours::durationText (tags.durationSeconds) : juce::String();

    // Tags without a year say "0"; dates such as "2019-05-01" give their year.
    const auto yearNumber = tags.year.getIntValue();
    // Years below 1900 are left out, including the 0 of a tag without a year.
    const auto year = yearNumber >= 1900 ? juce::String (yearNumber) : juce::String();

    // With neither genre nor year the duration gets a label instead of separators; with no
    // duration either, the line is just "Duration: ".
    if (tags.genre.isEmpty() && year.isEmpty())
        return "Duration: " + duration;

    // Example: genre "Rock" and year 1999 give the duration followed by " - Rock - 1999"; without
    // a duration the text starts with " - ".
    auto text = duration;
    if (tags.genre.isNotEmpty())
        text << " - " << tags.genre;
    if (year.isNotEmpty())
        text << " - " << year;
    return text;
}

void SongInfoPreviewComponent::paint (juce::Graphics& g)
{
    const auto colours = getDisplayColours();
    g.fillAll (colours[SongInfoColours::background]);

    if (m_record == nullptr)
        return;

    const auto width = juce::jmax (0, getWidth()), height = juce::jmax (0, getHeight());
    int textAreaWidth = 0;

    if (const auto& cover = m_record->thumbnail; cover.isValid())
    {
        // The thumbnail is drawn at its own size, never scaled.
        const auto coverWidth = juce::jmin (width, cover.getWidth());
        const auto box = juce::Rectangle<int> (width - coverWidth, 0, coverWidth, height);
        // The image is centred in the right-hand box, so a cover wider than the pane overflows on
        // both sides and is clipped.
        g.drawImageAt (cover, box.getCentreX() - cover.getWidth() / 2, box.getCentreY() - cover.getHeight() / 2);
        textAreaWidth = width - coverWidth;
    }
    else
    {
        // Without a thumbnail a column of 100 pixels, or the whole pane if narrower, holds the
        // placeholder inset by 2 pixels; a 300-wide pane gives a box at x 202, 96 wide.
        const auto coverWidth = juce::jmin (width, 100);
        const auto box = juce::Rectangle<int> (width - coverWidth + 2, 2, juce::jmax (0, coverWidth - 4), juce::jmax (0, height - 4));
        SongInfoColours::drawCoverPlaceholder (g, box.toFloat(), colours[SongInfoColours::background]);
        textAreaWidth = width - coverWidth;
    }

    if (getWidth() < minimumWidthForTexts)
        return;

    // Example: a 200-pixel text area leaves 200 - 5 - 20 = 175 pixels from x 10; areas under 25
    // pixels give 0.
    const auto textWidth = juce::jmax (0, textAreaWidth - juce::jmin (textAreaWidth, 5) - 20);
    const auto drawLine = [&g, textWidth] (const juce::String& text, int top)
    { g.drawText (text, 10, top, textWidth, 30, juce::Justification::topLeft, true); };

    const auto& tags = m_record->tags;
    // A folder has no title line, so the album starts at 10 with 18-point lines; a file has an
    // 18-point title at 10 and 16-point lines from 30.
    const auto lineHeight = m_isFolder ? 18.0f : 16.0f;
    const auto top = m_isFolder ? 10 : 30;

    if (! m_isFolder)
    {
        g.setFont (g.getCurrentFont().withHeight (18.0f));
        g.setColour (colours[SongInfoColours::title]);
        drawLine (tags.title, 10);
    }

    g.setFont (g.getCurrentFont().withHeight (lineHeight));
    g.setColour (colours[SongInfoColours::album]);
    drawLine (tags.album, top);

    // A new italic Font replaces the current one instead of deriving from it, so any typeface set
    // before is dropped here.
    g.setFont (juce::Font (lineHeight, juce::Font::italic));
    g.setColour (colours[SongInfoColours::artist]);
    drawLine (tags.artist, top + 18);

    // Derived from the italic artist font, so the detail line stays italic at 14 points.
    g.setFont (g.getCurrentFont().withHeight (14.0f));
    g.setColour (colours[SongInfoColours::detail]);
    drawLine (detailText (*m_record), top + 36);
}
