#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The speed slider of the control bar and tools panel. The look-and-feel draws it with a tick
    scale and a pentagon thumb and records where the thumb went; the slider then centres its value
    display above the thumb, and snaps dragged values to tenths while the pointer is below the track. */
class TempoSlider : public juce::Slider
{
public:
    TempoSlider();

    /** When set, dragged values are never snapped. */
    bool m_noSnapping = false;

    /** The value a drag sets: snapped to the nearest 0.1 from the minimum when the pointer lies
        at least 2 px below the track's centre line. */
    static double snapToTenths (double value, double minimum, int pointerY, int trackY, bool noSnapping);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    double snapValue (double attemptedValue, DragMode) override;

private:
    juce::Rectangle<float> m_lastThumbBounds;
    int m_lastPointerY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoSlider)
};
