#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <vector>

class AppTheme;

/** The application's look-and-feel: the 26 theme colours spread over our own colour ids and the
    framework's, the built-in typefaces, and the drawing of every standard widget.

    Components never keep colours of their own; they look them up here by id, so a theme change
    (setThemeColours) reaches them at their next paint. Message thread only.
*/
class AppLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** One id per theme colour: 0x2340000 + the colour's index in the theme colour array. */
    enum ThemeColourIds
    {
        surface0ColourId = 0x2340000,
        surface1ColourId,
        surface2ColourId,
        onSurfaceColourId,
        controlPrimaryColourId,
        onPrimaryColourId,
        controlSurfaceColourId,
        onControlColourId,
        controlBarTextColourId,
        groupTitleColourId,
        controlBarSurfaceColourId,
        onControlBarColourId,
        menuSurfaceColourId,
        onMenuColourId,
        tooltipSurfaceColourId,
        onTooltipColourId,
        audioWaveformBgColourId,
        audioWaveformColourId,
        playheadColourId,
        displayScreenColourId,
        onDisplayScreenColourId,
        timeBarBgColourId,
        onTimeBarColourId,
        themeOutlineColourId,
        dragReferenceLineColourId,
        barLineColourId
    };

    static constexpr int numThemeColours = 26;

    /** Further colours derived from the theme or fixed, read by particular components. A marker
        lane uses the five ids from its block's base (background, marker fill, outline, selected
        outline, text). */
    enum ExtraColourIds
    {
        overviewWaveformColourId = 0x2310001,
        workspaceAccentColourId = 0x2310002,
        waveOverlayColourId = 0x2310004,
        loopRegionColourId = 0x2310005,
        waveOverlayShadeColourId = 0x2310008,
        loopRegionDarkColourId = 0x2310009,
        barLineEditTimesColourId = 0x231000b,
        barLineFixedBpmColourId = 0x231000c,
        sectionLaneColourId = 0x231000e,
        chordLaneColourId = 0x2310013,
        timeSigLaneColourId = 0x2310018,
        notesLaneColourId = 0x231001d,
        timeDisplaySeparatorColourId = 0x2310022
    };

    /** The theme colours' names in id order ("Surface 0" ... "Bar Line Color"). */
    static const std::array<const char*, numThemeColours>& getThemeColourNames();

    /** The id of a theme colour by its name (case-sensitive); 0 for an unknown name. */
    static int getThemeColourId (const juce::String& name);

    /** The built-in theme colours in id order, as a fresh look-and-feel holds them. */
    static std::array<juce::uint32, numThemeColours> getDefaultThemeColours();

    explicit AppLookAndFeel (AppTheme* theme = nullptr);
    ~AppLookAndFeel() override;

    /** Follows a theme: its colours are applied now and whenever it changes. Null detaches. */
    void SetTheme (AppTheme* theme);
    AppTheme* getTheme() const noexcept { return m_theme; }

    /** A theme colour by its name; transparent black for an unknown name. */
    juce::Colour getThemeColour (const juce::String& name) const;

    /** Sets the 26 theme ids from argb (id order), or the built-in defaults when null, then every
        id derived from them. Repaints nothing. */
    void setThemeColours (const juce::uint32* argb);

    //==============================================================================
    // Toolbar and progress bar (the widget drawings live with the rest of the styles).
    void paintToolbarBackground (juce::Graphics&, int, int, juce::Toolbar&) override {}
    void paintToolbarButtonLabel (juce::Graphics&, int x, int y, int width, int height,
                                  const juce::String& text, juce::ToolbarItemComponent&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;

    //==============================================================================
    juce::Typeface::Ptr uiTypeface;
    juce::Typeface::Ptr condensedTypeface;
    juce::Typeface::Ptr defaultSansTypeface;
    juce::Typeface::Ptr chordSymbolTypeface;
    juce::Typeface::Ptr scriptMusicTypeface;

    /** The tempo slider's thumb: a down-pointing pentagon 14 wide and 12 high. */
    juce::Path tempoThumbShape;

    /** Where the last paint drew the tempo slider's thumb and its track's centre line; the tempo
        slider reads them to place its value and to decide when to snap. */
    juce::Rectangle<float> m_lastTempoThumbBounds;
    int m_lastTempoTrackY = 0;

    /** How song colours are chosen (song information), and the palettes made for it. */
    int m_waveformColourMode = 1;
    std::vector<juce::Colour> m_coverColours, m_waveformColours;

private:
    AppTheme* m_theme = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppLookAndFeel)
};

//==============================================================================
/** The close, minimise and maximise buttons of document windows' title bars. */
class AppLnF_DocWindowButton : public juce::Button
{
public:
    AppLnF_DocWindowButton (const juce::String& name, juce::Path normalShape, juce::Path toggledShape);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Path m_normalShape, m_toggledShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppLnF_DocWindowButton)
};

//==============================================================================
/** "Roboto", default style, height 13: the theme's default UI font. */
juce::Font makeDefaultUiFont();

/** Height 16, plain, style "Regular": captions and tab texts. */
juce::Font makeCaptionFont();

/** Makes the label a non-editable caption and, when a component is given, attaches it there. */
juce::Label& attachCaptionLabel (juce::Label& label, juce::Component* owner, bool onLeft);

/** A marker lane's text font: 0.9 x lane height, between 12 and 100. */
juce::Font setMarkerTrackFont (int laneHeight);

/** A new "dwn" button with a downward chevron; the caller owns it. */
juce::DrawableButton* createDropDownArrowButton();

/** Fills the area with the surface gradient; heightFactor stretches it vertically. */
void fillSurfaceGradient (const juce::LookAndFeel& lookAndFeel, juce::Graphics& g,
                          juce::Rectangle<int> area, float heightFactor);

/** 16 opaque colours scattered around base, each far enough from the others. */
std::vector<juce::Colour> makeRandomColourVariations (juce::Colour base);

/** 16 colours around the theme's waveform colour, washed with white when asked. */
void makeWaveformColourPalette (const AppLookAndFeel& lookAndFeel, bool washWithWhite,
                                std::vector<juce::Colour>& out);

/** The waveform colour a palette is built around: the colour brightened by 0.4. */
juce::Colour lightenForWaveform (juce::Colour colour);

/** White at alpha 0x66 laid over the colour. */
juce::Colour washWithWhite (juce::Colour colour);

/** Draws a progress bar; indeterminate progress (outside 0...1) gives moving stripes. */
void drawLinearProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                            double progress, const juce::String& text);

/** Tooltip text: bold 15, centred; kept line breaks, else balanced lines up to 400 wide. */
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

/** Text for the chord-name face: the stand-in face draws real symbols where the chord code uses
    its own characters (one table, in the source). */
juce::String mapChordSymbolText (const juce::String& text);

/** True when the component or any of its parents is disabled. */
bool isDisabledInChain (const juce::Component& component);
