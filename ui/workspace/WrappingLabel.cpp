/*
 * Draws a label's text either fitted on one line or wrapped character by character over as many
 * lines as the label's height holds. wrapText builds the broken string by measuring the current
 * line plus one more character with the label's font, and paint hands that string to
 * drawFittedText with a line count taken from the height. While the editor is open, the stock
 * label painting is used instead.
 */
#include "ui/workspace/WrappingLabel.h"

#include <cmath>

juce::String WrappingLabel::wrapText (const juce::String& text, const juce::Font& font, float width)
{
    juce::String result, line;

    // Walks one character at a time, so breaks can fall inside words.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Existing line breaks are kept, and a new line is started after each one.
        if (c == '\n')
        {
            result << line << '\n';
            line.clear();
            continue;
        }

        const auto longer = line + juce::String::charToString (c);
        // A break happens only when the current line already holds something, so each line keeps
        // at least one character even if that character alone is wider than the width. With
        // 8-pixel characters and width 20, "abc" becomes "ab\nc".
        if (line.isNotEmpty() && std::ceil (font.getStringWidthFloat (longer)) > width)
        {
            result << line << '\n';
            line = juce::String::charToString (c);
        }
        else
        {
            line = longer;
        }
    }

    return result + line;
}

void WrappingLabel::paint (juce::Graphics& g)
{
    // While editing, the label's own painting shows the text editor state.
    if (isBeingEdited())
    {
        juce::Label::paint (g);
        return;
    }

    auto& lnf = getLookAndFeel();
    // Disabled labels draw their text at half alpha.
    const auto alpha = isEnabled() ? 1.0f : 0.5f;
    const auto labelFont = lnf.getLabelFont (*this);
    const auto labelBorder = lnf.getLabelBorderSize (*this);
    const auto colour = findColour (textColourId);
    const juce::Rectangle<int> area (labelBorder.getLeft(), labelBorder.getTop(), getWidth() - labelBorder.getLeftAndRight(),
                                     getHeight() - labelBorder.getTopAndBottom());

    g.setColour (colour.withMultipliedAlpha (alpha));
    g.setFont (labelFont);

    if (! m_wrapLines)
    {
        g.drawFittedText (getText(), area, getJustificationType(), 1, getMinimumHorizontalScale());
        return;
    }

    // The line count is the area's height divided by the font height, at least 1: a height of 40
    // and a font height of 14 give 2 lines.
    const auto lines = juce::jmax (1, (int) ((float) area.getHeight() / labelFont.getHeight()));
    g.drawFittedText (wrapText (getText(), labelFont, (float) area.getWidth()), area, getJustificationType(), lines,
                      getMinimumHorizontalScale());
}
