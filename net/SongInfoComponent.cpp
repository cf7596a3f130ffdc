#include "net/SongInfoComponent.h"

#include "app/TheApp.h"
#include "document/SongDocument.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/SongInfoColours.h"

#include <cmath>

namespace
{
TheApp& requireApp()
{
    auto* app = TheApp::getApp();
    if (app == nullptr)
        throw "SongInfoComponent: the application's models are needed.";
    return *app;
}

LyricDataModel& lyricModel() { return *requireApp().m_models.Get<LyricDataModel> ("Lyric"); }
} // namespace

SongInfoComponent::SongInfoComponent()
    : m_songInfo (*requireApp().m_models.Get<SongInfoDataModel> ("SongInfo"))
{
    m_lyricsView = std::make_unique<KaraokeWindow> (lyricModel(), "LyTab", juce::Array<int> { 16, 24, 36 }, false, 24,
                                                    KaraokeWindow::coverArtTheme);
    m_lyricsView->setName ("LyTab");

    m_songInfo.removeListener (this);
    m_songInfo.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &m_artistLink, &m_albumLink, &m_titleLink, &m_downloadButton,
                                                                 m_lyricsView.get() })
        addAndMakeVisible (child);

    m_downloadButton.onClick = [] { lyricModel().FetchAndImportLyrics (true, true); };
    m_lyricsView->onLyricsAvailable = [this] (bool hasLyrics) { m_downloadButton.setVisible (! hasLyrics); };
    m_downloadButton.setVisible (lyricModel().GetTree().getNumChildren() < 2); // the view told before it had a listener
    m_record = std::make_shared<MusicTrackInfo>();
}

SongInfoComponent::~SongInfoComponent()
{
    m_songInfo.removeListener (this);
    m_lyricsView.reset();
}

//==============================================================================
SongInfoComponent::Layout SongInfoComponent::computeLayout (int width, int height, juce::Rectangle<int> coverSize,
                                                            bool titleShown, bool albumShown, bool artistShown,
                                                            double durationSeconds)
{
    Layout layout;
    layout.tall = height >= tallHeight;

    if (! coverSize.isEmpty())
    {
        const auto scaled = (double) width * coverSize.getHeight() / coverSize.getWidth();
        layout.cover = { 0, 0, width, (int) std::min ((double) height, scaled) };
    }
    else
    {
        const auto side = std::min (width, height);
        layout.cover = { 2, 2, std::max (0, width - 4), std::max (0, side - 4) };
    }

    const auto textWidth = std::max (0, width - 20);
    auto y = layout.cover.getBottom() + 10;
    auto lyricsTop = y;

    if (layout.tall)
    {
        if (titleShown)
        {
            layout.title = juce::Rectangle<int> (10, y, textWidth, 24);
            y += 24;
        }
        if (albumShown)
        {
            layout.album = juce::Rectangle<int> (10, y, textWidth, 24);
            y += 20;
        }
        if (artistShown)
        {
            layout.artist = juce::Rectangle<int> (10, y, textWidth, 24);
            y += 20;
        }

        layout.separator = { 10, y + 12, textWidth, 1 };

        const auto hasDuration = durationSeconds != 0.0 && ! std::isnan (durationSeconds);
        if (width >= durationRowMinWidth && hasDuration)
        {
            layout.durationCaption = juce::Rectangle<int> (10, y + 17, 76, 30);
            layout.durationText = juce::Rectangle<int> (96, y + 17, textWidth - 86, 30);
            lyricsTop = y + 35;
        }
        else
        {
            lyricsTop = y + 17;
        }
    }

    layout.lyricsCaption = { 10, lyricsTop + 5, textWidth, 30 };
    layout.downloadButton = { 70, lyricsTop + 12, 100, 16 };
    const auto lyricsHeight = std::max (height, layout.cover.getBottom() + 10) - (lyricsTop + 36);
    layout.lyricsView = { 10, lyricsTop + 31, textWidth, std::max (0, lyricsHeight) };
    return layout;
}

