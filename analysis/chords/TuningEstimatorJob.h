#pragma once

#include "analysis/chords/TuningEstimator.h"
#include "jobs/JobWithTaskMonitoring.h"

#include <functional>
#include <memory>
#include <vector>

/** Estimates a song's tuning on the job pool and hands the reference to the message thread.

    The estimate is one uninterrupted pass over the song's mono analysis signal; a stop requested
    meanwhile shows only in the status delivered with the result. The result always arrives, once,
    as (reference in Hz, deviation in semitones, status); an estimate that found nothing to tune to
    arrives as 440 Hz and 0.
*/
class TuningEstimatorJob : public JobWithTaskMonitoring
{
public:
    using Callback = std::function<void (double referenceHz, double deviation, TuningEstimator::CallbackStatus)>;

    static constexpr const char* defaultName = "Estimate Tuning";
    static constexpr int analysisSampleRate = 11025;

    /** An empty name becomes `defaultName`. The job only reads the signal; a null one is analysed
        as empty. The callback runs on the message thread. */
    TuningEstimatorJob (const juce::String& name, std::shared_ptr<const std::vector<double>> signal,
                        int sampleRate, Callback callback);

    JobStatus runJob() override;

private:
    std::shared_ptr<const std::vector<double>> m_signal;
    int m_sampleRate;
    Callback m_callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningEstimatorJob)
};
