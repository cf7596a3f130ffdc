/*
 * Exercises the lyric view's layout, section labels, scrolling and colours against a fixture of
 * four one-row lines. The fixture imports timed lyrics into the data model and adds section
 * markers to the sections model before setting the view's font, gap, size and texts, so the layout
 * combines line times with section starts. Baselines and label positions are read back through
 * `getLines` and `getHeaders`. Scrolling is driven by a replaceable clock and `advanceScroll`.
 * Painting into an image checks that a section change is applied and which colour a lone "..."
 * line gets.
 */
#include "lyrics/LyricComponent.h"

#include "lyrics/LyricDataModel.h"
#include "models/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
/** Four one-row lines at 0, 5, 10 and 15 s (the song ends at 20 s) in a view 300 wide, font 20. */
struct LaidOutView
{
    // `setLines` runs last, so the layout it computes already includes the markers added above;
    // the section tests read headers without any paint.
    explicit LaidOutView (std::vector<std::pair<float, const char*>> sectionStarts = {})
    {
        lyrics.SetTree (lyric, nullptr);
        // A song length of 20 s gives line d an end at 20 s, so a section start at 19 s lies past
        // that line's middle.
        EXPECT_TRUE (lyrics.ImportLrcLyrics ("[00:00.00]a\n[00:05.00]b\n[00:10.00]c\n[00:15.00]d", 20.0f));

        for (auto [start, colour] : sectionStarts)
        {
            juce::ValueTree marker (IDs::Marker);
            marker.setProperty (IDs::startTime, start, nullptr);
            marker.setProperty (IDs::markerText, "S" + juce::String (start), nullptr);
            marker.setProperty (IDs::markerColor, colour, nullptr);
            sections.m_sectionTimings.appendChild (marker, nullptr);
        }

        view.setFont (juce::Font (20.0f));
        view.setLineGap (20);
        view.setSize (300, 200);
        view.setLines ({ "a", "b", "c", "d" }, {});
    }

    // The first baseline is the font ascent plus 2 px, truncated. `headerOffset` is the same value
    // less 10, and turns the baseline where a label's line would sit into the label's y.
    int ascent() const { return (int) (view.getFont().getAscent() + 2.0f); }
    int headerOffset() const { return (int) (view.getFont().getAscent() + 2.0f - 10.0f); }

    juce::ValueTree lyric { IDs::Lyric };
    LyricDataModel lyrics;
    SectionsDataModel sections { juce::ValueTree (IDs::Sections) };
    LyricComponent view { lyrics, sections };
};

// Collects the laid-out baselines in line order so a whole layout can be compared in one
// assertion.
std::vector<int> baselines (const LyricComponent& view)
{
    std::vector<int> result;
    for (const auto& line : view.getLines())
        result.push_back (line.baseline);
    return result;
}
} // namespace

TEST (LyricComponent, LinesAreStackedByHeightAndGap)
{
    LaidOutView v;
    const auto first = v.ascent();
    // Each one-row line is 20 px high with a 20 px gap, so baselines step by 40.
    EXPECT_EQ (baselines (v.view), (std::vector<int> { first, first + 40, first + 80, first + 120 }));
    EXPECT_EQ (v.view.getLines()[0].height, 20);

    // A line too long for the width wraps onto more rows and pushes the next one down.
    v.view.setLines ({ "one two three four five six seven eight nine ten eleven twelve", "b" }, {});
    // The wrapped line spans at least two 20 px rows, and the next baseline adds that height plus
    // the gap.
    EXPECT_GE (v.view.getLines()[0].height, 40);
    EXPECT_EQ (v.view.getLines()[1].baseline, first + v.view.getLines()[0].height + 20);
}

TEST (LyricComponent, ASectionBeginsAtTheLineInWhoseFirstHalfItStarts)
{
    // Line c runs from 10 to 15 s, its middle at 12.5 s; the lines are 40 px apart, a label takes 30.
    struct Case { float start; int firstLine; };
    // Example: a start at 12.6 s is past line c's middle (12.5 s), so the section begins at d
    // (index 3) and only d moves down by 30. Index 4 means no line moves and the label sits where
    // a fifth line would be.
    for (auto c : { Case { 12.5f, 2 }, Case { 12.6f, 3 }, Case { 10.0f, 2 }, Case { 5.0f, 1 }, Case { 0.0f, 0 },
                    Case { 19.0f, 4 } /* past the middle of the last line */, Case { 25.0f, 4 } /* after the song */ })
    {
        LaidOutView v ({ { c.start, "ff00ff00" } });
        ASSERT_EQ (v.view.getHeaders().size(), 1u);
        const auto first = v.ascent();
        std::vector<int> expected;
        for (int i = 0; i < 4; ++i)
            expected.push_back (first + 40 * i + (i >= c.firstLine ? 30 : 0));

        EXPECT_EQ (baselines (v.view), expected) << c.start;
        const auto labelLine = first + 40 * c.firstLine; // below the last line: where a fifth line would be
        EXPECT_EQ (v.view.getHeaders()[0].y, labelLine - v.headerOffset()) << c.start;
    }
}

