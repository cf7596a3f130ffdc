/*
 * Extends the track header with a re-colouring pass over every level of the section hierarchy and
 * with a label-set editor opened from the lane.
 */
#include "ui/workspace/SectionTrackHeader.h"

#include "app/TheApp.h"
#include "models/MarkerLabelSet.h"
#include "ui/settings/MarkerLabelSetEditor.h"
#include "ui/tracks/MarkerTrack.h"

void SectionTrackHeader::refreshTrackColours()
{
    auto& sections = TheApp::getApp()->m_sectionsModel;
    const auto remembered = sections.m_mainIndex.get();

    // Selecting a level stores the edits of the one before into the hierarchy, colours included.
    for (int level = 0; level < sections.m_hierarchy.getNumChildren(); ++level)
    {
        sections.SetMainIndex (level, nullptr);
        TrackHeader::refreshTrackColours();
    }

    // The level shown before the pass is selected again; with no levels the loop does nothing and
    // only this line takes effect.
    sections.SetMainIndex (remembered, nullptr);
}

void SectionTrackHeader::editLabelSet()
{
    auto* lane = dynamic_cast<MarkerTrack*> (getLane());
    if (lane == nullptr || lane->getLabelSet() == nullptr)
        return;

    MarkerLabelSetEditor::ShowModalState ("Section Label-Color Scheme Editor", lane->getLabelSet(), nullptr, this, {},
                                          [header = juce::Component::SafePointer<SectionTrackHeader> (this)] (int, bool refresh, MarkerLabelSet*)
                                          {
                                              // The SafePointer makes a late callback do nothing
                                              // once the header has been deleted, and colours are
                                              // refreshed only when the editor reports refresh.
                                              if (refresh && header != nullptr)
                                                  header->refreshTrackColours();
                                          },
                                          "Sections");
}
