#pragma once

#include "ui/main/TrackMixComponent.h"

#include <memory>
#include <vector>

class MarkerLabelSet;
class MultiMixer;

/** The stems mixer: the shown stem strips, then "Mix", "Metronome" and "Keyboard". Stem strip i
    stands for stem index i (at most 20); every strip reports to the listener through the mixer.
    Message thread only. */
class MixerComponent : public juce::Component,
                       public TrackMixComponent::Listener
{
public:
    static constexpr int maxStemStrips = 20;

    MixerComponent();
    ~MixerComponent() override;

    /** Shows stem strips 0 .. min(n, 20) - 1; one stem or none shows the fixed strips only. */
    void showTracks (int n);
    void setShownTracks (const std::vector<int>& indices, bool showStems);

    /** Mirrors the stem mixer's gains, pans and mutes in the shown strips and lights the solo of the
        only unmuted track. */
    void updateFromMultiMixer (MultiMixer* stemMixer);
    void updateStrip (int index, MultiMixer* stemMixer);
    void updateStripColours (MarkerLabelSet* labelSet);

    /** The width the mixer wants: the fixed strips, and the stem strips with their gap when shown. */
    int getPreferredWidth() const;

    void trackVolumeChanged (int index, float volume) override;
    void trackPanChanged (int index, double pan) override;
    void trackMuteChanged (int index, bool mute) override;
    void trackSoloChanged (int index, bool solo) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    TrackMixComponent& getStemStrip (int index) { return *stemStrips[(size_t) index]; }

    int shownCount = 0;
    int stripWidth = 82;
    bool showStems = false;
    std::vector<int> shownIndices;
    TrackMixComponent::Listener* listener = nullptr;
    std::vector<std::unique_ptr<TrackMixComponent>> stemStrips;
    TrackMixComponent songStrip;
    TrackMixComponent metronomeStrip;
    TrackMixComponent keyboardStrip;

private:
    static void resetStrip (TrackMixComponent& strip, juce::NotificationType notification);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerComponent)
};
