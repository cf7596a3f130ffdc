/*
 * Overlays the loop controls on a lane. The outer loop region gets two edge tabs and two side
 * spans, and the inner region gets two edge tabs and a labelled centre span. All are placed from
 * the transport's two regions and the view's visible time range. The overlay listens to the
 * transport, the view area and both trainers, and repositions the handles when a region or the
 * visible range changes. A left-button press snapshots both regions and the press time; each drag
 * then writes new regions to the transport, computed from that snapshot. The centre span's badge
 * reports tempo, key or repeat progress.
 */
#include "ui/tracks/LoopPointsMarker.h"

#include <cmath>

namespace
{
constexpr int edgeWidth = 14;

juce::String nearest (double value)
{
    // Rounds to the nearest whole number, so 119.6 becomes "120".
    return juce::String ((juce::int64) std::round (value));
}
} // namespace

// Every handle sends its press and drag here, and Shift held during a drag turns snapping off. All
// handles but the inner span also apply the drag once more at mouse-up, at the release position.
LoopPointsMarker::LoopPointsMarker (TransportModel& transport, BeatsDataModel& beats, juce::Colour innerColour, juce::Colour loopColour,
                                    ViewAreaDataModel& viewArea, PhraseTrainerDataModel& phraseTrainer, KeyTrainerDataModel& keyTrainer,
                                    juce::UndoManager* undoManager)
    : m_innerSpan (innerColour, [this] (auto& h, auto& e) { markerPressed (h, e); },
                   [this] (auto& h, auto& e) { markerDragged (h, e, ! e.mods.isShiftDown()); },
                   [] (auto&, auto&) {}),
      m_startSpan (loopColour, [this] (auto& h, auto& e) { markerPressed (h, e); },
                   [this] (auto& h, auto& e) { markerDragged (h, e, ! e.mods.isShiftDown()); },
                   [this] (auto& h, auto& e) { if (e.mods.isLeftButtonDown()) markerDragged (h, e, ! e.mods.isShiftDown()); }),
      m_endSpan (loopColour, [this] (auto& h, auto& e) { markerPressed (h, e); },
                 [this] (auto& h, auto& e) { markerDragged (h, e, ! e.mods.isShiftDown()); },
                 [this] (auto& h, auto& e) { if (e.mods.isLeftButtonDown()) markerDragged (h, e, ! e.mods.isShiftDown()); }),
      m_loopStart ("S", loopColour, [this] (auto& h, auto& e) { markerPressed (h, e); },
                   [this] (auto& h, auto& e) { markerDragged (h, e, ! e.mods.isShiftDown()); },
                   [this] (auto& h, auto& e) { if (e.mods.isLeftButtonDown()) markerDragged (h, e, ! e.mods.isShiftDown()); }),
      m_loopEnd ("S", loopColour, [this] (auto& h, auto& e) { markerPressed (h, e); },
                 [this] (auto& h, auto& e) { markerDragged (h, e, ! e.mods.isShiftDown()); },
                 [this] (auto& h, auto& e) { if (e.mods.isLeftButtonDown()) markerDragged (h, e, ! e.mods.isShiftDown()); }),
      m_innerStart ("B", innerColour, [this] (auto& h, auto& e) { markerPressed (h, e); },
                    [this] (auto& h, auto& e) { markerDragged (h, e, ! e.mods.isShiftDown()); },
                    [this] (auto& h, auto& e) { if (e.mods.isLeftButtonDown()) markerDragged (h, e, ! e.mods.isShiftDown()); }),
      m_innerEnd ("E", innerColour, [this] (auto& h, auto& e) { markerPressed (h, e); },
                  [this] (auto& h, auto& e) { markerDragged (h, e, ! e.mods.isShiftDown()); },
                  [this] (auto& h, auto& e) { if (e.mods.isLeftButtonDown()) markerDragged (h, e, ! e.mods.isShiftDown()); }),
      m_transport (transport),
      m_beats (beats),
      m_viewArea (viewArea),
      m_phraseTrainer (phraseTrainer),
      m_keyTrainer (keyTrainer),
      m_undoManager (undoManager)
{
    for (auto* handle : std::initializer_list<juce::Component*> { &m_innerSpan, &m_startSpan, &m_endSpan, &m_loopStart,
                                                                  &m_loopEnd, &m_innerStart, &m_innerEnd })
        addAndMakeVisible (handle);

    // The overlay ignores clicks itself while its handles still get them, so clicks between
    // handles reach the lane below.
    setInterceptsMouseClicks (false, true);
    m_transport.addListener (this);
    m_viewArea.addListener (this);
    m_phraseTrainer.addListener (this);
    m_keyTrainer.addListener (this);
}

