#pragma once

#include "document/MusicTrackInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class AudioEngine;
class PlaylistsDataModel;

/** The file browser's preview pane: the selected song's small cover, title, album, artist, duration,
    genre and year, in the cover's colours or, without a cover, in colours made from the theme.

    A song is a bundle or other folder (shown through its first song document or readable audio file),
    a ".song" document or an audio file; anything else shows the background only. The record comes from
    the playlists model's cache, which reads it in the background and calls back when it is complete.
    Message thread only.
*/
class SongInfoPreviewComponent : public juce::FilePreviewComponent
{
public:
    SongInfoPreviewComponent (PlaylistsDataModel& playlists, const AudioEngine& audioEngine);
    ~SongInfoPreviewComponent() override;

    /** Shows the entry; the same path again (in any letter case) changes nothing. */
    void selectedFileChanged (const juce::File& newSelectedFile) override;

    void paint (juce::Graphics&) override;

    /** The record shown; none for an entry that is not a song. */
    const std::shared_ptr<MusicTrackInfo>& getRecord() const noexcept { return m_record; }

    /** Background, title, album, artist and detail colours of what is shown now. */
    std::array<juce::Colour, 5> getDisplayColours() const;

    /** The line under the artist: duration, genre and year, as far as they are known. */
    static juce::String detailText (const MusicTrackInfo& record);

    /** Narrower panes show only the cover. */
    static constexpr int minimumWidthForTexts = 191;

private:
    /** The file a folder is previewed through: its first song document or readable audio file. */
    juce::File findSongInFolder (const juce::File& folder) const;

    juce::String m_currentPath;
    std::shared_ptr<MusicTrackInfo> m_record;
    bool m_isFolder = false;
    PlaylistsDataModel& m_playlists;
    const AudioEngine& m_audioEngine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongInfoPreviewComponent)
};
