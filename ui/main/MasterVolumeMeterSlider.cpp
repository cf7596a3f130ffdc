/*
 * Draws a toolbar master-volume slider over two level meters, one per channel. The slider's value
 * is bound to the DSP model's master-volume property. A 33 ms timer reads peak, RMS and clip count
 * from the player's processor, smooths them into the meter levels, and holds an overload mark for
 * overloadHoldFrames ticks after each new clip. A right-click menu turns the meters on or off, and
 * the choice is kept in the app's UI state. The static helpers for smoothing, decibel scaling and
 * bar layout supply the numbers paint uses.
 */
#include "ui/main/MasterVolumeMeterSlider.h"

#include "app/TheApp.h"
#include "audio/SongAudioPlayer.h"
#include "document/AppSettings.h"
#include "models/DspDataModel.h"
#include "models/Identifiers.h"

namespace
{
// Property of the UI state that records whether the meters are shown; when it is absent, the
// meters are shown.
const juce::Identifier metersEnabledKey ("CB.MasterVolumeMetersEnabled");
constexpr int overloadHoldFrames = 30; // about one second of 33 ms frames
// The floor of the meter scale: levels at or below -48 dB draw no bar.
constexpr float minimumDecibels = -48.0f;
// Gradient positions on the 48 dB scale of meterFraction: -3 dB lands at 1 - 3/48 = 0.9375, and -1
// dB at 1 - 1/48.
constexpr float yellowFrom = 0.9375f;    // -3 dB
constexpr float redFrom = 0.9791667f;    // -1 dB

juce::Value boundMasterVolume (DspDataModel& dsp)
{
    // A property still at its default is absent from the tree, which the slider would read as 0.
    dsp.masterVolume = dsp.masterVolume.get();
    // The slider shares this Value, so moving the slider writes the model's property and changes
    // to the model move the slider.
    return dsp.GetTree().getPropertyAsValue (IDs::masterVolume, nullptr);
}

// Insets the bar by 1 px on each side and fills its background. It then draws a green-to-red
// gradient up to the level's fraction of the width, and always tints the zone above -1 dB, even
// with no signal.
void drawMeterBar (juce::Graphics& g, juce::Rectangle<float> bar, float level, bool overloaded)
{
    const auto inner = bar.reduced (1.0f, 0.0f);
    g.setColour (juce::Colour (0xbf171717));
    g.fillRect (inner);

    const auto length = MasterVolumeMeterSlider::meterFraction (level) * inner.getWidth();
    // Bars shorter than half a pixel are not drawn.
    if (length > 0.5f)
    {
        // The red end changes colour while an overload is held.
        const auto red = overloaded ? juce::Colour (255, 66, 66).withAlpha ((juce::uint8) 0xeb)
                                    : juce::Colours::red.withAlpha ((juce::uint8) 0xeb);
        juce::ColourGradient gradient (juce::Colour (0xd9218821), inner.getX(), 0.0f, red, inner.getRight(), 0.0f, false);
        gradient.addColour (yellowFrom, juce::Colours::yellow.withAlpha ((juce::uint8) 0xe0));
        gradient.addColour (redFrom, red);
        g.setGradientFill (gradient);
        g.fillRect (inner.withWidth (length));
    }

    g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x40));
    g.fillRect (inner.withTrimmedLeft (inner.getWidth() * redFrom));
}
} // namespace

//==============================================================================
MasterVolumeMeterSlider::MeterSlider::MeterSlider (juce::Value masterVolume)
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
    setRange (0.0, 1.0, 0.01);
    setSkewFactor (1.0);
    // A double-click with Alt held resets the volume to full (1.0).
    setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
    setTooltip ("Master volume");
    getValueObject().referTo (masterVolume);
    m_metersEnabled = TheApp::uiState().getProperty (metersEnabledKey, true);
    m_lastClipCount = readProcessorLevels().clipCount; // overloads before the item existed are not news
    // About 30 updates a second; the same timer drives both the meters and the overload hold.
    startTimer (33);
}

MasterVolumeMeterSlider::MeterSlider::~MeterSlider()
{
    stopTimer();
}

