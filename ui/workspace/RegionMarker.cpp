/*
 * Shows the visible range as a draggable lens over the overview and shades everything outside it.
 * handleDown records the pointer and the visible range, and each drag step turns them into a new
 * visible range through dragRange. The first step also saves the auto-scroll type and switches it
 * off. The saved type returns once the playhead is inside the view after the drag, or on a play
 * state change.
 */
#include "ui/workspace/RegionMarker.h"

#include "ui/look/AppLookAndFeel.h"

#include <cmath>

RegionMarker::RegionMarker (ViewAreaDataModel& viewAreaModel, TransportModel& transportModel)
    : lens (juce::Colour (0xff00ff00), this),
      viewArea (viewAreaModel),
      transport (transportModel)
{
    // The marker itself lets clicks through while its children, the lens parts, take them, so a
    // click beside the lens reaches the strip.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (lens);
    viewArea.addListener (this);
    transport.addListener (this);
}

RegionMarker::~RegionMarker()
{
    viewArea.removeListener (this);
    transport.removeListener (this);
}

void RegionMarker::updateLens (juce::Range<double> range)
{
    const auto total = viewArea.totalRange.get();
    const auto length = total.getLength();
    lensStartX = lensEndX = 0.0f;

    // Times map to x as time × innerWidth / length + margin: with 400 inner pixels and a
    // 200-second song, 50 to 100 seconds lands at 100 and 200 plus margin. Without a song length
    // both ends are 0.
    if (length != 0.0)
    {
        lensStartX = (float) (range.getStart() * innerWidth / length) + (float) margin;
        lensEndX = (float) (range.getEnd() * innerWidth / length) + (float) margin;
    }

    const int h = getHeight() - 1;
    if (lens.leftEdge.getWidth() == 0)
        lens.leftEdge.setSize (margin, h);

    const auto left = juce::Rectangle<int> (0, 0, lens.leftEdge.getWidth(), h);
    const auto centre = juce::Rectangle<int> (left.getRight() - 2, 0, juce::roundToInt (lensEndX - lensStartX) + 1, h);
    const auto right = juce::Rectangle<int> (centre.getRight() - 1, 0, lens.rightEdge.getWidth(), h);

    lens.leftEdge.setBounds (left);
    lens.centre.setBounds (centre);
    lens.rightEdge.setBounds (right);
    lens.setSize (right.getRight(), h);
    // The parts overlap by a pixel or two, and the translation puts the left edge's right side at
    // lensStartX + 1, placing the lens at a fractional x.
    lens.setTransform (juce::AffineTransform::translation (lensStartX + 1.0f - (float) left.getWidth(), 0.0f));
}

std::optional<juce::Range<double>> RegionMarker::dragRange (Handle handle, juce::Range<double> total, int innerWidth,
                                                            juce::Range<double> rangeAtDown, float downX, float mouseX,
                                                            int savedAutoScroll)
{
    const double a = total.getStart(), b = total.getEnd(), L = b - a, W = innerWidth;

    // A strip without width or a song without length maps no pixel to a time.
    if (W <= 0.0 || L <= 0.0)
        return std::nullopt;

    const double s0 = rangeAtDown.getStart(), s1 = rangeAtDown.getEnd();
    const double t = juce::jlimit (a, b, ((double) mouseX - margin) * L / W);
    const double tDown = ((double) downX - margin) * L / W;
    const auto px = [L, W] (double v) { return std::round (v * W / L); };

    double start = s0, end = s1;

    if (handle == Handle::centre)
    {
        // d is the mouse's time offset since the press. The range moves by it, is pinned at 0
        // keeping its length, and is shifted back from the end: 80–95 in a 100-second song moved
        // by 10 becomes 85–100.
        const double d = t + (margin - (double) downX) * L / W;
        start = s0 + d;
        end = s1 + d;

        if (start < 0.0)
        {
            start = 0.0;
            end = juce::jmax (s1 - s0, 0.0);
        }

        end = juce::jmax (end, start);

        if (end > b)
        {
            start = b - end + start;
            end = juce::jmax (b, start);
        }
    }
    else if ((handle == Handle::leftEdge || handle == Handle::rightEdge) && savedAutoScroll == 2)
    {
        // Continuous scrolling keeps the playhead at a fixed place in the view: zoom about the centre.
        const double d = t - tDown;

        // The opposite edge moves the same amount the other way. Once both ends fall on one pixel,
        // the range becomes one pixel about its old centre: with 400 pixels over 200 seconds,
        // 40–60 becomes 49.75–50.25.
        if (handle == Handle::leftEdge)
        {
            start = t;
            end = s1 - d;
        }
        else
        {
            end = t;
            start = s0 - d;
        }

        start = juce::jlimit (a, b, start);
        end = juce::jlimit (a, b, end);

        if (px (start) >= px (end))
        {
            const double c = W * 0.5 * (s0 + s1) / L + margin;
            start = (c - margin - 0.5) * L / W;
            end = (c - margin + 0.5) * L / W;
        }
    }
    else if (handle == Handle::leftEdge)
    {
        start = t;
        end = s1;
        // Each edge stays at least one pixel from the other: with 0.5 seconds per pixel and the
        // end at 60 (pixel 120), dragging the start to 61 sets it to 59.5.
        if (px (t) >= px (s1))
            start = (px (s1) - 1.0) * L / W;
    }
    else if (handle == Handle::rightEdge)
    {
        start = s0;
        end = t;
        if (px (s0) >= px (t))
            end = (px (s0) + 1.0) * L / W;
    }

    return juce::Range<double> (start, juce::jmax (end, start));
}

