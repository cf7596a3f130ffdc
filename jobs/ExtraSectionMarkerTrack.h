#pragma once

#include "jobs/ExtraMarkerTrack.h"
#include "models/SectionsDataModel.h"
#include "ui/tracks/SectionMarkerTrack.h"

#include <memory>

/** A section reference lane: a "Sections" tree of its own, a sections model on it and a section lane,
    which its creator makes on the model's section timings. The creator also lets the model follow
    the song's bars (`SectionsDataModel::SetBeatsDataModel`); the model leaves them when it goes. */
class ExtraSectionMarkerTrack : public ExtraMarkerTrack
{
public:
    ExtraSectionMarkerTrack();
    ~ExtraSectionMarkerTrack() override;

    juce::Component* getTrack() override { return lane.get(); }

    juce::ValueTree sectionsTree;
    SectionsDataModel sections;
    // Declared last so that it goes first: the lane is bound to the model's tree.
    std::unique_ptr<SectionMarkerTrack> lane;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtraSectionMarkerTrack)
};
