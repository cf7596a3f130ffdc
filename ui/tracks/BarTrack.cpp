/*
 * Draws the timeline lane above the waveform: bar numbers with beat lines and ticks over the
 * visible range when beat timings exist, otherwise a seconds ruler, or a minutes ruler until any
 * beat timings have been reported, with a loop-region marker and a playhead as child components.
 * Mouse input seeks the playhead, drags out a selection in the top strip that becomes the loop
 * region, and in the two editing modes drags bar lines, previewing each move on the beats model
 * without undo and replaying the net change as one named undo transaction on mouse-up. The context
 * menu and four application commands halve or double the BPM, shift beats, add or delete bars,
 * open the loop-region bar editor and export a beats text file. paintBars stores the first
 * labelled bar and the label step that BarLineDrawer reads, so those values follow the latest
 * paint. The lane listens to the view area, transport and beats models from construction to
 * destruction.
 */
#include "ui/tracks/BarTrack.h"

#include "app/TheApp.h"
#include "jobs/Analyzers.h"
#include "models/TimeSignatureDataModel.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/BarEditorInLoopRegion.h"
#include "ui/workspace/WaveformWorkArea.h"

#include <cmath>

namespace
{
// Gives each lane a distinct progress-monitor name ("Bars 1", "Bars 2", ...). It is incremented
// once per construction and shared by all lanes.
int nextInstanceNumber = 1;
// Shared by all lanes: the export dialog opens at the last path a write was attempted to, and it
// is set before the write runs.
juce::String lastBeatsExportPath;

// Throws a string literal when there is no application object; otherwise it dereferences whatever
// the model store returns for the name.
template <typename Model>
Model& lookUpModel (const char* name)
{
    auto* app = TheApp::getApp();

    if (app == nullptr)
        throw "DataModelStore::Get: data model name was not found.";

    return *app->m_models.Get<Model> (name);
}

} // namespace

// Draws a 32×32 cursor with its hotspot at the centre. Kind 0 is a box (move all), 1 is dotted
// lines beside a box (stretch), 2 is a vertical bar (move one bar), and any other kind is a
// down-pointing triangle with the arrows lowered to y 20 (range strip).
juce::MouseCursor BarTrack::makeLaneCursor (int kind)
{
    juce::Image image (juce::Image::ARGB, 32, 32, true);
    juce::Graphics g (image);
    // Each arrow pair is stroked in white and then filled in black, so it stays visible on both
    // light and dark backgrounds.
    const auto arrows = [&g] (float y)
    {
        juce::Path p;
        p.addArrow ({ 13.0f, y, 2.0f, y }, 2.0f, 8.0f, 6.0f);
        p.addArrow ({ 19.0f, y, 30.0f, y }, 2.0f, 8.0f, 6.0f);
        g.setColour (juce::Colours::white);
        g.strokePath (p, juce::PathStrokeType (2.5f));
        g.setColour (juce::Colours::black);
        g.fillPath (p);
    };

    switch (kind)
    {
        case 0:
            g.setColour (juce::Colours::black);
            g.drawRect (1, 8, 30, 16, 1);
            arrows (16.0f);
            break;
        case 1:
            g.setColour (juce::Colours::black);
            for (int x = 2; x < 14; x += 3)
                g.fillRect (x, 8, 1, 1);
            g.drawRect (16, 8, 14, 16, 1);
            arrows (16.0f);
            break;
        case 2:
            g.setColour (juce::Colours::black);
            g.fillRect (15, 2, 2, 28);
            arrows (16.0f);
            break;
        default:
        {
            juce::Path marker;
            marker.addTriangle (10.0f, 2.0f, 22.0f, 2.0f, 16.0f, 12.0f);
            g.setColour (juce::Colours::black);
            g.fillPath (marker);
            arrows (20.0f);
            break;
        }
    }

    return { image, 16, 16 };
}

// The loop marker needs the PhraseTrainer and KeyTrainer models, so constructing a lane with no
// application object throws from lookUpModel.
BarTrack::BarTrack (ViewAreaDataModel& viewArea, TransportModel& transport, BeatsDataModel& beats)
    : ProgressMonitorSite ("Bars " + std::to_string (nextInstanceNumber++), "Analyzing Beats:", this,
                           ProgressMonitorSite::applicationPool()),
      m_loopMarker (transport, beats, findColour (AppLookAndFeel::loopRegionColourId),
                    findColour (AppLookAndFeel::loopRegionDarkColourId), viewArea,
                    lookUpModel<PhraseTrainerDataModel> ("PhraseTrainer"), lookUpModel<KeyTrainerDataModel> ("KeyTrainer")),
      m_playhead (transport, *this),
      m_viewArea (viewArea),
      m_transport (transport),
      m_beats (beats),
      m_moveAllCursor (makeLaneCursor (0)),
      m_stretchCursor (makeLaneCursor (1)),
      m_moveBarCursor (makeLaneCursor (2)),
      m_rangeCursor (makeLaneCursor (3))
{
    m_viewArea.addListener (this);
    m_transport.addListener (this);
    m_beats.addListener (this);

    // The loop marker stays hidden until looping starts, and loopingChanged keeps it in step.
    // Always-on-top keeps it above the playhead sibling.
    addChildComponent (m_loopMarker);
    m_loopMarker.setAlwaysOnTop (true);
    m_loopMarker.setVisible (m_transport.isLooping.get());

    addAndMakeVisible (m_playhead);
    m_playhead.moveTo (m_transport.playheadTime.get());

    // m_beatsKnown chooses the minutes ruler while it is 0. It becomes 1 here or on any later
    // timings notification, and never goes back to 0.
    if (m_beats.HasBeats())
        m_beatsKnown = 1;

    // Focus is needed so that Escape reaches keyPressed and can cancel a selection drag.
    setWantsKeyboardFocus (true);

    // Registers the lane as the target of the halve, double and shift commands, so their menu
    // items and shortcuts reach getCommandInfo and perform.
    if (auto* app = TheApp::getApp())
        app->m_commandManager.registerAllCommandsForTarget (this);
}

BarTrack::~BarTrack()
{
    // The active work area is told about the deletion before the model listeners are removed.
    if (auto* workArea = WaveformWorkArea::getActive())
        workArea->trackDeleted (this);
    m_viewArea.removeListener (this);
    m_transport.removeListener (this);
    m_beats.removeListener (this);
}

