#pragma once

#include "analysis/chords/ChromaParameters.h"
#include "analysis/sections/SectionDetectTask.h"
#include "jobs/JobWithTaskMonitoring.h"

#include <memory>
#include <vector>

/** Finds one level of named sections with the older segment analysis (`BVntSegment`) on beat-synchronous
    chroma, and delivers them as a "SectionTimings" tree of "Marker"s on the message thread. */
class SectionDetectJob : public JobWithTaskMonitoring
{
public:
    using CallbackStatus = SectionDetectTask::CallbackStatus;

    /** What the job analyses. */
    struct Song
    {
        double lengthSeconds = 0.0;
        std::shared_ptr<const std::vector<double>> monoAudio;   // 11,025 Hz; null: the "Audio" model's, read when it runs
        std::shared_ptr<const std::vector<double>> beatTimes;   // seconds
    };

    /** For the current song: reads its length and beats from the "Audio" and "Bars" models now (message
        thread) and its analysis audio when it runs. */
    SectionDetectJob (const juce::String& name, double tuningHz, float centsOffset, SectionDetectTask::Callback callback);

    /** For a given song. */
    SectionDetectJob (const juce::String& name, Song song, double tuningHz, float centsOffset,
                      SectionDetectTask::Callback callback);

    JobStatus runJob() override;

    /** The chroma settings of the analysis: one band of 12 bins per octave from C1 to C8, the noise floor,
        mean over the central 60 % of each beat, normalisation 4, the beat grid unchanged. */
    static ChromaParameters chromaParameters();

    /** The "SectionTimings" tree of boundary times (one more than the names) and names. Message thread. */
    static juce::ValueTree makeSectionTimings (const std::vector<float>& boundaryTimes, const std::vector<std::string>& names);

private:
    Song song;
    double tuningHz;
    float centsOffset;
    SectionDetectTask::Callback callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionDetectJob)
};
