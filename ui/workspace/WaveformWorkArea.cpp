#include "ui/workspace/WaveformWorkArea.h"

#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/MarkerTrack.h"

namespace
{
WaveformWorkArea* activeWorkArea = nullptr;
}

WaveformWorkArea::WaveformWorkArea (juce::ValueTree& layoutTree, ViewAreaDataModel* viewArea, TransportModel* transport,
                                    AudioThumbnailDataModel*, BeatsDataModel* beats, AudioDataModel*, StemsDataModel*)
    : m_layoutTree (layoutTree),
      m_viewArea (viewArea),
      m_transport (transport),
      m_beats (beats)
{
    setName ("WaveformWorkArea");
    setOpaque (true);

    m_barTrack = std::make_unique<BarTrack> (*m_viewArea, *m_transport, *m_beats);
    addAndMakeVisible (*m_barTrack);
    m_barTrack->toBack();

    m_barHeader = std::make_unique<TrackHeader> ("Bars", m_barTrack.get(), juce::String());
    addAndMakeVisible (*m_barHeader);

    if (activeWorkArea == nullptr)
        activeWorkArea = this;
}

WaveformWorkArea::~WaveformWorkArea()
{
    if (activeWorkArea == this)
        activeWorkArea = nullptr;

    // A reference lane may outlive the work area in its run's callback.
    for (auto& track : m_referenceTracks)
        detachLane (*track);

    m_referenceHeaders.clear();
    m_referenceTracks.clear();
}

WaveformWorkArea* WaveformWorkArea::getActive() noexcept
{
    return activeWorkArea;
}

std::vector<TrackHeader*> WaveformWorkArea::getHeaders() const
{
    std::vector<TrackHeader*> headers { m_barHeader.get() };
    for (const auto& header : m_referenceHeaders)
        headers.push_back (header.get());
    return headers;
}

//==============================================================================
void WaveformWorkArea::addReferenceTrack (std::shared_ptr<ExtraMarkerTrack> track, juce::String title)
{
    if (track == nullptr)
        return;

    auto* lane = track->getTrack();
    m_referenceTracks.push_back (track);
    m_referenceHeaders.push_back (std::make_shared<TrackHeader> (title, lane, juce::String()));

    if (lane != nullptr)
    {
        if (auto* markerLane = dynamic_cast<MarkerTrack*> (lane))
            markerLane->setBarTrack (m_barTrack.get(), *m_transport, *m_beats);

        addAndMakeVisible (*lane);
    }

    addAndMakeVisible (*m_referenceHeaders.back());
    resized();
}

void WaveformWorkArea::removeReferenceTrack (ExtraMarkerTrack* track)
{
    const auto found = std::find_if (m_referenceTracks.begin(), m_referenceTracks.end(),
                                     [track] (const auto& t) { return t.get() == track; });

    if (found == m_referenceTracks.end())
        return;

    const auto index = std::distance (m_referenceTracks.begin(), found);
    // Held until its lane has left the children: this may be the holder's last owner.
    const auto holder = *found;

    m_referenceHeaders.erase (m_referenceHeaders.begin() + index);
    m_referenceTracks.erase (found);

    detachLane (*holder);
    resized();
}

void WaveformWorkArea::detachLane (ExtraMarkerTrack& track)
{
    if (auto* lane = track.getTrack())
    {
        if (auto* markerLane = dynamic_cast<MarkerTrack*> (lane))
            markerLane->setBarTrack (nullptr, *m_transport, *m_beats);

        removeChildComponent (lane);
    }
}

//==============================================================================
void WaveformWorkArea::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface1ColourId));
}

void WaveformWorkArea::resized()
{
    auto inner = getLocalBounds().reduced (1);
    m_headerColumnArea = inner.removeFromLeft (juce::jmin (headerColumnWidth, inner.getWidth()));
    auto headers = m_headerColumnArea;
    auto lanes = inner;

    const auto place = [&headers, &lanes] (juce::Component* lane, juce::Component& header, int height)
    {
        if (lane != nullptr)
            lane->setBounds (lanes.removeFromTop (height));
        else
            lanes.removeFromTop (height);

        header.setBounds (headers.removeFromTop (height));
    };

    place (m_barTrack.get(), *m_barHeader, barLaneHeight);

    for (size_t i = 0; i < m_referenceTracks.size(); ++i)
        place (m_referenceTracks[i]->getTrack(), *m_referenceHeaders[i], referenceLaneHeight);
}