//==============================================================================
void BarTrack::setDragReferenceVisible (int visible)
{
    // Listeners always receive both the visibility and the time, even when only one of them
    // changed or nothing changed.
    m_dragReferenceVisible = visible;
    m_listeners.call ([this] (Listener& l) { l.dragReferenceChanged (m_dragReferenceVisible, m_dragReferenceTime); });
}

void BarTrack::setDragReferenceTime (double seconds)
{
    m_dragReferenceTime = seconds;
    m_listeners.call ([this] (Listener& l) { l.dragReferenceChanged (m_dragReferenceVisible, m_dragReferenceTime); });
}

// Does nothing without a loaded source. Snapping uses the beats model's current setting, and the
// playhead is clamped at 0.
void BarTrack::seekTo (bool snap, double t)
{
    if (m_transport.playState.get() == TransportModel::PlayState::NoSource)
        return;

    if (snap)
        t = m_beats.Snap ((int) SnappingValue::UseSetting, t, 0.0);

    m_transport.SetPlayheadTime (false, juce::jmax (0.0, t));
    m_transport.lastPlayheadStartTime = t;
}

//==============================================================================
void BarTrack::showGauge (std::shared_ptr<GuiAttachment> gauge)
{
    // While analysis progress is shown, the lane is disabled and fixed-BPM editing is left,
    // because the timings are about to be replaced.
    ProgressMonitorSite::showGauge (std::move (gauge));
    setEnabled (false);
    leaveFixedBpmEditing();
}

// Clears the drag range, the grab flag and the pre-drag snapshot, then asks the beats model to
// notify its listeners so views redraw without the editing-mode colour.
void BarTrack::leaveFixedBpmEditing()
{
    m_editFixedBpm = false;
    m_dragRange = { -1, -1 };
    m_nearBarLine = false;
    m_fixedBpmSnapshot.reset();
    repaint();
    m_beats.NotifyBeatsChanged();
}

void BarTrack::hideGauge (std::shared_ptr<GuiAttachment> gauge)
{
    ProgressMonitorSite::hideGauge (std::move (gauge));
    // Enabled again here: nobody else is bound to do it once the analysis is over.
    setEnabled (true);
    repaint();
    m_beats.NotifyBeatsChanged();
}

//==============================================================================
int BarTrack::labelStepForBarWidth (double barPx)
{
    // Returns the smallest power of two that makes labelled bars at least 30 px apart. At 8 px per
    // bar, log2(3.75) rounds up to 2, giving a step of 4 (32 px). At 30 px or wider, or with a
    // non-positive or NaN width, the step is 1.
    if (! (barPx > 0.0))
        return 1;

    const auto step = (int) std::pow (2.0, juce::jmax (0.0, std::ceil (std::log2 (30.0 / barPx))));
    return step < 2 ? 1 : step;
}

// Picks a power of ten of seconds per label so that labels are at least 40 px apart (0.025 labels
// per pixel). For 120 s over 800 px, 6 s per 40 px rounds up to 10 s.
double BarTrack::minutesRulerStep (double visibleLength, int width)
{
    if (width <= 0 || visibleLength <= 0.0)
        return 1.0;

    // Whole seconds at the finest, so that no second's label is skipped.
    return std::pow (10.0, juce::jmax (std::ceil (std::log10 (visibleLength / (0.025 * width))), 0.0));
}

// Uses the same 40 px target but with powers of two. For 120 s over 800 px, log2 6 ≈ 2.58 rounds
// up to 3, giving 8 s.
double BarTrack::secondsRulerStep (double visibleLength, int width)
{
    if (width <= 0 || visibleLength <= 0.0)
        return 1.0;

    return std::pow (2.0, juce::jmax (0.0, std::ceil (std::log2 (visibleLength / (0.025 * width)))));
}

// Both parts truncate, so 125.7 s gives "2:05".
juce::String BarTrack::minutesText (double t)
{
    const auto minutes = (int) (t / 60.0);
    const auto seconds = (int) (t - 60.0 * minutes);
    return juce::String (minutes) + ":" + juce::String (seconds).paddedLeft ('0', 2);
}

// The inverse of xOfTime. It returns 0 for a lane without width or an empty range. With a width of
// 1000 and a range of 10–20 s, x 250 maps to 12.5 s.
double BarTrack::timeAtX (double x) const
{
    const auto range = m_viewArea.visibleRange.get();
    return getWidth() >= 1 && range.getLength() > 0.0 ? x * range.getLength() / getWidth() + range.getStart() : 0.0;
}

double BarTrack::xOfTime (double t) const
{
    const auto range = m_viewArea.visibleRange.get();
    return range.getLength() > 0.0 ? (t - range.getStart()) * getWidth() / range.getLength() : 0.0;
}

// Falls back to 4 beats per bar when there is no time-signature model.
int BarTrack::numeratorAt (double t) const
{
    const auto* signatures = m_beats.GetTimeSignatureDataModel();
    return signatures != nullptr ? signatures->GetTimeSignatureAt (t).numerator : 4;
}

//==============================================================================
void BarTrack::resized()
{
    // The labels start at 60% of the height minus 4, and the selection strip is the band above
    // them. With a height of 34, b = 30, the text top is 18, the strip covers rows 0–17, the loop
    // marker sits at y 2 with height 19, and the playhead gets 17×17 at y 20.
    const auto b = juce::jmax (getHeight() - 4, 0);
    m_textTop = (int) (0.6 * b);
    m_stripTop = m_textTop < 1 ? m_textTop - 1 : 0;
    m_stripBottom = m_textTop - 1;

    const auto d = (int) (0.7 * b);
    m_loopMarker.setBounds (0, juce::jmin (d, 2), getWidth(), juce::jmax (d, 2) - 2);

    const auto lower = getHeight() - m_textTop - 1;
    const auto r = (int) std::round (0.9 * lower);
    m_playhead.setBounds (-1, juce::jmin (b, m_textTop) + 2, juce::jmax (r, -3) + 3, juce::jmax (lower, -2) + 2);
    // The playhead is positioned again because its x depends on the new width.
    m_playhead.moveTo (m_transport.playheadTime.get());
}

