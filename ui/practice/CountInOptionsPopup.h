#pragma once

#include "ui/main/SliderWithOnlyTextField.h"

class MetronomeDataModel;

/** The small editor of the count-in length that the control bar's count-in options button opens in a
    popup menu. Message thread only. */
class CountInOptionsPopup : public juce::PopupMenu::CustomComponent
{
public:
    explicit CountInOptionsPopup (MetronomeDataModel& metronome);
    ~CountInOptionsPopup() override;

    juce::Slider& getBarsSlider() noexcept { return m_numBars; }

    struct Layout
    {
        juce::Rectangle<int> label, slider;
    };
    /** Where the caption and the bars field go in a popup of the given size. */
    static Layout computeLayout (int width, int height);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    MetronomeDataModel& m_metronome;
    juce::Label m_label { "lbl", "Number of count-in bars:" };
    SliderWithOnlyTextField m_numBars { "numbars", 1.0, 8.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CountInOptionsPopup)
};
