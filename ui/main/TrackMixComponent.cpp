/*
 * Builds one mixer channel strip and passes each user change on it to the listener. The
 * constructor makes solo and mute toggles and wires the pan and fader sliders. Each callback reads
 * the channel's index from the component ID when the change happens, so an ID set after
 * construction is the one reported. Painting draws the surface, then a caption band in the channel
 * colour with text shaded by the band's brightness. Layout stacks caption, buttons and pan from
 * the top and gives the fader whatever height remains.
 */
#include "ui/main/TrackMixComponent.h"

#include "ui/look/AppLookAndFeel.h"

#include <cmath>
#include <string>

TrackMixComponent::TrackMixComponent()
{
    solo.setClickingTogglesState (true);
    mute.setClickingTogglesState (true);

    fader.addListener (this);
    addAndMakeVisible (fader);

    // Pan runs from -1 (hard left) to 1 (hard right) in hundredths, and a double-click recentres
    // it at 0.
    pan.setRange (-1.0, 1.0, 0.01);
    pan.setSliderStyle (juce::Slider::LinearHorizontal);
    pan.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
    pan.setDoubleClickReturnValue (true, 0.0);
    pan.setPopupDisplayEnabled (true, true, nullptr, 2000);
    pan.setValue (0.0, juce::dontSendNotification);
    // The strip is also the pan's slider listener, but sliderValueChanged reports only the fader,
    // so a pan change reaches the listener once, through onValueChange.
    pan.addListener (this);
    addAndMakeVisible (pan);
    pan.onValueChange = [this]
    {
        if (listener != nullptr)
            listener->trackPanChanged (indexFromId(), pan.getValue());
    };

    addAndMakeVisible (solo);
    addAndMakeVisible (mute);
    solo.onClick = [this]
    {
        if (listener != nullptr)
            listener->trackSoloChanged (indexFromId(), solo.getToggleState());
    };
    mute.onClick = [this]
    {
        if (listener != nullptr)
            listener->trackMuteChanged (indexFromId(), mute.getToggleState());
    };
}

TrackMixComponent::~TrackMixComponent()
{
    fader.removeListener (this);
    pan.removeListener (this);
}

void TrackMixComponent::setTrackIndex (int index)
{
    trackIndex = index;
    // The fader's name is the only use of the index here; listener calls take the index from the
    // component ID.
    fader.name = "stemTrack" + juce::String (index) + "Volume";
}

int TrackMixComponent::indexFromId() const
{
    // The ID is always set by the mixer; an unset one reads as index 0 rather than throwing.
    const auto id = getComponentID().toStdString();
    try
    {
        // "3" gives 3, and text that only starts with digits, such as "2a", gives 2. Text with no
        // leading number, or a number too large for an int, throws.
        return std::stoi (id);
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

void TrackMixComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &fader && listener != nullptr)
        listener->trackVolumeChanged (indexFromId(), (float) fader.getValue());
}

juce::Colour TrackMixComponent::captionTextColour (juce::Colour band)
{
    const auto r = band.getFloatRed();
    const auto g = band.getFloatGreen();
    const auto b = band.getFloatBlue();
    // The three channels are squared, weighted with green heaviest, summed and square-rooted, and
    // alpha is ignored. Pure green gives about 0.83, so its text is black; pure blue gives about
    // 0.26, so its text is white.
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return brightness >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

void TrackMixComponent::paint (juce::Graphics& g)
{
    fillSurfaceGradient (getLookAndFeel(), g, getLocalBounds(), 1.0f);

    // The band is captionHeight tall, cut down to the component's height when the strip is
    // shorter.
    const juce::Rectangle<int> band (0, 0, getWidth(), juce::jmin (getHeight(), captionHeight));
    g.setColour (colour);
    g.fillRect (band);
    g.setColour (captionTextColour (colour));
    g.setFont (juce::Font (14.0f));
    g.drawText (caption, band, juce::Justification::centred, true);
}

void TrackMixComponent::resized()
{
    // There is a 5-pixel margin on each side, and neither w nor left goes below zero.
    const auto w = juce::jmax (0, getWidth() - 10);
    const auto half = w / 2;
    auto left = juce::jmax (0, getHeight() - 10);

    // take hands out at most the wanted pixels from what is left, so a short strip shrinks its
    // later rows to nothing instead of overlapping. At height 50, 40 pixels are left: the caption
    // takes 24, the button row gets 16, and the pan and fader get 0.
    const auto take = [&left] (int wanted)
    {
        const auto got = juce::jmin (wanted, left);
        left -= got;
        return got;
    };

    auto y = 5 + take (captionHeight);
    const auto rowHeight = take (30);
    const auto buttonHeight = juce::jmin (22, rowHeight);

    if (solo.isVisible())
    {
        solo.setBounds (9, y + 4, juce::jmax (0, half - 8), buttonHeight);
        mute.setBounds (half + 9, y + 4, juce::jmax (0, w - half - 8), buttonHeight);
    }
    else
    {
        // With solo hidden, mute keeps its half width and is centred. For w = 80 it spans 29 to
        // 61, centred on 45, the middle of the 5 to 85 area.
        mute.setBounds (half - w / 4 + 9, y + 4, juce::jmax (0, half - 8), buttonHeight);
    }

    y += rowHeight;
    y += take (3);
    const auto panHeight = take (30);
    pan.setBounds (5, y, w, panHeight);
    y += panHeight;
    y += take (6);
    // The fader gets all the height the fixed rows leave over.
    fader.setBounds (5, y, w, left);
}
