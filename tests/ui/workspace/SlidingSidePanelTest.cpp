#include "ui/look/AppLookAndFeel.h"
#include "ui/workspace/SidePanelHeader.h"
#include "ui/workspace/SlidingSidePanel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

/** A right-edge panel 218 pixels wide inside an 800 x 500 parent. */
struct Panel
{
    Panel()
    {
        parent.setSize (800, 500);
        parent.addAndMakeVisible (panel);
        panel.setBounds (panel.getTargetBounds (false));
    }

    ~Panel() { juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false); }

    /** Slides and waits until the slide has ended. */
    void slide (bool show)
    {
        panel.showPanel (show);
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return ! juce::Desktop::getInstance().getAnimator().isAnimating (&panel); }));
    }

    /** A mouse event on the component at its local position, pressed where given (else there). */
    static juce::MouseEvent event (juce::Component& c, juce::Point<float> at, std::optional<juce::Point<float>> pressedAt = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                 now, pressedAt.value_or (at), now, 1, pressedAt.has_value());
    }

    juce::Component parent;
    SlidingSidePanel panel { "Browsers", 218, false };
};

bool hasResizeCursor (juce::Component& c)
{
    return c.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}
} // namespace

TEST (SlidingSidePanel, TargetBoundsOnEitherEdge)
{
    struct Case { int parentWidth, width; bool onLeft, shown; R expected; };
    for (auto c : { Case { 800, 218, false, true, { 582, 0, 218, 500 } },
                    Case { 800, 218, false, false, { 800, 0, 218, 500 } },
                    Case { 150, 218, false, true, { 0, 0, 150, 500 } }, // never wider than the parent
                    Case { 150, 218, false, false, { 150, 0, 218, 500 } },
                    Case { 800, 218, true, true, { 0, 0, 218, 500 } },
                    Case { 800, 218, true, false, { -218, 0, 218, 500 } },
                    Case { 800, -5, false, false, { 800, 0, 0, 500 } } })
        EXPECT_EQ (SlidingSidePanel::targetBounds (c.parentWidth, 500, c.width, c.onLeft, c.shown), c.expected)
            << c.parentWidth << " " << c.width << " " << c.onLeft << " " << c.shown;
}

TEST (SlidingSidePanel, HeaderContentAndShadowAreas)
{
    Panel f;
    auto& p = f.panel;
    juce::Component content;
    p.setContent (&content, false);
    p.setBounds (0, 0, 300, 400);

    EXPECT_EQ (p.getName(), "SidePanel");
    EXPECT_FALSE (p.isOpaque());
    auto* header = dynamic_cast<SidePanelHeader*> (p.getTitleBar());
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->getName(), "SidePanelHeader");
    EXPECT_TRUE (header->isOpaque());
    EXPECT_EQ (header->label.getText(), "Browsers");
    EXPECT_EQ (p.getShadowArea(), R (0, 0, 15, 400));
    EXPECT_EQ (header->getBounds(), R (15, 0, 285, 30));
    EXPECT_EQ (content.getBounds(), R (15, 30, 285, 370));
    EXPECT_TRUE (p.getDismissButton().getBounds().isEmpty());
    EXPECT_TRUE (p.getTitleLabel().getBounds().isEmpty());

    // Inside the header: dismiss at the right with a 10 pixel margin, the pin left of it, the title in the rest.
    EXPECT_EQ (header->dismissIconButton.getBounds(), R (249, 4, 22, 22));
    EXPECT_EQ (header->pinButton.getBounds(), R (217, 2, 26, 26));
    EXPECT_EQ (header->label.getBounds(), R (10, 0, 195, 30));

    // A title bar that keeps the panel's own dismiss button leaves it the 30 pixels by the shadow.
    juce::Component bar;
    p.setTitleBar (&bar, true, false);
    EXPECT_EQ (p.getDismissButton().getBounds(), R (25, 0, 20, 30));
    EXPECT_EQ (bar.getBounds(), R (45, 0, 255, 30));

    // Without a title bar the label takes the title strip less 40 pixels.
    p.setTitleBar (nullptr, false, false);
    EXPECT_EQ (p.getDismissButton().getBounds(), R (25, 0, 20, 30));
    EXPECT_EQ (p.getTitleLabel().getBounds(), R (55, 0, 245, 30));
    EXPECT_EQ (content.getBounds(), R (15, 30, 285, 370));

    // A narrow header keeps every bound non-negative.
    SidePanelHeader narrow (p);
    narrow.setSize (12, 6);
    EXPECT_GE (narrow.label.getWidth(), 0);
    EXPECT_EQ (narrow.dismissIconButton.getWidth(), 0);
    p.setContent (nullptr, false);
}

TEST (SlidingSidePanel, SlidesInAndOutAndFollowsTheParentsSize)
{
    Panel f;
    auto& p = f.panel;
    std::vector<bool> reported;
    p.onShownChanged = [&reported] (bool shown) { reported.push_back (shown); };

    f.slide (true);
    EXPECT_TRUE (p.isPanelShowing());
    EXPECT_TRUE (p.isVisible());
    EXPECT_EQ (p.getBounds(), R (582, 0, 218, 500));

    f.parent.setSize (600, 400);
    EXPECT_EQ (p.getBounds(), R (382, 0, 218, 400));
    f.parent.setSize (150, 400);
    EXPECT_EQ (p.getBounds(), R (0, 0, 150, 400));

    f.parent.setSize (900, 300);
    f.slide (false);
    EXPECT_FALSE (p.isPanelShowing());
    EXPECT_EQ (p.getBounds(), R (900, 0, 218, 300));
    f.parent.setSize (1000, 350);
    EXPECT_EQ (p.getBounds(), R (1000, 0, 218, 350));

    EXPECT_EQ (reported, (std::vector<bool> { true, false }));

    // Without a parent there is nowhere to slide to.
    SlidingSidePanel orphan ("x", 100, false);
    orphan.showPanel (true);
    EXPECT_FALSE (orphan.isPanelShowing());
}

