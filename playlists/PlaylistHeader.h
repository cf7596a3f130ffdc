#pragma once

#include "playlists/Playlist.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Introduces one playlist: its cover, name, description and a line with the number of songs and
    the running time. Loads the playlist's cover from the picture beside the playlist file, or
    composes one from the songs' covers and stores it there for the next run (never over a picture
    the user put there). A double-click edits the name and description, renaming the file to match.
    Message thread only. */
class PlaylistHeader : public juce::Component, private Playlist::Listener
{
public:
    /** With useSongColours, the colours follow the first song's record instead of the theme. */
    explicit PlaylistHeader (bool useSongColours);
    ~PlaylistHeader() override;

    /** Shows this playlist (none: a hint where to open one). */
    void setPlaylist (std::shared_ptr<Playlist> playlist);
    const std::shared_ptr<Playlist>& getPlaylist() const noexcept { return m_playlist; }

    /** Inset of the cover area; the browser's rows use 4. */
    void setMargin (int margin) { m_margin = margin; repaint(); }

    void paint (juce::Graphics& g) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** Applies what the edit dialog returned to the shown playlist: the description, and a new name
        with the file renamed to match (numbered when taken); then saves it. */
    void applyEdit (int result, const juce::String& newName, const juce::String& newDescription);

    //==============================================================================
    /** The picture beside the playlist file that holds its cover: same name, ".png". */
    static juce::File getCoverFile (const juce::File& playlistFile);

    /** The cover made from the songs' covers: four distinct covers make a 2 x 2 mosaic, fewer give the
        first one (none when it has no picture). pending tells that a record was still being read. */
    static juce::Image composeCover (Playlist& playlist, bool& pending);

    /** Whether the picture file was written by this program (its own marker is in it). */
    static bool isOwnCoverFile (const juce::File& file);

    /** Writes a composed cover as PNG with the program's marker, through a temporary file, unless
        the file is a picture the user put there; true when written. */
    static bool writeCoverFile (const juce::File& file, const juce::Image& cover);

    /** Black on light backgrounds, white on dark ones. */
    static juce::Colour contrastColourFor (juce::Colour background);
    static float perceivedBrightness (juce::Colour colour);

    /** Where the parts go for a header of this size. */
    struct Layout
    {
        bool hasCoverArea = false;
        juce::Rectangle<int> coverBox; // where the cover (or the empty frame) goes
        int textAreaWidth = 0;
        bool large = false;
        float nameFontHeight = 22.0f;
        juce::Rectangle<int> nameArea;
        bool showDescription = false;
        juce::Rectangle<int> descriptionArea; // its height is set when the text is laid out
        int infoTop = 0;                       // the info line's top before the text is laid out
        float infoFontHeight = 16.0f;
    };

    /** cover: the cover's size, empty without one. */
    static Layout computeLayout (int width, int height, int margin, juce::Rectangle<int> cover,
                                 const juce::String& description);

    juce::Colour m_backgroundColour, m_nameColour, m_secondTextColour, m_descriptionColour, m_infoColour;

private:
    void playlistChanged (int changeKind, int index) override;
    void songInfoLoaded (std::shared_ptr<MusicTrackInfo> info) override;

    void updateCover();
    void scheduleCoverWrite (const juce::File& file, const juce::Image& cover);

    std::shared_ptr<Playlist> m_playlist;
    juce::Image m_cover;
    const bool m_useSongColours;
    int m_margin = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistHeader)
};
