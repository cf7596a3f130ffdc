#pragma once

#include "models/SectionsDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class LyricDataModel;

/** The karaoke view's lines: centred, word-wrapped lyric lines with the current one in its own
    colour, the song's section names as small labels between them, scrolled smoothly so that the
    current line sits in the middle. Its host gives it the lines, colours and font; it reads the
    sections and the lines' times itself. Message thread only. */
class LyricComponent : public juce::Component,
                       private juce::Timer,
                       public SectionsDataModel::Listener
{
public:
    LyricComponent (LyricDataModel& lyrics, SectionsDataModel& sections);
    ~LyricComponent() override;

    struct Line
    {
        juce::String text;
        int baseline = 0; // content y of the first row's baseline
        int height = 0;   // of the wrapped text
        juce::Colour colour;
    };

    struct Header
    {
        juce::String name;
        juce::Colour colour;
        float startTime = 0.0f;
        int y = 0; // content y of the label's top
    };

    //==============================================================================
    /** Replaces the lines (colours by index; missing ones black) and forgets the section labels. */
    void setLines (const juce::StringArray& texts, const juce::Array<juce::Colour>& colours);

    void setFont (const juce::Font& font);
    void setColours (juce::Colour background, juce::Colour currentLine, juce::Colour otherLines);
    void setUseLyricColours (bool on);
    void setLineGap (int pixels);

    /** Lays the lines and the section labels out for the present width and font. */
    void relayout();

    /** Makes the line current and scrolls, over 0.2 s, until its middle is at the view's centre
        (never scrolling the first lines down). */
    void scrollToLine (int index);

    /** Moves the running scroll on to the given time; stops it when the scroll is over. */
    void advanceScroll (juce::int64 nowMs);

    //==============================================================================
    const std::vector<Line>& getLines() const noexcept { return m_lines; }
    const std::vector<Header>& getHeaders() const noexcept { return m_headers; }
    int getCurrentLine() const noexcept { return m_currentLine; }
    int getScrollOffset() const noexcept { return m_scrollOffset; }
    void setScrollOffset (int offset) { m_scrollOffset = offset; }
    bool isScrolling() const { return isTimerRunning(); }
    int getLineGap() const noexcept { return m_lineGap; }
    const juce::Font& getFont() const noexcept { return m_font; }
    juce::Colour getBackgroundColour() const noexcept { return m_backgroundColour; }
    juce::Colour getCurrentLineColour() const noexcept { return m_currentLineColour; }
    juce::Colour getOtherLinesColour() const noexcept { return m_otherLinesColour; }
    bool getUseLyricColours() const noexcept { return m_useLyricColours; }

    /** The clock of the scroll animation, in ms; tests set their own. */
    std::function<juce::int64()> m_clock = [] { return juce::Time::currentTimeMillis(); };

    /** The offset that puts the middle of a line at the centre, never positive. */
    static int scrollTargetFor (const Line& line, float ascent, int centre);

    /** Black or white, whichever reads on the colour laid over white. */
    static juce::Colour labelTextColour (juce::Colour sectionColour);

    static constexpr int margin = 5;
    static constexpr float scrollSeconds = 0.2f;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    void sectionTimingsChanged (juce::ValueTree&, juce::UndoManager*) override { markForRelayout(); }
    void sectionChanged (juce::ValueTree&) override { markForRelayout(); }

private:
    void timerCallback() override { advanceScroll (m_clock()); }
    void markForRelayout();
    void fillHeaders();
    void placeHeaders();
    float ascent() const { return m_font.getAscent(); }

    LyricDataModel& m_lyrics;
    SectionsDataModel& m_sections;

    juce::Font m_font { 36.0f };
    juce::Colour m_backgroundColour { juce::Colours::black };
    juce::Colour m_currentLineColour { juce::Colours::white };
    juce::Colour m_otherLinesColour { juce::Colours::grey };
    bool m_useLyricColours = false;
    int m_centre = 0;
    int m_lineGap = 36;
    int m_currentLine = 0;
    int m_scrollOffset = 0;
    std::vector<Line> m_lines;
    std::vector<Header> m_headers;
    bool m_needsRelayout = false;
    int m_lastWidth = -1;
    int m_scrollStart = 0, m_scrollTarget = 0;
    juce::int64 m_scrollStartTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricComponent)
};
