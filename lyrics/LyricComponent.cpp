/*
 * Draws the karaoke lyric lines and the section labels, and animates scrolling between lines.
 * setLines stores the texts. relayout then measures each wrapped line, stacks the lines from top
 * to bottom, builds the section headers from the sections model when needed and places them,
 * pushing later lines down to make room. Section changes only set a flag through markForRelayout,
 * and the next paint redoes the layout. scrollToLine starts a timer whose callback, advanceScroll,
 * moves m_scrollOffset in a straight line to the target; paint draws everything shifted by that
 * offset and skips whatever lies outside the view.
 */
#include "lyrics/LyricComponent.h"

#include "lyrics/LyricDataModel.h"
#include "models/Identifiers.h"

#include <cmath>

namespace
{
/** The height of the text wrapped to the width: its rows times the font height (one row when empty). */
int wrappedTextHeight (const juce::Font& font, const juce::String& text, int width)
{
    if (text.isEmpty())
        return juce::roundToInt (font.getHeight());

    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, text, 0.0f, 0.0f, (float) width, juce::Justification::centred);
    // The max keeps at least one font height even if the glyph box comes out shorter.
    return std::max (juce::roundToInt (font.getHeight()), (int) glyphs.getBoundingBox (0, -1, true).getHeight());
}

float lineStart (const juce::ValueTree& line) { return (float) line[IDs::startTime]; }
// An end before the start is lifted to the start, so such a line holds no time at all instead of a
// reversed range.
float lineEnd (const juce::ValueTree& line) { return std::max (lineStart (line), (float) line[IDs::endTime]); }
} // namespace

LyricComponent::LyricComponent (LyricDataModel& lyrics, SectionsDataModel& sections)
    : m_lyrics (lyrics), m_sections (sections)
{
    // Neither the view nor its children take clicks, so clicks reach whatever lies underneath.
    setInterceptsMouseClicks (false, false);
    // Registered here and removed in the destructor, so section edits mark the layout stale for
    // the whole life of the view.
    m_sections.addListener (this);
}

LyricComponent::~LyricComponent()
{
    m_sections.removeListener (this);
}

//==============================================================================
void LyricComponent::setLines (const juce::StringArray& texts, const juce::Array<juce::Colour>& colours)
{
    m_lines.clear();
    for (int i = 0; i < texts.size(); ++i)
        m_lines.push_back ({ texts[i], 0, 0, colours[i] });

    // Clearing the headers makes the relayout below read the sections again.
    m_headers.clear();
    relayout();
}

void LyricComponent::setFont (const juce::Font& font)
{
    m_font = font;
    repaint();
}

void LyricComponent::setColours (juce::Colour background, juce::Colour currentLine, juce::Colour otherLines)
{
    m_backgroundColour = background;
    m_currentLineColour = currentLine;
    m_otherLinesColour = otherLines;
    repaint();
}

void LyricComponent::setUseLyricColours (bool on)
{
    m_useLyricColours = on;
    repaint();
}

void LyricComponent::setLineGap (int pixels)
{
    m_lineGap = pixels;
    repaint();
}

void LyricComponent::markForRelayout()
{
    m_needsRelayout = true;
    repaint();
}

//==============================================================================
void LyricComponent::relayout()
{
    // With no lines there is nothing to hang headers on. They stay unplaced, and the flag is left
    // for paint.
    if (m_lines.empty())
        return;

    const auto innerWidth = std::max (getWidth() - 2 * margin, 0);
    float y = ascent() + 2.0f;

    for (auto& line : m_lines)
    {
        line.height = wrappedTextHeight (m_font, line.text, innerWidth);
        line.baseline = (int) y;
        y += (float) (line.height + m_lineGap);
    }

    // Headers are rebuilt only after something has cleared them; otherwise the existing ones are
    // placed again. The baselines were just recomputed from scratch, so the extra space from the
    // previous placement does not pile up.
    if (m_headers.empty())
    {
        fillHeaders();
        m_needsRelayout = false;
    }

    placeHeaders();
}

