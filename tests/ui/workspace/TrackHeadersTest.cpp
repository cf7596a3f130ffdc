/*
 * Tests the track header components: the plain TrackHeader's layout and when it opens its menu,
 * and AudioTrackHeader's column of stem headers built from a MultiMixer through the app's stems
 * model. The Stems fixture builds a silent mix from channel counts and registers it with the stems
 * and audio models. It then creates a 100 × 315 header, and show() passes the mixer to
 * audioSourceChanged, which is what fills m_stemHeaders. Tests read the header's members directly
 * and call mouse handlers with events from eventOn, which sets the modifiers and the press
 * position. A WrappingLabel check and a windowed snapshot close the file.
 */
#include "audio/MultiMixer.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/workspace/AudioTrackHeader.h"
#include "ui/workspace/TrackHeader.h"
#include "ui/workspace/WrappingLabel.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Mods = juce::ModifierKeys;

/** A stem mix with one track per channel count (0 leaves the slot empty), named "t0", "t1"... */
std::shared_ptr<MultiMixer> mixOf (std::vector<int> channels)
{
    // One entry per requested slot, so a track's index always equals its position in channels.
    std::vector<MultiMixer::TrackSource> sources;
    for (auto count : channels)
    {
        // A zero count keeps the slot as a null source; with { 2, 1, 2, 0 } the ShowsStems test
        // expects track 3 to be marked StemIgnore and left out of the stem headers.
        if (count == 0)
        {
            sources.push_back (nullptr);
            continue;
        }
        // Each stem is 1024 samples of silence at 44.1 kHz, with numSamplesLoaded covering the
        // whole buffer.
        ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("stem", 44100.0, count, 1024));
        buffer->audio.clear();
        buffer->numSamplesLoaded = 1024;
        sources.push_back (std::make_shared<ProgressableMemoryAudioSource> (buffer, 44100.0));
    }

    auto mixer = std::make_shared<MultiMixer> (44100.0);
    // The counts handed to setTracks raise 0 to 1, so { 2, 1, 2, 0 } is passed as { 2, 1, 2, 1 }
    // while the null source stays.
    for (auto& count : channels)
        count = juce::jmax (count, 1);
    mixer->setTracks (sources, channels);
    // These names are what the context menu shows, as in "Add Track t2".
    for (int i = 0; i < mixer->getNumTracks(); ++i)
        mixer->setTrackName (i, "t" + juce::String (i));
    return mixer;
}

juce::MouseEvent eventOn (juce::Component& c, int x, int y, Mods mods, juce::Point<float> down)
{
    // The event's component and originator are both c, and `down` is its mouse-down position, so
    // drag handlers measure offsets from it; one click, not yet dragged.
    return { juce::Desktop::getInstance().getMainMouseSource(), juce::Point<float> ((float) x, (float) y), mods,
             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), down, juce::Time(), 1, false };
}

/** The "Audio" header, 100 × 315, showing the stems of a mix. */
struct Stems
{
    // Order matters: the stems model and the audio model must hold the mixer before the header is
    // built on the stems model.
    explicit Stems (std::vector<int> channels)
    {
        mixer = mixOf (std::move (channels));
        app.m_stemsModel.setStemTracks (mixer, true);
        app.m_audioModel.stemsMixer = mixer;
        header = std::make_unique<AudioTrackHeader> ("Audio", &app.m_stemsModel, nullptr);
        header->setBounds (0, 0, 100, 315);
    }

    // The header goes first, while the audio model still points at the mixer it was shown.
    ~Stems()
    {
        header = nullptr;
        app.m_audioModel.stemsMixer = nullptr;
    }

    // Stands in for switching playback to the stems mix; until this runs the header has no stem
    // headers.
    void show() { header->audioSourceChanged (mixer, true); }

    // Stem indices from top to bottom, e.g. { 1, 0, 2 } when track 1 is shown first.
    std::vector<int> order() const
    {
        std::vector<int> result;
        for (auto& h : header->m_stemHeaders)
            result.push_back (h->m_stemIndex);
        return result;
    }

    std::vector<int> heights() const
    {
        std::vector<int> result;
        for (auto& h : header->m_stemHeaders)
            result.push_back (h->getHeight());
        return result;
    }

    // Indexed by display position, not stem index, so after a reorder stem (0) may be track 1.
    stemTrackHeader& stem (size_t position) { return *header->m_stemHeaders[position]; }
    juce::ValueTree track (int i) { return app.m_stemsModel.getStemTrack (i); }

