/*
 * A numeric label that can be typed into or dragged vertically. mouseDown records the press point
 * and the parsed value. mouseDrag ignores the first few pixels, then maps the vertical distance
 * onto the normalised range, so one drag scale of movement spans the whole range. It writes a
 * whole number and calls onValueChange on every step.
 */
#include "ui/main/NumericTextEditor.h"

NumericTextEditor::NumericTextEditor (const juce::String& name, const juce::String& unit, int maxTextLength,
                                      int dragScalePixels, double rangeStart, double rangeEnd, double interval)
    : juce::Label (name, {}),
      m_range (rangeStart, rangeEnd, interval),
      m_unit (unit),
      m_maxTextLength (maxTextLength),
      m_dragScale ((double) dragScalePixels)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setJustificationType (juce::Justification::right);
    setEditable (true, true, false);
    lookAndFeelChanged();
}

NumericTextEditor::~NumericTextEditor() = default;

void NumericTextEditor::setValue (int value)
{
    setText (juce::String (value) + m_unit, juce::dontSendNotification);
}

void NumericTextEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    m_dragging = false;
    m_dragStart = m_lastPosition = e.position;
    // Each drag step is measured from this value, not from the previous step.
    m_value = m_valueAtMouseDown = (double) (float) getText().getDoubleValue();
}

void NumericTextEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! dragEnabled)
        return;

    if (! m_dragging)
    {
        // Movement under 3 pixels from the press counts as a click, not a drag.
        if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) < 3)
            return;

        // The first pixels only start the drag; they do not count.
        m_dragging = true;
        m_dragStart = e.position;
        if (onDragStart)
            onDragStart();
    }

    const auto delta = (double) (m_dragStart.y - e.position.y); // up is more
    if (delta != 0.0)
    {
        // Example: range 0..200, drag scale 200, value 100 at press gives proportion 0.5; dragging
        // 50 pixels up gives 0.5 + 0.25 = 0.75, which is 150 on a linear range. The sum is clamped
        // to 0..1, so dragging past either end stops at the range limit.
        const auto proportion = m_range.convertTo0to1 (juce::jlimit (m_range.start, m_range.end, m_valueAtMouseDown));
        m_value = m_range.convertFrom0to1 (juce::jlimit (0.0, 1.0, delta / m_dragScale + proportion));
    }

    // Rounded to a whole number for the text and the callback, while m_value keeps the unrounded
    // result.
    const auto whole = (double) std::round (juce::jlimit (m_range.start, m_range.end, m_value));
    setText (juce::String ((juce::int64) whole), juce::sendNotification);
    m_lastPosition = e.position;

    if (onValueChange)
        onValueChange (*this, (float) whole);
}

void NumericTextEditor::lookAndFeelChanged()
{
    // The theme's display colours, or the default theme's while no look-and-feel defines them.
    const auto themeColour = [this] (int id, juce::Colour fallback)
    {
        // A colour set on this label or defined by the look-and-feel wins; otherwise the fixed
        // fallback is used.
        return isColourSpecified (id) || getLookAndFeel().isColourSpecified (id) ? findColour (id) : fallback;
    };
    const auto onScreen = themeColour (onDisplayScreenColourId, juce::Colour (0xffceaf5a));
    setColour (juce::Label::textColourId, onScreen);
    setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::backgroundWhenEditingColourId, themeColour (displayScreenColourId, juce::Colours::black));
    setColour (juce::Label::textWhenEditingColourId, onScreen);
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
}

juce::TextEditor* NumericTextEditor::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setInputRestrictions (m_maxTextLength, allowDecimal ? "-0123456789." : "-0123456789");
    return textEditor;
}
