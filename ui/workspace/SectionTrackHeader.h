#pragma once

#include "ui/workspace/TrackHeader.h"

/** The header of the sections and sub-sections lanes: re-colouring runs over every level of the
    section hierarchy, not only the one shown. */
class SectionTrackHeader : public TrackHeader
{
public:
    using TrackHeader::TrackHeader;

    void refreshTrackColours() override;
    void editLabelSet() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionTrackHeader)
};