    // Declared first so the app is destroyed last, after header and mixer.
    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    std::shared_ptr<MultiMixer> mixer;
    std::unique_ptr<AudioTrackHeader> header;
};
} // namespace

TEST (TrackHeader, LaysOutItsLabelAndChevronAndOpensMenusOnlyForEnabledLanes)
{
    juce::Component lane;
    TrackHeader header ("Chords", &lane, "Chords");
    header.setSize (100, 40);
    // At width 100 the label is inset 5 px on the left and 10 on the right (5 + 85 = 90), and the
    // 16 × 12 chevron sits 2 px from the right edge at x 82.
    EXPECT_EQ (header.getChildComponent (0)->getBounds(), juce::Rectangle<int> (5, 0, 85, 40));
    EXPECT_EQ (header.getContextMenuButton().getBounds(), juce::Rectangle<int> (82, 1, 16, 12));

    header.setSize (12, 40); // too narrow: the label gets nothing, the chevron hangs out on the left
    EXPECT_EQ (header.getChildComponent (0)->getWidth(), 0);
    // 12 − 16 − 2 = −6, the same right-edge rule applied without clamping.
    EXPECT_EQ (header.getContextMenuButton().getX(), -6);

    const auto right = eventOn (header, 5, 5, Mods::rightButtonModifier, { 5.0f, 5.0f });
    const auto ctrlLeft = eventOn (header, 5, 5, Mods (Mods::leftButtonModifier | Mods::ctrlModifier), { 5.0f, 5.0f });
    const auto left = eventOn (header, 5, 5, Mods::leftButtonModifier, { 5.0f, 5.0f });
    // A right click or a ctrl + left click opens the menu.
    EXPECT_TRUE (header.pressOpensMenu (right));
    EXPECT_TRUE (header.pressOpensMenu (ctrlLeft));
    EXPECT_FALSE (header.pressOpensMenu (left)) << "a left click on the body does nothing";
    EXPECT_TRUE (header.chevronOpensMenu());

    lane.setEnabled (false); // its analysis runs
    // A disabled lane blocks both the press and the chevron.
    EXPECT_FALSE (header.pressOpensMenu (right));
    EXPECT_FALSE (header.chevronOpensMenu());

    lane.setEnabled (true);
    header.setEnabled (false);
    // A disabled header blocks the press even with an enabled lane.
    EXPECT_FALSE (header.pressOpensMenu (right));

    TrackHeader noLane ("ref", nullptr, {});
    // With no lane a press opens nothing, yet the chevron still does.
    EXPECT_FALSE (noLane.pressOpensMenu (right));
    EXPECT_TRUE (noLane.chevronOpensMenu());
}

TEST (TrackHeader, AMenuResultReachesOnlyAHeaderThatStillExists)
{
    testsupport::ScopedApp scoped;
    juce::Component lane;
    int built = 0, results = 0, lastResult = -1;

    auto header = std::make_unique<TrackHeader> ("Notes", &lane, juce::String());
    header->showPopupMenu(); // no builder: nothing
    header->onPopupMenu = [&] (juce::PopupMenu& menu) { ++built; menu.addItem (3, "Delete all markers"); };
    header->onPopupMenuResult = [&] (int id) { ++results; lastResult = id; };

    // The result of a dismissed menu arrives asynchronously, hence the pumping.
    header->showPopupMenu();
    EXPECT_EQ (built, 1);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return results == 1; }));
    EXPECT_EQ (lastResult, 0) << "a dismissed menu reports 0";

    header->showPopupMenu();
    header = nullptr; // its reference lane went while the menu was open
    juce::PopupMenu::dismissAllActiveMenus();
    // Nothing is expected to arrive, so the test pumps for a fixed time and then checks that the
    // count stayed at 1.
    testsupport::pumpMessagesFor (100);
    EXPECT_EQ (results, 1);
}