LoopPointsMarker::~LoopPointsMarker()
{
    m_transport.removeListener (this);
    m_viewArea.removeListener (this);
    m_keyTrainer.removeListener (this);
    m_phraseTrainer.removeListener (this);
}

//==============================================================================
float LoopPointsMarker::timeToX (double t) const
{
    // Maps time linearly across the width. With a visible range of 10–20 s and width 500, t = 12
    // gives 100. Zero width or an empty range gives 0.
    const auto range = m_viewArea.visibleRange.get();

    if (getWidth() <= 0 || range.getLength() <= 0.0)
        return 0.0f;

    return (float) ((t - range.getStart()) * getWidth() / range.getLength());
}

double LoopPointsMarker::timeAtPixel (int pixel) const
{
    const auto range = m_viewArea.visibleRange.get();
    // This is the inverse of timeToX: in the same example, pixel 100 gives 12 s.
    return getWidth() >= 1 ? pixel * range.getLength() / getWidth() + range.getStart() : 0.0;
}

double LoopPointsMarker::timeAt (const juce::MouseEvent& e)
{
    const auto range = m_viewArea.visibleRange.get();
    // Events come from the child handles, so the position is converted into this component's
    // coordinates first.
    const auto x = e.getEventRelativeTo (this).position.x;
    return getWidth() >= 1 ? x * range.getLength() / getWidth() + range.getStart() : 0.0;
}

//==============================================================================
void LoopPointsMarker::resized()
{
    const auto h = getHeight();

    // Edge tabs are fixed at 14 pixels wide and spans keep their x and width; both take the full
    // height. They are then placed again, because pixel positions depend on the new width.
    for (auto* edge : { &m_loopStart, &m_loopEnd, &m_innerStart, &m_innerEnd })
        edge->setBounds (edge->getX(), edge->getY(), edgeWidth, h);

    for (auto* span : { &m_innerSpan, &m_startSpan, &m_endSpan })
        span->setBounds (span->getX(), span->getY(), span->getWidth(), h);

    updateInnerHandles (m_transport.loopInnerRegion.get().getStart(), m_transport.loopInnerRegion.get().getEnd());
    updateLoopHandles (m_transport.loopRegion.get().getStart(), m_transport.loopRegion.get().getEnd());
}

void LoopPointsMarker::setVisible (bool shouldBeVisible)
{
    // visibleRangeChanged skips updates while hidden, so showing the overlay catches the handles
    // up.
    juce::Component::setVisible (shouldBeVisible);

    if (shouldBeVisible)
    {
        updateInnerHandles (m_transport.loopInnerRegion.get().getStart(), m_transport.loopInnerRegion.get().getEnd());
        updateLoopHandles (m_transport.loopRegion.get().getStart(), m_transport.loopRegion.get().getEnd());
    }
}

void LoopPointsMarker::placeEdge (LoopPointMarker& handle, float t)
{
    // The tab is centred on the time's pixel by a translation rather than by moving its bounds. A
    // 14-pixel tab at x 100 is shifted to 93.5.
    handle.setTransform (juce::AffineTransform::translation (timeToX (t) + 0.5f - (float) handle.getWidth() / 2.0f, 0.0f));
}

