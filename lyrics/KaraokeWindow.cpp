/*
 * Shows the song's lyric lines in a LyricComponent and keeps its view state under one key of a
 * settings tree. The state is written as "mode,fontSize,flag" and is read back at construction.
 * The background mode sets the view's colours from fixed values, the look and feel, or the cover
 * palette. The cover palette comes from the song information on every songInfoChanged, along with
 * the header colours and text. Lyric model events refresh the lines and the scroll position. The
 * context menu's choices go through handleMenuChoice to the same apply methods.
 */
#include "lyrics/KaraokeWindow.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"

namespace
{
const juce::Colour blackBackground (0xFF111111);
const juce::Colour grey (0xFF808080);

TheApp& requireApp()
{
    auto* app = TheApp::getApp();
    // Without an application object construction fails by throwing a string literal, since the
    // song info and sections models come only from it.
    if (app == nullptr)
        throw "KaraokeWindow: the application's models are needed.";
    return *app;
}

juce::ValueTree findAppSettings (juce::ValueTree given)
{
    if (given.isValid())
        return given;

    auto* app = TheApp::getApp();
    if (app != nullptr && app->m_settings != nullptr)
        return app->m_settings->m_appSettings;

    // A fresh detached tree: settings written to it are lost when the view goes.
    return juce::ValueTree (IDs::AppSettings); // kept only while the view lives
}

float largestChannel (juce::Colour c)
{
    // The HSV value of the colour (brightest channel over 255), used as the brightness yardstick
    // of the header check.
    return (float) std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) / 255.0f;
}
} // namespace

//==============================================================================
juce::String KaraokeWindow::ViewSettings::toString() const
{
    return juce::String (mode) + "," + juce::String (fontSize) + "," + (useLyricColours ? "1" : "0");
}

KaraokeWindow::ViewSettings KaraokeWindow::ViewSettings::parse (const juce::String& text, int defaultMode, int defaultFontSize)
{
    // Missing or unreadable pieces keep the defaults, e.g. "3" gives mode 3 with the default size
    // and the flag off, and a non-numeric piece becomes 0.
    auto pieces = juce::StringArray::fromTokens (text, ",", {});
    pieces.trim();
    pieces.removeEmptyStrings();

    ViewSettings settings { defaultMode, defaultFontSize, false };
    if (pieces.size() >= 1)
        settings.mode = pieces[0].getIntValue();
    if (pieces.size() >= 2)
        settings.fontSize = pieces[1].getIntValue();
    if (pieces.size() >= 3)
        settings.useLyricColours = pieces[2].getIntValue() != 0;
    return settings;
}

//==============================================================================
float KaraokeWindow::lightness (juce::Colour c)
{
    const auto high = std::max ({ c.getRed(), c.getGreen(), c.getBlue() });
    const auto low = std::min ({ c.getRed(), c.getGreen(), c.getBlue() });
    // Mean of the brightest and dimmest channel, e.g. pure red (255, 0, 0) gives (255 + 0) / 510 =
    // 0.5.
    return (float) (high + low) / 510.0f;
}

juce::Colour KaraokeWindow::withLightness (juce::Colour c, float newLightness)
{
    const auto r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    const auto high = std::max ({ r, g, b }), low = std::min ({ r, g, b });
    const auto l = lightness (c);
    const auto range = (float) (high - low);

    float saturation = 0.0f;
    if (l > 0.0f && l < 1.0f)
        saturation = range / 255.0f / (1.0f - std::abs (2.0f * l - 1.0f));

    float hue = 0.0f;
    if (high != low)
    {
        // Hue in sixths of the colour wheel from whichever channel is largest, then scaled into
        // 0–1 below; negative values wrap round by adding 1.
        if (high == r)
            hue = (float) (g - b) / range;
        else if (high == g)
            hue = 2.0f + (float) (b - r) / range;
        else
            hue = 4.0f + (float) (r - g) / range;

        hue /= 6.0f;
        if (hue < 0.0f)
            hue += 1.0f;
    }

    // The clamp keeps rounding from pushing saturation past 1, and alpha becomes 0 or 1 only.
    return juce::Colour::fromHSL (hue, juce::jlimit (0.0f, 1.0f, saturation), newLightness, c.getAlpha() == 0 ? 0.0f : 1.0f);
}

KaraokeWindow::LineColours KaraokeWindow::chooseCoverLineColours (juce::Colour background, juce::Colour accent1, juce::Colour accent2)
{
    const auto backgroundLightness = lightness (background);
    const auto l1 = lightness (accent1), l2 = lightness (accent2);

    // On a light cover the darker accent marks the current line and the lighter one the other
    // lines.
    if (backgroundLightness >= 0.5f)
        return l1 <= l2 ? LineColours { accent1, accent2 } : LineColours { accent2, accent1 };

    auto colours = l1 >= l2 ? LineColours { accent1, accent2 } : LineColours { accent2, accent1 };

    // Too little contrast on a dark cover: a mid-dark shade of the accent's hue still reads.
    if (backgroundLightness + 0.2f > lightness (colours.current))
        colours.current = withLightness (colours.current, 0.3f);

    return colours;
}