TEST (LyricComponent, LaterSectionsSeeTheLinesMovedByEarlierOnes)
{
    LaidOutView v ({ { 5.0f, "ffff0000" }, { 10.0f, "ff0000ff" } });
    const auto first = v.ascent();
    // The 5 s section begins at b and pushes b, c and d down by 30, giving b at first + 70. The 10
    // s section begins at c and adds another 30, so c is at 80 + 60 = 140 and d at 180.
    EXPECT_EQ (baselines (v.view), (std::vector<int> { first, first + 70, first + 140, first + 180 }));
    // Each label is placed at its line's baseline as moved by earlier labels only: b's unmoved
    // first + 40, then c's once-moved first + 110.
    EXPECT_EQ (v.view.getHeaders()[0].y, first + 40 - v.headerOffset());
    EXPECT_EQ (v.view.getHeaders()[1].y, first + 110 - v.headerOffset());
    EXPECT_EQ (v.view.getHeaders()[1].colour, juce::Colour (0xff0000ff));

    // A change of the sections is picked up at the next paint.
    v.sections.m_sectionTimings.removeAllChildren (nullptr);
    // The change is signalled by calling `sectionTimingsChanged` directly, but the layout is only
    // rebuilt when the component paints.
    v.view.sectionTimingsChanged (v.sections.m_sectionTimings, nullptr);
    juce::Image image (juce::Image::ARGB, 300, 200, true);
    juce::Graphics g (image);
    v.view.paintEntireComponent (g, false);
    EXPECT_TRUE (v.view.getHeaders().empty());
    EXPECT_EQ (baselines (v.view), (std::vector<int> { first, first + 40, first + 80, first + 120 }));
}

TEST (LyricComponent, ScrollTargetCentresTheLineButNeverScrollsTheTopDown)
{
    struct Case { int baseline, height; float ascent; int centre, target; };
    // The line's middle is half its height plus 5 plus the baseline less the ascent, truncated.
    // The target is the centre minus that middle, and never above 0. In the second case the middle
    // is 17, so 100 - 17 = 83 is clamped to 0.
    for (auto c : { Case { 100, 40, 20.0f, 50, -55 },  // middle at 20 + 5 + 80 = 105
                    Case { 22, 20, 20.0f, 100, 0 },    // near the top: stays at 0
                    Case { 140, 21, 15.5f, 60, -80 } }) // int (10.5 + 5 + 124.5) = 140
    {
        LyricComponent::Line line { "x", c.baseline, c.height, {} };
        EXPECT_EQ (LyricComponent::scrollTargetFor (line, c.ascent, c.centre), c.target) << c.baseline;
    }
}

TEST (LyricComponent, ANewLineWhileScrollingStartsFromTheOffsetReached)
{
    LaidOutView v;
    juce::int64 now = 1000;
    // With the clock replaced, scroll progress depends only on the `now` values passed to
    // `advanceScroll`.
    v.view.m_clock = [&now] { return now; };
    v.view.setSize (300, 60); // centre 30: every line below the first scrolls

    const auto targetOf = [&v] (int index)
    { return LyricComponent::scrollTargetFor (v.view.getLines()[(size_t) index], v.view.getFont().getAscent(), 30); };

    v.view.scrollToLine (3);
    EXPECT_TRUE (v.view.isScrolling());
    now += 100;
    v.view.advanceScroll (now);
    const auto halfway = v.view.getScrollOffset();
    EXPECT_EQ (halfway, targetOf (3) / 2);

    v.view.scrollToLine (1);
    now += 100;
    v.view.advanceScroll (now);
    EXPECT_NEAR (v.view.getScrollOffset(), halfway + (targetOf (1) - halfway) / 2, 1) << "from the offset reached";
    now += 150;
    v.view.advanceScroll (now);
    // 250 ms after the second request the scroll has settled exactly on the target and the
    // animation stops.
    EXPECT_EQ (v.view.getScrollOffset(), targetOf (1));
    EXPECT_FALSE (v.view.isScrolling());
    EXPECT_EQ (v.view.getCurrentLine(), 1);

    // Asking for the line already reached starts no animation.
    v.view.scrollToLine (1); // already there
    EXPECT_FALSE (v.view.isScrolling());
}

TEST (LyricComponent, LabelTextIsJudgedOverWhite)
{
    struct Case { juce::uint32 argb; juce::Colour text; };
    // The label's fill is judged as blended over white: a faint black fill reads as light and gets
    // black text. Full blue gets white text and yellow gets black.
    for (auto c : { Case { 0xff000000, juce::Colours::white }, Case { 0xffffffff, juce::Colours::black },
                    Case { 0x20000000, juce::Colours::black } /* faint black over white is light */,
                    Case { 0xff0000ff, juce::Colours::white }, Case { 0xffffff00, juce::Colours::black } })
        EXPECT_EQ (LyricComponent::labelTextColour (juce::Colour (c.argb)), c.text) << juce::String::toHexString ((int) c.argb);
}

TEST (LyricComponent, OnlyTheLeadInMarkerShowsNoLyrics)
{
    // "(no lyrics)" is drawn in the other lines' colour; a real "..." line is the current line's.
    const auto paintedColours = [] (const juce::StringArray& lines)
    {
        LaidOutView v;
        v.view.setColours (juce::Colours::black, juce::Colours::lime, juce::Colours::red);
        v.view.setLines (lines, {});
        juce::Image image (juce::Image::RGB, 300, 200, true);
        juce::Graphics g (image);
        v.view.paintEntireComponent (g, false);

        std::pair<int, int> count; // reddish, greenish pixels
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count.first += c.getRed() > 128 ? 1 : 0;
                count.second += c.getGreen() > 128 ? 1 : 0;
            }
        return count;
    };

    // A lone "..." and an empty list both paint only in the other lines' colour, with no
    // current-line colour at all.
    for (const auto& lines : { juce::StringArray { "..." }, juce::StringArray() })
    {
        const auto [red, green] = paintedColours (lines);
        EXPECT_GT (red, 50) << lines.joinIntoString ("|");
        EXPECT_EQ (green, 0);
    }

    // Once real text follows, "..." is drawn as the current line (green) and "la la" in the other
    // lines' colour (red).
    const auto [red, green] = paintedColours ({ "...", "la la" });
    EXPECT_GT (green, 0) << "the lead-in is drawn as a line";
    EXPECT_GT (red, 0);
}
