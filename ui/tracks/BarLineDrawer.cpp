/*
 * Works out and paints the vertical bar, beat and sub-beat lines for the part of the song that is
 * visible. collectLines builds a list of x positions and line kinds from the beat timings, and
 * drawBarLines fills one thin rectangle per line. The lines thin out by the label step and first
 * labelled bar that BarTrack::paintBars last stored, so the results follow the bar lane's latest
 * paint. Repaints come from the view, transport and beats listeners it registers in its
 * constructor and removes in its destructor.
 */
#include "ui/tracks/BarLineDrawer.h"

#include "models/TimeSignatureDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/BarTrack.h"

#include <cmath>

BarLineDrawer::BarLineDrawer (juce::Component& owner, BarTrack* barTrack, ViewAreaDataModel& viewArea,
                              TransportModel& transport, BeatsDataModel& beats)
    : m_owner (owner), m_barTrack (barTrack), m_viewArea (viewArea), m_transport (transport), m_beats (beats)
{
    jassert (m_barTrack != nullptr);
    m_viewArea.addListener (this);
    m_transport.addListener (this);
    m_beats.addListener (this);
}

BarLineDrawer::~BarLineDrawer()
{
    m_viewArea.removeListener (this);
    m_transport.removeListener (this);
    m_beats.removeListener (this);
}

// A snapping change is recorded only while the grid is shown, and the owner repaints only when the
// value actually differs, so a change made with the grid hidden leaves the old value in place.
void BarLineDrawer::snappingChanged (SnappingValue value)
{
    if (m_showGrid == 1 && (int) value != m_snapping)
    {
        m_snapping = (int) value;
        m_owner.repaint();
    }
}

void BarLineDrawer::showGridChanged (bool show)
{
    m_showGrid = show ? 1 : 0;
    m_owner.repaint();
}