TEST (AudioTrackHeader, ShowsStemsInTheirOrderAndDetectsTheSolo)
{
    Stems f ({ 2, 1, 2, 0 });
    // Ties in StemOrder keep index order: track 1 (order 0) comes first, then tracks 0 and 2
    // (order 1); track 3 (order 0) is ignored, giving { 1, 0, 2 }.
    f.track (0).setProperty (IDs::StemOrder, 1, nullptr);
    f.track (1).setProperty (IDs::StemOrder, 0, nullptr);
    f.track (2).setProperty (IDs::StemOrder, 1, nullptr);
    f.track (3).setProperty (IDs::StemOrder, 0, nullptr);
    EXPECT_TRUE ((bool) f.track (3)[IDs::StemIgnore]); // out of the mix
    // Muting 0 and 2 leaves track 1 as the only audible stem.
    f.mixer->setTrackMute (0, true);
    f.mixer->setTrackMute (2, true);
    f.show();

    EXPECT_EQ (f.order(), (std::vector<int> { 1, 0, 2 }));
    // 2 + 1 + 2 = 5; the ignored track adds no channels.
    EXPECT_EQ (f.header->m_totalChannels, 5);
    EXPECT_EQ (f.header->m_stemHeaders.size(), (size_t) 3);
    // First channels follow track index, not display order: track 0 starts at 0, track 1 at 2,
    // track 2 at 3.
    EXPECT_EQ (f.stem (0).m_firstChannel, 2);
    EXPECT_EQ (f.stem (1).m_firstChannel, 0);
    EXPECT_EQ (f.stem (2).m_firstChannel, 3);
    EXPECT_TRUE (f.stem (0).m_soloButton.getToggleState()) << "the only unmuted stem counts as soloed";
    EXPECT_FALSE (f.stem (1).m_soloButton.getToggleState());
    EXPECT_TRUE (f.stem (1).m_muteButton.getToggleState());

    f.mixer->setTrackMute (2, false);
    // With two stems unmuted no single stem counts as soloed.
    EXPECT_EQ (AudioTrackHeader::findSoloIndex (*f.mixer), -1);

    // Back to the song: the stem headers go.
    f.header->audioSourceChanged (nullptr, false);
    EXPECT_TRUE (f.header->m_stemHeaders.empty());
    EXPECT_FALSE (f.header->m_stemsShown);
}

TEST (AudioTrackHeader, BandsFollowChannelsAndHeightFactors)
{
    // Stereo, mono, and a mono stem at half the height factor.
    Stems f ({ 2, 1, 1 });
    f.track (2).setProperty (IDs::StemHeightScale, 0.5, nullptr);
    f.show();

    // Label 0..315 high: 15 px for "Audio", 12 px free at the bottom, the label's border taken off.
    const auto perChannel = f.header->perChannelHeight();
    // At least 10 px per channel, so the stems here still show their buttons.
    ASSERT_GT (perChannel, 10);
    EXPECT_EQ (f.stem (0).getHeight(), 2 * perChannel) << "stereo is twice as high as mono";
    EXPECT_EQ (f.stem (1).getHeight(), perChannel);
    EXPECT_EQ (f.stem (1).getY(), f.stem (0).getBottom());
    EXPECT_GE (f.stem (0).getY(), 15);
    EXPECT_LE (f.stem (2).getBottom(), 315 - 12);
    EXPECT_TRUE (f.stem (1).m_soloButton.isVisible());

    // A mix track the stems model does not know gets the ordinary factor, not twenty times the height.
    f.app.m_stemsModel.m_tree.removeChild (1, nullptr);
    f.show();
    EXPECT_EQ (f.stem (1).m_heightScale, 1.0);
    EXPECT_EQ (f.stem (1).getHeight(), perChannel);

    // Squeezed: below 10 px per channel the buttons go.
    f.header->setSize (100, 50);
    // At 50 px in all, no stem keeps its solo or mute button.
    for (auto& h : f.header->m_stemHeaders)
        EXPECT_FALSE (h->m_soloButton.isVisible() || h->m_muteButton.isVisible()) << h->getHeight();
}

