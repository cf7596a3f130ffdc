/*
 * Keeps a horizontal scrollbar and the view-area model in step both ways. Model range changes move
 * the scrollbar's limits and thumb, and moving the thumb sets the model's visible start.
 */
#include "ui/workspace/WaveformViewScrollbar.h"

WaveformViewScrollbar::WaveformViewScrollbar (ViewAreaDataModel& viewArea)
    : juce::ScrollBar (false),
      m_viewArea (viewArea)
{
    // Seeded without notification before the listener is added, so building the scrollbar writes
    // nothing back to the model.
    setRangeLimits (m_viewArea.totalRange.get(), juce::dontSendNotification);
    setCurrentRange (m_viewArea.visibleRange.get(), juce::dontSendNotification);
    setAutoHide (false);
    addListener (this);
    m_viewArea.addListener (this);
}

WaveformViewScrollbar::~WaveformViewScrollbar()
{
    m_viewArea.removeListener (this);
    removeListener (this);
}

void WaveformViewScrollbar::totalRangeChanged (juce::Range<double> range)
{
    setRangeLimits (range, juce::sendNotificationAsync);
}

void WaveformViewScrollbar::visibleRangeChanged (juce::Range<double> range)
{
    setCurrentRange (range, juce::sendNotificationAsync);
}

void WaveformViewScrollbar::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    m_viewArea.SetVisibleStart (newRangeStart);
}