std::array<juce::Colour, 3> KaraokeWindow::adjustHeaderColours (std::array<juce::Colour, 3> colours, juce::Colour headerBackground)
{
    const auto backgroundValue = largestChannel (headerBackground);

    // Light headers darken colours brighter than half the background's value; dark headers
    // brighten colours below four times it, e.g. background value 0.2 brightens any colour under
    // 0.8.
    for (auto& c : colours)
    {
        if (lightness (headerBackground) >= 0.5f)
        {
            if (largestChannel (c) > backgroundValue * 0.5f)
                c = c.darker (0.6f);
        }
        else if (largestChannel (c) < backgroundValue * 4.0f)
        {
            c = c.brighter (0.6f);
        }
    }

    return colours;
}

//==============================================================================
KaraokeWindow::KaraokeWindow (LyricDataModel& lyrics, const juce::String& settingsKey, juce::Array<int> fontSizes,
                              bool ownWindow, int defaultFontSize, int defaultMode, juce::ValueTree settings)
    : m_trackInfo (std::make_shared<MusicTrackInfo>()),
      m_fontSizes (std::move (fontSizes)),
      m_settingsKey (settingsKey),
      m_settings (findAppSettings (settings)),
      m_lyrics (lyrics),
      m_songInfo (requireApp().m_models.Get<SongInfoDataModel> ("SongInfo")),
      m_lyricView (lyrics, *requireApp().m_models.Get<SectionsDataModel> ("Sections")),
      m_ownWindow (ownWindow),
      m_fontSize (defaultFontSize),
      m_defaultFontSize (defaultFontSize),
      m_defaultMode (defaultMode)
{
    // A placeholder font, replaced just below by the saved size.
    m_lyricView.setFont (juce::Font (36.0f));
    addAndMakeVisible (m_lyricView);

    const auto saved = ViewSettings::parse (m_settings[juce::Identifier (m_settingsKey)].toString(), m_defaultMode, m_defaultFontSize);

    // Applied without saving, so building the view never writes the settings tree.
    applyBackgroundMode (saved.mode, false);
    applyFontSize (saved.fontSize, false);
    m_lyricView.setUseLyricColours (saved.useLyricColours);

    updateLyrics();
    m_lyricView.scrollToLine (m_lyrics.getCurrentLyricIndex());

    // Run once before listening, to load the cover palette and header text; it also reapplies the
    // cover-art mode, whose colours were still unset when applied above.
    songInfoChanged (*m_songInfo);

    // Listeners are added last, so no model event can reach a half-built view.
    m_songInfo->addListener (this);
    m_lyrics.addListener (this);
}

KaraokeWindow::~KaraokeWindow()
{
    m_songInfo->removeListener (this);
    m_lyrics.removeListener (this);
}

//==============================================================================
void KaraokeWindow::applyBackgroundMode (int mode, bool save)
{
    // The mode is recorded before the switch, so an unknown mode is still reported by
    // getBackgroundMode even though the colours stay as they were.
    m_mode = mode;
    const auto& lnf = getLookAndFeel();

    switch (mode)
    {
        case black:
            m_lyricView.setColours (blackBackground, juce::Colours::white.darker (0.05f), grey);
            break;
        case white:
            m_lyricView.setColours (juce::Colours::white.darker (0.1f), juce::Colours::black, juce::Colours::black.brighter (0.9f));
            break;
        case uiTheme:
        {
            const auto onSurface = lnf.findColour (AppLookAndFeel::onSurfaceColourId);
            m_lyricView.setColours (lnf.findColour (AppLookAndFeel::surface2ColourId), onSurface, onSurface.darker (0.7f));
            break;
        }
        case coverArtTheme:
        {
            // m_coverColours[0] is the cover background and [1] and [2] the accents; the accent
            // lightness rules pick the current and other line colours.
            const auto lines = chooseCoverLineColours (m_coverColours[0], m_coverColours[1], m_coverColours[2]);
            m_lyricView.setColours (m_coverColours[0], lines.current, lines.others);
            break;
        }
        default:
            // Returning here also skips saving an unknown mode.
            return; // unknown modes leave the colours as they are
    }

    if (save)
        saveSettings();
}