void SongInfoComponent::applyLayout()
{
    const auto cover = m_record->cover.isValid() ? m_record->cover.getBounds() : juce::Rectangle<int>();
    m_layout = computeLayout (getWidth(), getHeight(), cover, m_titleLink.isVisible(), m_albumLink.isVisible(),
                              m_artistLink.isVisible(), (double) m_record->tags.durationSeconds);

    // In the compact layout the links keep their last bounds; they have no rows there.
    for (auto [link, bounds] : { std::pair { &m_titleLink, m_layout.title }, std::pair { &m_albumLink, m_layout.album },
                                 std::pair { &m_artistLink, m_layout.artist } })
        if (bounds.has_value())
            link->setBounds (*bounds);

    m_downloadButton.setBounds (m_layout.downloadButton);
    m_lyricsView->setBounds (m_layout.lyricsView);
}

void SongInfoComponent::resized()
{
    applyLayout();
}

//==============================================================================
void SongInfoComponent::songInfoChanged (SongInfoDataModel& model)
{
    m_record = model.m_trackInfo != nullptr ? model.m_trackInfo : std::make_shared<MusicTrackInfo>();

    if (m_record->tags.coverData.empty())
        m_colours = SongInfoColours::fallbackColours (findColour (AppLookAndFeel::controlSurfaceColourId));
    else
        m_colours = m_record->colours;

    juce::String title, album, artist;
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_songDocument != nullptr)
    {
        title = app->m_songDocument->getSongName();
        album = app->m_songDocument->albumNameMeta.get().toString();
        artist = app->m_songDocument->artistNameMeta.get().toString();
    }

    const auto& recordArtist = m_record->tags.artist;
    const auto tidy = [] (const juce::String& text)
    { return juce::String::fromUTF8 (WebSearchApi::tidySongTitle (text.toStdString()).c_str()); };

    using C = SongInfoColours::Index;
    m_titleLink.setSearch (m_colours[C::title], title.toRawUTF8(), tidy (title), recordArtist + " song", 24, juce::Font::plain);
    m_albumLink.setSearch (m_colours[C::album], album.toRawUTF8(), tidy (album), recordArtist + " album", 18, juce::Font::plain);
    m_artistLink.setSearch (m_colours[C::artist], artist.toRawUTF8(), recordArtist, "band", 18, juce::Font::italic);

    applyLayout();
    repaint();
}

void SongInfoComponent::paint (juce::Graphics& g)
{
    using C = SongInfoColours::Index;
    g.fillAll (m_colours[C::background]);

    if (m_record->cover.isValid())
    {
        g.drawImage (m_record->cover, m_layout.cover.toFloat(), juce::RectanglePlacement::centred);
        g.setColour (m_colours[C::title]);
        g.drawRect (m_layout.cover, 1);
    }
    else
    {
        SongInfoColours::drawCoverPlaceholder (g, m_layout.cover.toFloat(), m_colours[C::background]);
    }

    const auto drawText = [&g] (const juce::String& text, juce::Rectangle<int> box)
    { g.drawText (text, box, juce::Justification::topLeft, true); };

    if (m_layout.tall)
    {
        if (getWidth() > 20)
        {
            g.setColour (m_colours[C::title].withAlpha ((juce::uint8) 0x80));
            g.fillRect (m_layout.separator);
        }

        g.setColour (m_colours[C::detail]);
        if (m_layout.durationCaption.has_value())
        {
            g.setFont (juce::Font (16.0f));
            drawText ("Duration:", *m_layout.durationCaption);
            drawText (SongInfoColours::durationText (m_record->tags.durationSeconds), *m_layout.durationText);
        }
    }

    // The compact layout uses the detail colour too, so that the caption reads on any cover.
    g.setColour (m_colours[C::detail]);
    g.setFont (juce::Font (20.0f));
    drawText ("Lyrics:", m_layout.lyricsCaption);
}