TEST (AudioTrackHeader, BorderDragsKeepBandsAtLeast15AndStoreTheFactors)
{
    Stems f ({ 1, 1, 1 });
    f.show();
    const auto p = f.header->perChannelHeight();
    const auto start = f.heights();
    // A shared border only moves height between its two neighbours, so their sum stays fixed.
    const auto total = start[0] + start[1];

    f.header->moveStemBoundary (&f.stem (0), 1000, false); // bottom edge of the first, far down
    // The lower band stops at 15 px and the upper one takes the rest.
    EXPECT_EQ (f.heights()[1], 15);
    EXPECT_EQ (f.heights()[0], total - 15);
    EXPECT_EQ (f.stem (1).getY(), f.stem (0).getBottom());

    f.header->moveStemBoundary (&f.stem (1), -1000, true); // top edge of the second, far up
    EXPECT_EQ (f.heights()[0], 15);
    EXPECT_EQ (f.heights()[1], total - 15);
    // The model stores height over per-channel height, here (total − 15) / p.
    EXPECT_NEAR ((double) f.track (1)[IDs::StemHeightScale], (total - 15) / (double) p, 1e-9);
    EXPECT_NEAR (f.stem (0).m_heightScale, 15.0 / p, 1e-9);

    f.header->moveStemBoundary (&f.stem (0), -5, true); // the first has no border above
    EXPECT_EQ (f.heights()[0], 15);

    const auto lastBefore = f.heights()[2];
    f.header->moveStemBoundary (&f.stem (2), 6, false); // the last grows into the free band below
    EXPECT_EQ (f.heights()[2], lastBefore + 6);
    // Shrinking the last band also stops at 15 px.
    f.header->moveStemBoundary (&f.stem (2), -1000, false);
    EXPECT_EQ (f.heights()[2], 15);

    // The mouse: a press on the bottom edge, 4 px of movement to arm, then the border follows.
    auto& first = f.stem (0);
    const auto h0 = first.getHeight();
    // A press 2 px above the bottom edge counts as on that edge.
    const juce::Point<float> down (10.0f, (float) h0 - 2.0f);
    first.mouseDown (eventOn (first, 10, h0 - 2, Mods::leftButtonModifier, down));
    EXPECT_EQ (first.m_dragMode, stemTrackHeader::pressedBottom);
    // 4 px of movement only arms the drag; the height is unchanged.
    first.mouseDrag (eventOn (first, 10, h0 + 2, Mods::leftButtonModifier, down));
    EXPECT_EQ (first.m_dragMode, stemTrackHeader::draggingBottom);
    EXPECT_EQ (first.getHeight(), h0);
    // The offset counts from the press, not from the arming point: 8 − (−2) = 10.
    first.mouseDrag (eventOn (first, 10, h0 + 8, Mods::leftButtonModifier, down));
    EXPECT_EQ (first.getHeight(), h0 + 10) << "the border takes the full offset from the press";
    first.mouseUp (eventOn (first, 10, h0 + 8, Mods(), down));
    EXPECT_EQ (first.m_dragMode, stemTrackHeader::idle);

    f.header->refreshStemTrackHeaders(); // "Reset track heights"
    // Heights go back to one per-channel height and the factor to 1.0.
    EXPECT_EQ (f.heights()[0], p);
    EXPECT_EQ ((double) f.track (0)[IDs::StemHeightScale], 1.0);
}

TEST (AudioTrackHeader, DroppingAStemHeaderReordersTheStems)
{
    // yIn is the quarter of the target's height where the drop lands (1 upper, 3 lower); a
    // negative value drops at (10, 400), below the 315-px header.
    struct Case { const char* what; size_t dragged; int yIn; size_t target; std::vector<int> expected; };
    for (const auto& c : { Case { "its own lower half", 0, 3, 0, { 0, 1, 2 } },
                           Case { "upper half of the one below", 0, 1, 1, { 0, 1, 2 } },
                           Case { "lower half of the one below", 0, 3, 1, { 1, 0, 2 } },
                           Case { "upper half of the first", 2, 1, 0, { 2, 0, 1 } },
                           Case { "outside the header", 1, -1, 0, { 0, 1, 2 } } })
    {
        Stems f ({ 1, 1, 1 });
        f.show();
        auto& dragged = f.stem (c.dragged);
        const auto target = f.stem (c.target).getBounds();
        // yIn 3 puts the point three quarters of the way down the target.
        const auto at = c.yIn < 0 ? juce::Point<int> (10, 400) : juce::Point<int> (target.getCentreX(), target.getY() + target.getHeight() * c.yIn / 4);

        const juce::Point<float> down (20.0f, 20.0f);
        dragged.mouseDown (eventOn (dragged, 20, 20, Mods::leftButtonModifier, down));
        dragged.mouseDrag (eventOn (dragged, 20, 30, Mods::leftButtonModifier, down)); // starts re-ordering
        EXPECT_EQ (f.header->m_draggedHeader, &dragged) << c.what;
        // Converted to the dragged header's coordinates, since all events go to that header.
        const auto local = at - dragged.getPosition();
        dragged.mouseDrag (eventOn (dragged, local.x, local.y, Mods::leftButtonModifier, down));
        dragged.mouseUp (eventOn (dragged, local.x, local.y, Mods(), down));

        EXPECT_EQ (f.order(), c.expected) << c.what;
        // After a reorder, the StemOrder of each track in the model equals its new position.
        if (c.expected != std::vector<int> { 0, 1, 2 })
        {
            for (size_t k = 0; k < c.expected.size(); ++k)
                EXPECT_EQ ((int) f.track (c.expected[k])[IDs::StemOrder], (int) k) << c.what;
        }
        // Both are reset after the drop.
        EXPECT_EQ (f.header->m_dropIndex, -1);
        EXPECT_EQ (f.header->m_draggedHeader, nullptr);
    }
}