// Fills a vertical gradient topped by one light and one dark pixel row, then picks what to draw: a
// minutes ruler until beats are known, a seconds ruler when they are known but empty, and
// otherwise the bars.
void BarTrack::paint (juce::Graphics& g)
{
    const auto c = findColour (AppLookAndFeel::timeBarBgColourId);
    g.setGradientFill (juce::ColourGradient (c.brighter (0.4f), 0.0f, 0.0f, c.darker (0.4f), 0.0f, (float) getHeight(), false));
    g.fillAll();
    g.setColour (c.brighter (0.4f));
    g.fillRect (0, 0, getWidth(), 1);
    g.setColour (c.darker (0.4f));
    g.fillRect (0, 1, getWidth(), 1);

    const auto lineColour = findColour (AppLookAndFeel::barLineColourId).withAlpha ((juce::uint8) (isEnabled() ? 0xff : 0x66));
    g.setColour (lineColour);

    const auto timings = m_beats.GetBeatTimings();

    if (m_beatsKnown == 0)
        paintRuler (g, lineColour, true);
    else if (timings == nullptr || timings->empty())
        paintRuler (g, lineColour, false);
    else
        paintBars (g, lineColour);
}

// Labels are laid out from time 0 and then translated by the visible start, the same scheme
// BarLineDrawer uses. k starts at the step at or before the visible start, so a label that is
// partly scrolled off still shows.
void BarTrack::paintRuler (juce::Graphics& g, juce::Colour colour, bool minutes)
{
    const auto range = m_viewArea.visibleRange.get();
    const auto width = getWidth(), height = getHeight();

    if (width <= 0 || range.getLength() <= 0.0)
        return;

    const auto step = minutes ? minutesRulerStep (range.getLength(), width) : secondsRulerStep (range.getLength(), width);
    const auto shift = (float) (range.getStart() * width / range.getLength());
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (-shift, 0.0f));
    g.setColour (colour);

    for (auto k = std::floor (range.getStart() / step); k * step < range.getEnd(); k += 1.0)
    {
        const auto t = k * step;
        const auto x = (float) (width * t / range.getLength());
        const auto text = minutes ? minutesText (t) : juce::String (std::llround (t));
        g.drawText (text, juce::Rectangle<int> ((int) std::round (x) + 3, juce::jmin (m_textTop, height), 37, std::abs (height - m_textTop)),
                    juce::Justification::centredLeft, false);

        // Minute ticks reach the bottom edge, while seconds ticks stop 2 px short of it.
        const auto tickBottom = minutes ? height : height - 2;
        if (m_textTop + 2 < tickBottom)
            g.fillRect ((float) std::round (x), (float) (m_textTop + 2), 1.0f, (float) (tickBottom - m_textTop - 2));
    }
}

// Expects non-empty timings, which paint checks before calling it.
void BarTrack::paintBars (juce::Graphics& g, juce::Colour)
{
    const auto timings = m_beats.GetBeatTimings();
    const auto& list = *timings;
    const auto count = (int) list.size();
    const auto range = m_viewArea.visibleRange.get();
    const auto width = getWidth(), height = getHeight();

    if (width <= 0 || range.getLength() <= 0.0)
        return;

    // Returns the index of the bar start (beat 1) at or before t. An entry within 1e-5 s of t
    // counts as before it, and a t earlier than every entry gives index 0.
    const auto barStartBefore = [&] (double t)
    {
        int i = 0;
        while (i < count && (list[(size_t) i].time < t || std::abs (list[(size_t) i].time - t) < 1e-5))
            ++i;
        i = juce::jmax (0, i - 1);
        while (i > 0 && list[(size_t) i].beat != 1)
            --i;
        return i;
    };

    // last becomes the first bar start after the bar holding the visible end, or the final entry
    // when there is none. The average bar length over first..last then sets the label step.
    auto first = barStartBefore (range.getStart());
    auto last = count - 1;
    {
        const auto endBar = barStartBefore (range.getEnd());
        for (int i = endBar + 1; i < count; ++i)
            if (list[(size_t) i].beat == 1) { last = i; break; }
    }

    const auto average = first == last ? 1.0 : (list[(size_t) last].time - list[(size_t) first].time)
                                                  / (double) juce::jmax (1, list[(size_t) last].bar - list[(size_t) first].bar);
    const auto step = labelStepForBarWidth (average * width / range.getLength());
    const auto zeroBar = barStartBefore (0.0);

    // Moves the first label back so that labelled bars are 1, 1+step, 1+2·step, and so on,
    // whatever the scroll position, but never earlier than the bar holding time 0. With step 4 and
    // first bar 7, it stops at bar 5, so bars 5, 9 and 13 are labelled.
    while (first > zeroBar && (list[(size_t) first].bar - 1) % step != 0)
        --first;

    // BarLineDrawer reads these two values in its next collectLines, so the drawer's thinning
    // follows the last call here.
    m_firstLabelledBar = list[(size_t) first].bar;
    m_labelStep = step;

    auto lineColour = findColour (m_editBarTimes ? (int) AppLookAndFeel::barLineEditTimesColourId
                                  : m_editFixedBpm ? (int) AppLookAndFeel::barLineFixedBpmColourId
                                                   : (int) AppLookAndFeel::barLineColourId);
    // In either editing mode the labels take the mode's line colour. A disabled lane draws
    // everything at half alpha.
    auto labelColour = m_editBarTimes || m_editFixedBpm ? lineColour : findColour (AppLookAndFeel::onTimeBarColourId);
    auto tickColour = lineColour.brighter (0.4f).withAlpha (lineColour.getAlpha());

    if (! isEnabled())
    {
        lineColour = lineColour.withAlpha ((juce::uint8) 0x80);
        labelColour = labelColour.withAlpha ((juce::uint8) 0x80);
        tickColour = tickColour.withAlpha ((juce::uint8) 0x80);
    }

    const auto x = [&] (double t) { return (float) (width * t / range.getLength()); };
    bool ticks = false;

    // Beat ticks are drawn only when every bar is labelled and at least one visible bar has beats
    // spaced at a quarter of m_beatTickSpacingBase or more. The loop stops at the first such bar.
    if (step == 1)
        for (int i = first; i + 1 < count && list[(size_t) i].time < range.getEnd() && ! ticks; ++i)
            ticks = (x (list[(size_t) i + 1].time) - x (list[(size_t) i].time)) / (float) numeratorAt (list[(size_t) i].time)
                    >= 0.25f * m_beatTickSpacingBase;

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (-x (range.getStart()), 0.0f));

    for (int i = first; i < count && list[(size_t) i].time < range.getEnd(); i += step)
    {
        const auto& e = list[(size_t) i];
        const auto xe = x (e.time);
        // Bars inside the active drag range are drawn 2 px wide. Outside a drag the range is {-1,
        // -1}.
        const auto w = e.bar >= m_dragRange[0] && e.bar <= m_dragRange[1] ? 2.0f : 1.0f;

        // An entry that is not a bar start gets a plain line with no label.
        if (e.beat != 1)
        {
            g.setColour (lineColour);
            g.fillRect ((float) (int) xe, (float) (m_textTop + 2), 1.0f, (float) (height - 1 - m_textTop - 2));
            continue;
        }

        g.setColour (labelColour);
        g.drawText (juce::String (e.bar), juce::Rectangle<int> ((int) xe + 3, m_textTop - 2, (int) (xe + 30) - ((int) xe + 3), height - 5 - (m_textTop - 2)),
                    juce::Justification::bottomLeft, false);
        g.setColour (lineColour);
        g.fillRect (xe, (float) (m_textTop + 2), w, (float) (height - m_textTop - 2));

        const auto n = numeratorAt (e.time);
        // Ticks split the bar into numerator equal parts in the lower half of the label band.
        if (ticks && n >= 2 && i + 1 < count)
        {
            const auto xn = x (list[(size_t) i + 1].time);
            const auto yb = m_textTop + (height - m_textTop) / 2 + 2;
            g.setColour (tickColour);
            for (int j = 1; j < n; ++j)
                g.fillRect (xe + (xn - xe) * (float) j / (float) n, (float) yb, 1.0f, (float) (height - yb));
        }
    }
}

