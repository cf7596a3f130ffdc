#pragma once

#include "models/ViewAreaDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The horizontal scrollbar under the lanes: its limits are the song's total range, its thumb the
    visible range, and moving the thumb moves the visible start. Message thread only.
*/
class WaveformViewScrollbar : public juce::ScrollBar,
                              public juce::ScrollBar::Listener,
                              public ViewAreaDataModel::Listener
{
public:
    explicit WaveformViewScrollbar (ViewAreaDataModel& viewArea);
    ~WaveformViewScrollbar() override;

    void totalRangeChanged (juce::Range<double> range) override;
    void visibleRangeChanged (juce::Range<double> range) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

private:
    ViewAreaDataModel& m_viewArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformViewScrollbar)
};
