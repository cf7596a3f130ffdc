/*
 * Drives the audio lane's header. When the player reports a stem mix, it stacks one
 * stemTrackHeader for each shown mix track inside its name area and mirrors each header's height,
 * channel range, colour and mute state to the waveform view as bands. Listener callbacks for
 * source, mute, solo, track and order changes either rebuild the headers or update them in place.
 * rebuildStemHeaders chooses and orders the tracks, and resized stacks them by channel count times
 * a per-channel height times a stored height scale. Boundary drags and drop reordering write
 * StemHeightScale and StemOrder back into the model's stem tracks, so later rebuilds keep them.
 */
#include "ui/workspace/AudioTrackHeader.h"

#include "app/TheApp.h"
#include "audio/MultiMixer.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/settings/MarkerLabelSetEditor.h"
#include "ui/workspace/WaveformView.h"

#include <algorithm>
#include <numeric>

namespace
{
// Smallest height a stem header can be dragged down to.
constexpr int minimumStemHeight = 15;
const juce::Colour dropLineColour (0xff32cd32);
} // namespace

// stems must not be null, because it is dereferenced in the initializer list. The player listener
// is added only when both the application and a player exist.
AudioTrackHeader::AudioTrackHeader (const juce::String& name, StemsDataModel* stems, WaveformView* view)
    : TrackHeader (name, nullptr, {}),
      m_stemsModel (stems),
      m_labelSet (stems->getStemLabelSet()),
      m_waveformView (view)
{
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_player != nullptr)
    {
        m_player = app->m_player.get();
        m_player->addListener (this);
    }
    m_stemsModel->addListener (this);
}

AudioTrackHeader::~AudioTrackHeader()
{
    // The player is unregistered only if it can still be reached; the headers are deleted last.
    if (auto* player = m_player.get())
        player->removeListener (this);
    m_stemsModel->removeListener (this);
    deleteStemHeaders();
}

MultiMixer* AudioTrackHeader::currentStemMix()
{
    auto* app = TheApp::getApp();
    // Null when there is no application or no stem mixer.
    return app != nullptr ? app->m_audioModel.stemsMixer.get() : nullptr;
}

void AudioTrackHeader::deleteStemHeaders()
{
    // The drag pointer is cleared first, so it never refers to a deleted header.
    m_draggedHeader = nullptr;
    while (! m_stemHeaders.empty())
        m_stemHeaders.pop_back();
}

juce::String AudioTrackHeader::getStemDisplayName (int stemIndex) const
{
    return m_stemsModel->getStemTrack (stemIndex).getProperty (IDs::StemDisplayName).toString();
}

void AudioTrackHeader::setStemProperty (int stemIndex, const juce::Identifier& property, const juce::var& value)
{
    // Written without an undo manager; an invalid stem index is ignored.
    if (auto track = m_stemsModel->getStemTrack (stemIndex); track.isValid())
        track.setProperty (property, value, nullptr);
}

int AudioTrackHeader::indexOf (const stemTrackHeader* header) const
{
    // Returns the position in the stacked order, or -1 for a header that is not in the list.
    for (size_t i = 0; i < m_stemHeaders.size(); ++i)
        if (m_stemHeaders[i].get() == header)
            return (int) i;
    return -1;
}

//==============================================================================
int AudioTrackHeader::findSoloIndex (const MultiMixer& mixer)
{
    // The solo state is inferred rather than stored: a track counts as soloed when it is the only
    // unmuted track with a source. For example, with 4 tracks of which 2 are unmuted, the result
    // is -1.
    int unmuted = -1, unmutedCount = 0;
    for (int i = 0; i < mixer.getNumTracks(); ++i)
        if (mixer.getTrackSource (i) != nullptr && ! mixer.isTrackMuted (i))
        {
            unmuted = i;
            ++unmutedCount;
        }
    return unmutedCount == 1 ? unmuted : -1;
}

