/*
 * Binds the four cached fields to the given marker tree without undo. A missing property reads as
 * 0, as empty text or as a default colour.
 */
#include "models/SectionTimingVT.h"

#include "models/Identifiers.h"

SectionTimingVT::SectionTimingVT (juce::ValueTree tree)
    : markerTree (std::move (tree))
{
    markerText.referTo (markerTree, IDs::markerText, nullptr, {});
    startTime.referTo (markerTree, IDs::startTime, nullptr, 0.0f);
    endTime.referTo (markerTree, IDs::endTime, nullptr, 0.0f);
    markerColor.referTo (markerTree, IDs::markerColor, nullptr, juce::Colour());
}