//==============================================================================
const BeatTimingEntry* BarTrack::nearestBarLine (double x) const
{
    // Returns null without timings; otherwise it returns the entry nearest to the time under x.
    const auto timings = m_beats.GetBeatTimings();

    if (timings == nullptr || timings->empty())
        return nullptr;

    return BeatsDataModel::FindNearestBarLine (timings->data(), timings->data() + timings->size(), timeAtX (x)).entry;
}

// Only the editing modes grab bar lines, and never from inside the strip. A line within 5 px
// counts as grabbed, and its entry is copied so later timing changes leave m_grabbedBar intact.
void BarTrack::updateNearBarLine (juce::Point<int> p)
{
    m_nearBarLine = false;

    if (! (m_editBarTimes || m_editFixedBpm) || inStrip (p.y))
        return;

    if (const auto* line = nearestBarLine (p.x))
    {
        m_nearBarLine = std::abs (p.x - (int) xOfTime (line->time)) < 5;
        if (m_nearBarLine)
            m_grabbedBar = *line;
    }
}

// The opposite of the grab test: adding needs a bar line somewhere and a click at least 5 px away
// from the nearest one.
bool BarTrack::canAddBarAt (int x) const
{
    const auto* line = nearestBarLine (x);
    return line != nullptr && std::abs (x - (int) xOfTime (line->time)) >= 5;
}

bool BarTrack::analysisRuns() const
{
    return ! Analyzers::algorithmsIdle || Analyzers::computingBeats;
}

bool BarTrack::countInRuns() const
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_metronomeModel.m_countInRunning;
}

//==============================================================================
void BarTrack::mouseMove (const juce::MouseEvent& e)
{
    // Cursor priority: the hand for shift+ctrl or the middle button, the range cursor in the
    // strip, the normal cursor when disabled or away from a line, then the editing cursors. Those
    // match mouseDown's modifier rules: shift alone moves one bar, no modifier moves all, and
    // ctrl+alt stretches. Other combinations leave the cursor unchanged.
    updateNearBarLine (e.getPosition());

    const auto mods = e.mods;
    if ((mods.isShiftDown() && mods.isCtrlDown() && ! mods.isAltDown()) || mods.isMiddleButtonDown())
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (inStrip (e.y))
        setMouseCursor (m_rangeCursor);
    else if (! isEnabled() || ! m_nearBarLine)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else if (m_editBarTimes)
    {
        if (mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
            setMouseCursor (m_moveBarCursor);
        else if (! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
            setMouseCursor (m_moveAllCursor);
        else if (mods.isCtrlDown() && mods.isAltDown() && ! mods.isShiftDown())
            setMouseCursor (m_stretchCursor);
    }
    else if (m_editFixedBpm)
        setMouseCursor (m_stretchCursor);
}

void BarTrack::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = e.mods;
    // Ctrl or the right button without shift or alt opens the context menu.
    const bool contextClick = (mods.isCtrlDown() || mods.isRightButtonDown()) && ! mods.isShiftDown() && ! mods.isAltDown();

    if (contextClick)
    {
        if (! isEnabled())
            return;

        m_mouseDownPos = e.getPosition();

        // Refreshes the command states so the menu's command items show the current enablement.
        if (auto* app = TheApp::getApp())
            app->m_commandManager.commandStatusChanged();

        // The menu result arrives asynchronously, so the lane is held by a SafePointer. A result
        // of 0 means the menu was dismissed.
        juce::Component::SafePointer<BarTrack> lane (this);
        buildContextMenu (e.x).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                              [lane] (int result) { if (lane != nullptr && result != 0) lane->popupMenuResult (result); });
        return;
    }

    // Left+middle and left+shift+ctrl gestures are ignored here, matching the hand cursor in
    // mouseMove.
    if (mods.isLeftButtonDown() && (mods.isMiddleButtonDown() || (mods.isShiftDown() && mods.isCtrlDown())))
        return;

    updateNearBarLine (e.getPosition());

    if (inStrip (e.y))
    {
        m_selectionCancelled = false;
        m_selecting = true;
        m_mouseDownPos = e.getPosition();
        // The selection starts as a zero-length range at the snapped time. It is written to the
        // transport only when it differs, which avoids a redundant change notification.
        const auto t = m_beats.Snap ((int) SnappingValue::UseSetting, timeAtX (std::round (e.position.x)), 0.0);
        m_selection = { t, t };
        if (m_transport.selectedRange.get() != m_selection)
            m_transport.selectedRange = m_selection;
        repaint();
        return;
    }

    const auto timings = m_beats.GetBeatTimings();
    const auto count = (int) timings->size();

    if (isEnabled() && (m_editBarTimes || m_editFixedBpm) && m_nearBarLine && count > 0)
    {
        m_mouseDownPos = e.getPosition();
        // Looping is saved and turned off for the drag. mouseUp restores it in its commit
        // branches.
        m_savedLooping = m_transport.isLooping.get();
        m_transport.SetLooping (false);
        const bool anyModifier = mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();

        // Bar-times ranges, with 20 entries and bar 7 grabbed: no modifier grabs the first entry
        // and covers 0..19 (move all), shift covers 7..7 (one bar), and ctrl or alt without shift
        // covers 7..19.
        if (m_editBarTimes)
        {
            if (! anyModifier)
                m_grabbedBar = timings->front();

            const auto firstBar = anyModifier ? m_grabbedBar.bar : 0;
            const auto lastBar = mods.isShiftDown() ? m_grabbedBar.bar : count - 1;
            m_dragRange = { firstBar, juce::jmax (lastBar, firstBar) };
        }
        else
        {
            // In fixed-BPM mode, a grab on the entry numbered bar 0 moves to the second entry, or
            // to the first when there is only one. The range runs from the grabbed bar to the last
            // index.
            if (m_grabbedBar.bar == 0)
                m_grabbedBar = (*timings)[(size_t) (juce::jmin (count, 2) - 1)];

            m_dragRange = { m_grabbedBar.bar, juce::jmax (count - 1, m_grabbedBar.bar) };
        }

        // The original time lets mouseUp undo the preview. The offset keeps the line at the same
        // distance from the pointer while it is dragged.
        m_grabbedOriginalTime = m_grabbedBar.time;
        m_grabOffset = (int) std::round (xOfTime (m_grabbedBar.time)) - e.x;
        repaint();
        return;
    }

    // A plain click seeks, snapping unless shift is held or playback is running.
    seekTo (! mods.isShiftDown() && m_transport.playState.get() != TransportModel::PlayState::Playing, timeAtX (e.position.x));
}

