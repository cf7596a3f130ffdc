#pragma once

#include "analysis/sections/SectionLsdDetectTask.h"
#include "analysis/sections/SongSections_LSD.h"
#include "jobs/JobWithTaskMonitoring.h"

/** Finds a song's sections on the job pool and delivers them as a "Hierarchy" tree: one "Level" per
    clustering level with its section start times ("Times") and letters ("Labels").

    The job only orchestrates: it takes the analysis audio, runs `SongSections_LSD::Analyze` with the
    beats and turns the levels into the tree, which it posts once to the requester on the message
    thread. A stop, whatever asked for it, delivers `Cancelled` with the default level only.
*/
class SectionLsdJob : public JobWithTaskMonitoring
{
public:
    using CallbackStatus = SectionLsdDetectTask::CallbackStatus;

    static constexpr int analysisSampleRate = 11025;
    static constexpr int minClusters = 2;
    static constexpr int maxClusters = 13;

    SectionLsdJob (const juce::String& name,
                   std::shared_ptr<const std::vector<double>> monoAudio,
                   std::shared_ptr<std::vector<double>> beatTimes,
                   int32_t beatsPerBar,
                   int32_t carriedInt, float carriedFloat,
                   const SectionLsdParams& params,
                   std::string folder,
                   float tempo,
                   double carriedDouble, float carriedFloat2,
                   SectionLsdDetectTask::Callback callback);

    JobStatus runJob() override;

    //==============================================================================
    /** The "Hierarchy" tree of a finished analysis: levels in order, from the fused sections when
        labelSections is set, else from the label rows; levels with one cluster, levels with fewer
        clusters (or as many but fewer sections) than the level before, and repeats are left out.
        When nothing is left, the default level. */
    static juce::ValueTree makeHierarchy (const SongSections_LSD& analysis, bool labelSections);

    /** The hierarchy of an analysis that found nothing: one level, "Id" 1, "Times" "0.0", "Labels" "A". */
    static juce::ValueTree makeDefaultHierarchy();

    /** A time in seconds with at most 6 significant digits and no trailing zeros (0, 12.5, 123.457). */
    static juce::String formatTime (double seconds);

    /** The single-precision copy of the audio that the job analyses; set when it runs. */
    std::shared_ptr<std::vector<float>> samples;

private:
    std::shared_ptr<const std::vector<double>> monoAudio;
    std::shared_ptr<std::vector<double>> beatTimes;
    int32_t beatsPerBar;
    int32_t carriedInt;
    float carriedFloat;
    SectionLsdParams params;
    std::string folder;
    float tempo;
    double carriedDouble;
    float carriedFloat2;
    SectionLsdDetectTask::Callback callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionLsdJob)
};