void LyricComponent::fillHeaders()
{
    m_headers.clear();
    // Each marker's colour is stored as hex text and read as a 32-bit ARGB value. placeHeaders
    // sets y later.
    for (const auto& marker : m_sections.m_sectionTimings)
        m_headers.push_back ({ marker[IDs::markerText].toString(),
                               juce::Colour ((juce::uint32) marker[IDs::markerColor].toString().getHexValue64()),
                               (float) marker[IDs::startTime], 0 });
}

void LyricComponent::placeHeaders()
{
    const auto& lyricTree = m_lyrics.GetTree();
    const auto numLines = (int) m_lines.size();
    // With ascent 28 and font height 36 the offset is 12, so a label placed before a line with
    // baseline 84 has its top at 72.
    const auto headerOffset = (int) (ascent() + 2.0f - m_font.getHeight() / 2.0f);
    // This is the room for one label: a gap of 36 adds 54 pixels to every line from the label
    // down.
    const auto extraSpace = (int) ((float) m_lineGap * 1.5f);
    // Each lookup starts at the line the previous header found.
    int hint = 0;

    for (auto& header : m_headers)
    {
        // numLines stands for "after the last line", the fallback when no line is found.
        int first = numLines;
        auto found = m_lyrics.getLyricIndexAtTime (hint, header.startTime);
        const auto line = lyricTree.getChild (found);

        if (line.isValid() && found < numLines)
        {
            // The lookup answers 0 when no line holds the time; one past the last line's start
            // belongs after the last line, not before the first.
            const auto last = lyricTree.getChild (numLines - 1);
            const bool holds = header.startTime >= lineStart (line) && header.startTime < lineEnd (line);
            if (! holds && last.isValid() && header.startTime >= lineStart (last))
                found = numLines - 1;

            const auto chosen = lyricTree.getChild (found);
            // A header in a line's first half goes before that line; in its second half it goes
            // before the next one. Take lines A at 10–20 s and B at 20–30 s. A header at 24 s goes
            // before B; one at 27 s goes after B, at the end; one at 5 s (no line holds it, so the
            // answer is 0) goes before A.
            const auto middle = (lineStart (chosen) + lineEnd (chosen)) / 2.0f;
            first = middle >= header.startTime ? found : found + 1;
            hint = found;
        }

        if (first >= numLines)
        {
            const auto& lastLine = m_lines.back();
            // A label after the end sits one gap below the last line and pushes nothing down.
            header.y = lastLine.baseline + lastLine.height + m_lineGap - headerOffset;
            continue;
        }

        header.y = m_lines[(size_t) first].baseline - headerOffset;
        // Shifting all the later lines means the next header reads the moved baselines, so the
        // labels stack in order.
        for (auto i = (size_t) first; i < m_lines.size(); ++i)
            m_lines[i].baseline += extraSpace;
    }
}

//==============================================================================
int LyricComponent::scrollTargetFor (const Line& line, float ascent, int centre)
{
    // Content y of the line's middle: its top (baseline minus ascent), plus half its height, plus
    // the margin.
    const auto middle = (int) ((float) line.height / 2.0f + (float) margin + ((float) line.baseline - ascent));
    // Example with height 36, ascent 28 and centre 200: baseline 400 gives middle 395 and target
    // -195. Baseline 174 gives middle 169, which is above the centre, so the target is 0.
    return -std::max (0, middle - centre);
}

void LyricComponent::scrollToLine (int index)
{
    if (! m_lines.empty())
    {
        // The index is clamped only to pick the line; m_currentLine below keeps it as given.
        const auto& line = m_lines[(size_t) juce::jlimit (0, (int) m_lines.size() - 1, index)];
        const auto target = scrollTargetFor (line, ascent(), m_centre);

        // The line is already in place, so a running scroll is stopped rather than restarted.
        if (m_scrollOffset == target)
        {
            stopTimer();
        }
        else
        {
            // The animation always starts from wherever the offset is now, so a new target set
            // mid-scroll carries on from there.
            m_scrollStart = m_scrollOffset;
            m_scrollTarget = target;
            m_scrollStartTime = m_clock();
            // A 16 ms timer gives about 60 steps per second.
            startTimer (16);
        }
    }

    m_currentLine = index;
    repaint();
}