// Does nothing after Escape or an editing-mode toggle has cancelled the selection. The side of the
// pointer relative to the press position decides which edge follows it. Shift or snapping set to
// None gives the unsnapped time.
void BarTrack::dragSelection (const juce::MouseEvent& e)
{
    if (m_selectionCancelled)
        return;

    auto t = (float) timeAtX (e.position.x);

    if (m_beats.GetSnapping() != SnappingValue::None && ! e.mods.isShiftDown())
        t = m_beats.Snap ((int) SnappingValue::UseSetting, t, 0.0);

    if (e.x < m_mouseDownPos.x)
        m_selection = { t, juce::jmax (t, m_selection.getEnd()) };
    else
        m_selection = { juce::jmin (t, m_selection.getStart()), t };

    if (m_transport.selectedRange.get() != m_selection)
        m_transport.selectedRange = m_selection;

    repaint();
}

void BarTrack::mouseDrag (const juce::MouseEvent& e)
{
    const auto mods = e.mods;

    // The same context-click and pan gestures that mouseDown ignores are ignored here.
    if (((mods.isCtrlDown() || mods.isRightButtonDown()) && ! mods.isShiftDown() && ! mods.isAltDown())
        || (mods.isLeftButtonDown() && (mods.isMiddleButtonDown() || (mods.isShiftDown() && mods.isCtrlDown()))))
        return;

    if (m_selecting)
    {
        dragSelection (e);
        return;
    }

    // Dragged bar times are clamped to 0.2 s before the audio end.
    const auto songEnd = m_beats.GetAudioLength() - 0.2;

    if (isEnabled() && m_editBarTimes && m_nearBarLine && m_dragRange[0] != -1)
    {
        const auto t = juce::jmin (timeAtX (m_grabOffset + e.position.x), songEnd);
        // Live preview without an undo manager: each move shifts the drag range so that the
        // grabbed line follows the pointer.
        m_beats.RepositionSelectedBeats (m_dragRange, nullptr, true, (float) t);
        return;
    }

    if (isEnabled() && m_editFixedBpm && m_nearBarLine && m_dragRange[0] != -1)
    {
        // The first drag move saves the current timings and a copy of the time-signature tree, so
        // mouseUp can restore the state from before the drag and record the change as one undo
        // step.
        if (m_fixedBpmSnapshot == nullptr)
        {
            m_fixedBpmSnapshot = m_beats.GetBeatTimings();
            if (const auto* signatures = m_beats.GetTimeSignatureDataModel())
                m_timeSigSnapshot = signatures->GetTree().createCopy();
        }

        const auto p = (double) m_mouseDownPos.x;
        // Pointer travel is scaled by 0.25 for fine control, so 100 px of mouse movement moves the
        // target 25 px.
        const auto t = juce::jmin (timeAtX (m_grabOffset + p + (e.position.x - p) * 0.25), songEnd);
        fixedBpmStep (t);
        return;
    }

    if (m_editBarTimes || m_editFixedBpm)
        return;

    if (mods.isLeftButtonDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        seekTo (! mods.isShiftDown() && m_transport.playState.get() != TransportModel::PlayState::Playing, timeAtX (e.position.x));
}

void BarTrack::fixedBpmStep (double t)
{
    if (m_dragRange[0] == -1 || m_dragRange[1] == -1)
        return;

    const auto timings = m_beats.GetBeatTimings();
    const auto count = (int) timings->size();

    if (count == 0)
        return;

    // Treating the grabbed bar number as an index, the reference is the entry just before it.
    const auto& ref = (*timings)[(size_t) (juce::jlimit (1, count, m_grabbedBar.bar) - 1)];
    const auto k = m_beats.GetTimeSignatureDataModel() != nullptr ? numeratorAt (ref.time) * 60.0 : 240.0;
    const auto span = std::abs (t - ref.time);
    // The BPM follows from the beats per bar and the span in seconds: 4/4 over 2 s gives 4·60/2 =
    // 120. Without a time-signature model 240 (4·60) is used. The result is rounded and clamped to
    // 30–250, and a zero span gives 250.
    const auto bpm = (float) std::round (juce::jlimit (30.0, 250.0, span > 0.0 ? k / span : 250.0));

    // When the range start has run past the list while its end is the last index, the start is
    // pulled back to that last index.
    if (m_dragRange[1] == count - 1 && m_dragRange[0] >= count)
        m_dragRange[0] = m_dragRange[1];

    // Applied without undo as a preview. The grabbed entry is then refreshed from the new timings.
    m_beats.SetBpm (nullptr, ref.bar, m_dragRange[1], false, bpm);

    const auto now = m_beats.GetBeatTimings();
    if (! now->empty())
        m_grabbedBar = (*now)[(size_t) juce::jlimit (0, (int) now->size() - 1, m_grabbedBar.bar)];
}

void BarTrack::mouseUp (const juce::MouseEvent& e)
{
    const auto mods = e.mods;

    // Gestures that mouseDown ignored end here, as does any release with ctrl held.
    if ((mods.isLeftButtonDown() && mods.isMiddleButtonDown()) || mods.isCtrlDown() || mods.isRightButtonDown())
        return;

    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (m_selecting)
    {
        dragSelection (e);
        m_selecting = false;
        const auto s = m_transport.selectedRange.get();
        const auto range = m_viewArea.visibleRange.get();
        // A hair of slack so that a 30 px drag stored as float seconds still counts as 30 px.
        const auto pixels = range.getLength() > 0.0 ? (int) (getWidth() * ((double) s.getEnd() - s.getStart()) / range.getLength() + 1e-3) : 0;

        // The selection becomes the loop region only when it is at least 30 px wide, longer than
        // 0.01 s and not cancelled. The transport selection is then collapsed to its start either
        // way.
        if (! m_selectionCancelled && pixels >= 30 && s.getLength() > 0.01f)
        {
            m_transport.SetLoopRegion (nullptr, s.getStart(), s.getEnd());
            m_transport.SetLoopInnerRegion (s, nullptr);
            m_transport.SetLooping (true);

            if (auto* app = TheApp::getApp())
                app->m_commandManager.commandStatusChanged();
        }

        m_transport.selectedRange = juce::Range<float> (s.getStart(), s.getStart());
        return;
    }

    if (! isEnabled())
        return;

    if (m_editBarTimes)
    {
        // Reads the final dragged time, reverts the preview to the original time without undo,
        // then repeats the move through the undo manager in one named transaction. This way undo
        // holds a single step instead of one per drag move. The empty transaction name that
        // follows keeps later edits out of it.
        if (m_nearBarLine && m_dragRange[0] != -1)
        {
            const auto timings = m_beats.GetBeatTimings();
            const auto count = (int) timings->size();
            const auto d = (*timings)[(size_t) juce::jlimit (0, count - 1, m_grabbedBar.bar)].time;
            m_beats.RepositionSelectedBeats (m_dragRange, nullptr, false, (float) m_grabbedOriginalTime);

            if (m_undoManager != nullptr)
                m_undoManager->beginNewTransaction ("Moved Bar Markers");

            m_beats.RepositionSelectedBeats (m_dragRange, m_undoManager, true, d);

            if (m_undoManager != nullptr)
                m_undoManager->beginNewTransaction ({});

            m_transport.SetLooping (m_savedLooping);
        }

        m_nearBarLine = false;
        m_dragRange = { -1, -1 };
        repaint();
    }
    else if (m_editFixedBpm)
    {
        // Keeps the previewed result, restores the pre-drag timings and time signatures without
        // undo, then sets the kept timings through the undo manager as one "Change Fixed BPM"
        // step.
        if (m_nearBarLine && m_fixedBpmSnapshot != nullptr && m_dragRange[0] != -1)
        {
            auto kept = BeatsDataModel::CopyBeatTimings (*m_beats.GetBeatTimings());
            m_beats.SetBeatTimingsAsIs (BeatsDataModel::CopyBeatTimings (*m_fixedBpmSnapshot), true, nullptr, false);

            if (auto* signatures = m_beats.GetTimeSignatureDataModel(); signatures != nullptr && m_timeSigSnapshot.isValid())
                signatures->SetTree (m_timeSigSnapshot.createCopy(), nullptr);

            if (m_undoManager != nullptr)
                m_undoManager->beginNewTransaction ("Change Fixed BPM");

            m_beats.SetBeatTimingsAsIs (kept, true, m_undoManager, true);

            if (m_undoManager != nullptr)
                m_undoManager->beginNewTransaction ({});

            m_transport.SetLooping (m_savedLooping);
        }

        m_nearBarLine = false;
        m_dragRange = { -1, -1 };
        m_fixedBpmSnapshot.reset();
        repaint();
    }
}

void BarTrack::mouseDoubleClick (const juce::MouseEvent&)
{
    // Double-click runs the loop toggle command directly.
    if (auto* app = TheApp::getApp())
        app->m_commandManager.invokeDirectly (BaseMarker::toggleLoopCommand, true);
}

bool BarTrack::keyPressed (const juce::KeyPress& key)
{
    // Escape during a selection drag marks it cancelled and collapses the transport selection, so
    // later drag and mouse-up events leave the loop untouched.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && m_selecting)
    {
        m_selectionCancelled = true;
        const auto s = m_transport.selectedRange.get();
        m_transport.selectedRange = juce::Range<float> (s.getStart(), s.getStart());
    }

    // Returns false, so the key still passes on to other handlers.
    return false;
}

//==============================================================================
juce::PopupMenu BarTrack::buildContextMenu (int x)
{
    // Every editing item is disabled while analysis runs. Modify bars needs the loop marker to be
    // visible, fixed-BPM editing needs exactly one time-signature entry, and Add a bar needs
    // canAddBarAt at the click x.
    const bool idle = ! analysisRuns();
    const auto* signatures = m_beats.GetTimeSignatureDataModel();
    const bool oneSignature = signatures != nullptr && signatures->GetTree().getNumChildren() == 1;
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    if (auto* app = TheApp::getApp())
    {
        // Command items take their enablement and names from getCommandInfo.
        for (auto id : { halveBpmCommand, doubleBpmCommand, shiftBeatsLeftCommand, shiftBeatsRightCommand })
            menu.addCommandItem (&app->m_commandManager, id);
    }

    menu.addSeparator();
    menu.addItem (modifyBarsItem, "Modify bars in loop region...", idle && m_loopMarker.isVisible());
    menu.addSeparator();
    menu.addItem (editBarTimesItem, "Edit bar times", idle, m_editBarTimes);
    menu.addItem (editFixedBpmItem, "Edit as fixed BPM", idle && oneSignature, m_editFixedBpm);
    menu.addSeparator();
    menu.addItem (addBarItem, "Add a bar", idle && canAddBarAt (x));
    menu.addItem (deleteBarItem, "Delete bar", idle);
    menu.addSeparator();

    if (auto* app = TheApp::getApp())
        menu.addCommandItem (&app->m_commandManager, BaseMarker::toggleLoopCommand);

    menu.addItem (zoomToFitLoopCommand, "Zoom to fit loop", m_transport.isLooping.get());
    menu.addItem (saveBeatsItem, "Save to beats file", idle);
    return menu;
}

void BarTrack::popupMenuResult (int itemId)
{
    switch (itemId)
    {
        case editBarTimesItem:
            // The two editing modes exclude each other. Entering bar-times mode cancels any
            // selection in progress.
            m_editBarTimes = ! m_editBarTimes;
            m_nearBarLine = false;
            if (m_editBarTimes)
            {
                m_selectionCancelled = true;
                m_editFixedBpm = false;
            }
            m_dragRange = { -1, -1 };
            repaint();
            m_beats.NotifyBeatsChanged();
            break;

        case editFixedBpmItem:
        {
            const bool wasOff = ! m_editFixedBpm;
            // Fixed-BPM mode turns on only with at least two entries, since the BPM is measured
            // between two lines. Choosing the item always turns bar-times mode off.
            m_editFixedBpm = wasOff && m_beats.GetBeatTimings()->size() >= 2;
            if (wasOff)
                m_selectionCancelled = true;
            m_editBarTimes = false;
            m_nearBarLine = false;
            m_dragRange = { -1, -1 };
            repaint();
            m_beats.NotifyBeatsChanged();
            break;
        }

        case saveBeatsItem:   exportBeats(); break;
        case modifyBarsItem:  ShowBarEditorForLoopedRegions(); break;
        // Add and delete act at the position recorded by the context click, not at the menu's
        // position.
        case addBarItem:      addBarAt (m_mouseDownPos.x); break;
        case deleteBarItem:   deleteBarAt (m_mouseDownPos.x); break;

        case zoomToFitLoopCommand:
            if (auto* workArea = WaveformWorkArea::forLane (*this))
                workArea->zoomToFitRange (zoomToFitLoopCommand, m_transport.playheadTime.get());
            break;

        default: break;
    }
}

// Re-applies a copy of the current timings through the undo manager inside a named transaction,
// then starts an empty one so later edits are kept separate.
void BarTrack::setBeatTimingsWithUndo (const juce::String& transactionName)
{
    if (m_undoManager != nullptr)
        m_undoManager->beginNewTransaction (transactionName);

    m_beats.SetBeatTimingsAsIs (BeatsDataModel::CopyBeatTimings (*m_beats.GetBeatTimings()), true, m_undoManager, true);

    if (m_undoManager != nullptr)
        m_undoManager->beginNewTransaction ({});
}

void BarTrack::addBarAt (double x)
{
    // Without bar lines there is no bar to add after.
    if (! canAddBarAt ((int) x))
        return;

    // The bar is inserted at the clicked time, and the result is then recorded for undo.
    m_beats.InsertBarAt (true, (float) timeAtX (x));
    setBeatTimingsWithUndo ("Insert bar");
}

void BarTrack::deleteBarAt (double x)
{
    const auto timings = m_beats.GetBeatTimings();

    if (timings->empty())
        return;

    // Picks the last bar start at or before the clicked time. A click earlier than every bar start
    // falls back to index 0. The deletion is made by that entry's bar number.
    const auto t = timeAtX (x);
    int index = 0;
    for (int i = 0; i < (int) timings->size(); ++i)
        if ((*timings)[(size_t) i].time <= t && (*timings)[(size_t) i].beat == 1)
            index = i;

    m_beats.DeleteBeat ((*timings)[(size_t) index].bar);
    setBeatTimingsWithUndo ("Delete bar");
}

//==============================================================================
juce::String BarTrack::makeBeatsFileText (const BeatsDataModel& beats)
{
    // Produces one line per beat, the time with three decimals, a tab and the beat number (for
    // example "12.345\t3"). Beats past the last bar line, allowing 1e-6 s of slack, are left out.
    // Without timings the text is empty.
    const auto timings = beats.GetBeatTimings();

    if (timings == nullptr || timings->empty())
        return {};

    std::vector<TimeSignature> signatures;
    if (const auto* model = beats.GetTimeSignatureDataModel())
        signatures = model->GetTimeSignatures();

    std::vector<double> times;
    std::vector<int> signatureBars, numbers;
    BeatsDataModel::ExpandBarsToBeats (*timings, signatures.data(), signatures.data() + signatures.size(), times, signatureBars, &numbers);

    const auto lastBarLine = (double) timings->back().time;
    juce::String text;

    // The expansion already starts after the first bar line and leaves out times at or before 0.
    for (size_t i = 0; i < times.size() && i < numbers.size(); ++i)
    {
        if (times[i] <= 0.0)
            continue;
        if (times[i] > lastBarLine + 1e-6)
            break;

        text << juce::String (times[i], 3) << "\t" << numbers[i] << "\n";
    }

    return text;
}

juce::File BarTrack::withBeatsExtension (const juce::File& file)
{
    // Adds ".beats" only when the chosen name has no extension.
    return file.getFileExtension().isEmpty() ? file.withFileExtension (".beats") : file;
}

juce::Result BarTrack::writeBeatsFile (const BeatsDataModel& beats, const juce::File& file)
{
    // Writes to a temporary file beside the target and then swaps it in, so a failed write leaves
    // any existing file as it was.
    juce::TemporaryFile temp (file);

    if (! temp.getFile().replaceWithText (makeBeatsFileText (beats), false, false, "\n"))
        return juce::Result::fail ("Could not write " + temp.getFile().getFullPathName());

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Could not replace " + file.getFullPathName());

    return juce::Result::ok();
}

void BarTrack::exportBeats()
{
    // The chooser is a member because it must stay alive while the asynchronous dialog runs.
    m_fileChooser = std::make_unique<juce::FileChooser> ("Save to beats file", juce::File (lastBeatsExportPath), "*.txt;*.bars.txt");
    juce::Component::SafePointer<BarTrack> lane (this);

    m_fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [lane] (const juce::FileChooser& chooser)
    {
        if (lane == nullptr || chooser.getResult() == juce::File())
            return;

        const auto file = withBeatsExtension (chooser.getResult());
        const auto write = [lane, file]
        {
            if (lane == nullptr)
                return;

            lastBeatsExportPath = file.getFullPathName();

            if (const auto result = writeBeatsFile (lane->m_beats, file); result.failed())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save to beats file",
                                                        "The beats file could not be saved.\n\n" + result.getErrorMessage());
        };

        // The dialog's own overwrite warning covers only the name that was picked. When an
        // extension was added and that file exists, the user is asked again before writing.
        if (file != chooser.getResult() && file.exists())
        {
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "File already exists",
                                                "There's already a file called: " + file.getFullPathName() + "\n\n"
                                                    + "Are you sure you want to overwrite it?",
                                                "Overwrite", "Cancel", nullptr,
                                                juce::ModalCallbackFunction::create ([write] (int r) { if (r != 0) write(); }));
            return;
        }

        write();
    });
}

