/*
 * Slides a titled panel in from the left or right edge of its parent, and back out, with the
 * desktop animator. It lays out a shadow strip on the edge facing the parent's interior, a title
 * area and the content, and a press on that strip resizes the panel. The panel hears every mouse
 * event of the program so it can notice presses beside it, and it hears its parent's resizes so it
 * can keep to its shown or hidden place; showing records which of the two it is in. Content and
 * title bar may be owned, in which case the panel deletes them when they are replaced or when it
 * is destroyed.
 */
#include "ui/workspace/SlidingSidePanel.h"

#include "ui/workspace/SidePanelHeader.h"

SlidingSidePanel::SlidingSidePanel (const juce::String& titleText, int width, bool leftEdge, juce::Component* initialContent,
                                    bool initialContentOwned)
    : panelWidth (width), title (titleText), onLeft (leftEdge)
{
    setName ("SidePanel");
    // The panel is not opaque because the shadow strip fades to transparent.
    setOpaque (false);

    titleLabel.setText (title, juce::dontSendNotification);
    addAndMakeVisible (titleLabel);
    dismissButton.onClick = [this] { showPanel (false); };
    addAndMakeVisible (dismissButton);

    // Presses beside the panel land on other components; only a global listener hears them.
    juce::Desktop::getInstance().addGlobalMouseListener (this);

    auto header = std::make_unique<SidePanelHeader> (*this);
    header->pinButton.onClick = [this]
    {
        if (onPinClicked)
            onPinClicked();
    };
    header->dismissIconButton.onClick = [this]
    {
        if (onDismissClicked)
            onDismissClicked();
        else
            showPanel (false);
    };
    // The header is owned and the panel's own dismiss button is hidden; the header's buttons call
    // the hooks set above.
    setTitleBar (header.release(), false, true);

    if (initialContent != nullptr)
        setContent (initialContent, initialContentOwned);
}

SlidingSidePanel::~SlidingSidePanel()
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    if (parent != nullptr)
        parent->removeComponentListener (this);

    // Owned content and title bar are deleted here, before the member label and button are
    // destroyed.
    setContent (nullptr, false);
    setTitleBar (nullptr, false, false);
}

//==============================================================================
void SlidingSidePanel::setContent (juce::Component* newContent, bool owned)
{
    // Passing the current content again only changes who owns it.
    if (newContent == content)
    {
        contentOwned = owned;
        return;
    }

    if (content != nullptr)
    {
        removeChildComponent (content);
        if (contentOwned)
            delete content;
    }

    content = newContent;
    contentOwned = owned;
    if (content != nullptr)
        addAndMakeVisible (content);
    resized();
}

void SlidingSidePanel::setTitleBar (juce::Component* newTitleBar, bool keepDismiss, bool owned)
{
    if (newTitleBar != titleBar)
    {
        if (titleBar != nullptr)
        {
            removeChildComponent (titleBar);
            if (titleBarOwned)
                delete titleBar;
        }

        titleBar = newTitleBar;
        if (titleBar != nullptr)
            addAndMakeVisible (titleBar);
    }

    // Ownership and the dismiss flag are updated even when the title bar is the same one.
    titleBarOwned = owned;
    keepDismissButton = keepDismiss;
    resized();
}

//==============================================================================
juce::Rectangle<int> SlidingSidePanel::targetBounds (int parentWidth, int parentHeight, int width, bool leftEdge, bool shown) noexcept
{
    // Parent 800 x 600, width 300, right edge: shown gives (500, 0, 300, 600) and hidden gives
    // (800, 0, 300, 600), just past the parent's edge. A shown width is capped at the parent's.
    if (shown)
    {
        const auto w = juce::jmin (parentWidth, width);
        return { leftEdge ? 0 : parentWidth - w, 0, w, parentHeight };
    }

    const auto w = juce::jmax (width, 0);
    return { leftEdge ? -width : parentWidth, 0, w, parentHeight };
}

juce::Rectangle<int> SlidingSidePanel::getTargetBounds (bool shown) const
{
    if (parent == nullptr)
        return getBounds();
    return targetBounds (parent->getWidth(), parent->getHeight(), panelWidth, onLeft, shown);
}

void SlidingSidePanel::showPanel (bool show)
{
    if (parent == nullptr)
        return;

    // showing changes and onShownChanged fires when the slide starts, not when it ends; the slide
    // decelerates to a stop.
    showing = show;
    juce::Desktop::getInstance().getAnimator().animateComponent (this, getTargetBounds (show), 1.0f, slideMilliseconds, true,
                                                                 1.0, 0.0);
    if (onShownChanged)
        onShownChanged (showing);
}

//==============================================================================
bool SlidingSidePanel::isOnGrip (juce::Point<int> local) const noexcept
{
    // The grip is the 15-pixel shadow plus 5: x 0 to 19 on a 300-wide right-edge panel, and x 281
    // to 300 on a left-edge one.
    const auto grip = shadowWidth + gripExtra;
    return onLeft ? (local.x <= getWidth() && local.x > getWidth() - grip) : (local.x >= 0 && local.x < grip);
}

int SlidingSidePanel::draggedWidth (juce::Rectangle<int> boundsAtPress, int right, int dx) noexcept
{
    // Start x 500, right 800 and dx -50 give 350; the result is held between 100 and 550.
    return juce::jlimit (minDragWidth, maxDragWidth, right - (boundsAtPress.getX() + dx));
}

bool SlidingSidePanel::isFromOurWindow (const juce::MouseEvent& e) const
{
    return e.eventComponent != nullptr && e.eventComponent->getTopLevelComponent() == getTopLevelComponent();
}

