/*
 * Defines the stem mixer's gain fader: a vertical slider on a shared exponential range with plain
 * two-decimal text, plus its own drawing of the track, the level fill and the thumb. The range is
 * built once and copied into each fader. The level colours are taken from the look-and-feel's
 * rotary fill colour whenever it changes, while the track and thumb colours stay as set.
 */
#include "ui/main/VolumeFader.h"

#include <cmath>

juce::NormalisableRange<double> VolumeFader::logarithmicRange (float rangeStart, float rangeEnd, float curve)
{
    // Travel 0 gives s and travel 1 gives e. With s = 0, e = 2 and curve 2, half travel gives 2 *
    // (2 - 1) / 3 ≈ 0.67, and unity (1.0) sits near 0.66 of the travel.
    const auto toValue = [curve] (double start, double end, double proportion)
    {
        const auto s = (float) start;
        const auto e = (float) end;
        return (double) ((e - s) * (std::exp2 (curve * (float) proportion) - 1.0f) / (std::exp2 (curve) - 1.0f) + s);
    };

    // This is the inverse of toValue. For value 1 on the shared range: log2(3 * 0.5 + 1) / 2 =
    // log2(2.5) / 2 ≈ 0.66.
    const auto toProportion = [curve] (double start, double end, double value)
    {
        const auto s = (float) start;
        const auto e = (float) end;
        return (double) (std::log2 ((std::exp2 (curve) - 1.0f) * ((float) value - s) / (e - s) + 1.0f) / curve);
    };

    juce::NormalisableRange<double> range { rangeStart, rangeEnd, toValue, toProportion };
    // With interval 0 and skew 1, the value is continuous and no second skew is laid over the
    // custom mapping.
    range.interval = 0.0;
    range.skew = 1.0;
    return range;
}

const juce::NormalisableRange<double>& VolumeFader::sharedRange()
{
    // A function-local static, built on the first call and returned by reference after that.
    static const auto range = logarithmicRange (0.0f, 2.0f, 2.0f);
    return range;
}

VolumeFader::VolumeFader (juce::String nameToUse)
    : SliderOscSender (std::move (nameToUse))
{
    setNormalisableRange (sharedRange());
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
    setDoubleClickReturnValue (true, 1.0);
    // Set without notification, so a new fader does not announce a value.
    setValue (1.0, juce::dontSendNotification);
}

double VolumeFader::getValueFromText (const juce::String& text)
{
    // The leading number of the text is taken, so text with no number gives 0, which is silence.
    return text.getDoubleValue();
}

juce::String VolumeFader::getTextFromValue (double value)
{
    return juce::String (value, 2);
}

void VolumeFader::lookAndFeelChanged()
{
    const auto fill = getLookAndFeel().findColour (juce::Slider::rotarySliderFillColourId);
    levelTop = fill.brighter (0.2f);
    levelBottom = fill.darker (1.9f);
    SliderOscSender::lookAndFeelChanged();
}

void VolumeFader::paint (juce::Graphics& g)
{
    // The text box is a child; only the travel is drawn here, over the slider's own layout.
    const auto h = (float) getHeight();
    // Integer halving puts the centre line on a whole pixel.
    const auto cx = (float) (getWidth() / 2);

    g.setColour (track);
    // The track runs from 8 px down to 24 px above the bottom, leaving the lower part to the text
    // box.
    g.fillRoundedRectangle (cx - 3.0f, 8.0f, 6.0f, h - 32.0f, 3.0f);

    const auto pos = (float) getPositionOfValue (getValue());
    // The thumb position is clamped onto the track, and the inner jmax keeps the upper bound from
    // falling below 8 when the fader is shorter than 32 px.
    const auto top = juce::jlimit (8.0f, juce::jmax (8.0f, h - 24.0f), pos);

    g.setGradientFill (juce::ColourGradient (levelTop, cx, top, levelBottom, cx, h - 24.0f, false));
    // The fill runs from the thumb down to the track's bottom, so it grows as the gain rises.
    g.fillRoundedRectangle (cx - 3.0f, top, 6.0f, juce::jmax (0.0f, h - 24.0f - top), 3.0f);

    g.setColour (levelTop.withAlpha ((juce::uint8) 0x4c));
    g.drawLine (cx, 10.0f, cx, h - 26.0f, 1.0f);

    const auto x = cx - 12.0f;
    auto y = top - 7.0f;
    // The 14-px thumb's top is kept between 5.9 and h - 35.9, so the thumb does not leave the
    // track area.
    y = y < 5.9f ? 5.9f : juce::jmin (y, juce::jmax (5.9f, h - 35.9f));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (x + 1.0f, y + 1.4f, 24.0f, 14.0f, 3.5f);
    g.setGradientFill (juce::ColourGradient (thumb.brighter (0.18f), cx, y, thumb.darker (0.22f), cx, y + 14.0f, false));
    g.fillRoundedRectangle (x, y, 24.0f, 14.0f, 3.5f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (x, y, 24.0f, 14.0f, 3.5f, 1.2f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.fillRoundedRectangle (cx - 7.68f, y + 6.7f, 15.36f, 2.0f, 2.0f);
    g.setColour (levelTop.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (cx - 7.68f, y + 6.0f, 15.36f, 2.0f, 2.0f);
}
