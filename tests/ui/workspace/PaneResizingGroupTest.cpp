/*
 * Tests PaneResizingGroup, which lays its items out along one axis. Each item is given a pane, a
 * minimum, a maximum, a size (positive for fixed pixels, negative for a percentage share) and a
 * weight. Stretchable items share what the fixed ones leave, by percentage until they have a size
 * and by weight afterwards. A PaneResizeBar between two panes resizes them as it is dragged,
 * stopping at both panes' limits. On release it rescales their weights so later layouts keep the
 * choice, and onLayoutChanged reports each layout.
 */
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/workspace/PaneResizingGroup.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Item = bvnt::PaneResizingGroup::Item;
// Used as a maximum that never limits.
constexpr int noLimit = std::numeric_limits<int>::max();

// Builds a left-button event at `at` with the press at pressedAt, flagged as a drag whenever the
// two differ.
juce::MouseEvent barEvent (juce::Component& bar, juce::Point<float> at, juce::Point<float> pressedAt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bar,
                             &bar, now, pressedAt, now, 1, at != pressedAt);
}

/** Two stretchable panes either side of a 6 px vertical bar, in a row 1000 px wide. */
struct Row
{
    // The bar is fixed at 6 px, and the two −50 panes share the remaining 994 px of a 1000 px row,
    // 497 each.
    Row (int leftMin = 100, int rightMin = 150)
    {
        group.addItem ({ &left, leftMin, noLimit, -50, 1.0f });
        group.addItem ({ &bar, 6, 6, 6, 1.0f });
        group.addItem ({ &right, rightMin, noLimit, -50, 1.0f });
        group.onLayoutChanged = [this] { ++layouts; };
        group.layOut ({ 0, 0, 1000, 80 });
    }

    /** Drags the bar by dx from where it is, in its three phases or only the first two. */
    void dragBarBy (int dx, bool release = true)
    {
        // The press is at the middle of the 6 px bar, in the bar's own coordinates.
        const juce::Point<float> down (3.0f, 40.0f);
        bar.mouseDown (barEvent (bar, down, down));
        bar.mouseDrag (barEvent (bar, down.translated ((float) dx, 0.0f), down));
        if (release)
            bar.mouseUp (barEvent (bar, down.translated ((float) dx, 0.0f), down));
    }

    juce::Component left, right;
    bvnt::PaneResizeBar bar { 1 };
    bvnt::PaneResizingGroup group { 0 };
    int layouts = 0;
};
} // namespace

// The second constructor argument is the gap between items: 4 px here, so stretch starts at 10 +
// 200 + 4 = 214 and other at 214 + 240 + 4 = 458.
TEST (PaneResizingGroup, FixedItemsKeepTheirSizeAndStretchableOnesShareTheRest)
{
    juce::Component fixed, stretch, other;
    bvnt::PaneResizingGroup group (0, 4);
    group.addItem ({ &fixed, 0, noLimit, 200, 1.0f });
    group.addItem ({ &stretch, 0, noLimit, -30, 1.0f });
    group.addItem ({ &other, 0, noLimit, -70, 1.0f });
    group.layOut ({ 10, 5, 1008, 50 });

    // 1008 − 200 − 2 gaps = 800, shared 30 % / 70 % while the panes have no size yet.
    EXPECT_EQ (fixed.getBounds(), juce::Rectangle<int> (10, 5, 200, 50));
    EXPECT_EQ (stretch.getBounds(), juce::Rectangle<int> (214, 5, 240, 50));
    EXPECT_EQ (other.getBounds(), juce::Rectangle<int> (458, 5, 560, 50));

    // Sized now: the next layout shares by weight (1 : 1).
    group.layOut ({ 10, 5, 1008, 50 });
    EXPECT_EQ (stretch.getWidth(), 400);
    EXPECT_EQ (other.getWidth(), 400);
}

// Axis 1 stacks items vertically. The fixed items take 600 px each, and stretch keeps its 10 px
// minimum at y 1200, past the 1000 px area.
TEST (PaneResizingGroup, FixedItemsThatNeedMoreThanTheAreaRunPastItsEnd)
{
    juce::Component a, b, stretch;
    bvnt::PaneResizingGroup group (1);
    group.addItem ({ &a, 0, noLimit, 600, 1.0f });
    group.addItem ({ &b, 0, noLimit, 600, 1.0f });
    group.addItem ({ &stretch, 10, noLimit, -100, 1.0f });
    group.layOut ({ 0, 0, 300, 1000 });

    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, 300, 600));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 600, 300, 600));
    EXPECT_EQ (stretch.getBounds(), juce::Rectangle<int> (0, 1200, 300, 10));
}

TEST (PaneResizingGroup, AShareOutsideItsLimitsKeepsItsSizeAndTheOthersShareAgain)
{
    juce::Component capped, free;
    bvnt::PaneResizingGroup group (0);
    capped.setSize (120, 10);
    // Its 50 % share of 1000 px is above the 150 px maximum, so it keeps its existing 120 px
    // width.
    group.addItem ({ &capped, 0, 150, -50, 1.0f });
    group.addItem ({ &free, 0, noLimit, -50, 1.0f });
    group.layOut ({ 0, 0, 1000, 10 });

    EXPECT_EQ (capped.getBounds(), juce::Rectangle<int> (0, 0, 120, 10));
    EXPECT_EQ (free.getBounds(), juce::Rectangle<int> (120, 0, 1000, 10));
}