// Advances the meters one frame. Each channel moves towards its new peak or RMS. Any change in the
// processor's clip count, up or down, restarts the overload hold; otherwise the hold counts down
// to 0.
void MasterVolumeMeterSlider::MeterSlider::tick (const Levels& levels)
{
    m_levels[0] = nextLevel (m_levels[0], levels.peakLeft, levels.rmsLeft);
    m_levels[1] = nextLevel (m_levels[1], levels.peakRight, levels.rmsRight);

    if (levels.clipCount == m_lastClipCount)
    {
        if (m_overloadHold > 0)
            --m_overloadHold;
    }
    else
    {
        m_lastClipCount = levels.clipCount;
        m_overloadHold = overloadHoldFrames;
    }

    // Repaints on every tick, even when nothing changed.
    repaint();
}

void MasterVolumeMeterSlider::MeterSlider::timerCallback()
{
    tick (readProcessorLevels());
}

// The flip always applies; it is stored only when the UI state tree is valid.
void MasterVolumeMeterSlider::MeterSlider::toggleMeters()
{
    m_metersEnabled = ! m_metersEnabled;
    if (auto state = TheApp::uiState(); state.isValid())
        state.setProperty (metersEnabledKey, m_metersEnabled, nullptr);
    repaint();
}

void MasterVolumeMeterSlider::MeterSlider::mouseDown (const juce::MouseEvent& e)
{
    // Only a popup-menu click opens the menu; every other click drives the slider.
    if (! e.mods.isPopupMenu())
    {
        juce::Slider::mouseDown (e);
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "Enable Meters", true, m_metersEnabled);
    // The menu is asynchronous; the SafePointer makes a choice that arrives after the slider is
    // deleted do nothing.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safe = juce::Component::SafePointer<MeterSlider> (this)] (int chosen)
                        {
                            if (chosen == 1 && safe != nullptr)
                                safe->toggleMeters();
                        });
}

