#pragma once

#include "lyrics/LyricComponent.h"
#include "lyrics/LyricDataModel.h"
#include "models/SongInfoDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The karaoke view of the open song: the scrolling lyric lines, with colours and font size chosen
    from a context menu and kept in the settings, and, in a window of its own, a header with the
    song's cover, title, album and artist. One lives in the side bar ("LyTab"), one in the floating
    karaoke window ("LyWin"). Message thread only. */
class KaraokeWindow : public juce::Component,
                      public LyricDataModel::Listener,
                      public SongInfoDataModel::Listener
{
public:
    enum BackgroundMode
    {
        coverArtTheme = 0,
        uiTheme = 1,
        black = 2,
        white = 3
    };

    /** Reads its state from the settings tree (the application's "AppSettings" when none is given);
        the song information and the sections come from the application's models. */
    KaraokeWindow (LyricDataModel& lyrics, const juce::String& settingsKey, juce::Array<int> fontSizes,
                   bool ownWindow, int defaultFontSize, int defaultMode, juce::ValueTree settings = {});
    ~KaraokeWindow() override;

    /** Told after each lyric update whether the song has more than one lyric line. */
    std::function<void (bool hasLyrics)> onLyricsAvailable;

    //==============================================================================
    /** The state kept under the settings key: "mode,fontSize,useLyricColours". */
    struct ViewSettings
    {
        int mode = black;
        int fontSize = 36;
        bool useLyricColours = false;

        juce::String toString() const;
        /** Missing pieces take the defaults given, the flag off. */
        static ViewSettings parse (const juce::String& text, int defaultMode, int defaultFontSize);
    };

    /** Current line and other lines' colours on a cover background, from the cover's two accents. */
    struct LineColours
    {
        juce::Colour current, others;
    };
    static LineColours chooseCoverLineColours (juce::Colour background, juce::Colour accent1, juce::Colour accent2);

    /** The title, album and artist colours made readable on the header's background. */
    static std::array<juce::Colour, 3> adjustHeaderColours (std::array<juce::Colour, 3> colours, juce::Colour headerBackground);

    /** HSL lightness, (max + min) / 510. */
    static float lightness (juce::Colour c);
    /** The colour with the same HSL hue and saturation at the given lightness; opaque unless it was clear. */
    static juce::Colour withLightness (juce::Colour c, float lightness);

    //==============================================================================
    void applyBackgroundMode (int mode, bool save);
    void applyFontSize (int fontSize, bool save);

    /** The context menu: font sizes, backgrounds and "Use Lyric Colors". */
    juce::PopupMenu makeContextMenu() const;
    /** Carries out a menu choice (0 does nothing) and writes the settings. */
    void handleMenuChoice (int itemId);

    int getBackgroundMode() const noexcept { return m_mode; }
    int getFontSize() const noexcept { return m_fontSize; }
    bool isHeaderShown() const noexcept { return m_headerShown; }
    LyricComponent& getLyricView() noexcept { return m_lyricView; }
    const std::array<juce::Colour, 5>& getCoverColours() const noexcept { return m_coverColours; }
    const std::array<juce::Colour, 3>& getHeaderColours() const noexcept { return m_headerColours; }

    static constexpr int headerHeight = 80;

    //==============================================================================
    void lyricsReplaced (LyricDataModel&, juce::ValueTree&, juce::UndoManager*) override;
    void lyricsChanged (LyricDataModel&, juce::ValueTree&) override;
    void currentLyricChanged (int lineIndex) override;
    void songInfoChanged (SongInfoDataModel&) override;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;

private:
    void updateLyrics();
    void saveSettings();
    void paintHeader (juce::Graphics&);

    std::shared_ptr<MusicTrackInfo> m_trackInfo;
    juce::Array<int> m_fontSizes;
    juce::String m_settingsKey;
    juce::ValueTree m_settings;
    std::array<juce::Colour, 5> m_coverColours;
    LyricDataModel& m_lyrics;
    SongInfoDataModel* m_songInfo = nullptr;
    LyricComponent m_lyricView;
    juce::String m_title, m_album, m_artist;
    bool m_ownWindow;
    bool m_headerShown = false;
    int m_mode = -1; // none applied yet
    int m_fontSize;
    int m_defaultFontSize, m_defaultMode;
    std::array<juce::Colour, 3> m_headerColours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KaraokeWindow)
};
