/*
 * Draws one playlist row: its number, a cover or a faint "No Cover" box, a play-state icon over
 * the cover, and the song's title, artist, album and details. When the playlist has no record for
 * the row, it draws a "not found" notice instead. The layout and text helpers take everything they
 * need as arguments. resized caches the cover rectangle that both paint and mouseDown use. A click
 * on the cover plays the row's song, or resumes it when it is already current; other clicks go to
 * the base list item.
 */
#include "playlists/SongInPlaylistItem.h"

#include "app/TheApp.h"
#include "playlists/PlaylistComponent.h"
#include "playlists/PlaylistExtListboxData.h"
#include "ui/look/AppLookAndFeel.h"

#include <cstdlib>

namespace
{
/** The picture a row draws: the thumbnail is plenty for a 52-pixel cover and has its proportions. */
const juce::Image& coverImageOf (const MusicTrackInfo& info)
{
    return info.thumbnail.isValid() ? info.thumbnail : info.cover;
}

// The weights sum to 1, so white gives 1.0 and mid grey (128) about 0.5; at 0.5 or above, the
// surface counts as light.
float perceivedBrightness (juce::Colour c)
{
    const auto r = c.getRed() / 255.0f, g = c.getGreen() / 255.0f, b = c.getBlue() / 255.0f;
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}
} // namespace

SongInPlaylistItem::SongInPlaylistItem (ExtListbox& owner, PlaylistExtListboxData& content, int row)
    : ExtListboxItem (owner, content, row, fillSelected | menuButton), m_data (content)
{
    m_menuButtonMinimumWidth = 100;
}

//==============================================================================
SongInPlaylistItem::Icon SongInPlaylistItem::chooseIcon (bool currentRow, bool mouseOver, bool paused)
{
    // On the current row, hovering shows the action a click takes (play when paused, pause when
    // playing), and otherwise the state is shown. Other rows show play only under the mouse.
    if (currentRow)
    {
        if (mouseOver)
            return paused ? Icon::play : Icon::pause;
        return paused ? Icon::paused : Icon::playing;
    }
    return mouseOver ? Icon::play : Icon::none;
}

juce::String SongInPlaylistItem::makeTimeText (float durationSeconds)
{
    // Zero means the duration is unknown, which gives no text.
    if (durationSeconds == 0.0f)
        return {};

    // Rounded to whole milliseconds with the sign dropped: 185.6 s gives 185600 ms and "3:05", and
    // 3665.4 s gives "1:01:05".
    const auto ms = std::llabs (std::llround (1000.0 * durationSeconds));
    const auto hours = (int) (ms / 3600000), minutes = (int) (ms / 60000 % 60), seconds = (int) (ms / 1000 % 60);

    // Minutes are never wrapped away: a 61:05 song shows its hour.
    if (hours > 0)
        return juce::String::formatted ("%d:%02d:%02d", hours, minutes, seconds);
    return juce::String::formatted ("%d:%02d", minutes, seconds);
}

juce::String SongInPlaylistItem::makeDetailLine (float durationSeconds, const juce::String& genre, const juce::String& year)
{
    const auto time = makeTimeText (durationSeconds);
    const auto yearNumber = year.isNotEmpty() ? std::atoi (year.toRawUTF8()) : 0;
    // The year counts only after 1899. atoi reads the leading digits, so "1999-05" gives 1999,
    // while "" or "unknown" gives 0 and is left out.
    const auto yearCounts = yearNumber > 1899;

    auto line = time;
    // "Duration:" labels the time only when it stands alone: 185.6 s with genre "Rock" and year
    // "1999" gives "3:05 - Rock - 1999", and with neither gives "Duration: 3:05".
    if (time.isNotEmpty() && genre.isEmpty() && ! yearCounts)
        line = "Duration: " + time;
    if (genre.isNotEmpty())
        line << " - " << genre;
    if (yearCounts)
        line << " - " << juce::String (yearNumber);
    return line;
}

