/*
 * Maps song time to whole-song pixels (time × width / visible length) and paints the selection,
 * loop band, last-start line and playhead in that space by shifting the graphics context left by
 * the view start. The drag line is painted after that shift is undone, so it stays in overlay
 * pixels. The three model listeners move the lines and repaint only the bands a line leaves and
 * enters. Each repaint request is recorded in m_repaintedAreas. resized fixes both lines' vertical
 * extent below the bar lane, then re-places the playhead.
 */
#include "ui/workspace/waveOverlay.h"

#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/LaneScaleFactor.h"

waveOverlay::waveOverlay (ViewAreaDataModel* viewArea, TransportModel* transport, BarTrack* barTrack)
    : m_viewArea (viewArea),
      m_transport (transport),
      m_barTrack (barTrack)
{
    setName ("waveOverlay");
    // Neither the overlay nor its children take clicks, so mouse events reach the lanes beneath.
    setInterceptsMouseClicks (false, false);
    m_showLoop = m_transport->isLooping.get();
    m_playheadLine.bounds.setWidth (2.0f);
    m_dragLine.bounds.setWidth (2.0f);

    // The destructor removes these listeners in reverse order, so all three models must still
    // exist when the overlay is destroyed.
    m_viewArea->addListener (this);
    m_transport->addListener (this);
    m_barTrack->addListener (this);
}

waveOverlay::~waveOverlay()
{
    m_barTrack->removeListener (this);
    m_transport->removeListener (this);
    m_viewArea->removeListener (this);
}

double waveOverlay::wholeSongX (double time) const
{
    const auto width = getWidth();
    const auto length = m_viewArea->visibleRange.get().getLength();
    // With no width or an empty visible range there is no division, and every time maps to 0.
    if (width < 1 || length <= 0.0)
        return 0.0;
    return time * width / length;
}

int waveOverlay::barLaneHeight() const
{
    return m_barTrack->getHeight();
}

//==============================================================================
void waveOverlay::repaintArea (juce::Rectangle<int> area)
{
    area = area.getIntersection (getLocalBounds());
    // A band clipped to nothing, such as a line scrolled out of view, is neither repainted nor
    // recorded.
    if (area.isEmpty())
        return;
    m_repaintedAreas.push_back (area);
    repaint (area);
}

void waveOverlay::repaintAll()
{
    m_repaintedAreas.push_back (getLocalBounds());
    repaint();
}

juce::Rectangle<int> waveOverlay::playheadArea (double x) const
{
    const auto p = viewStartX();
    const auto& r = m_playheadLine.bounds;
    // Subtracting the view start turns whole-song x into overlay x, with 3 px padding for the
    // wider shadow. Example: x 200.4 and view start 100 give round(199.9) = 200, left 97 and right
    // 105.
    const auto left = juce::roundToInt (x - 0.5) - 3 - p;
    const auto right = juce::roundToInt (x - 0.5) + (double) r.getWidth() + 3 - p;
    const auto top = juce::roundToInt (r.getY()) - 1;
    const auto bottom = juce::roundToInt (r.getY()) + juce::roundToInt (r.getHeight()) + 1;
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (left), top, (int) std::ceil (right), bottom)
        .getIntersection (getLocalBounds());
}

juce::Rectangle<int> waveOverlay::dragLineArea() const
{
    return m_dragLine.bounds.getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds());
}

void waveOverlay::movePlayheadLine (double x)
{
    // The position starts at -1, so the first move always repaints unless x is exactly -1.
    if (x == m_playheadLine.position)
        return;

    // The old band is taken from the stored x before it is overwritten, then the new band is
    // repainted.
    repaintArea (playheadArea (m_playheadLine.bounds.getX()));
    m_playheadLine.bounds.setX ((float) x);
    m_playheadLine.position = x;
    repaintArea (playheadArea (x));
}

void waveOverlay::moveDragLine (double x)
{
    if (x == m_dragLine.position)
        return;

    repaintArea (dragLineArea());
    m_dragLine.bounds.setX ((float) x);
    m_dragLine.position = x;
    repaintArea (dragLineArea());
}