void LyricComponent::advanceScroll (juce::int64 nowMs)
{
    // The scroll is linear over scrollSeconds, which is 200 ms. Example: 100 ms into a scroll from
    // 0 to -200 gives -100.
    const auto progress = std::min ((float) (nowMs - m_scrollStartTime) / (scrollSeconds * 1000.0f), 1.0f);
    m_scrollOffset = (int) ((float) m_scrollStart + (float) (m_scrollTarget - m_scrollStart) * progress);

    if (progress >= 1.0f)
    {
        stopTimer();
        // Snapping to the target removes any remainder left by the conversion to int.
        m_scrollOffset = m_scrollTarget;
    }

    repaint();
}

//==============================================================================
void LyricComponent::resized()
{
    m_centre = getHeight() / 2;

    // Only a width change re-wraps the text; a height change just moves the centre.
    if (getWidth() != m_lastWidth)
    {
        m_lastWidth = getWidth();
        relayout();
    }

    // Scrolls to the current line again so it stays centred after the change.
    scrollToLine (m_currentLine);
}

juce::Colour LyricComponent::labelTextColour (juce::Colour sectionColour)
{
    // A translucent colour is judged as it shows over white.
    const auto c = juce::Colours::white.overlaidWith (sectionColour);
    const auto r = (double) c.getRed(), g = (double) c.getGreen(), b = (double) c.getBlue();
    // A weighted root of squares, scaled to 0–1. Yellow gives about 0.97 and black text; pure blue
    // gives about 0.26 and white text.
    const auto brightness = std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b) / 255.0;
    return brightness >= 0.5 ? juce::Colours::black : juce::Colours::white;
}

void LyricComponent::paint (juce::Graphics& g)
{
    if (m_needsRelayout)
    {
        // Clearing the headers makes relayout fetch the sections again, so marker edits show up.
        m_headers.clear();
        relayout();
        m_needsRelayout = false;
    }

    g.fillAll (m_backgroundColour);

    const auto innerWidth = std::max (getWidth() - 2 * margin, 0);
    const auto innerHeight = std::max (getHeight() - 2 * margin, 0);

    // A lone "..." line is treated the same as having no lyrics.
    if (m_lines.empty() || (m_lines.size() == 1 && m_lines.front().text == "..."))
    {
        g.setColour (m_otherLinesColour);
        g.setFont (22.0f);
        g.drawText ("(no lyrics)", margin, margin, innerWidth, innerHeight, juce::Justification::centred, true);
        return;
    }

    g.setFont (m_font);
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        const auto& line = m_lines[i];
        const auto top = m_scrollOffset + margin + line.baseline;
        // Skips lines that lie wholly above or below the inner area, allowing one line height of
        // slack on either side.
        if (top + line.height < margin || innerHeight + margin < top - line.height)
            continue;

        const bool current = (int) i == m_currentLine;
        // With lyric colours on, each line uses its own colour, and lines other than the current
        // one are darkened strongly.
        if (m_useLyricColours)
            g.setColour (current ? line.colour : line.colour.darker (0.9f));
        else
            g.setColour (current ? m_currentLineColour : m_otherLinesColour);

        g.drawMultiLineText (line.text, margin, top, innerWidth, juce::Justification::centred);
    }

    // Example: font height 36 gives labels 28 high and at most 196 wide. With an inner width of
    // 390 they start at x = 5 + 97 = 102; when 196 would not fit, a label spans the inner width
    // from the margin.
    const auto labelHeight = (int) (0.8f * m_font.getHeight());
    const auto labelWidth = std::min (innerWidth, 7 * labelHeight);
    const auto labelX = 7 * labelHeight >= innerWidth ? margin : margin + (innerWidth - labelWidth) / 2;
    g.setFont ((float) labelHeight);

    for (const auto& header : m_headers)
    {
        const auto y = m_scrollOffset + margin + header.y;
        // Labels are culled the same way as the lines.
        if (y + labelHeight < margin || innerHeight + margin < y - labelHeight)
            continue;

        const juce::Rectangle<int> label (labelX, y, labelWidth, labelHeight);
        g.setColour (header.colour);
        g.fillRoundedRectangle (label.toFloat(), (float) labelHeight / 2.0f);
        g.setColour (labelTextColour (header.colour));
        g.drawFittedText (header.name, label.reduced (5, 0), juce::Justification::centred, 1);
    }
}