juce::Rectangle<int> SongInPlaylistItem::computeCoverRect (int width, int height, const MusicTrackInfo* info, juce::Rectangle<int> previous)
{
    // Without a record, the previous rectangle is kept.
    if (info == nullptr)
        return previous;

    // There is a number column of up to 16 px, then a gap of up to 3 px, and the cover sits 4 px
    // inside what follows.
    const auto n = std::min (width, 16);
    const auto r = width - n;
    const auto g = std::min (r, 3);

    const auto& cover = coverImageOf (*info);
    // The wanted width keeps the image's aspect ratio over a height of the row height minus 8.
    // Width 400, height 60 and a 100×100 cover give x 23, y 4 and 52×52.
    const auto wanted = cover.isValid() && cover.getHeight() > 0
                            ? (int) ((height - 8) * ((double) cover.getWidth() / cover.getHeight()) + 8)
                            : height;

    return { n + g + 4, 4, std::max (0, std::min (r - g, wanted) - 8), std::max (0, height - 8) };
}

juce::String SongInPlaylistItem::makeMissingText (const juce::File& songFile)
{
    // An empty or absent path, or a folder, means the song file itself is missing; otherwise the
    // song file exists but its audio does not.
    if (songFile == juce::File() || ! songFile.exists() || songFile.isDirectory())
        return "Song file not found: \n" + songFile.getFileName();
    return "Audio file not found for song: \n" + songFile.getFileName();
}

//==============================================================================
std::shared_ptr<MusicTrackInfo> SongInPlaylistItem::getRecord() const
{
    const auto& playlist = m_data.getPlaylist();
    return playlist != nullptr ? playlist->getSongInfo (m_row) : nullptr;
}

int SongInPlaylistItem::getTextWidth() const
{
    // Text stops where a visible menu button begins.
    return getWidth() - (m_menuButton.isVisible() ? m_menuButton.getWidth() : 0);
}

void SongInPlaylistItem::resized()
{
    ExtListboxItem::resized();
    const auto record = getRecord();
    // Recomputed on every resize, because both the row size and the cover's proportions decide the
    // rectangle.
    m_coverRect = computeCoverRect (getWidth(), getHeight(), record.get(), m_coverRect);
}