TEST (PaneResizingGroup, DraggingABarStopsAtBothPanesLimits)
{
    Row row;
    EXPECT_EQ (row.left.getBounds(), juce::Rectangle<int> (0, 0, 497, 80));
    EXPECT_EQ (row.bar.getBounds(), juce::Rectangle<int> (497, 0, 6, 80));
    EXPECT_EQ (row.right.getBounds(), juce::Rectangle<int> (503, 0, 497, 80));

    // −197 px moves the bar from 497 to 300, and the right pane grows to 1000 − 306 = 694.
    row.dragBarBy (-197);
    EXPECT_EQ (row.left.getWidth(), 300);
    EXPECT_EQ (row.bar.getX(), 300);
    EXPECT_EQ (row.right.getBounds(), juce::Rectangle<int> (306, 0, 694, 80));

    row.dragBarBy (-1000); // past the left pane's minimum
    EXPECT_EQ (row.left.getWidth(), 100);
    EXPECT_EQ (row.bar.getX(), 100);
    EXPECT_EQ (row.right.getBounds(), juce::Rectangle<int> (106, 0, 894, 80));

    // The right pane stops at its 150 px minimum, leaving 1000 − 150 − 6 = 844 for the left.
    row.dragBarBy (2000); // past the right pane's minimum
    EXPECT_EQ (row.left.getWidth(), 844);
    EXPECT_EQ (row.bar.getX(), 844);
    EXPECT_EQ (row.right.getBounds(), juce::Rectangle<int> (850, 0, 150, 80));
}

TEST (PaneResizingGroup, ReleasingABarRescalesTheWeightsSoTheNextLayoutKeepsTheChoice)
{
    Row row;
    const auto layoutsBefore = row.layouts;
    row.dragBarBy (-197, false);
    // Each drag step triggers a layout, but the weights change only on release.
    EXPECT_EQ (row.layouts, layoutsBefore + 1);
    EXPECT_FLOAT_EQ (row.group.getItems()[0].weight, 0.5f); // not until released

    row.bar.mouseUp (barEvent (row.bar, { 0.0f, 40.0f }, { 3.0f, 40.0f }));
    // The new weight is new size × old weight / old size: 300 · 0.5 / 497 ≈ 0.302 on the left and
    // 694 · 0.5 / 497 ≈ 0.698 on the right.
    EXPECT_FLOAT_EQ (row.group.getItems()[0].weight, 300.0f * 0.5f / 497.0f);
    EXPECT_FLOAT_EQ (row.group.getItems()[2].weight, 694.0f * 0.5f / 497.0f);

    row.group.layOut ({ 0, 0, 1000, 80 });
    EXPECT_EQ (row.left.getWidth(), 300);
    EXPECT_EQ (row.right.getWidth(), 694);

    // 1994 px shared 300 : 694 gives 1994 · 300 / 994 ≈ 601.8, rounded to 602, and 1392 for the
    // right pane.
    row.group.layOut ({ 0, 0, 2000, 80 }); // a wider window keeps the proportion
    EXPECT_EQ (row.left.getWidth(), 602);
    EXPECT_EQ (row.right.getWidth(), 1392);
}

TEST (PaneResizingGroup, ABarWithAMissingNeighbourIsIgnored)
{
    auto right = std::make_unique<juce::Component>();
    juce::Component left;
    bvnt::PaneResizeBar bar (1);
    bvnt::PaneResizingGroup group (0);
    group.addItem ({ &left, 0, noLimit, -50, 1.0f });
    group.addItem ({ &bar, 6, 6, 6, 1.0f });
    group.addItem ({ right.get(), 0, noLimit, -50, 1.0f });
    group.layOut ({ 0, 0, 1000, 80 });
    // The right pane is destroyed after layout, so the bar has a missing neighbour.
    right.reset();

    const auto leftBefore = left.getBounds();
    bar.mouseDown (barEvent (bar, { 3.0f, 40.0f }, { 3.0f, 40.0f }));
    bar.mouseDrag (barEvent (bar, { 103.0f, 40.0f }, { 3.0f, 40.0f }));
    EXPECT_EQ (left.getBounds(), leftBefore);
    // 497 + 100 = 597.
    EXPECT_EQ (bar.getX(), 597); // the bar itself still follows the mouse
}

TEST (PaneResizeBar, PaintsInAWindow)
{
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("PaneResizeBar").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");

    struct Filled : juce::Component
    {
        // Fills with a lighter surface colour so the bar stands out in the snapshot.
        void paint (juce::Graphics& g) override { g.fillAll (findColour (AppLookAndFeel::surface1ColourId).brighter (0.6f)); }
    };
    Filled holder;
    holder.setLookAndFeel (&lnf);
    holder.setSize (1000, 80);
    Row row;
    for (auto* c : { &row.left, (juce::Component*) &row.bar, &row.right })
        holder.addAndMakeVisible (c);
    row.dragBarBy (-197);
    EXPECT_EQ (row.bar.getName(), "PaneResizeBar");
    EXPECT_TRUE (testsupport::saveSnapshot (holder, "PaneResizeBar_Row").existsAsFile());
    // Detaches the row's components and the look-and-feel before the locals are destroyed.
    holder.removeAllChildren();
    holder.setLookAndFeel (nullptr);
}
