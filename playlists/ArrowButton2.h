#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button that draws a filled, round-cornered triangle pointing in a given direction, with an
    optional label to its right. Message thread only. */
class ArrowButton2 : public juce::Button
{
public:
    /** Direction in turns, clockwise: 0 up, 0.25 right, 0.5 down, 0.75 left. */
    ArrowButton2 (const juce::String& tooltip, const juce::String& label, float direction);
    ~ArrowButton2() override;

    /** Where the arrow is drawn in a button of the size: the square left of the label, less the margin. */
    static juce::Rectangle<float> arrowArea (int width, int height) noexcept;
    /** The arrow's colour from the button's "on" colour: the same unless disabled, then a darker grey. */
    static juce::Colour arrowColour (juce::Colour onColour, bool enabled) noexcept;

    const juce::Path& getArrow() const noexcept { return m_arrow; }

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    static constexpr float margin = 6.0f; // kept clear around the arrow

    juce::Path m_arrow;
    juce::String m_label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrowButton2)
};
