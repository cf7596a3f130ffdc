#pragma once

#include "ui/tracks/LabelTextEditor.h"

/** The one-line text box of a lyric line. A line is never left empty: when the only line being
    edited has lost its words as the edit ends or moves on, it becomes an instrumental gap "...".
    Message thread only. */
class LyricMarkerEditor : public LabelTextEditor
{
public:
    explicit LyricMarkerEditor (std::shared_ptr<MarkerLabelSet> labelSet);
    ~LyricMarkerEditor() override;

    std::pair<int, int> GetPreferredSize() const override;
    void BeforeFinish (int markerIndex) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricMarkerEditor)
};
