#pragma once

#include "lyrics/KaraokeWindow.h"
#include "models/SongInfoDataModel.h"
#include "net/HyperlinkSearchButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

/** The side bar's song information panel: the open song's cover (or a placeholder), its title, album
    and artist as encyclopedia links, its duration, and the lyrics with a "Download Lyrics" button while
    the song has none. Its colours come from the cover when the song's file has a picture, else from
    the theme. Follows the "SongInfo" model. Message thread only. */
class SongInfoComponent : public juce::Component,
                          public SongInfoDataModel::Listener
{
public:
    SongInfoComponent();
    ~SongInfoComponent() override;

    /** Takes the model's record, colours and the open song's texts, and sets up the links. */
    void songInfoChanged (SongInfoDataModel& model) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** Where everything goes in a panel of the given size. Links not shown get no bounds. */
    struct Layout
    {
        bool tall = false;
        juce::Rectangle<int> cover;
        std::optional<juce::Rectangle<int>> title, album, artist;
        juce::Rectangle<int> separator;
        std::optional<juce::Rectangle<int>> durationCaption, durationText;
        juce::Rectangle<int> lyricsCaption, downloadButton, lyricsView;
    };

    /** coverSize is the cover image's size, empty without one. A duration of 0 or NaN has no row. */
    static Layout computeLayout (int width, int height, juce::Rectangle<int> coverSize, bool titleShown,
                                 bool albumShown, bool artistShown, double durationSeconds);

    static constexpr int tallHeight = 191;
    static constexpr int durationRowMinWidth = 117;

    //==============================================================================
    HyperlinkSearchButton& getTitleLink() noexcept { return m_titleLink; }
    HyperlinkSearchButton& getAlbumLink() noexcept { return m_albumLink; }
    HyperlinkSearchButton& getArtistLink() noexcept { return m_artistLink; }
    juce::TextButton& getDownloadButton() noexcept { return m_downloadButton; }
    KaraokeWindow& getLyricsView() noexcept { return *m_lyricsView; }
    const std::array<juce::Colour, 5>& getColours() const noexcept { return m_colours; }
    const Layout& getLayout() const noexcept { return m_layout; }

private:
    void applyLayout();

    std::shared_ptr<MusicTrackInfo> m_record;
    std::array<juce::Colour, 5> m_colours {};
    HyperlinkSearchButton m_titleLink, m_albumLink, m_artistLink;
    juce::TextButton m_downloadButton { "Download Lyrics" };
    std::unique_ptr<KaraokeWindow> m_lyricsView;
    SongInfoDataModel& m_songInfo;
    Layout m_layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongInfoComponent)
};
