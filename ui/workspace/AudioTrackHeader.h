#pragma once

#include "audio/SongAudioPlayer.h"
#include "stems/StemsDataModel.h"
#include "ui/workspace/TrackHeader.h"
#include "ui/workspace/stemTrackHeader.h"

#include <memory>
#include <vector>

class MarkerLabelSet;
class MultiMixer;
class WaveformView;

/** The "Audio" header beside the waveform view. While the player plays the stem mix it holds one
    stem header per stem in the view's bands; their order, channels and heights decide the bands the
    view draws. Message thread only.
*/
class AudioTrackHeader : public TrackHeader,
                         public StemsDataModel::Listener,
                         public SongAudioPlayer::Listener
{
public:
    /** Listens to the stems model and, when there is one, to the application's player. */
    AudioTrackHeader (const juce::String& name, StemsDataModel* stems, WaveformView* view);
    ~AudioTrackHeader() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void refreshTrackColours() override;
    void editLabelSet() override;

    /** The player switched its source: stem headers exist only while it plays the stem mix. */
    virtual void audioSourceChanged (const std::shared_ptr<juce::PositionableAudioSource>& source, bool isStemMix);
    virtual void stemMuteChanged (int trackIndex, bool muted);
    virtual void stemSoloChanged (int trackIndex, bool soloed);
    virtual void stemTrackChanged (int trackIndex, bool);
    virtual void stemOrderChanged();

    void playbackSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, bool usesStems) override { audioSourceChanged (source, usesStems); }
    void onStemMuteChanged (int index, bool muted) override { stemMuteChanged (index, muted); }
    void onStemSoloChanged (int index, bool soloed) override { stemSoloChanged (index, soloed); }
    void onStemIgnoreChanged (int index, bool ignored) override { stemTrackChanged (index, ignored); }
    void onStemOrderChanged() override { stemOrderChanged(); }

    /** "Reset track heights": every stem back to height factor 1. */
    void refreshStemTrackHeaders();

    /** Deletes the stem headers and makes one per shown track of the mix, in stem order. */
    void rebuildStemHeaders (MultiMixer& mixer);

    /** Moves the border above (topEdge) or below the stem header by delta px; no band gets below 15 px. */
    void moveStemBoundary (stemTrackHeader* header, int delta, bool topEdge);

    /** The insertion position for a point in this header's coordinates: the stem header under it, one
        further when below its middle; -1 outside or between headers. */
    int dropIndexAt (juce::Point<int> point) const;

    /** Ends a re-ordering drag: the dragged header moves to the drop index and the stems take the new order. */
    void finishDrag();

    /** The mix track that is soloed: the only one with a source that is not muted; -1 otherwise. */
    static int findSoloIndex (const MultiMixer& mixer);

    /** The channel height of the stem bands, 0 when there is no room. */
    int perChannelHeight() const;

    /** Writes a stem property on the stem's own tree, without undo; an index that is not a track is ignored. */
    void setStemProperty (int stemIndex, const juce::Identifier& property, const juce::var& value);
    juce::String getStemDisplayName (int stemIndex) const;

    StemsDataModel* getStemsModel() const noexcept { return m_stemsModel; }
    int indexOf (const stemTrackHeader* header) const;

    //==============================================================================
    // Read by the work area, the view, the commands and the stem headers.
    StemsDataModel* m_stemsModel;
    std::vector<std::unique_ptr<stemTrackHeader>> m_stemHeaders;
    std::shared_ptr<MarkerLabelSet> m_labelSet;
    WaveformView* m_waveformView;
    bool m_stemsShown = false;
    int m_totalChannels = 0;
    int m_dropIndex = -1;
    stemTrackHeader* m_draggedHeader = nullptr;

protected:
    bool opensMenuWithoutLane() const override { return m_stemsShown; }

private:
    /** The "Audio" model's stem mix; null without one. */
    static MultiMixer* currentStemMix();
    void deleteStemHeaders();
    /** Hands the stem bands (order, channels, heights, colours, mutes) to the view. */
    void updateViewBands();

    // The player may go before the lanes (as when the application is destroyed without shutting down).
    juce::WeakReference<SongAudioPlayer> m_player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrackHeader)
};