void LoopPointsMarker::stackInnerEdges()
{
    // Where an inner edge lies on the loop edge, the top strip belongs to the loop handle underneath.
    const auto inner = m_transport.loopInnerRegion.get();
    const auto loop = m_transport.loopRegion.get();
    // Where the edges meet, the inner tab starts 5 pixels down and is 5 pixels shorter; a 40-pixel
    // overlay gives y 5 and height 35.
    const bool startsMeet = std::abs ((double) inner.getStart() - (double) loop.getStart()) < 1e-5;
    const bool endsMeet = std::abs ((double) inner.getEnd() - (double) loop.getEnd()) < 1e-5;
    const auto h = getHeight();

    m_innerStart.setBounds (m_innerStart.getX(), startsMeet ? 5 : 0, m_innerStart.getWidth(), h - (startsMeet ? 5 : 0));
    m_innerEnd.setBounds (m_innerEnd.getX(), endsMeet ? 5 : 0, m_innerEnd.getWidth(), h - (endsMeet ? 5 : 0));
}

void LoopPointsMarker::updateInnerHandles (float start, float end)
{
    placeEdge (m_innerStart, start);
    placeEdge (m_innerEnd, end);

    // The inner span runs between the two edge pixels. If end lies before start, left becomes the
    // end pixel and the width is 0.
    const auto xs = (int) timeToX (start), xe = (int) timeToX (end);
    const auto left = juce::jmin (xe, xs);
    m_innerSpan.setBounds (left, m_innerSpan.getY(), xe - left, m_innerSpan.getHeight());
    stackInnerEdges();
}

void LoopPointsMarker::updateLoopHandles (float start, float end)
{
    placeEdge (m_loopStart, start);
    placeEdge (m_loopEnd, end);

    const auto inner = m_transport.loopInnerRegion.get();
    // The start span runs from the loop start to the inner start, and the end span from the inner
    // end to the loop end. Each becomes zero-width if its edges are reversed.
    const auto i = (int) timeToX (inner.getStart()), s = (int) timeToX (start);
    const auto startLeft = juce::jmin (i, s);
    m_startSpan.setBounds (startLeft, m_startSpan.getY(), i - startLeft, m_startSpan.getHeight());

    const auto j = (int) timeToX (inner.getEnd()), k = (int) timeToX (end);
    const auto endLeft = juce::jmin (k, j);
    m_endSpan.setBounds (endLeft, m_endSpan.getY(), k - endLeft, m_endSpan.getHeight());
    stackInnerEdges();
}

//==============================================================================
void LoopPointsMarker::markerPressed (BaseMarker& handle, const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // Drags are measured from this snapshot, so each event applies the pointer's total travel
    // since the press rather than a running sum.
    m_pressTime = timeAt (e);
    m_dragInner = m_transport.loopInnerRegion.get();
    m_dragLoop = m_transport.loopRegion.get();

    // An inner edge lying within 5e-4 of the matching loop edge at press is linked: dragging it
    // moves that loop edge to the same time.
    if (&handle == &m_innerStart)
        m_linked = std::abs (m_dragInner.getStart() - m_dragLoop.getStart()) < 5e-4f;
    else if (&handle == &m_innerEnd)
        m_linked = std::abs (m_dragInner.getEnd() - m_dragLoop.getEnd()) < 5e-4f;
    else
        m_linked = false;

    // All regions set during this drag go into one undo transaction.
    if (m_undoManager != nullptr)
        m_undoManager->beginNewTransaction ("move looping region");
}

void LoopPointsMarker::markerDragged (BaseMarker& handle, const juce::MouseEvent& e, bool snap)
{
    if (e.mods.isLeftButtonDown())
        dragTo (handle, timeAt (e), snap);
}

