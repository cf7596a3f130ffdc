#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** What the older section detection (`SectionDetectJob`) hands its requester. */
struct SectionDetectTask
{
    enum class CallbackStatus
    {
        Finished = 1,  // the "SectionTimings" tree holds the sections found (empty for too short a song)
        Cancelled = 2, // stopped, by the abort flag or the pool's exit request: empty tree
        Failed = 3     // the analysis could not run (no chroma, no audio): empty tree
    };

    /** Receives, on the message thread, the "SectionTimings" tree and the status. */
    using Callback = std::function<void (juce::ValueTree&, CallbackStatus)>;

    SectionDetectTask() = delete;
};