void AudioTrackHeader::rebuildStemHeaders (MultiMixer& mixer)
{
    const auto& counts = mixer.getTrackChannelCounts();
    const auto n = mixer.getNumTracks();

    std::vector<int> shown;
    // Skips tracks the model marks StemIgnore and tracks with no channel count, no source or no
    // channels.
    for (int i = 0; i < n; ++i)
    {
        const auto track = m_stemsModel->getStemTrack (i);
        if (track.isValid() && (bool) track.getProperty (IDs::StemIgnore, false))
            continue;
        if (i >= (int) counts.size() || mixer.getTrackSource (i) == nullptr || counts[(size_t) i] <= 0)
            continue;
        shown.push_back (i);
    }

    const auto orderOf = [this] (int i) { return (int) m_stemsModel->getStemTrack (i).getProperty (IDs::StemOrder, 0); };
    // A stable sort keeps the mix order among equal StemOrder values. Orders 2, 0, 0 for tracks 0,
    // 1, 2 give the order 1, 2, 0.
    std::stable_sort (shown.begin(), shown.end(), [&] (int a, int b) { return orderOf (a) < orderOf (b); });

    deleteStemHeaders();

    const auto fallback = findColour (AppLookAndFeel::audioWaveformColourId);
    // First channels are a running sum over every mix track, hidden ones included, so each band
    // points at its track's real channels. Counts 2, 1, 2 give first channels 0, 2, 3.
    std::vector<int> firstChannels ((size_t) n, 0);
    for (int i = 1; i < n; ++i)
        firstChannels[(size_t) i] = firstChannels[(size_t) i - 1] + (i - 1 < (int) counts.size() ? counts[(size_t) i - 1] : 0);

    // Counts only the shown tracks; perChannelHeight divides by this total.
    m_totalChannels = 0;
    for (auto i : shown)
        m_totalChannels += counts[(size_t) i];

    const auto soloIndex = findSoloIndex (mixer);

    for (auto i : shown)
    {
        auto header = std::make_unique<stemTrackHeader>();
        const auto track = m_stemsModel->getStemTrack (i);
        const auto name = getStemDisplayName (i);
        const auto colour = m_labelSet != nullptr ? m_labelSet->GetColourForLabel (name, fallback) : fallback;
        header->init (i, firstChannels[(size_t) i], name, colour, counts[(size_t) i], i == soloIndex, mixer.isTrackMuted (i));
        // A mix track the model does not know gets the ordinary factor, not an outsized band.
        header->m_heightScale = track.isValid() ? (double) track.getProperty (IDs::StemHeightScale, 1.0) : 1.0;
        addAndMakeVisible (*header);
        m_stemHeaders.push_back (std::move (header));
    }
}

//==============================================================================
void AudioTrackHeader::audioSourceChanged (const std::shared_ptr<juce::PositionableAudioSource>& source, bool isStemMix)
{
    // With stems shown the name moves to the top left, leaving room below it for the stacked
    // headers.
    const auto justification = isStemMix ? juce::Justification::topLeft : juce::Justification::centredLeft;
    if (m_nameLabel.getJustificationType() != justification)
    {
        m_nameLabel.setJustificationType (justification);
        m_nameLabel.repaint();
    }

    m_stemsShown = isStemMix;

    // A null source or a plain mix removes the headers. Otherwise the source itself is used if it
    // is a MultiMixer, and if not, the application's current stem mix.
    if (source == nullptr || ! isStemMix)
        deleteStemHeaders();
    else if (auto* mix = dynamic_cast<MultiMixer*> (source.get()))
        rebuildStemHeaders (*mix);
    else if (auto* current = currentStemMix())
        rebuildStemHeaders (*current);

    // resized also pushes the new bands to the waveform view.
    resized();
    repaint();
}

void AudioTrackHeader::stemMuteChanged (int trackIndex, bool muted)
{
    for (auto& header : m_stemHeaders)
        if (header->m_stemIndex == trackIndex)
        {
            header->m_muteButton.setToggleState (muted, juce::dontSendNotification);
            // Bands carry the mute state, so the view is updated here; solo is not part of a band,
            // which is why stemSoloChanged does not update it.
            updateViewBands();
            return;
        }
}

void AudioTrackHeader::stemSoloChanged (int trackIndex, bool soloed)
{
    for (auto& header : m_stemHeaders)
        if (header->m_stemIndex == trackIndex)
        {
            header->m_soloButton.setToggleState (soloed, juce::dontSendNotification);
            return;
        }
}

void AudioTrackHeader::stemTrackChanged (int, bool)
{
    // A changed track can change which stems are shown and how, so the headers are fully rebuilt.
    stemOrderChanged();
    repaint();
}

void AudioTrackHeader::stemOrderChanged()
{
    auto* mix = currentStemMix();
    if (! m_stemsShown || mix == nullptr)
        return;

    rebuildStemHeaders (*mix);
    resized();
}

void AudioTrackHeader::refreshStemTrackHeaders()
{
    auto* mix = currentStemMix();
    if (! m_stemsShown)
        return;

    // Every shown stem goes back to a height scale of 1 in the model before the rebuild, so the
    // heights return to each stem's share of channels.
    for (auto& header : m_stemHeaders)
        setStemProperty (header->m_stemIndex, IDs::StemHeightScale, 1.0);

    if (mix != nullptr)
        rebuildStemHeaders (*mix);
    resized();

    if (m_waveformView != nullptr)
    {
        m_waveformView->markTilesForRerender();
        m_waveformView->repaint();
    }
}

