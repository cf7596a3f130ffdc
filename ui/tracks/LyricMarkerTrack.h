#pragma once

#include "ui/tracks/MarkerTrack.h"

class LyricDataModel;

/** The lyric lane: the song's synced lyric lines as contiguous markers, instrumental gaps drawn as
    empty boxes. Selecting a line while the song is stopped makes it the lyric model's current line,
    so the karaoke view follows. Labels recolour lines and keep their words. While lyrics are being
    searched for, the lane shows a busy gauge. Message thread only.
*/
class LyricMarkerTrack : public MarkerTrack
{
public:
    /** The lyric model's tree (its lines); the model is the application's "Lyric" model unless given. */
    LyricMarkerTrack (juce::ValueTree lyricTree, const juce::String& name, ViewAreaDataModel* viewArea, SnappingInterface* snapping,
                      LyricDataModel* lyricModel = nullptr);
    ~LyricMarkerTrack() override;

    /** The lyric lane's marker factory. */
    static std::unique_ptr<GenericMarker> createLyricMarker (const juce::ValueTree& tree, MarkerTrack& lane);

    LyricDataModel* getLyricModel() const noexcept { return m_lyricModel; }

    //==============================================================================
    LaneKind getLaneKind() const override { return LaneKind::lyrics; }
    void paint (juce::Graphics& g) override;
    std::unique_ptr<MarkerEditControl> CreateMarkerEditor (MarkerTrack& lane) override;
    void showGauge (std::shared_ptr<GuiAttachment> gauge) override;
    void setCurrentMarker (GenericMarker* marker) override;
    void markerAdded (GenericMarker* marker, bool fresh) override;
    void setMarkerTextAndColour (const juce::String& text, const juce::String& colour, GenericMarker& marker) override;
    void initNewMarker (juce::ValueTree& tree, float seconds) override;

private:
    LyricDataModel* m_lyricModel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricMarkerTrack)
};