void KaraokeWindow::applyFontSize (int fontSize, bool save)
{
    m_fontSize = fontSize;
    const juce::Font font ((float) fontSize);
    m_lyricView.setFont (font);
    // The line gap follows the font height up to 42, e.g. size 24 gives a gap of 24 and size 48 a
    // gap of 42.
    m_lyricView.setLineGap (std::min ((int) font.getHeight(), 42));
    m_lyricView.relayout();
    // After relayout the current line is scrolled to again, so it stays in view at the new size.
    m_lyricView.scrollToLine (m_lyricView.getCurrentLine());
    m_lyricView.repaint();

    if (save)
        saveSettings();
}

void KaraokeWindow::saveSettings()
{
    // The size comes from the view's font height rather than m_fontSize.
    const ViewSettings state { m_mode, (int) m_lyricView.getFont().getHeight(), m_lyricView.getUseLyricColours() };
    m_settings.setProperty (juce::Identifier (m_settingsKey), state.toString(), nullptr);
}

//==============================================================================
juce::PopupMenu KaraokeWindow::makeContextMenu() const
{
    juce::PopupMenu sizes;
    // Each font size is its own item ID.
    for (auto size : m_fontSizes)
        sizes.addItem (size, juce::String (size), true, false);

    juce::PopupMenu backgrounds;
    // Background item IDs are the mode plus one, which handleMenuChoice undoes: Black 3 → mode 2,
    // White 4 → 3, UI theme 2 → 1, Cover art 1 → 0.
    backgrounds.addItem (3, "Black", true, m_mode == black);
    backgrounds.addItem (4, "White", true, m_mode == white);
    backgrounds.addItem (2, "UI theme", true, m_mode == uiTheme);
    backgrounds.addItem (1, "Cover art theme", true, m_mode == coverArtTheme);

    juce::PopupMenu menu;
    menu.addSubMenu ("Change font size", sizes);
    menu.addSubMenu ("Change background", backgrounds);
    menu.addItem (5, "Use Lyric Colors", true, m_lyricView.getUseLyricColours());
    return menu;
}

void KaraokeWindow::handleMenuChoice (int itemId)
{
    if (itemId == 0)
        return;

    if (itemId >= 1 && itemId <= 4)
    {
        applyBackgroundMode (itemId - 1, true);
        // Choosing the cover-art background also turns lyric colours off.
        if (itemId == 1)
            m_lyricView.setUseLyricColours (false);
    }
    else if (itemId == 5)
    {
        m_lyricView.setUseLyricColours (! m_lyricView.getUseLyricColours());
        m_lyricView.repaint();
    }
    else
    {
        // Any other non-zero ID is taken as a font size.
        applyFontSize (itemId, true);
    }

    saveSettings();
}

void KaraokeWindow::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu() || ! isEnabled())
        return;

    // The menu is asynchronous, so the view may be gone when it closes; the SafePointer turns the
    // callback into a no-op then.
    juce::Component::SafePointer<KaraokeWindow> safeThis (this);
    makeContextMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safeThis] (int itemId)
    {
        if (safeThis != nullptr)
            safeThis->handleMenuChoice (itemId);
    });
}

//==============================================================================
void KaraokeWindow::updateLyrics()
{
    const auto texts = juce::StringArray::fromLines (m_lyrics.getLyricsAsText (false));

    juce::Array<juce::Colour> colours;
    // One colour per marker, parsed from its hex markerColor string as a packed 32-bit value.
    for (const auto& marker : m_lyrics.GetTree())
        colours.add (juce::Colour ((juce::uint32) marker[IDs::markerColor].toString().getHexValue64()));

    // With no markers the view gets no lines, whatever the text conversion returned.
    m_lyricView.setLines (m_lyrics.GetTree().getNumChildren() > 0 ? texts : juce::StringArray(), colours);

    const auto count = (int) m_lyricView.getLines().size();
    if (m_lyricView.getCurrentLine() >= count)
        m_lyricView.scrollToLine (count < 2 ? 0 : count - 1);
    // At the first line the scroll offset is reset to the top.
    if (m_lyricView.getCurrentLine() < 1)
        m_lyricView.setScrollOffset (0);

    m_lyricView.repaint();
}

void KaraokeWindow::lyricsReplaced (LyricDataModel&, juce::ValueTree&, juce::UndoManager*)
{
    updateLyrics();
    // A replaced song always starts at its first line.
    m_lyricView.scrollToLine (0);

    if (onLyricsAvailable != nullptr)
        onLyricsAvailable (m_lyrics.GetTree().getNumChildren() > 1);
}

void KaraokeWindow::lyricsChanged (LyricDataModel&, juce::ValueTree&)
{
    updateLyrics();

    if (onLyricsAvailable != nullptr)
        onLyricsAvailable (m_lyrics.GetTree().getNumChildren() > 1);
}