TEST (AudioTrackHeader, ButtonsAndRenameGoToTheStemsModel)
{
    // Three stereo stems.
    Stems f ({ 2, 2, 2 });
    f.show();

    // The solo reaches the model asynchronously; the wait's result is not asserted, so the next
    // check reports a timeout.
    f.stem (1).m_soloButton.triggerClick();
    testsupport::pumpMessagesUntil ([&] { return f.app.m_stemsModel.m_soloTrack == 1; });
    EXPECT_EQ (f.app.m_stemsModel.m_soloTrack, 1);
    // Soloing stem 1 mutes stem 0 in the model, and the mute button follows.
    EXPECT_TRUE (f.stem (0).m_muteButton.getToggleState()) << "the model's mute changes come back to the buttons";
    EXPECT_TRUE (f.stem (1).m_soloButton.getToggleState());

    f.stem (1).m_soloButton.triggerClick();
    testsupport::pumpMessagesUntil ([&] { return f.app.m_stemsModel.m_soloTrack == -1; });
    EXPECT_FALSE (f.stem (0).m_muteButton.getToggleState());

    // A mute click sets StemMute on the track and mutes the mixer track.
    f.stem (2).m_muteButton.triggerClick();
    testsupport::pumpMessagesUntil ([&] { return (bool) f.track (2)[IDs::StemMute]; });
    EXPECT_TRUE ((bool) f.track (2)[IDs::StemMute]);
    EXPECT_TRUE (f.mixer->isTrackMuted (2));

    // A rename updates the track's display name and the label, and recolours the stem with what
    // the header's label set gives for the new name.
    f.stem (0).rename ("Vocals");
    EXPECT_EQ (f.track (0)[IDs::StemDisplayName].toString(), "Vocals");
    EXPECT_EQ (f.stem (0).m_nameLabel.getText(), "Vocals");
    const auto expected = f.header->m_labelSet->GetColourForLabel ("Vocals", f.header->findColour (AppLookAndFeel::audioWaveformColourId));
    EXPECT_EQ (f.stem (0).m_colour, expected);

    // The context menu: "Remove Track", then every stem out of the mix to add back.
    f.track (2).setProperty (IDs::StemIgnore, true, nullptr);
    // With track 2 ignored: "Remove Track" as id 1, a separator as id 0 with no text, then id 1002
    // to add t2.
    const auto menu = f.stem (0).buildStemMenu();
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ (texts.joinIntoString ("|"), "1 Remove Track|0 |1002 Add Track t2");
}

TEST (WrappingLabel, BreaksAnywhereToFitTheWidth)
{
    const juce::Font font (16.0f);
    // The width fits exactly "Drums", so the text breaks after every "Drums" and keeps its own
    // newline; at width 1 every character gets its own line.
    const auto wrapped = WrappingLabel::wrapText ("DrumsDrumsDr\nBass", font, std::ceil (font.getStringWidthFloat ("Drums")));
    EXPECT_EQ (wrapped, "Drums\nDrums\nDr\nBass");
    EXPECT_EQ (WrappingLabel::wrapText ("Bass", font, 1.0f), "B\na\ns\ns");
}

TEST (AudioTrackHeader, DrawsAColumnOfStemHeadersInAWindow)
{
    // Themes load into a fresh output folder, and the default LookAndFeel makes the header and its
    // children use it.
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("AudioTrackHeader").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

    {
        // The inner scope destroys the fixture before the default LookAndFeel is reset.
        Stems f ({ 2, 1, 2, 1 });
        f.track (0).setProperty (IDs::StemDisplayName, "Vocals", nullptr);
        f.track (1).setProperty (IDs::StemDisplayName, "Bass", nullptr);
        f.track (2).setProperty (IDs::StemDisplayName, "the rest of the band", nullptr);
        f.track (3).setProperty (IDs::StemDisplayName, "Drums", nullptr);
        f.mixer->setTrackMute (1, true);
        f.header->sendLookAndFeelChange();
        f.show();
        // Sets a drop position by hand so the snapshot includes how the header draws a pending
        // drop.
        f.header->m_dropIndex = 2;

        // A temporary desktop window makes the header paint through a real peer before the
        // snapshot.
        f.header->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        f.header->setVisible (true);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (*f.header, "AudioTrackHeader_Stems").existsAsFile());
        f.header->removeFromDesktop();
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
