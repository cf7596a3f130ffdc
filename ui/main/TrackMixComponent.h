#pragma once

#include "ui/main/FlatTextButton.h"
#include "ui/main/PanSlider.h"
#include "ui/main/VolumeFader.h"

/** One channel of the stems mixer: a coloured caption band, solo and mute, pan and a volume fader.
    Every user change goes to the listener with the index held in the component ID (decimal text),
    which is what listeners see; the track index only names the fader. Message thread only. */
class TrackMixComponent : public juce::Component,
                          public juce::Slider::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void trackVolumeChanged (int index, float volume) = 0;
        virtual void trackPanChanged (int index, double pan) = 0;
        virtual void trackMuteChanged (int index, bool mute) = 0;
        virtual void trackSoloChanged (int index, bool solo) = 0;
    };

    TrackMixComponent();
    ~TrackMixComponent() override;

    void setTrackIndex (int index);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** Black on a light band, white on a dark one. */
    static juce::Colour captionTextColour (juce::Colour band);

    static constexpr int captionHeight = 24;

    Listener* listener = nullptr;
    int trackIndex = 0;
    juce::Colour colour { 0x6632cd32 };
    juce::String caption;
    SoloButton solo { "S" };
    MuteButton mute { "M" };
    VolumeFader fader { {} };
    PanSlider pan;

private:
    int indexFromId() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackMixComponent)
};
