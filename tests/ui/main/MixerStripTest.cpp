/*
 * Tests a mixer strip and its parts. The volume fader has a logarithmic travel, an editable text
 * box and a double-click reset to unity. The pan slider snaps to hundredths. The solo and mute
 * buttons change colour with their state. The strip lays these out, reports changes to one
 * listener keyed by its component ID, and picks a caption colour that contrasts with its band.
 * Local helpers record listener calls as text, build a double-click event, find a slider's text
 * box and count exact-colour pixels in snapshots.
 */
#include "ui/main/FlatTextButton.h"
#include "ui/main/TrackMixComponent.h"
#include "ui/main/VolumeFader.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Each callback is written as text with its strip index and two decimals, so a whole sequence
// compares as one string array.
struct Recorder : TrackMixComponent::Listener
{
    void trackVolumeChanged (int i, float v) override { calls.add ("volume " + juce::String (i) + " " + juce::String (v, 2)); }
    void trackPanChanged (int i, double p) override { calls.add ("pan " + juce::String (i) + " " + juce::String (p, 2)); }
    void trackMuteChanged (int i, bool m) override { calls.add ("mute " + juce::String (i) + " " + juce::String ((int) m)); }
    void trackSoloChanged (int i, bool s) override { calls.add ("solo " + juce::String (i) + " " + juce::String ((int) s)); }
    juce::StringArray calls;
};

juce::MouseEvent eventOn (juce::Component& c)
{
    // The event has two clicks and no drag at c's origin, so it acts as a double-click.
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false };
}

juce::Label* textBoxOf (juce::Slider& slider)
{
    // Returns the slider's first Label child, which is its text box, or nullptr if there is none.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() == colour.getARGB())
                ++count;
    return count;
}

TrackMixComponent& makeStrip (TrackMixComponent& strip, const juce::String& caption)
{
    strip.caption = caption;
    strip.setComponentID ("0");
    // 82 × 220 is the size the layout expectations below assume.
    strip.setSize (82, 220);
    return strip;
}
} // namespace

TEST (VolumeFader, LogarithmicTravelPutsUnityAtTwoThirds)
{
    const auto range = VolumeFader::logarithmicRange (0.0f, 2.0f, 2.0f);
    // log2(2.5)/2 ≈ 0.661 is the p where 2^(2p) = 2.5. At p = 0 and 1, 2^(2p) is 1 and 4, and the
    // test pairs these three points with the values 0, 1 and 2.
    const auto unity = std::log2 (2.5) / 2.0;
    EXPECT_NEAR (range.convertTo0to1 (1.0), unity, 1e-6);
    EXPECT_NEAR (range.convertTo0to1 (1.0), 0.6610, 1e-4);
    EXPECT_NEAR (range.convertFrom0to1 (unity), 1.0, 1e-6);
    EXPECT_NEAR (range.convertFrom0to1 (0.0), 0.0, 1e-9);
    EXPECT_NEAR (range.convertFrom0to1 (1.0), 2.0, 1e-6);
    EXPECT_NEAR (range.convertTo0to1 (2.0), 1.0, 1e-6);

    testsupport::ScopedApp app;
    VolumeFader fader ("f");
    fader.setSize (72, 117);
    EXPECT_NEAR (fader.valueToProportionOfLength (1.0), unity, 1e-6);
    fader.setValue (fader.proportionOfLengthToValue (1.0));
    EXPECT_NEAR (fader.getValue(), 2.0, 1e-6);
    fader.setValue (fader.proportionOfLengthToValue (0.0));
    EXPECT_NEAR (fader.getValue(), 0.0, 1e-9);

    fader.setValue (1.0);
    EXPECT_EQ (fader.getTextFromValue (fader.getValue()), "1.00");

    auto* box = textBoxOf (fader);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "1.00");

    struct Case { const char* typed; double value; };
    // Each case starts from 1.5. Unparsable text sets 0 rather than keeping the old value, and
    // text after the number is ignored.
    for (const auto& c : { Case { "0.5", 0.5 }, Case { "abc", 0.0 }, Case { "1.25 dB", 1.25 } })
    {
        fader.setValue (1.5);
        box->setText (c.typed, juce::sendNotificationSync);
        EXPECT_NEAR (fader.getValue(), c.value, 1e-9) << c.typed;
    }

    fader.setValue (0.3);
    // A double-click returns the fader to unity and also refreshes the box text.
    fader.mouseDoubleClick (eventOn (fader));
    EXPECT_DOUBLE_EQ (fader.getValue(), 1.0);
    EXPECT_EQ (box->getText(), "1.00");
}

