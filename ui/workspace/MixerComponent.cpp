/*
 * Lays out a row of stem strips followed by the three fixed strips Mix, Metronome and Keyboard,
 * and relays each strip's volume, pan, mute and solo changes to one listener. All twenty stem
 * strips are created up front; setShownTracks picks which ones become children, resets them and
 * gives them 1-based captions. updateFromMultiMixer and updateStrip copy a stem mixer's gains,
 * pans and mutes back into the strips, and updateStripColours tints the strips from marker labels.
 */
#include "ui/workspace/MixerComponent.h"

#include "audio/MultiMixer.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"

#include <algorithm>

MixerComponent::MixerComponent()
{
    struct Fixed
    {
        TrackMixComponent* strip;
        const char* caption;
        int index;
    };

    // The fixed strips take track indices -1, -2 and -3, apart from the stem strips, whose indices
    // start at 1. They have no solo button.
    for (const auto& f : { Fixed { &songStrip, "Mix", -1 }, Fixed { &metronomeStrip, "Metronome", -2 },
                           Fixed { &keyboardStrip, "Keyboard", -3 } })
    {
        resetStrip (*f.strip, juce::dontSendNotification);
        f.strip->caption = f.caption;
        f.strip->setTrackIndex (f.index);
        f.strip->setComponentID (juce::String (f.index));
        f.strip->listener = this;
        f.strip->solo.setVisible (false);
    }

    // Stem strips are made once and become children only when shown.
    for (int i = 0; i < maxStemStrips; ++i)
    {
        auto strip = std::make_unique<TrackMixComponent>();
        strip->setComponentID (juce::String (i));
        strip->listener = this;
        stemStrips.push_back (std::move (strip));
    }
}

MixerComponent::~MixerComponent() = default;

void MixerComponent::resetStrip (TrackMixComponent& strip, juce::NotificationType notification)
{
    strip.fader.setValue (1.0, notification);
    strip.pan.setValue (0.0, notification);
    strip.mute.setToggleState (false, juce::dontSendNotification);
    strip.solo.setToggleState (false, juce::dontSendNotification);
}

void MixerComponent::showTracks (int n)
{
    // Example: showTracks(4) shows indices 0 to 3 as stems. showTracks(1) keeps index 0 in
    // shownIndices but shows only the fixed strips, since stems need at least two.
    const auto k = juce::jmin (n, maxStemStrips);
    std::vector<int> indices;

    for (int i = 0; i < k; ++i)
        indices.push_back (i);

    setShownTracks (indices, k > 1);
}

void MixerComponent::setShownTracks (const std::vector<int>& indices, bool stems)
{
    // An unchanged request leaves the strips, their settings and the layout alone.
    if (indices == shownIndices && stems == showStems)
        return;

    // Stems past the strips get none.
    shownIndices.clear();
    for (auto g : indices)
        if (g >= 0 && g < maxStemStrips)
            shownIndices.push_back (g);

    shownCount = (int) shownIndices.size();
    showStems = stems;

    // Children are rebuilt from scratch, so strips that are no longer listed drop out.
    removeAllChildren();
    addAndMakeVisible (songStrip);
    addAndMakeVisible (metronomeStrip);
    addAndMakeVisible (keyboardStrip);

    if (showStems)
    {
        for (auto g : shownIndices)
        {
            auto& strip = *stemStrips[(size_t) g];
            addAndMakeVisible (strip);
            // Each shown stem strip returns to unity gain and centre pan without notifying anyone.
            resetStrip (strip, juce::dontSendNotification);

            // Captions are 1-based: index 2 gets caption "3" and track index 3, while its
            // component ID stays "2".
            const juce::String caption (g + 1);
            if (strip.caption != caption)
            {
                strip.caption = caption;
                strip.repaint();
            }

            strip.setTrackIndex (g + 1);
            strip.setComponentID (juce::String (g));
        }
    }

    // resized is called directly because setSize does not call it when the size stays the same.
    setSize (getPreferredWidth(), getHeight());
    resized();
}

int MixerComponent::getPreferredWidth() const
{
    // With stripWidth 82 and four stems shown, this is 3 * 82 + 4 * 82 + 20 = 594; without stems
    // it is 246.
    return 3 * stripWidth + (showStems ? stripWidth * shownCount + stripWidth / 4 : 0);
}

