#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A panel that slides in over one edge of its parent and out again, with a soft shadow on its inner
    edge that doubles as a grip for making it wider or narrower, a title bar, and a press anywhere
    beside it that slides it away. The parent keeps it just outside its edge while it is hidden.
    Message thread only.
*/
class SlidingSidePanel : public juce::Component,
                         public juce::ComponentListener
{
public:
    /** A panel on the left (onLeft) or right edge of its parent, width pixels wide when shown, with a
        header as its title bar. */
    SlidingSidePanel (const juce::String& title, int width, bool onLeft, juce::Component* content = nullptr,
                      bool contentOwned = false);
    ~SlidingSidePanel() override;

    //==============================================================================
    /** Replaces the content; an owned old content is deleted. */
    void setContent (juce::Component* newContent, bool owned);
    juce::Component* getContent() const noexcept { return content; }

    /** Replaces the title bar; keepDismissButton leaves the panel's own dismiss button beside it. */
    void setTitleBar (juce::Component* newTitleBar, bool keepDismissButton, bool owned);
    juce::Component* getTitleBar() const noexcept { return titleBar; }

    /** Slides the panel in or out over 250 ms; nothing without a parent. */
    void showPanel (bool show);
    bool isPanelShowing() const noexcept { return showing; }
    bool isResizing() const noexcept { return resizing; }
    bool isOnLeft() const noexcept { return onLeft; }
    const juce::String& getTitle() const noexcept { return title; }

    /** Where the panel sits inside its parent, shown or hidden. */
    juce::Rectangle<int> getTargetBounds (bool shown) const;
    static juce::Rectangle<int> targetBounds (int parentWidth, int parentHeight, int width, bool onLeft, bool shown) noexcept;

    /** Whether a point in local coordinates lies on the resize grip. */
    bool isOnGrip (juce::Point<int> local) const noexcept;
    /** The width a grip drag of dx pixels gives when the drag began with these bounds and the panel's
        right edge is at right (right-edge panels only). */
    static int draggedWidth (juce::Rectangle<int> boundsAtPress, int right, int dx) noexcept;

    //==============================================================================
    std::function<void()> onMoved;
    std::function<void (bool)> onShownChanged;
    /** The header's dismiss button; when empty the panel slides out by itself. */
    std::function<void()> onDismissClicked;
    /** The header's pin button; when empty nothing happens. */
    std::function<void()> onPinClicked;

    int panelWidth;
    int titleBarHeight = 30;
    static constexpr int shadowWidth = 15;
    static constexpr int gripExtra = 5;
    static constexpr int minDragWidth = 100, maxDragWidth = 550;
    static constexpr int slideMilliseconds = 250;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::ShapeButton& getDismissButton() noexcept { return dismissButton; }
    juce::Rectangle<int> getShadowArea() const noexcept { return shadowArea; }

private:
    /** Presses in other windows (menus, dialogs) are not presses beside the panel. */
    bool isFromOurWindow (const juce::MouseEvent& e) const;
    void setCursor (bool resize);

    juce::String title;
    juce::Component::SafePointer<juce::Component> parent;
    juce::Component* titleBar = nullptr;
    bool titleBarOwned = false;
    juce::Component* content = nullptr;
    bool contentOwned = false;
    juce::Label titleLabel { "titleLabel" };
    juce::ShapeButton dismissButton { "dismissButton", juce::Colour (0xffd3d3d3), juce::Colour (0xffd3d3d3),
                                      juce::Colours::white };
    bool onLeft;
    bool showing = false;
    juce::Rectangle<int> shadowArea;
    juce::Rectangle<int> resizeStart;
    bool resizing = false;
    bool keepDismissButton = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlidingSidePanel)
};
