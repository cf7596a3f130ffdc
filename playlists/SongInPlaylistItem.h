#pragma once

#include "document/MusicTrackInfo.h"
#include "playlists/ExtListboxItem.h"
#include "ui/main/MainCommandIDs.h"

#include <memory>

class PlaylistExtListboxData;

/** One song of the playlist list: its position, its cover (or a "No Cover" box) with a play/pause
    icon, title, artist and album, and a line with running time, genre and year. A click on the cover
    plays the song, or toggles play and pause of the current one. A song whose song file or audio is
    missing says so instead. Message thread only. */
class SongInPlaylistItem : public ExtListboxItem
{
public:
    SongInPlaylistItem (ExtListbox& owner, PlaylistExtListboxData& content, int row);

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    enum class Icon { none, play, pause, playing, paused };
    /** The icon over the cover: what a click would do while the mouse is over the row, else what
        the current song is doing. */
    static Icon chooseIcon (bool currentRow, bool mouseOver, bool paused);

    /** "m:ss", or "h:mm:ss" from an hour on; empty for no duration. */
    static juce::String makeTimeText (float durationSeconds);
    /** The running time, genre and year of a song, as the row's last line shows them. */
    static juce::String makeDetailLine (float durationSeconds, const juce::String& genre, const juce::String& year);

    /** Where the cover goes in a row of this size; without a record the previous place is kept. */
    static juce::Rectangle<int> computeCoverRect (int width, int height, const MusicTrackInfo* info, juce::Rectangle<int> previous);

    /** The message of a row whose song has no record. */
    static juce::String makeMissingText (const juce::File& songFile);

    juce::Rectangle<int> m_coverRect;

    /** The application's play/pause command. */
    static constexpr juce::CommandID playResumeCommand = MainCommandIDs::playResume;

private:
    std::shared_ptr<MusicTrackInfo> getRecord() const;
    int getTextWidth() const;

    PlaylistExtListboxData& m_data;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongInPlaylistItem)
};