void LoopPointsMarker::dragTo (BaseMarker& handle, double t0, bool snap)
{
    // Snapping needs both the Shift-free drag and a beat snapping setting other than None.
    const bool doSnap = snap && m_beats.GetSnapping() != SnappingValue::None;
    const auto snapped = [&] (double t) { return doSnap ? (double) m_beats.Snap ((int) SnappingValue::UseSetting, t, 0.0) : t; };
    const auto px = [this] (double t) { return (int) timeToX (t); };
    auto& inner = m_dragInner;
    auto& loop = m_dragLoop;
    const auto press = m_pressTime;

    if (&handle == &m_innerSpan)
    {
        // The inner region moves to start at the snapshot start plus the pointer's travel since
        // the press.
        m_transport.SetLoopRegionSnapped (doSnap, (float) (inner.getStart() + (t0 - press)), -1.0f);
    }
    else if (&handle == &m_innerStart)
    {
        // The start is kept at or after 0 and, in pixels, before the inner end. A drag past the
        // end lands at the time of the end's pixel.
        auto t = juce::jmax (snapped (t0), 0.0);
        if (px (t) >= px (inner.getEnd()))
            t = timeAtPixel (px (inner.getEnd()));

        // inner refers to m_dragInner, so the snapshot follows the drag. Unlinked, the loop start
        // moves by the same travel from its own snapshot: with a press at 10 s, loop start 8 and
        // the inner start dragged to 11, the loop start goes to 9.
        inner = { (float) t, juce::jmax (inner.getEnd(), (float) t) };
        m_transport.SetLoopInnerRegion (inner, m_undoManager);
        const auto s = (float) (m_linked ? t : snapped (loop.getStart() + (t - press)));
        m_transport.SetLoopRegion (m_undoManager, s, juce::jmax (loop.getEnd(), s));
    }
    else if (&handle == &m_innerEnd)
    {
        // Unlike the start, the end is not clamped at 0; it is only kept at or after the inner
        // start's pixel.
        auto t = snapped (t0);
        if (px (t) < px (inner.getStart()))
            t = timeAtPixel (px (inner.getStart()));

        inner = { juce::jmin (inner.getStart(), (float) t), (float) t };
        m_transport.SetLoopInnerRegion (inner, m_undoManager);
        const auto u = (float) (m_linked ? t : snapped (loop.getEnd() + (t - press)));
        m_transport.SetLoopRegion (m_undoManager, juce::jmin (loop.getStart(), u), u);
    }
    else if (&handle == &m_loopStart)
    {
        // The pixel before clamping decides below whether the inner start is pushed along.
        auto t = juce::jmax (snapped (t0), 0.0);
        const auto p = px (t);
        if (p >= px (loop.getEnd()))
            t = timeAtPixel (px (loop.getEnd()));

        loop = { (float) t, juce::jmax (loop.getEnd(), (float) t) };
        m_transport.SetLoopRegion (m_undoManager, loop.getStart(), loop.getEnd());

        // If the loop start passes the inner start, the inner start moves with it.
        if ((float) p > timeToX (inner.getStart()))
            m_transport.SetLoopInnerRegion ({ (float) t, juce::jmax (inner.getEnd(), (float) t) }, m_undoManager);
    }
    else if (&handle == &m_loopEnd)
    {
        auto t = snapped (t0);
        const auto p = px (t);
        if (px (loop.getStart()) >= p)
            t = timeAtPixel (px (loop.getStart()));

        loop = { juce::jmin (loop.getStart(), (float) t), (float) t };
        m_transport.SetLoopRegion (m_undoManager, loop.getStart(), loop.getEnd());

        // If the loop end passes back over the inner end, the inner end moves with it.
        if ((float) p < timeToX (inner.getEnd()))
            m_transport.SetLoopInnerRegion ({ juce::jmin (inner.getStart(), (float) t), (float) t }, m_undoManager);
    }
}

//==============================================================================
int LoopPointsMarker::countTempoSteps (float a, float b, float d)
{
    // Counts the tempos from a to b in steps of d, treating values within 1 as equal. For a = 80,
    // b = 100 and d = 5, the count is 80, 85, 90, 95, 100, so 5. Equal tempos or a step of 0.001
    // or less give 1, and a count that reaches 1000 returns 999.
    if (std::abs (a - b) < 1.0f || d <= 0.001f)
        return 1;

    int n = 1;

    for (auto c = a;;)
    {
        if (n >= 1000)
            return 999;
        if (std::abs (c - b) < 1.0f)
            return n;

        c = juce::jmin (c + d, b);
        if (std::abs (c - b) < 1.0f)
            c = b;
        ++n;
    }
}