void SongInPlaylistItem::paint (juce::Graphics& g)
{
    ExtListboxItem::paint (g);

    const auto h = getHeight();
    const auto width = getTextWidth();
    const auto& lf = getLookAndFeel();
    const auto onSurface = lf.findColour (AppLookAndFeel::onSurfaceColourId);
    const auto groupTitle = lf.findColour (AppLookAndFeel::groupTitleColourId);
    const auto record = getRecord();

    // Without a record, the row shows a right-aligned number in a 30 px column and a two-line
    // notice in the rest.
    if (record == nullptr)
    {
        const auto numberWidth = std::min (width, 30);
        g.setColour (groupTitle);
        g.drawText (juce::String (m_row + 1), 0, 0, numberWidth, h, juce::Justification::centredRight, true);

        const auto& playlist = m_data.getPlaylist();
        const auto songFile = playlist != nullptr ? playlist->getSongFile (m_row) : juce::File();
        const auto rest = width - numberWidth;
        const auto gap = std::min (rest, 5);
        g.drawFittedText (makeMissingText (songFile), numberWidth + gap, 0, rest - gap, h, juce::Justification::centred, 2);
        return;
    }

    const auto n = std::min (width, 16);
    g.setColour (onSurface.withAlpha ((juce::uint8) 0x99));
    g.setFont (18.0f);
    g.drawFittedText (juce::String (m_row + 1), 0, 0, n, h, juce::Justification::centred, 1);

    // A row painted before its cover rectangle was computed, for example before its record existed
    // at resize time, computes the rectangle now.
    if (m_coverRect.isEmpty())
        resized();

    const auto& cover = coverImageOf (*record);
    if (! cover.isValid())
    {
        // The faint box darkens a light surface and lightens a dark one.
        const auto faint = perceivedBrightness (lf.findColour (AppLookAndFeel::surface2ColourId)) >= 0.5f
                               ? juce::Colours::black.withAlpha ((juce::uint8) 0x1a)
                               : juce::Colours::white.withAlpha ((juce::uint8) 0x1a);
        g.setColour (faint);
        g.fillRect (m_coverRect);
        g.setFont (12.0f);
        g.drawText ("No Cover", m_coverRect, juce::Justification::centred, false);
    }
    else
    {
        g.drawImage (cover, m_coverRect.toFloat(), juce::RectanglePlacement::centred);
    }

    const auto currentRow = m_data.m_panel.getCurrentSongRow() == m_row;
    const juce::Drawable* icon = nullptr;
    switch (chooseIcon (currentRow, m_hover, m_data.m_paused))
    {
        case Icon::play: icon = m_data.m_playIcon.get(); break;
        case Icon::pause: icon = m_data.m_pauseIcon.get(); break;
        case Icon::playing: icon = m_data.m_playingIcon.get(); break;
        case Icon::paused: icon = m_data.m_pausedIcon.get(); break;
        case Icon::none: break;
    }
    if (icon != nullptr)
    {
        const auto bounds = icon->getDrawableBounds();
        // The offset includes the drawable's own origin, so the drawable's bounds, not its origin,
        // are centred on the cover.
        icon->drawAt (g, (float) m_coverRect.getCentreX() - bounds.getWidth() / 2.0f - bounds.getX(),
                      (float) m_coverRect.getCentreY() - bounds.getHeight() / 2.0f - bounds.getY(), 1.0f);
    }

    const auto rest = width - n;
    const auto gap = std::min (rest, 3);
    const auto afterGap = rest - gap;
    // The text starts 5 px after the cover's slot (the cover width plus 8), and tw leaves 10 px
    // free at the far end.
    const auto column = std::min (afterGap, m_coverRect.getWidth() + 8);
    const auto left = afterGap - column;
    const auto x = n + gap + column + 5;
    const auto tw = left - 10;
    const auto& tags = record->tags;

    // Rows with more than 140 px after the gap get a title, an artist line and a detail line.
    // Narrower rows with more than 40 px left get only the title, and narrower rows still get no
    // text.
    if (afterGap > 140)
    {
        g.setColour (groupTitle);
        g.setFont (18.0f);
        g.drawFittedText (tags.title, x, 5, tw, 18, juce::Justification::centredLeft, 1);

        auto detailY = 23;
        const auto artistLine = tags.artist + " - " + tags.album;
        // " - " alone is 3 characters, so the line appears only when the artist or album has text,
        // and the detail line then moves down to make room.
        if (artistLine.length() > 3)
        {
            g.setColour (onSurface);
            g.setFont (16.0f);
            g.drawFittedText (artistLine, x, 23, tw, 16, juce::Justification::centredLeft, 1);
            detailY = 39;
        }

        g.setColour (onSurface.withAlpha ((juce::uint8) 0x66));
        g.setFont (12.0f);
        g.drawFittedText (makeDetailLine (tags.durationSeconds, tags.genre, tags.year), x, detailY, tw, 20,
                          juce::Justification::centredLeft, 1);
    }
    else if (left > 40)
    {
        g.setColour (groupTitle);
        g.setFont (16.0f);
        g.drawMultiLineText (tags.title, x, 19, tw, juce::Justification::left);
    }
}

void SongInPlaylistItem::mouseDown (const juce::MouseEvent& e)
{
    // A right-click without Alt selects the row if needed and opens the list's menu instead of
    // acting on the cover.
    if (e.mods.isPopupMenu() && ! e.mods.isAltDown())
    {
        if (! m_owner.isRowSelected (m_row))
            m_owner.selectRow (m_row);
        // Clearing hover stops the row from showing the hover icon while the menu is open.
        m_hover = false;
        m_owner.showPopupMenu();
        return;
    }

    // Clicks outside the cover keep the base item's selection behaviour.
    if (! m_coverRect.contains (e.getPosition()))
    {
        ExtListboxItem::mouseDown (e);
        return;
    }

    auto& panel = m_data.m_panel;
    m_owner.deselectAllRows();

    // Clicking another row's cover loads and plays that song, marked as started by the playlist.
    if (panel.getCurrentSongRow() != m_row)
    {
        panel.loadSongAtRow (m_row, true, true);
        return;
    }

    // On the current row's cover, the song is marked as playlist-started so auto-advance applies.
    // The play/resume command then runs when a playlist and a current song file are present.
    panel.getModel().setSongStartedByPlaylist (true);

    if (panel.getPlaylist() != nullptr && panel.getCurrentSongFile().isNotEmpty())
    {
        if (auto* app = TheApp::getApp())
            app->m_commandManager.invokeDirectly (playResumeCommand, true);
        m_owner.deselectAllRows();
        panel.getListHost().repaint();
    }
}