// Draws in layers: the meter bars, then the 6 px track centred vertically, the filled part up to
// the thumb, the thumb with a 1 px shadow and outline, and last the overload strip at the right
// edge.
void MasterVolumeMeterSlider::MeterSlider::paint (juce::Graphics& g)
{
    const auto w = juce::jmax (0.0f, (float) getWidth());
    const auto h = juce::jmax (0.0f, (float) getHeight());
    const bool overloaded = m_overloadHold > 0;

    if (m_metersEnabled)
    {
        const auto [left, right] = meterBars (w, h);
        drawMeterBar (g, left, m_levels[0], overloaded);
        drawMeterBar (g, right, m_levels[1], overloaded);
    }

    const juce::Rectangle<float> track (0.0f, h / 2.0f - 3.0f, w, 6.0f);
    g.setColour (findColour (juce::Slider::backgroundColourId).withAlpha ((juce::uint8) 0xd9));
    g.fillRoundedRectangle (track, 1.5f);

    // The thumb's x in pixels, used both for the filled track and for the thumb's centre.
    const auto position = (float) getPositionOfValue (getValue());
    if (position > 0.5f)
    {
        g.setColour (findColour (juce::Slider::trackColourId).withAlpha ((juce::uint8) 0xf2));
        g.fillRoundedRectangle (track.withWidth (position), 1.5f);
    }

    const auto thumb = juce::Rectangle<float> (16.0f, 8.0f).withCentre ({ position, h / 2.0f });
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (thumb.translated (1.0f, 1.0f), 3.0f);
    g.setColour (findColour (juce::Slider::thumbColourId));
    g.fillRoundedRectangle (thumb, 3.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (thumb, 3.0f, 1.0f);

    if (overloaded && m_metersEnabled)
    {
        // At most 4 px wide; on a narrower slider the strip shrinks with it.
        const auto stripWidth = juce::jmin (4.0f, w);
        g.setColour (juce::Colour (255, 51, 51));
        g.fillRect (w + 1.0f - stripWidth, 2.0f, juce::jmax (0.0f, stripWidth - 2.0f), juce::jmax (0.0f, h - 4.0f));
    }
}

//==============================================================================
MasterVolumeMeterSlider::MasterVolumeMeterSlider (DspDataModel& dsp)
    : juce::ToolbarItemComponent (toolbarItemId, "Master Volume", false),
      SliderOscSenderListener ("volume"),
      m_slider (boundMasterVolume (dsp))
{
    m_slider.addListener (this);
    addAndMakeVisible (m_slider);
}

MasterVolumeMeterSlider::~MasterVolumeMeterSlider()
{
    m_slider.removeListener (this);
}

// Each tick, the level rises 65% of the way towards the louder of peak and RMS, and otherwise
// falls by 14%. Example: level 0.2 with target 0.8 gives 0.59; level 0.5 with a lower target gives
// 0.43.
float MasterVolumeMeterSlider::nextLevel (float level, float peak, float rms) noexcept
{
    const auto target = juce::jlimit (0.0f, 1.0f, juce::jmax (peak, rms));
    return level < target ? level + (target - level) * 0.65f : level * 0.86f;
}

// Maps an amplitude to a bar fraction on a linear dB scale from -48 to 0 dB. Example: 0.5 is about
// -6.02 dB, which gives 1 - 6.02/48, about 0.875. An amplitude of 1.0 gives 1, and anything up to
// about 0.004 (-48 dB) gives 0.
float MasterVolumeMeterSlider::meterFraction (float level) noexcept
{
    const auto u = juce::jlimit (0.0f, 1.0f, level);
    if (u <= 0.0f)
        return 0.0f;

    const auto decibels = juce::jmax (20.0f * std::log10 (u), minimumDecibels);
    return juce::jlimit (0.0f, 1.0f, decibels / -minimumDecibels + 1.0f);
}

// Splits the height minus 2 px margins into two halves and takes 3 px from the inner edge of each
// bar. Example: h 34 gives f 30 and m 15, so the bars span 2 to 14 and 20 to 32. That leaves
// exactly the 14 to 20 gap where paint draws the track.
std::pair<juce::Rectangle<float>, juce::Rectangle<float>> MasterVolumeMeterSlider::meterBars (float w, float h) noexcept
{
    const auto f = juce::jmax (0.0f, h - 4.0f);
    const auto m = juce::jmax (std::floor (f / 2.0f), 4.0f);
    const auto h1 = juce::jmin (f, m);
    const auto h2 = juce::jmin (f - h1, m);
    return { { 0.0f, 2.0f, w, h1 - juce::jmin (h1, 3.0f) },
             { 0.0f, 2.0f + f - h2 + juce::jmin (3.0f, h2), w, h2 - juce::jmin (3.0f, h2) } };
}

// With no application, player or processor, this returns a default Levels of zeros, so the
// constructor's clip baseline is then 0.
MasterVolumeMeterSlider::Levels MasterVolumeMeterSlider::readProcessorLevels()
{
    auto* app = TheApp::getApp();
    auto* processor = app != nullptr && app->m_player != nullptr ? app->m_player->getProcessorIfSet() : nullptr;
    if (processor == nullptr)
        return {};

    return { processor->getPeakLeft(), processor->getPeakRight(), processor->getRmsLeft(), processor->getRmsRight(),
             processor->getClipCount() };
}

bool MasterVolumeMeterSlider::getToolbarItemSizes (int, bool isVertical, int& preferredSize, int& minSize, int& maxSize)
{
    // Returning false tells the toolbar the item has no sizes for a vertical toolbar.
    if (isVertical)
        return false;

    preferredSize = 200;
    minSize = 120;
    maxSize = 220;
    return true;
}

void MasterVolumeMeterSlider::contentAreaChanged (const juce::Rectangle<int>& newArea)
{
    // Below 36 px of area height the slider is 2 px shorter than the area; from 36 px on it stays
    // 34 px tall, centred. Example: 30 gives 28, and 50 gives 34.
    const auto height = newArea.getHeight() < 36 ? newArea.getHeight() - 2 : 34;
    m_slider.setSize (juce::jmax (0, newArea.getWidth() - 2), juce::jmax (0, height));
    m_slider.setCentrePosition (newArea.getCentre());
}
