/*
 * Draws a loop's span handle as a filled rectangle, inset one pixel from the top and kept clear of
 * a gap strip at the bottom. When a label is set, the text is centred in a rounded badge spanning
 * body and gap. setGap rebuilds the shape at once. A double click toggles the loop.
 */
#include "ui/tracks/LoopCenterMarker.h"

#include "ui/look/AppLookAndFeel.h"

LoopCenterMarker::LoopCenterMarker (juce::Colour colour, MouseFunction onMouseDown, MouseFunction onMouseDrag, MouseFunction onMouseUp)
    : BaseMarker (std::move (onMouseDown), std::move (onMouseDrag), std::move (onMouseUp)),
      m_colour (colour)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setSize (100, 100);
}

void LoopCenterMarker::setGap (int gap)
{
    if (gap == m_gap)
        return;

    m_gap = gap;
    // The body height depends on the gap, so the shape is rebuilt now instead of waiting for the
    // next resize.
    createShape (m_shape, getLocalBounds().toFloat());
}

void LoopCenterMarker::mouseDoubleClick (const juce::MouseEvent&)
{
    invokeToggleLoop();
}

void LoopCenterMarker::createShape (juce::Path& shape, juce::Rectangle<float> b)
{
    // The body height is the smaller of height − gap − 2 and the bounds height − 2. A 30-pixel
    // handle with gap 6 gets a body 22 pixels high starting at y + 1.
    m_body = { b.getX(), b.getY() + 1.0f, juce::jmax (b.getWidth(), 0.0f),
               juce::jmin ((float) (getHeight() - m_gap - 2), juce::jmax (b.getHeight() - 2.0f, 0.0f)) };
    shape.clear();
    shape.addRectangle (m_body);
}

void LoopCenterMarker::paint (juce::Graphics& g)
{
    // A zero-width handle draws neither its body nor its label.
    if (getWidth() == 0)
        return;

    g.setColour (m_colour);
    g.fillPath (m_shape);

    if (m_label.isEmpty())
        return;

    // The text area covers the body and the gap; in the example above, that is 22 + 6 = 28 pixels
    // high.
    const auto textArea = m_body.withHeight (m_body.getHeight() + (float) m_gap).getSmallestIntegerContainer();

    if (! g.getClipBounds().intersects (textArea))
        return;

    // The font is 2 pixels shorter than the text area, 26 in that example.
    const juce::Font font ((float) (textArea.getHeight() - 2));
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, m_label, 0.0f, 0.0f);
    const auto textBounds = glyphs.getBoundingBox (0, -1, true);
    // The glyphs are shifted so that their bounding box's centre lands on the text area's centre.
    glyphs.moveRangeOfGlyphs (0, -1, textArea.toFloat().getCentreX() - textBounds.getCentreX(),
                              textArea.toFloat().getCentreY() - textBounds.getCentreY());

    const auto badgeSource = textBounds.withCentre (textArea.toFloat().getCentre());
    // The badge is the centred text box grown by 10 pixels on each side and 1 pixel on the top and
    // bottom.
    const auto badge = badgeSource.expanded (10.0f, 1.0f).withWidth (juce::jmax (0.0f, badgeSource.getWidth() + 20.0f))
                                                        .withHeight (juce::jmax (0.0f, badgeSource.getHeight() + 2.0f));
    const auto screen = findColour (AppLookAndFeel::displayScreenColourId);
    g.setColour (screen);
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (m_colour);
    g.drawRoundedRectangle (badge, 3.0f, 2.0f);
    // A faint inner ring is drawn one pixel inside the coloured border.
    g.setColour (screen.withAlpha ((juce::uint8) 0x66));
    g.drawRoundedRectangle (badge.reduced (1.0f), 3.0f, 1.0f);

    g.setColour (findColour (AppLookAndFeel::onDisplayScreenColourId));
    glyphs.draw (g);
}