void MixerComponent::updateStrip (int index, MultiMixer* stemMixer)
{
    // Indices outside the strips or the mixer's tracks are ignored.
    if (stemMixer == nullptr || index < 0 || index >= maxStemStrips || index >= stemMixer->getNumTracks())
        return;

    auto& strip = *stemStrips[(size_t) index];
    // Gain and pan notify asynchronously; the mute toggle is set silently.
    strip.fader.setValue (stemMixer->getTrackGain (index), juce::sendNotificationAsync);
    strip.pan.setValue (stemMixer->getTrackPan (index), juce::sendNotificationAsync);
    strip.mute.setToggleState (stemMixer->isTrackMuted (index), juce::dontSendNotification);
}

void MixerComponent::updateFromMultiMixer (MultiMixer* stemMixer)
{
    if (stemMixer == nullptr || ! showStems || stemMixer->getNumTracks() < 1)
        return;

    const auto tracks = stemMixer->getNumTracks();

    for (auto g : shownIndices)
    {
        if (g >= tracks)
            continue;

        updateStrip (g, stemMixer);
        // Solo lights are cleared on every shown strip that has a track in the mixer, then set
        // again below.
        stemStrips[(size_t) g]->solo.setToggleState (false, juce::dontSendNotification);
    }

    int active = 0;
    int muted = 0;
    int lastUnmuted = -1;

    // Counts the tracks that have a source, how many of them are muted, and the last unmuted one.
    for (int i = 0; i < tracks; ++i)
    {
        if (stemMixer->getTrackSource (i) == nullptr)
            continue;

        ++active;

        if (stemMixer->isTrackMuted (i))
            ++muted;
        else
            lastUnmuted = i;
    }

    // Exactly one unmuted active track acts as a solo. With four sourced tracks and three muted,
    // the remaining one lights its solo if its strip is shown.
    if (active > 0 && active - muted == 1
        && std::find (shownIndices.begin(), shownIndices.end(), lastUnmuted) != shownIndices.end())
        stemStrips[(size_t) lastUnmuted]->solo.setToggleState (true, juce::dontSendNotification);
}

void MixerComponent::updateStripColours (MarkerLabelSet* labelSet)
{
    if (labelSet == nullptr)
        return;

    for (auto g : shownIndices)
    {
        auto& strip = *stemStrips[(size_t) g];
        // Strips are matched to labels by caption; a strip whose caption no label carries keeps
        // its colour.
        const auto i = labelSet->IndexOfLabel (strip.caption);

        if (i >= 0)
        {
            strip.colour = MarkerLabelSet::GetColourAt (labelSet->GetTree(), i).withAlpha ((juce::uint8) 0xcc);
            strip.repaint();
        }
    }
}

void MixerComponent::trackVolumeChanged (int index, float volume)
{
    if (listener != nullptr)
        listener->trackVolumeChanged (index, volume);
}

void MixerComponent::trackPanChanged (int index, double pan)
{
    if (listener != nullptr)
        listener->trackPanChanged (index, pan);
}

void MixerComponent::trackMuteChanged (int index, bool mute)
{
    if (listener != nullptr)
        listener->trackMuteChanged (index, mute);
}

void MixerComponent::trackSoloChanged (int index, bool solo)
{
    if (listener != nullptr)
        listener->trackSoloChanged (index, solo);
}

void MixerComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface1ColourId));

    if (showStems)
    {
        const auto w = getWidth();
        // The divider sits inside the gap between the stem strips and the fixed strips. For four
        // stems it is at 4 * 82 + 10 + 2 = 340, clamped to the width.
        const auto x = juce::jmin (juce::jmax (w, 0), stripWidth * shownCount + stripWidth / 8 + 2);
        g.setColour (juce::Colour (0xff808080).darker (0.4f));
        g.drawRect (x, 50, juce::jmin (w - x, 2), juce::jmax (getHeight() - 100, 0), 1);
    }
}

void MixerComponent::resized()
{
    const auto areaHeight = juce::jmax (getHeight() - 6, 0);
    auto x = 3;
    auto left = juce::jmax (getWidth() - 6, 0);

    // Each strip gets a cell of stripWidth, or whatever width is left, inset by one pixel per
    // side. Once the width runs out, later strips get zero width.
    const auto place = [&] (TrackMixComponent& strip)
    {
        const auto cell = juce::jmin (stripWidth, left);
        strip.setBounds (x + 1, 3, juce::jmax (cell - 2, 0), areaHeight);
        x += cell;
        left -= cell;
    };

    if (showStems)
    {
        for (auto g : shownIndices)
            place (*stemStrips[(size_t) g]);

        // A quarter-strip gap separates the stems from the fixed strips; it too is limited to what
        // is left.
        const auto gap = juce::jmin (stripWidth / 4, left);
        x += gap;
        left -= gap;
    }

    place (songStrip);
    place (metronomeStrip);
    place (keyboardStrip);
}
