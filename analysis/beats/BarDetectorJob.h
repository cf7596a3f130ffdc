#pragma once

#include "analysis/beats/BarDetectorTask.h"
#include "analysis/beats/BeatModel.h"
#include "jobs/JobWithTaskMonitoring.h"

#include <memory>
#include <vector>

/** Finds the beat times of a song on the job pool: beat activation features of its mono 11,025 Hz
    audio, the beat model's activations, and the tracker's decoding into seconds.

    The beat model is loaded by the first job that needs it and shared by all later ones. The job
    reports no intermediate progress and cannot be interrupted: an aborted job runs to its end and
    says so in its status.
*/
class BarDetectorJob : public JobWithTaskMonitoring
{
public:
    BarDetectorJob (const juce::String& name,
                    std::shared_ptr<const std::vector<double>> monoAudio,
                    std::shared_ptr<juce::PositionableAudioSource> sourceAudio,
                    juce::Range<double> range,
                    int option,
                    BarDetectorTask::Callback callback);

    JobStatus runJob() override;

    /** The whole detection on the calling thread: fills `beats` with the beat times of the samples
        (mono, 11,025 Hz) in seconds. Returns false, with no beats, when it could not run; the reason
        went to the standard error stream as a line beginning "ERROR: ". Audio shorter than one
        feature frame has no beats. */
    static bool detectBeats (const std::vector<float>& samples, BeatModel& model, std::vector<double>& beats);

    /** The single-precision copy of the audio that the job analyses; set when it runs. */
    std::shared_ptr<std::vector<float>> samples;

private:
    std::shared_ptr<const std::vector<double>> monoAudio;
    std::shared_ptr<juce::PositionableAudioSource> sourceAudio;
    juce::Range<double> range;
    int option;
    BarDetectorTask::Callback callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarDetectorJob)
};