//==============================================================================
void waveOverlay::paint (juce::Graphics& g)
{
    const auto w = (double) getWidth();
    const auto h = getHeight();
    const auto p = viewStartX();
    const auto px = [this] (double t) { return (float) wholeSongX (t); };

    g.saveState();
    // From here until restoreState, whole-song pixels land on overlay pixels.
    g.addTransform (juce::AffineTransform::translation ((float) -p, 0.0f));

    const auto selection = m_transport->selectedRange.get();
    if (! selection.isEmpty())
    {
        const auto xa = px (selection.getStart()), xb = px (selection.getEnd());
        const auto left = juce::jmin (xa, xb);
        g.setColour (findColour (AppLookAndFeel::waveOverlayColourId).withAlpha ((juce::uint8) 0x80));
        g.fillRect (left, 2.0f, xb - left, (float) juce::jmax (h - 4, 0));
    }

    if (m_showLoop)
    {
        const auto barH = barLaneHeight();
        // The loop band starts one pixel above the bar lane's bottom, capped at the overlay
        // height.
        const auto y = (float) juce::jmin (barH - 1, h);
        const auto bandH = (float) h - y;
        const auto outer = m_transport->loopRegion.get(), inner = m_transport->loopInnerRegion.get();
        const auto X0 = px (outer.getStart()), X1 = px (outer.getEnd());
        const auto x0 = px (inner.getStart()), x1 = px (inner.getEnd());
        const auto pf = (float) p;

        g.setColour (findColour (AppLookAndFeel::waveOverlayShadeColourId));
        // In translated space pf is the overlay's left edge, so this shades from there to the loop
        // start. The next fill runs from past the loop end to the right edge. Widths clamp at zero
        // when an edge is off-screen.
        g.fillRect (juce::jmin (pf, X0), y, juce::jmax (X0 - pf, 0.0f), bandH);
        g.fillRect (X1 + 1.0f, y, juce::jmax ((float) w + pf - (X1 + 1.0f), 0.0f), bandH);

        g.setColour (findColour (AppLookAndFeel::loopRegionDarkColourId).darker (0.4f).withAlpha ((juce::uint8) 0x66));
        // The darker fill is drawn only where the outer and inner edges differ.
        if (X0 != x0)
            g.fillRect (X0, y, juce::jmax (x0 - X0, 0.0f), bandH);
        if (X1 != x1)
            g.fillRect (juce::jmin (X1, x1 + 1.0f), y, juce::jmax (X1 - x1 - 1.0f, 0.0f), bandH);

        // Edge lines start halfway down the bar lane plus 4, truncated: a 35 px lane gives 21.
        const auto lineY = (float) (int) (barH * 0.5 + 4);
        const auto lineH = (float) h - lineY;
        g.setColour (findColour (AppLookAndFeel::loopRegionDarkColourId));
        g.fillRect (X0, lineY, 1.0f, lineH);
        g.fillRect (X1, lineY, 1.0f, lineH);
        g.setColour (findColour (AppLookAndFeel::loopRegionColourId));
        g.fillRect (x0, lineY, 1.0f, lineH);
        g.fillRect (x1, lineY, 1.0f, lineH);
    }

    const auto playhead = findColour (AppLookAndFeel::playheadColourId);
    const auto startX = (float) wholeSongX (m_lastStartTime) + 1.0f;
    const juce::Line<float> start (startX, 0.0f, startX, (float) h);
    // The line spans the full height, so it is skipped only when the overlay is under 0.1 px tall.
    if (start.getLength() >= 0.1f)
    {
        const float dashes[] = { 5.0f, 4.0f };
        g.setColour (playhead.withAlpha ((juce::uint8) 0xcc));
        g.drawDashedLine (start, dashes, 2, 1.0f);
    }

    const auto& r = m_playheadLine.bounds;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
    // A 3 px shadow starts half a pixel left of the 2 px playhead.
    g.fillRect (r.getX() - 0.5f, r.getY(), 3.0f, r.getHeight());
    g.setColour (playhead);
    g.fillRect (r);

    g.restoreState();

    if (m_dragLine.visible)
    {
        g.setColour (findColour (AppLookAndFeel::dragReferenceLineColourId));
        g.fillRect (m_dragLine.bounds);
    }
}

void waveOverlay::resized()
{
    auto barH = barLaneHeight();
    // A bar lane that has no height yet falls back to 35 px times the lane scale factor.
    if (barH == 0)
        barH = (int) (35.0f * getLaneScaleFactor());

    // Example: height 300 and a 35 px lane give top 36, bottom 299 and a line height of 263. The
    // jmin keeps top from passing bottom.
    const auto bottom = juce::jmax (getHeight() - 2, 0) + 1;
    const auto top = juce::jmin (barH + 1, bottom);
    for (auto* line : { &m_playheadLine, &m_dragLine })
    {
        line->bounds.setY ((float) top);
        line->bounds.setHeight ((float) (bottom - top));
    }

    // A new width changes every whole-song x, so the playhead is re-placed.
    movePlayheadLine (wholeSongX (m_transport->playheadTime.get()));
}

//==============================================================================
void waveOverlay::playheadTimeChanged (double time)
{
    movePlayheadLine (wholeSongX (time));
}

void waveOverlay::lastPlayheadStartTimeChanged (double time)
{
    // Computes overlay x directly from the view start, inside a 5 px strip centred on it.
    const auto strip = [this] (double t)
    {
        const auto range = m_viewArea->visibleRange.get();
        const auto x = range.getLength() > 0.0 ? juce::roundToInt ((t - range.getStart()) * getWidth() / range.getLength()) : 0;
        return juce::Rectangle<int> (x - 2, 0, 5, getHeight());
    };

    repaintArea (strip (m_lastStartTime));
    m_lastStartTime = time;
    repaintArea (strip (time));
}

void waveOverlay::loopingChanged (bool isLooping)
{
    if (isLooping == m_showLoop)
        return;
    m_showLoop = isLooping;
    repaintAll();
}

void waveOverlay::visibleRangeChanged (juce::Range<double>)
{
    // Both the playhead's whole-song x and the view start change, so everything repaints.
    movePlayheadLine (wholeSongX (m_transport->playheadTime.get()));
    repaintAll();
}

void waveOverlay::dragReferenceChanged (int visible, double seconds)
{
    // Only a change of visibility repaints here; movement repaints through moveDragLine.
    if ((visible != 0) != m_dragLine.visible)
    {
        m_dragLine.visible = visible != 0;
        repaintArea (dragLineArea());
    }

    const auto range = m_viewArea->visibleRange.get();
    // Unlike the playhead, the drag line is placed in overlay pixels relative to the view start.
    const auto x = range.getLength() > 0.0 ? (seconds - range.getStart()) * getWidth() / range.getLength() : 0.0;
    moveDragLine (x);
}
