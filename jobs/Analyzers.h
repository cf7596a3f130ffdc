#pragma once

#include "models/BeatTimings.h"
#include "models/TimeSignature.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>


/**
    Whether analysis is running, for the commands that must not start while it does: the analysis
    controller's chain (algorithmsIdle) and each single re-analysis (the computing flags).

    No instance: static flags for the whole program run, not tied to a song. Message thread only.
*/
class Analyzers
{
public:
    /** Stores whether the chain is idle and asks the command manager to refresh the command states
        (asynchronously), also when the value does not change. */
    static void SetAlgorithmsIdle (bool idle);

    /** Asks the application's command manager to refresh every command's state, later. */
    static void refreshCommandStates();

    static inline bool algorithmsIdle = true;
    static inline bool computingSections = false;
    static inline bool computingChords = false;
    static inline bool computingBeats = false;
    static inline bool computingKey = false;

    //==============================================================================
    // Reference lanes from the user's own label and beat files (only read, never written).

    /** A label file is a section file when its extension contains "sec" (case-sensitive), or when a
        folder above it has "section", "seglab" or "segment" in its lowercased name; else a chord file. */
    static bool IsSectionLabelFile (const juce::File& file);

    /** Reads a label file ("start end label" per line) into a "SectionTimings" or "Chords" tree of
        beige markers with "LabFilename"; a chord file merges equal labels in a row. Lines without two
        readable times are skipped. A missing or unreadable file gives a tree without markers. */
    static juce::ValueTree ReadLabelFile (const juce::File& file);

    /** Beat times (32-bit values widened) and their numbers in the bar (-1 for none). */
    struct BeatFileContents
    {
        std::vector<double> times;
        std::vector<int> numbers;
    };

    /** Reads "time [number]" lines; empty lines and lines whose time cannot be read are skipped. */
    static BeatFileContents ReadBeatFile (const juce::File& file);

    /** One signature for every bar whose length (its last beat's number) differs from the bar before. */
    static std::vector<TimeSignature> TimeSignaturesFromBeatNumbers (const BeatFileContents& beats);

    /** The bar starts of the beats under the signatures; with none, bars of 4 beats. */
    static BeatTimings BarsFromBeats (const BeatFileContents& beats, bool useNumbers,
                                      const std::vector<TimeSignature>& signatures);

    Analyzers() = delete;
};