void KaraokeWindow::currentLyricChanged (int lineIndex)
{
    m_lyricView.scrollToLine (lineIndex);
}

void KaraokeWindow::songInfoChanged (SongInfoDataModel& model)
{
    // Without track info from the model an empty record stands in, so the header and palette code
    // below can read it unchecked.
    m_trackInfo = model.m_trackInfo != nullptr ? model.m_trackInfo : std::make_shared<MusicTrackInfo>();

    if (! m_trackInfo->paletteImage.isValid())
    {
        // Without a palette image: the control surface as background, near-white and grey as
        // accents, and grey for the rest.
        m_coverColours = { getLookAndFeel().findColour (AppLookAndFeel::controlSurfaceColourId),
                           juce::Colours::white.darker (0.05f), grey, grey, grey };
    }
    else
    {
        m_coverColours = m_trackInfo->colours;
    }

    // Header text colours come from palette entries 1 to 3 (title, album, artist), adjusted for
    // the header's surface.
    m_headerColours = adjustHeaderColours ({ m_coverColours[1], m_coverColours[2], m_coverColours[3] },
                                           getLookAndFeel().findColour (AppLookAndFeel::surface1ColourId));

    m_title = m_trackInfo->tags.title;
    m_album = m_trackInfo->tags.album;
    m_artist = m_trackInfo->tags.artist;

    // Only the cover-art mode depends on the palette, so only it is reapplied.
    if (m_mode == coverArtTheme)
        applyBackgroundMode (coverArtTheme, false);

    repaint();
}

void KaraokeWindow::lookAndFeelChanged()
{
    // Only the UI theme mode reads look-and-feel colours, so only it is refreshed when the look
    // and feel changes.
    if (m_mode == uiTheme)
    {
        applyBackgroundMode (uiTheme, false);
        m_lyricView.repaint();
    }
}

//==============================================================================
void KaraokeWindow::resized()
{
    auto area = getLocalBounds();
    // The header needs a window of its own and more than three header heights of room, i.e. taller
    // than 240 px.
    m_headerShown = m_ownWindow && 3 * headerHeight < getHeight();

    if (m_headerShown)
        area.removeFromTop (headerHeight);

    m_lyricView.setBounds (area);
}

void KaraokeWindow::paint (juce::Graphics& g)
{
    if (m_headerShown && m_trackInfo != nullptr)
        paintHeader (g);
}

void KaraokeWindow::paintHeader (juce::Graphics& g)
{
    const auto h = headerHeight;
    const auto w = getWidth();

    g.setColour (getLookAndFeel().findColour (AppLookAndFeel::surface1ColourId));
    g.fillRect (0, 0, w, h);

    auto textX = 30;
    auto textWidth = w - 60;

    if (const auto& cover = m_trackInfo->cover; cover.isValid())
    {
        // The cover box is 60 px wide (less in a narrow window) at (30, 10) and header height
        // minus 20 tall; the image is scaled to fit it and centred, keeping its proportions.
        const auto boxWidth = std::min (w - 60, 60);
        const juce::Rectangle<float> box (30.0f, 10.0f, (float) boxWidth, (float) (h - 20));
        const auto scale = std::min (box.getWidth() / (float) cover.getWidth(), box.getHeight() / (float) cover.getHeight());
        const auto drawn = juce::Rectangle<float> ((float) cover.getWidth() * scale, (float) cover.getHeight() * scale)
                               .withCentre (box.getCentre());
        g.drawImage (cover, drawn, juce::RectanglePlacement::stretchToFit);

        g.setColour (m_coverColours[2]);
        // The border lies 2 px outside the box on each side.
        g.drawRoundedRectangle (28.0f, 8.0f, (float) (boxWidth + 4), (float) (h - 16), 4.0f, 2.0f);

        // Text starts after the box plus a gap of up to 25 px, e.g. a width of 400 gives textX 30
        // + 60 + 25 = 115 and a text width of 400 − 60 − 60 − 25 = 255.
        const auto gap = std::min (w - 60 - boxWidth, 25);
        textX = 30 + boxWidth + gap;
        textWidth = w - 60 - boxWidth - gap;
    }

    const auto drawLine = [&] (const juce::String& text, juce::Font font, int y, juce::Colour colour)
    {
        g.setFont (font);
        g.setColour (colour);
        g.drawText (text, textX, y, textWidth, h - 20, juce::Justification::topLeft, true);
    };

    // Title, album and artist are drawn at y 10, 36 and 56 in the three adjusted header colours.
    drawLine (m_title, juce::Font (24.0f), 10, m_headerColours[0]);
    drawLine (m_album, juce::Font (18.0f, juce::Font::italic), 36, m_headerColours[1]);
    drawLine (m_artist, juce::Font (18.0f), 56, m_headerColours[2]);
}