// Returns an empty list without timings or a bar track, when the stored first labelled bar lies
// past the list, or when that entry starts at or after the visible end. The x values are scaled to
// the owner's width but not yet shifted by the visible start.
std::vector<BarLineDrawer::Line> BarLineDrawer::collectLines (int width) const
{
    std::vector<Line> lines;
    const auto timings = m_beats.GetBeatTimings();

    if (timings == nullptr || timings->empty() || m_barTrack == nullptr)
        return lines;

    const auto& list = *timings;
    const auto count = (int) list.size();
    const auto i0 = m_barTrack->m_firstLabelledBar;
    const auto step = m_barTrack->m_labelStep;
    const auto range = m_viewArea.visibleRange.get();

    if (i0 >= count)
        return lines;

    const auto first = juce::jlimit (0, count - 1, i0);

    if (list[(size_t) first].time >= range.getEnd())
        return lines;

    // The entry after the start of the bar that holds the visible end.
    int stop = count;
    for (int i = 0; i < count; ++i)
    {
        if (list[(size_t) i].time >= range.getEnd() && std::abs (list[(size_t) i].time - range.getEnd()) >= 1e-5)
        {
            // Steps back to the entry before the first one past the end, then further back to its
            // bar start (beat 1), so that the whole bar holding the visible end is included.
            int s = juce::jmax (0, i - 1);
            while (s > 0 && list[(size_t) s].beat != 1)
                --s;
            stop = s + 1;
            break;
        }
    }

    const auto length = range.getLength();
    const auto x = [&] (double t) { return length > 0.0 ? (float) (width * t / length) : 0.0f; };
    const auto* signatures = m_beats.GetTimeSignatureDataModel();
    const auto signatureAt = [&] (double t) { return signatures != nullptr ? signatures->GetTimeSignatureAt (t) : TimeSignature(); };

    int mode = 2, density = 1;

    if (m_showGrid == 1)
    {
        mode = m_snapping == 1 ? m_autoSnapping : m_snapping;
        const auto sig = signatureAt (list[(size_t) first].time);
        int sub = 1;

        // Mode 3 counts quarter-note beats per bar, b = 4·num/den, and splits the bar into half
        // notes. For 4/4, b = 4 gives sub 2; for 5/4, b = 5 gives floor(2.5 − 5e-5) + 1 = 3.
        if (mode == 3)
        {
            const auto b = sig.denominator > 0 ? 4.0 * sig.numerator / sig.denominator : 0.0;
            sub = b > 0.0 ? (int) std::floor (0.5 * b - 5e-5) + 1 : 1;
        }
        else
        {
            sub = m_beats.GetSnapDivisionsPerBar (sig.numerator, mode);
        }

        // Density doubles and sub halves until one division of the first visible bar is at least
        // 12 px wide. For a 40 px bar with sub 8: 5 px gives density 2 and sub 4, 10 px gives
        // density 4 and sub 2, then 20 px stops the loop, so density ends at 4.
        if (first + 1 < count && sub >= 2)
        {
            const auto span = x (list[(size_t) first + 1].time) - x (list[(size_t) first].time);

            for (;;)
            {
                if (span / (float) sub >= 12.0f)
                    break;
                density *= 2;
                if (sub <= 3)
                    break;
                sub /= 2;
            }
        }
    }

    // Sub-lines appear only when every bar is labelled (step 1). counter starts at step, so the
    // first entry is always drawn and after that every step-th entry.
    const bool subLines = step == 1 && mode >= 2;
    int counter = step;

    for (int i = first; i < stop && list[(size_t) i].time < range.getEnd(); ++i, ++counter)
    {
        if (step != 0 && counter % step != 0)
            continue;

        const auto& e = list[(size_t) i];
        const auto xe = x (e.time);
        lines.push_back ({ xe, Line::bar });

        if (! subLines || m_showGrid != 1 || i + 1 >= count)
            continue;

        const auto sig = signatureAt (e.time);
        const auto b = sig.denominator > 0 ? 4.0 * sig.numerator / sig.denominator : 0.0;
        const auto span = x (list[(size_t) i + 1].time) - xe;

        if (mode == 3)
        {
            int j = 1;
            // Places a line at each even quarter beat (k/b of the bar) and keeps only every
            // density-th one. In 4/4 that gives a single line at mid-bar.
            for (int k = 2; k < b - 1e-4; k += 2, ++j)
                if (j % density == 0)
                    lines.push_back ({ xe + span * (float) k / (float) b + 0.25f, Line::beat });
        }
        else
        {
            const auto n = sig.numerator;
            const auto m = m_beats.GetSnapDivisionsPerBar (n, mode) / density;

            // Each division that lands on a beat is a beat line, and the others are fine lines. In
            // 4/4 with m = 8, m/n = 2, so even j gives beat lines and odd j gives fine lines.
            if (n > 0 && m >= 2)
                for (int j = 1; j < m; ++j)
                    lines.push_back ({ xe + span * (float) j / (float) m + 0.25f,
                                       m <= n || j % juce::jmax (1, m / n) == 0 ? Line::beat : Line::fine });
        }
    }

    return lines;
}

void BarLineDrawer::drawBarLines (juce::Graphics& g)
{
    const auto width = m_owner.getWidth();
    const auto height = (float) m_owner.getHeight();
    const auto lines = collectLines (width);

    if (lines.empty())
        return;

    const auto range = m_viewArea.visibleRange.get();
    // The translation by −shift moves x values measured from time 0 into the owner's coordinates.
    // The colour follows the bar track's current editing mode.
    const auto shift = range.getLength() > 0.0 ? (float) (width * range.getStart() / range.getLength()) : 0.0f;
    const auto baseId = m_barTrack->m_editBarTimes ? (int) AppLookAndFeel::barLineEditTimesColourId
                      : m_barTrack->m_editFixedBpm ? (int) AppLookAndFeel::barLineFixedBpmColourId
                                                   : (int) AppLookAndFeel::barLineColourId;
    const auto base = m_barTrack->findColour (baseId);

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (-shift, 0.0f));

    for (const auto& line : lines)
    {
        if (line.kind == Line::bar)
        {
            g.setColour (base.withAlpha ((juce::uint8) 0xff));
            g.fillRect (line.x, 0.25f, 0.5f, height);
        }
        else
        {
            g.setColour (base.withAlpha ((juce::uint8) (line.kind == Line::beat ? 0xe6 : 0x80)));
            g.fillRect (line.x, 0.0f, 0.5f, height);
        }
    }
}