RegionMarker::Handle RegionMarker::handleOf (const BaseMarker& marker) const
{
    if (&marker == &lens.leftEdge)
        return Handle::leftEdge;
    if (&marker == &lens.rightEdge)
        return Handle::rightEdge;
    if (&marker == &lens.centre)
        return Handle::centre;
    return Handle::other;
}

void RegionMarker::handleDown (BaseMarker&, const juce::MouseEvent& e)
{
    downX = e.getEventRelativeTo (this).position.x;
    rangeAtDown = viewArea.visibleRange.get();
}

void RegionMarker::handleDrag (BaseMarker& handle, const juce::MouseEvent& e)
{
    if (! dragging)
    {
        dragging = true;

        // Only the first drag step saves the type, and only when none is held already.
        // autoScrollSaved is set after None is written, so autoScrollTypeChanged does not keep
        // None as the saved type.
        if (! autoScrollSaved)
        {
            savedAutoScroll = (int) viewArea.autoScrollType.get();
            viewArea.autoScrollType = ViewAreaDataModel::AutoScrollType::None;
            autoScrollSaved = true;
        }
    }

    const auto range = dragRange (handleOf (handle), viewArea.totalRange.get(), innerWidth, rangeAtDown, downX,
                                  e.getEventRelativeTo (this).position.x, savedAutoScroll);
    if (range.has_value())
        viewArea.SetVisibleRange (nullptr, *range);
}

void RegionMarker::handleUp (BaseMarker& handle, const juce::MouseEvent&)
{
    if (handleOf (handle) == Handle::centre)
        handle.setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    if (! dragging)
        return;

    dragging = false;
    const auto visible = viewArea.visibleRange.get();
    const auto time = transport.playheadTime.get();

    // With the playhead outside the view, auto-scroll stays off until playheadTimeChanged sees the
    // playhead enter the view or the play state changes.
    if (autoScrollSaved && time >= visible.getStart() && time < visible.getEnd())
        restoreAutoScroll();
}

void RegionMarker::restoreAutoScroll()
{
    // Cleared first: writing the type back is reported to autoScrollTypeChanged.
    autoScrollSaved = false;
    viewArea.autoScrollType = (ViewAreaDataModel::AutoScrollType) savedAutoScroll;
}

void RegionMarker::paint (juce::Graphics& g)
{
    const auto hasLength = viewArea.totalRange.get().getLength() != 0.0;
    const float x0 = hasLength ? lensStartX - 1.0f : -1.0f;
    const float x1 = hasLength ? lensEndX + 1.0f : 1.0f;
    const float h = (float) getHeight() - 2.0f;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    // The left shade is x0 wide from 0, or empty when x0 is negative. Without a song length, only
    // the part from x 1 onwards is shaded.
    g.fillRect (juce::jmin (x0, 0.0f), 1.0f, juce::jmax (x0, 0.0f), h);
    g.fillRect (x1, 1.0f, juce::jmax ((float) getWidth() - x1, 0.0f), h);
}

void RegionMarker::resized()
{
    innerWidth = juce::jmax (0, getWidth() - 2 * margin);
    updateLens (viewArea.visibleRange.get());
}

void RegionMarker::lookAndFeelChanged()
{
    if (getLookAndFeel().isColourSpecified (AppLookAndFeel::workspaceAccentColourId))
        lens.setLensColour (getLookAndFeel().findColour (AppLookAndFeel::workspaceAccentColourId));
}

void RegionMarker::totalRangeChanged (juce::Range<double>)
{
    // The mapping depends on the song length, so the lens is laid out again for the same visible
    // range.
    updateLens (viewArea.visibleRange.get());
    repaint();
}

void RegionMarker::visibleRangeChanged (juce::Range<double> range)
{
    updateLens (range);
    repaint();
}

void RegionMarker::autoScrollTypeChanged (ViewAreaDataModel::AutoScrollType type)
{
    // A type set while one is held replaces the held value, so restoring writes the latest choice
    // and not the one from before the drag.
    if (autoScrollSaved)
        savedAutoScroll = (int) type;
}

void RegionMarker::playheadTimeChanged (double time)
{
    if (! autoScrollSaved || dragging)
        return;

    const auto visible = viewArea.visibleRange.get();
    if (time >= visible.getStart() && time < visible.getEnd())
        restoreAutoScroll();
}

void RegionMarker::playStateChanged (TransportModel::PlayState)
{
    if (autoScrollSaved && ! dragging)
        restoreAutoScroll();
}