TEST (SlidingSidePanel, PressesBesideSlideItOutOnlyWhileShown)
{
    Panel f;
    auto& p = f.panel;

    p.mouseDown (Panel::event (f.parent, { 10.0f, 10.0f }));
    EXPECT_FALSE (p.isPanelShowing());

    f.slide (true);
    // A press on the panel itself, past the grip, leaves it.
    p.mouseDown (Panel::event (p, { 100.0f, 100.0f }));
    EXPECT_TRUE (p.isPanelShowing());
    EXPECT_FALSE (p.isResizing());

    // A press in another window (a menu, a dialog) is not a press beside the panel.
    juce::Component elsewhere;
    elsewhere.setBounds (0, 0, 100, 100);
    p.mouseDown (Panel::event (elsewhere, { 10.0f, 10.0f }));
    EXPECT_TRUE (p.isPanelShowing());

    p.mouseDown (Panel::event (f.parent, { 10.0f, 480.0f }));
    EXPECT_FALSE (p.isPanelShowing());
}

TEST (SlidingSidePanel, GripShowsTheResizeCursorAndDragsTheWidthWithinLimits)
{
    Panel f;
    auto& p = f.panel;

    // Hidden: no cursor change and no drag.
    p.mouseMove (Panel::event (p, { 5.0f, 50.0f }));
    EXPECT_FALSE (hasResizeCursor (p));
    p.mouseDown (Panel::event (p, { 5.0f, 50.0f }));
    EXPECT_FALSE (p.isResizing());

    f.slide (true);
    struct Hover { float x; bool resize; };
    for (auto h : { Hover { 0.0f, true }, Hover { 19.0f, true }, Hover { 20.0f, false }, Hover { 150.0f, false }, Hover { 5.0f, true } })
    {
        p.mouseMove (Panel::event (p, { h.x, 50.0f }));
        EXPECT_EQ (hasResizeCursor (p), h.resize) << h.x;
    }

    const auto right = p.getRight();
    const juce::Point<float> press { 5.0f, 50.0f };
    p.mouseDown (Panel::event (p, press));
    // The same press again, as the global listener hears it, changes nothing.
    p.mouseDown (Panel::event (p, press));
    ASSERT_TRUE (p.isResizing());

    // Drags as the global listener hears them, from the parent: only the distance from the press counts.
    const auto pressInParent = press + p.getPosition().toFloat();
    struct Drag { float dx; int width; };
    for (auto d : { Drag { -50.0f, 268 }, Drag { -1000.0f, 550 }, Drag { 60.0f, 158 }, Drag { 1000.0f, 100 }, Drag { 0.0f, 218 } })
    {
        p.mouseDrag (Panel::event (f.parent, pressInParent + juce::Point<float> (d.dx, 3.0f), pressInParent));
        EXPECT_EQ (p.getWidth(), d.width) << d.dx;
        EXPECT_EQ (p.panelWidth, d.width) << d.dx;
        EXPECT_EQ (p.getRight(), right) << d.dx;
    }

    p.mouseUp (Panel::event (p, press));
    EXPECT_FALSE (p.isResizing());
    EXPECT_FALSE (hasResizeCursor (p));
}

TEST (SlidingSidePanel, HeaderButtonsPinAndDismiss)
{
    Panel f;
    auto& p = f.panel;
    auto* header = dynamic_cast<SidePanelHeader*> (p.getTitleBar());
    ASSERT_NE (header, nullptr);

    // Unset, the pin does nothing and the dismiss button slides the panel out.
    f.slide (true);
    header->pinButton.triggerClick();
    header->dismissIconButton.triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&p] { return ! p.isPanelShowing(); }));

    int pins = 0, dismissals = 0;
    p.onPinClicked = [&pins] { ++pins; };
    p.onDismissClicked = [&dismissals] { ++dismissals; };
    f.slide (true);
    header->pinButton.triggerClick();
    header->dismissIconButton.triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return pins == 1 && dismissals == 1; }));
    EXPECT_TRUE (p.isPanelShowing());
}

TEST (SlidingSidePanel, Snapshot)
{
    AppLookAndFeel lnf;
    juce::Component parent;
    parent.setLookAndFeel (&lnf);
    parent.setSize (500, 300);
    SlidingSidePanel panel ("Browsers", 260, false);
    juce::Label content ("content", "Side bar");
    panel.setContent (&content, false);
    parent.addAndMakeVisible (panel);
    panel.setBounds (SlidingSidePanel::targetBounds (500, 300, 260, false, true));
    EXPECT_TRUE (testsupport::saveSnapshot (panel, "SlidingSidePanel").existsAsFile());
    panel.setContent (nullptr, false);
    parent.setLookAndFeel (nullptr);
}
