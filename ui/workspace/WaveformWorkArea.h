#pragma once

#include "jobs/ExtraMarkerTrack.h"
#include "ui/tracks/BarTrack.h"
#include "ui/workspace/TrackHeader.h"

#include <memory>
#include <vector>

class AudioDataModel;
class AudioThumbnailDataModel;
class StemsDataModel;

/** The song's stack of lanes with a header column at the left: the bars lane at the top, then the
    reference lanes that analysis commands and imports add, one below the other.
    Message thread only.
*/
class WaveformWorkArea : public juce::Component
{
public:
    static constexpr int headerColumnWidth = 100;
    static constexpr int barLaneHeight = 35;
    static constexpr int referenceLaneHeight = 30;

    WaveformWorkArea (juce::ValueTree& layoutTree, ViewAreaDataModel* viewArea, TransportModel* transport,
                      AudioThumbnailDataModel* thumbnail, BeatsDataModel* beats, AudioDataModel* audio,
                      StemsDataModel* stems);
    ~WaveformWorkArea() override;

    /** Shows the reference lane below the others under a header with the title, sharing its ownership;
        a marker lane also gets the bars lane's bar lines. The same title may be used twice. */
    void addReferenceTrack (std::shared_ptr<ExtraMarkerTrack> track, juce::String title);

    /** Takes the reference lane and its header out; nothing when the work area does not hold it. */
    void removeReferenceTrack (ExtraMarkerTrack* track);

    const std::vector<std::shared_ptr<ExtraMarkerTrack>>& getReferenceTracks() const noexcept { return m_referenceTracks; }
    const std::vector<std::shared_ptr<TrackHeader>>& getReferenceHeaders() const noexcept { return m_referenceHeaders; }
    BarTrack* getBarTrack() const noexcept { return m_barTrack.get(); }

    /** Every lane header, top to bottom. */
    std::vector<TrackHeader*> getHeaders() const;

    /** The work area of the main window: the first one built that still exists; null when there is none. */
    static WaveformWorkArea* getActive() noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** Takes the lane out of the children and away from the bars lane, which it may outlive. */
    void detachLane (ExtraMarkerTrack& track);

    juce::ValueTree m_layoutTree;
    ViewAreaDataModel* m_viewArea;
    TransportModel* m_transport;
    BeatsDataModel* m_beats;
    std::unique_ptr<BarTrack> m_barTrack;
    std::unique_ptr<TrackHeader> m_barHeader;
    std::vector<std::shared_ptr<TrackHeader>> m_referenceHeaders;
    std::vector<std::shared_ptr<ExtraMarkerTrack>> m_referenceTracks;
    juce::Rectangle<int> m_headerColumnArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformWorkArea)
};