//==============================================================================
bool BarTrack::shiftAllowed (int direction) const
{
    // A shift is allowed when the model accepts moving bar 0's start by one beat. One beat is the
    // first bar's length, up to the next bar start or the last entry, divided by its numerator.
    // Fewer than two entries forbid it.
    const auto timings = m_beats.GetBeatTimings();
    const auto& list = *timings;
    const auto n = (int) list.size();

    if (n < 2)
        return false;

    auto next = 1;
    while (next < n - 1 && list[(size_t) next].beat != 1)
        ++next;

    const auto beat = (list[(size_t) next].time - list[0].time) / (float) juce::jmax (1, numeratorAt (list[0].time));
    const auto t0 = list[0].bar == 0 ? list[0].time : -1.0f;
    return m_beats.CanMoveBarStart (0, direction < 0 ? t0 - beat : t0 + beat);
}

void BarTrack::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // These four commands are the lane's only targets in the command manager.
    commands.addArray ({ halveBpmCommand, doubleBpmCommand, shiftBeatsLeftCommand, shiftBeatsRightCommand });
}

void BarTrack::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    // Every command is inactive while analysis or the count-in runs. Halving needs an average of
    // 40 BPM or more and a single time signature, and doubling needs less than 150 BPM.
    const bool free = ! analysisRuns() && ! countInRuns();
    const auto* signatures = m_beats.GetTimeSignatureDataModel();

    switch (id)
    {
        case halveBpmCommand:
            info.setInfo ("Halve BPM", "Cut in half the current bpm rate", "Analyzers", 0);
            info.setActive (free && m_beats.GetAvgBpm() >= 40.0f && signatures != nullptr && signatures->GetTree().getNumChildren() == 1);
            break;
        case doubleBpmCommand:
            info.setInfo ("Double BPM", "Double the current bpm rate", "Analyzers", 0);
            info.setActive (free && m_beats.GetAvgBpm() < 150.0f);
            break;
        case shiftBeatsLeftCommand:
            info.setInfo ("Shift Beats Left", "Bump the calculated beats one beat to the left (earlier in time)", "Analyzers", 0);
            info.setActive (free && shiftAllowed (-1));
            break;
        case shiftBeatsRightCommand:
            info.setInfo ("Shift Beats Right", "Bump the calculated beats one beat to the right (later in time)", "Analyzers", 0);
            info.setActive (free && shiftAllowed (1));
            break;
        default: break;
    }
}