juce::String LoopPointsMarker::makeInfoText() const
{
    const auto& phrase = m_phraseTrainer;
    const auto& key = m_keyTrainer;
    // This gives the passes left, counting the current one and at least 1; a limit of 4 with a
    // counter of 2 gives "3".
    const auto remaining = [] (int limit, int counter) { return juce::String (juce::jmax (1, limit - counter + 1)); };
    const juce::String gap ("    ");

    if (phrase.isEnabled())
    {
        if (phrase.finished)
            return "Finished";

        const auto numRepeats = (int) phrase.m_numRepeats.get();
        const auto steps = countTempoSteps (phrase.m_startBpm.get(), phrase.m_endBpm.get(), phrase.m_incBpm.get());
        const auto songTempo = phrase.getSongTempo();
        // A current tempo of 90 against a song tempo of 120 shows 75%; with no song tempo it shows
        // 0%.
        const auto percent = songTempo > 0.0 ? (float) (phrase.currentTempo * 100.0 / songTempo) : 0.0f;

        // L is the tempo steps minus the current loop, at least 1.
        return "T: " + nearest (phrase.currentTempo) + " (" + nearest (percent) + "%)" + gap
             + "Rpt: " + (numRepeats == 0 ? juce::String ("-") : remaining (numRepeats, phrase.pass)) + gap
             + "L: " + juce::String (juce::jmax (1, steps - m_transport.LooperCurrentLoop.get()));
    }

    if (key.isEnabled())
    {
        if (key.finished)
            return "Finished";

        // The key name comes from the sequence split on spaces or commas. The display key is used
        // when the index falls outside it.
        const auto names = juce::StringArray::fromTokens (key.m_sequence.get(), " ,", "");
        const auto name = juce::isPositiveAndBelow (key.keyIndex, names.size()) ? names[key.keyIndex] : key.getDisplayKey();
        const auto repeatKey = key.m_repeatKey.get(), repeatSequence = key.m_repeatSequence.get();

        // The Seq part is left out when the sequence repeat count is 0, and a key repeat count of
        // 0 shows "-".
        return "Key: " + name + " (" + juce::String (key.keyIndex + 1) + "/" + juce::String ((int) key.getKeys().size()) + ")" + gap
             + "Rpt: " + (repeatKey == 0 ? juce::String ("-") : remaining (repeatKey, key.keyRepeatCount))
             + (repeatSequence == 0 ? juce::String() : gap + "Seq: " + remaining (repeatSequence, key.sequenceRepeatCount));
    }

    // Plain looping with a repeat count shows only the loop count; otherwise the text is empty and
    // no badge is drawn.
    if (const auto repeats = m_transport.LooperNumRepeats.get(); repeats != 0)
        return "L: " + remaining (repeats, m_transport.LooperCurrentLoop.get());

    return {};
}

void LoopPointsMarker::updateInfoText()
{
    // The text area always spans body plus gap, so a gap of 2 while counting only makes the filled
    // body taller. On a 30-pixel span, the body grows from 22 to 26 pixels.
    const bool counting = m_transport.LooperNumRepeats.get() != 0 || m_phraseTrainer.isEnabled() || m_keyTrainer.isEnabled();
    m_innerSpan.setGap (counting ? 2 : 6);
    m_innerSpan.setLabel (makeInfoText());
    m_innerSpan.repaint();
}

//==============================================================================
void LoopPointsMarker::transportTreeLoaded (juce::ValueTree)
{
    // Re-registering is harmless: the list keeps one entry per listener.
    m_transport.addListener (this);
}

void LoopPointsMarker::loopInnerRegionChanged (juce::Range<float> region)
{
    // The side spans end at the inner edges, so the loop handles are placed again too.
    updateInnerHandles (region.getStart(), region.getEnd());
    updateLoopHandles (m_transport.loopRegion.get().getStart(), m_transport.loopRegion.get().getEnd());
    repaint();
}

void LoopPointsMarker::loopRegionChanged (juce::Range<float> region)
{
    updateLoopHandles (region.getStart(), region.getEnd());
    repaint();
}

void LoopPointsMarker::visibleRangeChanged (juce::Range<double>)
{
    // While hidden, nothing is placed; setVisible(true) does it when the overlay is shown.
    if (! isVisible())
        return;

    updateInnerHandles (m_transport.loopInnerRegion.get().getStart(), m_transport.loopInnerRegion.get().getEnd());
    updateLoopHandles (m_transport.loopRegion.get().getStart(), m_transport.loopRegion.get().getEnd());
}