void SlidingSidePanel::setCursor (bool resize)
{
    setMouseCursor (resize ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

// The handlers below hear every mouse event of the program, and those on the panel itself twice (as
// its own and as the global listener's), so each of them must give the same result when repeated.
void SlidingSidePanel::mouseMove (const juce::MouseEvent& e)
{
    if (! showing)
        return;
    // The position is taken relative to the panel because the event may belong to any component.
    setCursor (isOnGrip (e.getEventRelativeTo (this).getPosition()));
}

void SlidingSidePanel::mouseDown (const juce::MouseEvent& e)
{
    if (! showing || parent == nullptr || ! isFromOurWindow (e))
        return;

    const auto local = e.getEventRelativeTo (this).getPosition();
    // Only the horizontal position decides: a press past the inner edge, on the parent's side,
    // slides the panel away whatever its height.
    const auto beside = onLeft ? local.x >= getWidth() : local.x < 0;
    if (beside)
    {
        showPanel (false);
        return;
    }

    if (isOnGrip (local))
    {
        // The first of the repeated presses records the bounds the drag starts from.
        if (! resizing)
            resizeStart = getBounds();
        resizing = true;
    }
}

void SlidingSidePanel::mouseDrag (const juce::MouseEvent& e)
{
    if (! resizing)
        return;

    // dx is measured from the press in screen pixels, so the panel's own movement does not feed
    // back into it.
    const auto dx = juce::roundToInt (e.getScreenPosition().x - e.getMouseDownScreenPosition().x);
    if (onLeft)
    {
        // A left-edge panel's right edge follows the mouse, and its width never goes below zero.
        const auto right = resizeStart.getRight() + dx;
        setBounds (getX(), getY(), juce::jmax (0, right - getX()), getHeight());
        return;
    }

    // A right-edge panel keeps its right edge and grows leftward; panelWidth is stored so later
    // slides use the new width.
    const auto right = getRight();
    panelWidth = draggedWidth (resizeStart, right, dx);
    setBounds (right - panelWidth, getY(), panelWidth, getHeight());
}

void SlidingSidePanel::mouseUp (const juce::MouseEvent&)
{
    if (! resizing)
        return;
    resizing = false;
    setCursor (false);
}

//==============================================================================
void SlidingSidePanel::parentHierarchyChanged()
{
    // The parent is tracked so that its resizes reach componentMovedOrResized, and the listener
    // follows the panel when it is re-parented.
    auto* newParent = getParentComponent();
    if (newParent == parent.getComponent())
        return;

    if (parent != nullptr)
        parent->removeComponentListener (this);
    parent = newParent;
    if (parent != nullptr)
        parent->addComponentListener (this);
}

void SlidingSidePanel::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized || &component != parent.getComponent())
        return;

    // A slide under way would end at the old size; it jumps to the end and the panel to its place.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, true);
    // For example, a hidden right-edge panel in a parent widened to 1000 lands at x 1000.
    setBounds (getTargetBounds (showing));
}

void SlidingSidePanel::moved()
{
    if (onMoved)
        onMoved();
}

//==============================================================================
void SlidingSidePanel::paint (juce::Graphics& g)
{
    const auto shadow = findColour (juce::SidePanel::shadowBaseColour);
    const auto bodySide = (float) (onLeft ? shadowArea.getX() : shadowArea.getRight());
    const auto outerSide = (float) (onLeft ? shadowArea.getRight() : shadowArea.getX());
    const auto top = (float) shadowArea.getY();

    // The gradient runs across the strip from partly opaque at the body side to fully transparent
    // at the outer side.
    g.setGradientFill (juce::ColourGradient (shadow.withAlpha ((juce::uint8) 0xb2), bodySide, top,
                                             shadow.withAlpha ((juce::uint8) 0), outerSide, top, false));
    g.fillRect (shadowArea);

    // The background fills everything except the strip, so the strip stays see-through.
    g.excludeClipRegion (shadowArea);
    g.fillAll (findColour (juce::SidePanel::backgroundColour));
}

void SlidingSidePanel::resized()
{
    auto bounds = getLocalBounds();
    const auto strip = juce::jmin (bounds.getWidth(), shadowWidth);
    // The shadow goes on the edge facing the parent's interior, and the title strip is taken from
    // the top of what remains.
    shadowArea = onLeft ? bounds.removeFromRight (strip) : bounds.removeFromLeft (strip);
    const auto titleArea = bounds.removeFromTop (juce::jmin (bounds.getHeight(), titleBarHeight));

    // The dismiss button sits at the title strip's end nearest the shadow, 10 pixels away from it.
    const auto placeDismissButton = [this] (juce::Rectangle<int> area)
    {
        // area is a copy, so the slot is cut from it and the rest is returned for a title bar.
        const auto slot = onLeft ? area.removeFromRight (juce::jmin (30, area.getWidth()))
                                 : area.removeFromLeft (juce::jmin (30, area.getWidth()));
        dismissButton.setBounds (onLeft ? slot.withTrimmedRight (10) : slot.withTrimmedLeft (10));
        return area;
    };

    if (titleBar != nullptr)
    {
        // A title bar replaces the built-in label, which gets empty bounds.
        titleLabel.setBounds ({});
        if (keepDismissButton)
            titleBar->setBounds (placeDismissButton (titleArea));
        else
        {
            dismissButton.setBounds ({});
            titleBar->setBounds (titleArea);
        }
    }
    else
    {
        placeDismissButton (titleArea);
        // Right-edge example at 300 x 600: shadow (0, 0, 15, 600), title strip (15, 0, 285, 30),
        // dismiss button (25, 0, 20, 30), and the label from x 55.
        titleLabel.setBounds (onLeft ? titleArea.withTrimmedRight (40) : titleArea.withTrimmedLeft (40));
    }

    if (content != nullptr)
        content->setBounds (bounds);
}