bool BarTrack::perform (const InvocationInfo& info)
{
    // Each edit runs inside a transaction named after its command.
    const auto begin = [this] (const char* name) { if (m_undoManager != nullptr) m_undoManager->beginNewTransaction (name); };

    switch (info.commandID)
    {
        case halveBpmCommand:
            begin ("Halve BPM");
            m_beats.HalveBpm (m_undoManager);
            begin ("");
            return true;
        case doubleBpmCommand:       begin ("Double BPM");        m_beats.DoubleBpm (m_undoManager);      return true;
        case shiftBeatsLeftCommand:  begin ("Shift Beats Left");  m_beats.ShiftBeats (-1, m_undoManager); return true;
        case shiftBeatsRightCommand: begin ("Shift Beats Right"); m_beats.ShiftBeats (1, m_undoManager);  return true;
        default: return false;
    }
}

//==============================================================================
void BarTrack::visibleRangeChanged (juce::Range<double>)
{
    // The playhead's x depends on the visible range, so it is moved again before the repaint.
    m_playhead.moveTo (m_transport.playheadTime.get());
    repaint();
}

void BarTrack::transportTreeLoaded (juce::ValueTree)
{
    m_transport.addListener (this);
}

void BarTrack::selectedRangeChanged (juce::Range<float> range)
{
    // Mirrors the transport's selection, so a selection changed elsewhere repaints here.
    m_selection = range;
    repaint();
}

void BarTrack::loopingChanged (bool isLooping)
{
    m_loopMarker.setVisible (isLooping);
}

void BarTrack::beatTimingsChanged (std::shared_ptr<const BeatTimings>, bool, bool)
{
    // Any timings notification switches painting away from the minutes ruler for good.
    m_beatsKnown = 1;
    repaint();
}

//==============================================================================
void BarTrack::ShowBarEditorForLoopedRegions()
{
    // The lane owns the window, and the window's finish callback releases it.
    m_barEditorWindow = BarEditorInLoopRegion::openWindow (*this, m_transport, m_beats, m_undoManager,
                                                           [this] { m_barEditorWindow.reset(); });
}

void BarTrack::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* workArea = WaveformWorkArea::forLane (*this);
    // Wheel and magnify events go to the work area's view first. The base handling runs only when
    // there is no work area or it declines the event.
    if (workArea == nullptr || ! workArea->forwardWheelToView (e, wheel))
        TrackBaseComponent::mouseWheelMove (e, wheel);
}

void BarTrack::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    auto* workArea = WaveformWorkArea::forLane (*this);
    if (workArea == nullptr || ! workArea->forwardMagnifyToView (e, scale))
        TrackBaseComponent::mouseMagnify (e, scale);
}