//==============================================================================
int AudioTrackHeader::perChannelHeight() const
{
    // Takes the name label's height, minus a top strip of up to 15 px, minus up to 12 px at the
    // bottom and the label's borders, and divides it by the total channels. A label 200 high with
    // borders of 2 and 2 gives 185 - 16 = 169; with 4 channels that is 42 each.
    if (m_totalChannels <= 0)
        return 0;

    const auto area = m_nameLabel.getBounds();
    const auto border = m_nameLabel.getBorderSize();
    const auto top = juce::jmin (area.getHeight(), 15);
    const auto rest = area.getHeight() - top;
    const auto available = rest - (juce::jmin (rest, 12) + border.getTop() + border.getBottom());
    return available / m_totalChannels;
}

void AudioTrackHeader::resized()
{
    TrackHeader::resized();

    if (! m_stemsShown || currentStemMix() == nullptr || m_totalChannels <= 0)
    {
        updateViewBands();
        return;
    }

    const auto perChannel = perChannelHeight();
    // When there is less than one pixel per channel, the headers keep their current bounds.
    if (perChannel <= 0)
        return;

    const auto area = m_nameLabel.getBounds();
    const auto border = m_nameLabel.getBorderSize();
    const auto top = juce::jmin (area.getHeight(), 15);
    const auto rest = area.getHeight() - top;
    const auto available = rest - (juce::jmin (rest, 12) + border.getTop() + border.getBottom());

    const auto inset = juce::jmin (area.getWidth(), 2);
    const auto x = area.getX() + inset + border.getLeft();
    const auto width = area.getWidth() - inset - border.getLeft() - border.getRight();
    auto y = area.getY() + border.getTop() + top;
    const auto end = y + available;

    for (size_t i = 0; i < m_stemHeaders.size(); ++i)
    {
        auto& header = *m_stemHeaders[i];
        // Height is channels times per-channel height times scale, rounded: 2 channels at 42 px
        // with a scale of 1.5 give 126.
        auto height = juce::roundToInt (header.m_numChannels * perChannel * header.m_heightScale);
        if (i + 1 == m_stemHeaders.size())
        {
            // The last header is stretched or shrunk to end exactly at the area's end, which
            // absorbs rounding. If earlier headers already overran, y is clamped and the last
            // header's height becomes 0.
            y = juce::jmin (y, end);
            height = end - y;
        }
        header.setBounds (x, y, width, height);
        y += height;
    }

    updateViewBands();
}

void AudioTrackHeader::paint (juce::Graphics& g)
{
    TrackHeader::paint (g);

    if (! m_stemsShown || m_stemHeaders.empty())
        return;

    const auto separator = m_nameLabel.findColour (AppLookAndFeel::surface2ColourId).brighter (0.2f);
    const auto line = [&g] (const stemTrackHeader& h, int y, juce::Colour colour, float thickness)
    {
        g.setColour (colour);
        g.drawLine ((float) h.getX(), (float) y, (float) h.getRight(), (float) y, thickness);
    };

    // Drop slot 0 is the top of the first header, and slot k is the bottom of header k - 1; that
    // line is drawn in the drop colour instead of the separator.
    if (m_dropIndex == 0)
        line (*m_stemHeaders.front(), m_stemHeaders.front()->getY(), dropLineColour, 2.0f);

    for (size_t k = 1; k <= m_stemHeaders.size(); ++k)
    {
        const auto& h = *m_stemHeaders[k - 1];
        if ((int) k == m_dropIndex)
            line (h, h.getBottom(), dropLineColour, 2.0f);
        else
            line (h, h.getBottom(), separator, 1.0f);
    }

    const auto bottom = m_stemHeaders.back()->getBottom();
    g.setColour (findColour (AppLookAndFeel::surface2ColourId));
    // Fills the area below the last header.
    g.fillRect (0, bottom, getWidth(), juce::jmax (0, getHeight() - bottom));
}

void AudioTrackHeader::refreshTrackColours()
{
    const auto fallback = findColour (AppLookAndFeel::audioWaveformColourId);
    for (auto& header : m_stemHeaders)
    {
        const auto text = header->m_nameLabel.getText();
        // Colours are looked up again by each header's label text, so edits to the label set take
        // effect.
        header->m_colour = m_labelSet != nullptr ? m_labelSet->GetColourForLabel (text, fallback) : fallback;
        header->m_nameLabel.setColour (juce::Label::textColourId, header->m_colour);
    }

    updateViewBands();
    repaint();
}

void AudioTrackHeader::editLabelSet()
{
    MarkerLabelSetEditor::ShowModalState ("Audio Label-Color Scheme Editor", m_labelSet, nullptr, this,
                                          "Refresh track colors and re-order as above",
                                          [header = juce::Component::SafePointer<AudioTrackHeader> (this)] (int, bool refresh, MarkerLabelSet*)
                                          {
                                              // The header may have been deleted while the editor
                                              // was open, so the safe pointer is checked both
                                              // before and after refreshTrackColours.
                                              if (! refresh || header == nullptr)
                                                  return;
                                              header->refreshTrackColours();
                                              if (header != nullptr && header->m_stemsShown)
                                                  header->m_stemsModel->updateStemOrder();
                                          },
                                          "Stems");
}

