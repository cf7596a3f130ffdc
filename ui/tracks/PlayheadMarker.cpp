/*
 * Draws the playhead as a filled, outlined pentagon and lets the user drag it to seek. The shape
 * is built from the component size, and only a horizontal transform moves it. That transform comes
 * from the bar lane's width and visible range. A drag maps the pointer back to a time for the bar
 * lane's seek.
 */
#include "ui/tracks/PlayheadMarker.h"

#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/BarTrack.h"

PlayheadMarker::PlayheadMarker (TransportModel& transport, BarTrack& barTrack)
    : m_transport (transport), m_barTrack (barTrack)
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    m_transport.addListener (this);
}

PlayheadMarker::~PlayheadMarker()
{
    m_transport.removeListener (this);
}

void PlayheadMarker::resized()
{
    // The shape is inset by 1 px so the outline stays inside the bounds; a 12x10 component gives b
    // 10, m 8, and a tip at (6, 9).
    const auto b = (float) juce::jmax (getWidth() - 2, 0);
    const auto m = (float) juce::jmax (getHeight() - 2, 0);
    m_shape.clear();
    m_shape.startNewSubPath (1.0f, 1.0f);
    m_shape.lineTo (b + 1.0f, 1.0f);
    m_shape.lineTo (b + 1.0f, 0.4f * m + 1.0f);
    m_shape.lineTo (b / 2.0f + 1.0f, m + 1.0f);
    m_shape.lineTo (1.0f, 0.4f * m + 1.0f);
    m_shape.closeSubPath();
    moveTo (m_transport.playheadTime.get());
}

void PlayheadMarker::paint (juce::Graphics& g)
{
    if (m_shape.isEmpty())
        return;

    g.setColour (findColour (AppLookAndFeel::playheadColourId).withAlpha ((juce::uint8) 0xff));
    g.fillPath (m_shape);
    g.setColour (juce::Colour (0xff000000));
    g.strokePath (m_shape, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void PlayheadMarker::moveTo (double time)
{
    const auto width = (double) m_barTrack.getWidth();
    const auto range = m_barTrack.getViewArea().visibleRange.get();
    const bool mapped = width >= 1.0 && range.getLength() > 0.0;
    // With width 800 and range 10..20 s, time 15 gives a = 1202 and s = 800, so the centre lands
    // at 402 px. With no width or no range, the centre is pinned to 2 px.
    const auto a = mapped ? width * (float) time / range.getLength() + 2.0 : 2.0;
    const auto s = mapped ? width * range.getStart() / range.getLength() : 0.0;
    setTransform (juce::AffineTransform::translation ((float) (a - s - getWidth() / 2.0), 0.0f));
}

void PlayheadMarker::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // Snapping applies only while the transport is not playing and Shift is up.
    const bool snap = m_transport.playState.get() != TransportModel::PlayState::Playing && ! e.mods.isShiftDown();
    const auto x = e.getEventRelativeTo (&m_barTrack).position.x;
    const auto width = m_barTrack.getWidth();
    const auto range = m_barTrack.getViewArea().visibleRange.get();
    const auto t = width >= 1 ? (x + getWidth() / 2.0) * range.getLength() / width + range.getStart() : 0.0;
    m_barTrack.seekTo (snap, t);
}
