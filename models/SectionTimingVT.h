#pragma once

#include "models/VariantConverters.h"

/** A typed view of one "Marker" tree: its start and end, its text and its colour.

    Used as a short-lived wrapper where markers are built or read in bulk. The fields are cached values
    without undo manager: writing one writes the tree (unless it already holds that value), and they
    follow changes that others make to the tree while the record exists. Message thread only.
*/
class SectionTimingVT : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SectionTimingVT>;

    explicit SectionTimingVT (juce::ValueTree markerTree);

    juce::ValueTree markerTree;
    juce::CachedValue<float> startTime;     // seconds, stored as a double
    juce::CachedValue<float> endTime;       // seconds, stored as a double
    juce::CachedValue<juce::String> markerText;
    juce::CachedValue<juce::Colour> markerColor; // stored as lower-case ARGB hexadecimal text

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionTimingVT)
};