void AudioTrackHeader::updateViewBands()
{
    if (m_waveformView == nullptr)
        return;

    // One band per header, in stack order.
    std::vector<WaveformView::StemBand> bands;
    for (auto& header : m_stemHeaders)
        bands.push_back ({ header->getHeight(), header->m_firstChannel, header->m_numChannels, header->m_colour,
                           header->m_muteButton.getToggleState() });
    m_waveformView->setStemBands (std::move (bands));
}

//==============================================================================
void AudioTrackHeader::moveStemBoundary (stemTrackHeader* header, int delta, bool topEdge)
{
    const auto i = indexOf (header);
    if (i < 0)
        return;

    const auto count = (int) m_stemHeaders.size();
    const auto movePair = [delta] (stemTrackHeader& upper, stemTrackHeader& lower)
    {
        int applied;
        // For example, with an upper header of 40, a lower of 60 and delta -30: 40 - 30 is below
        // 15, so applied is -25, the upper header becomes 15 and the lower starts 25 higher with a
        // height of 85. With delta +50 instead, 60 - 50 is below 15, so applied is 45.
        if (delta + upper.getHeight() < minimumStemHeight)
        {
            applied = minimumStemHeight - upper.getHeight();
            upper.setSize (upper.getWidth(), minimumStemHeight);
        }
        else
        {
            applied = lower.getHeight() - delta >= minimumStemHeight ? delta : lower.getHeight() - minimumStemHeight;
            upper.setSize (upper.getWidth(), upper.getHeight() + applied);
        }
        lower.setBounds (lower.getX(), lower.getY() + applied, lower.getWidth(), juce::jmax (0, lower.getHeight() - applied));
    };

    // A top edge moves the boundary with the header above, and the first header has no such
    // boundary. A bottom edge moves the boundary with the header below, and the last header
    // resizes alone.
    if (topEdge)
    {
        if (i == 0)
            return;
        movePair (*m_stemHeaders[(size_t) i - 1], *m_stemHeaders[(size_t) i]);
    }
    else if (i + 1 < count)
    {
        movePair (*m_stemHeaders[(size_t) i], *m_stemHeaders[(size_t) i + 1]);
    }
    else
    {
        header->setSize (header->getWidth(), juce::jmax (minimumStemHeight, header->getHeight() + delta));
    }

    if (const auto perChannel = perChannelHeight(); perChannel > 0)
        for (auto& h : m_stemHeaders)
        {
            // Each pixel height is turned back into a scale and stored in the model, so the next
            // layout keeps it. 126 px for 2 channels at 42 px gives 1.5.
            h->m_heightScale = h->getHeight() / (double) (h->m_numChannels * perChannel);
            setStemProperty (h->m_stemIndex, IDs::StemHeightScale, h->m_heightScale);
        }

    updateViewBands();
    repaint();
    if (m_waveformView != nullptr)
    {
        m_waveformView->markTilesForRerender();
        m_waveformView->repaint();
    }
}

int AudioTrackHeader::dropIndexAt (juce::Point<int> point) const
{
    if (! m_stemsShown || ! getLocalBounds().contains (point))
        return -1;

    for (size_t k = 0; k < m_stemHeaders.size(); ++k)
    {
        const auto bounds = m_stemHeaders[k]->getBounds();
        if (bounds.contains (point))
            return (int) k + (point.y > bounds.getCentreY() ? 1 : 0);
    }
    return -1;
}

void AudioTrackHeader::finishDrag()
{
    if (m_draggedHeader == nullptr)
        return;

    const auto from = indexOf (m_draggedHeader);
    if (m_dropIndex != -1 && from >= 0 && m_dropIndex != from)
    {
        auto moved = std::move (m_stemHeaders[(size_t) from]);
        m_stemHeaders.erase (m_stemHeaders.begin() + from);
        // Removing the dragged header shifts later slots down by one. With A, B, C, D, dragging A
        // to slot 3 gives to = 2 and the order B, C, A, D.
        const auto to = from < m_dropIndex ? m_dropIndex - 1 : m_dropIndex;
        m_stemHeaders.insert (m_stemHeaders.begin() + to, std::move (moved));

        // StemOrder is rewritten as 0 to n - 1 for all shown headers, so the next rebuild's sort
        // reproduces this order.
        for (size_t k = 0; k < m_stemHeaders.size(); ++k)
            setStemProperty (m_stemHeaders[k]->m_stemIndex, IDs::StemOrder, (int) k);

        resized();
    }

    m_draggedHeader = nullptr;
    m_dropIndex = -1;
    repaint();
}
