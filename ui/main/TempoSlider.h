#pragma once

#include "ui/main/SliderOscSender.h"

/** The playback-speed slider of the control bar and the tools panel, bound to the DSP model's
    "speed" so that every instance shows the same value. The look-and-feel draws it with a tick scale
    and records where the thumb went; the slider keeps its value box centred above the thumb and
    shows it only while the pointer is over it. A click on the scale below the track, away from the
    thumb, jumps to the 0.1 grid. Message thread only. */
class TempoSlider : public SliderOscSender
{
public:
    /** Refers its value to the given value (no undo). */
    explicit TempoSlider (const juce::Value& valueToReferTo = {});
    ~TempoSlider() override;

    /** The value a click sets: snapped to the 0.1 grid from the minimum when the press lay at least
        2 px below the track's centre line and not on the thumb. */
    static double snapToTenths (double value, double minimum, int pressY, int trackY, bool pressOnThumb);

    juce::Component* getValueBox() const noexcept { return m_valueBox; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    double snapValue (double attemptedValue, DragMode) override;

private:
    juce::Component* m_valueBox = nullptr;
    juce::Rectangle<float> m_thumbBounds;
    juce::Point<int> m_pressPosition;
    bool m_pressOnThumb = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoSlider)
};