TEST (PanSlider, StepsByHundredthsReturnsToZeroAndDrawsNoBarAtZero)
{
    testsupport::ScopedApp app;
    TrackMixComponent strip;
    auto& pan = strip.pan;
    // 0.333 snaps to the 0.01 interval and becomes 0.33.
    pan.setValue (0.333);
    EXPECT_NEAR (pan.getValue(), 0.33, 1e-9);
    pan.mouseDoubleClick (eventOn (pan));
    EXPECT_DOUBLE_EQ (pan.getValue(), 0.0);

    pan.setSize (72, 30);
    const auto barPixel = [&pan] (double value)
    {
        pan.setValue (value);
        // Inside the bar's height but off the guide line, between the zero mark and the thumb.
        return pan.createComponentSnapshot (pan.getLocalBounds(), false).getPixelAt (45, 13);
    };

    // At zero the sampled pixel keeps the track colour, so no bar is drawn there; at 0.5 a bar
    // covers it.
    EXPECT_EQ (barPixel (0.0).getARGB(), pan.track.getARGB());
    const auto bar = barPixel (0.5);
    EXPECT_NE (bar.getARGB(), pan.track.getARGB());
}

TEST (TrackMixComponent, LaysOutButtonsPanAndFader)
{
    testsupport::ScopedApp app;
    TrackMixComponent strip;
    makeStrip (strip, "1");
    // Solo and mute are 28 px wide with an 8 px gap, so the 64 px pair is centred at x (82 - 64) /
    // 2 = 9. Pan and fader are 72 px wide with 5 px margins, and the fader ends at 215, 5 px above
    // the bottom.
    EXPECT_EQ (strip.solo.getBounds(), juce::Rectangle<int> (9, 33, 28, 22));
    EXPECT_EQ (strip.mute.getBounds(), juce::Rectangle<int> (45, 33, 28, 22));
    EXPECT_EQ (strip.pan.getBounds(), juce::Rectangle<int> (5, 62, 72, 30));
    EXPECT_EQ (strip.fader.getBounds(), juce::Rectangle<int> (5, 98, 72, 117));

    strip.solo.setVisible (false);
    // Hiding a button does not redo the layout by itself. After resized, mute alone centres at (82
    // - 28) / 2 = 27.
    strip.resized();
    EXPECT_EQ (strip.mute.getBounds(), juce::Rectangle<int> (27, 33, 28, 22));

    // Too small: each slot takes what is left, nothing negative.
    strip.setSize (4, 40);
    for (auto* child : strip.getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
    EXPECT_EQ (strip.fader.getHeight(), 0);

    strip.setTrackIndex (-1);
    // The index is appended as it stands, so -1 gives a doubled-looking dash.
    EXPECT_EQ (strip.fader.name, "stemTrack-1Volume");
}

TEST (TrackMixComponent, ReportsEveryChangeWithTheIndexOfItsComponentId)
{
    testsupport::ScopedApp app;
    Recorder recorder;
    TrackMixComponent strip;
    makeStrip (strip, "Metronome");
    strip.setTrackIndex (7);
    // The reported index comes from the component ID -2, not from the track index 7.
    strip.setComponentID ("-2");
    strip.listener = &recorder;

    strip.fader.setValue (0.5, juce::sendNotificationSync);
    strip.pan.setValue (-0.25, juce::sendNotificationSync);
    strip.solo.setToggleState (true, juce::sendNotificationSync);
    strip.mute.setToggleState (true, juce::sendNotificationSync);

    EXPECT_EQ (recorder.calls, juce::StringArray ({ "volume -2 0.50", "pan -2 -0.25", "solo -2 1", "mute -2 1" }));

    strip.fader.setValue (0.7, juce::dontSendNotification);
    strip.listener = nullptr;
    strip.pan.setValue (0.5, juce::sendNotificationSync);
    // Neither the change without notification nor the change with no listener adds a call.
    EXPECT_EQ (recorder.calls.size(), 4);
}

TEST (FlatTextButton, ColoursFollowTheState)
{
    testsupport::ScopedApp app;
    SoloButton solo ("S");
    MuteButton mute ("M");
    FlatTextButton flat ("F");
    const auto base = solo.getBaseColour();

    struct Case
    {
        FlatTextButton* button;
        bool toggled, down, over, enabled;
        juce::uint32 background, text;
    };
    const auto b = base.getARGB();
    // Solo's accent is 0xff14b031 and mute's is 0xffce2d25. When idle, the accent is the text
    // colour on the base. Toggled or down, the accent fills the button under white text, and
    // toggled wins over hover. Hover alone tints at alpha 0x33. Disabled keeps the base with grey
    // text, even when toggled. The plain button instead uses translucent green fills whose alpha
    // rises from hover to toggled to down.
    const Case cases[] = {
        { &solo, false, false, false, true, b, 0xff14b031 },
        { &solo, true, false, false, true, 0xff14b031, 0xffffffff },
        { &solo, false, true, false, true, 0xff14b031, 0xffffffff },
        { &solo, false, false, true, true, 0x3314b031, 0xff14b031 },
        { &solo, true, false, false, false, b, 0xff555555 },
        { &mute, false, false, false, true, b, 0xffce2d25 },
        { &mute, true, false, true, true, 0xffce2d25, 0xffffffff },
        { &mute, false, false, true, true, 0x33ce2d25, 0xffce2d25 },
        { &flat, true, false, false, true, 0x6632cd32, 0xccffffff },
        { &flat, false, true, false, true, 0x9932cd32, 0xb2ffffff },
        { &flat, false, false, true, true, 0x3332cd32, 0xb2ffffff },
        { &flat, false, false, false, false, b, 0xff555555 },
    };

    for (const auto& c : cases)
    {
        // getColours takes no enabled flag, so each case sets enabled on the button first.
        c.button->setEnabled (c.enabled);
        auto background = base;
        juce::Colour text;
        c.button->getColours (c.toggled, c.down, c.over, background, text);
        EXPECT_EQ (background.getARGB(), c.background) << c.button->getButtonText() << c.toggled << c.down << c.over;
        EXPECT_EQ (text.getARGB(), c.text) << c.button->getButtonText() << c.toggled << c.down << c.over;
    }

    // A disabled parent disables the button's colours too.
    juce::Component parent;
    parent.addChildComponent (mute);
    mute.setEnabled (true);
    parent.setEnabled (false);
    EXPECT_TRUE (mute.isEffectivelyDisabled());
}

TEST (TrackMixComponent, CaptionTextContrastsWithTheBandAndDisabledButtonsAreGrey)
{
    testsupport::ScopedApp app;
    EXPECT_EQ (TrackMixComponent::captionTextColour (juce::Colours::yellow), juce::Colours::black);
    EXPECT_EQ (TrackMixComponent::captionTextColour (juce::Colours::darkblue), juce::Colours::white);
    // The translucent green still gets black text.
    EXPECT_EQ (TrackMixComponent::captionTextColour (juce::Colour (0x6632cd32)), juce::Colours::black);

    const juce::Rectangle<int> band (0, 0, 82, 24);
    for (const auto& [colour, text] : { std::pair { juce::Colours::yellow, juce::Colours::black },
                                        std::pair { juce::Colours::darkblue, juce::Colours::white } })
    {
        TrackMixComponent strip;
        // The wide glyphs in "WWWW" let more than 5 text-coloured pixels in the top 24 px band
        // show that the caption was drawn in the contrasting colour.
        makeStrip (strip, "WWWW");
        strip.colour = colour;
        const auto image = strip.createComponentSnapshot (strip.getLocalBounds());
        EXPECT_GT (countPixels (image, band, text), 5);
    }

    TrackMixComponent strip;
    makeStrip (strip, "1");
    const juce::Colour grey (0xff555555);
    const auto drawsGrey = [&strip, grey]
    {
        const auto image = strip.createComponentSnapshot (strip.getLocalBounds());
        return countPixels (image, strip.solo.getBounds(), grey) > 0 && countPixels (image, strip.mute.getBounds(), grey) > 0;
    };
    // Grey appears in both buttons only once the strip itself is disabled.
    EXPECT_FALSE (drawsGrey());
    strip.setEnabled (false);
    EXPECT_TRUE (drawsGrey());
}

TEST (TrackMixComponent, GallerySnapshot)
{
    testsupport::ScopedApp app;
    juce::Component gallery;
    // Strips 82 px wide at an 86 px pitch leave 4 px gaps. The height of 228 fits 220 plus 4 px
    // above and below.
    gallery.setSize (6 * 86, 228);
    std::vector<std::unique_ptr<TrackMixComponent>> strips;

    for (int i = 0; i < 6; ++i)
    {
        auto strip = std::make_unique<TrackMixComponent>();
        strip->setBounds (4 + i * 86, 4, 82, 220);
        strip->setComponentID (juce::String (i));
        gallery.addAndMakeVisible (*strip);
        strips.push_back (std::move (strip));
    }

    strips[0]->caption = "Normal";
    strips[1]->caption = "Soloed";
    strips[1]->solo.setToggleState (true, juce::dontSendNotification);
    strips[1]->pan.setValue (-0.6);
    strips[2]->caption = "Muted";
    strips[2]->mute.setToggleState (true, juce::dontSendNotification);
    strips[2]->fader.setValue (0.4);
    strips[3]->caption = "Disabled";
    strips[3]->setEnabled (false);
    strips[4]->caption = "Yellow";
    strips[4]->colour = juce::Colours::yellow;
    strips[4]->pan.setValue (0.5);
    strips[4]->fader.setValue (2.0);
    strips[5]->caption = "Dark blue";
    strips[5]->colour = juce::Colours::darkblue;
    strips[5]->solo.setVisible (false);
    strips[5]->resized();

    // The gallery is put on the desktop and messages are pumped, so it paints before the snapshot
    // is saved.
    gallery.addToDesktop (0);
    gallery.setVisible (true);
    testsupport::pumpMessagesFor (100);
    EXPECT_TRUE (testsupport::saveSnapshot (gallery, "MixerStrips").existsAsFile());
}
