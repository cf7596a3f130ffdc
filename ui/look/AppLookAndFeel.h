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
    // Buttons, labels, editors, tabs, groups, toolbars and property rows. A panel picks among the
    // drawings by the component's name or properties ("Outlined", "Text", "x", "xOutlined", "xText",
    // "OnDlg", "HasFocus", "-noUp-", "key", "xxTempo", "BottomPanelContentTabs") or by its placement.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool mouseOver, bool mouseDown) override;
    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;
    void paintToolbarBackground (juce::Graphics&, int, int, juce::Toolbar&) override {}
    void paintToolbarButtonBackground (juce::Graphics&, int width, int height, bool mouseOver, bool mouseDown,
                                       juce::ToolbarItemComponent&) override;
    void paintToolbarButtonLabel (juce::Graphics&, int x, int y, int width, int height,
                                  const juce::String& text, juce::ToolbarItemComponent&) override;
    void drawPropertyComponentBackground (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;

    //==============================================================================
    // Sliders, combo boxes, menus and bars.
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool buttonDown, int, int, int, int, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool mouseOverBar, juce::MenuBarComponent&) override;
    int getMenuBarItemWidth (juce::MenuBarComponent&, int index, const juce::String& text) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int index, const juce::String& text, bool mouseOverItem,
                          bool menuOpen, bool mouseOverBar, juce::MenuBarComponent&) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    int getDefaultScrollbarWidth() override { return 8; }
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;
    void drawStretchableLayoutResizerBar (juce::Graphics&, int width, int height, bool vertical,
                                          bool mouseOver, bool dragging) override;

    //==============================================================================
    // Windows, dialogs, tooltips, call-outs and the file browser.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType, int numButtons, juce::Component* associated) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override { return 30; }
    juce::Font getAlertWindowTitleFont() override { return juce::Font (22.0f, juce::Font::bold); }
    juce::Font getAlertWindowMessageFont() override { return juce::Font (18.0f, juce::Font::plain); }
    juce::Font getAlertWindowFont() override { return juce::Font (18.0f, juce::Font::plain); }
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int width, int height, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool titleOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                        juce::Button* minimise, juce::Button* maximise, juce::Button* close,
                                        bool onLeft) override;
    void drawResizableWindowBorder (juce::Graphics&, int width, int height, const juce::BorderSize<int>&,
                                    juce::ResizableWindow&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& sizeText, const juce::String& dateText,
                             bool isDirectory, bool selected, int index, juce::DirectoryContentsDisplayComponent&) override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* pathBox, juce::TextEditor* filenameBox,
                                     juce::Button* upButton) override;

    /** The alert accent colour of an icon type (NoIcon: the alert's outline colour). */
    static juce::Colour getAlertAccentColour (juce::MessageBoxIconType, const juce::Component& alert);

    /** The extra width an alert gets for the longest line of its message: 4 x chars - 220, 0...320. */
    static int getAlertExtraWidth (const juce::String& message);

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

//==============================================================================
// The shared colour rules of the widget styles.

/** The state tint: disabled grey 0x4c808080, else tintSource at alpha 0x0a pressed, 0x29 hovered, 0x14 at rest. */
juce::Colour stateTint (juce::Colour tintSource, bool disabled, bool pressed, bool hovered);

/** The base overlaid with the state tint. */
juce::Colour stateTinted (juce::Colour base, juce::Colour tintSource, bool disabled, bool pressed, bool hovered);

/** The opaque grey of the colour's brightness, limited to 0.2 ... 0.7. */
juce::Colour disabledGrey (juce::Colour colour);

/** True when the component itself has the keyboard focus and is enabled (it then draws its focus ring). */
bool showsFocusRing (const juce::Component& component);

/** One tick of the tempo slider's scale: its x, whether it is long (labelled), and its label. */
struct TempoTick
{
    int x;
    bool isLong;
    juce::String label;
};

/** The tempo scale from startX to endX for a value range: one tick per 0.1, every second one long
    and labelled. Empty when the range holds less than one tenth or the track runs backwards. */
std::vector<TempoTick> makeTempoTicks (float startX, float endX, double minimum, double maximum);
