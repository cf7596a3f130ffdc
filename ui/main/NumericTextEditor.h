#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A number shown as a label that can be typed into and dragged up or down (tempo, percentage and
    bar-count fields). Dragging covers the whole range over the drag scale's height and always
    gives whole numbers; typing is limited to digits, "-" and, when allowed, ".". Message thread only. */
class NumericTextEditor : public juce::Label
{
public:
    NumericTextEditor (const juce::String& name, const juce::String& unit, int maxTextLength,
                       int dragScalePixels, double rangeStart, double rangeEnd, double interval);
    ~NumericTextEditor() override;

    /** Called once when a drag starts changing the value. */
    std::function<void()> onDragStart;
    /** Called with the new whole number after every drag step. */
    std::function<void (NumericTextEditor&, float)> onValueChange;

    /** Typed input accepts a decimal point. */
    bool allowDecimal = false;
    /** Dragging changes the value. */
    bool dragEnabled = true;

    juce::NormalisableRange<double>& getRange() noexcept { return m_range; }
    const juce::String& getUnit() const noexcept { return m_unit; }
    double getValue() const noexcept { return m_value; }

    /** Shows the number followed by the unit, without notifying listeners. */
    void setValue (int value);

    /** The colour ids of the application's look-and-feel that the editor takes its colours from. */
    static constexpr int displayScreenColourId = 0x2340013;
    static constexpr int onDisplayScreenColourId = 0x2340014;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    juce::NormalisableRange<double> m_range;
    juce::String m_unit;
    int m_maxTextLength;
    bool m_dragging = false;
    juce::Point<float> m_dragStart, m_lastPosition;
    double m_value = 0.0, m_valueAtMouseDown = 0.0;
    double m_dragScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumericTextEditor)
};
