#pragma once

#include "ui/main/SliderOscSender.h"

/** A vertical gain fader from 0 to 2 on a logarithmic travel (unity at about two thirds), with a
    two-decimal text box; a double-click returns it to 1.0. */
class VolumeFader : public SliderOscSender
{
public:
    explicit VolumeFader (juce::String name);

    /** A range whose travel x maps to (e - s) * (2^(k x) - 1) / (2^k - 1) + s, in single precision. */
    static juce::NormalisableRange<double> logarithmicRange (float rangeStart, float rangeEnd, float curve);

    /** The range every fader copies: 0 to 2 with curve 2. */
    static const juce::NormalisableRange<double>& sharedRange();

    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    void paint (juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    juce::Colour track { 0xff3d3d3d };
    juce::Colour levelTop { 0xff8a8a8a };
    juce::Colour levelBottom { 0xff3a3a3a };
    juce::Colour thumb { 0xff2e2e2e };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeFader)
};
