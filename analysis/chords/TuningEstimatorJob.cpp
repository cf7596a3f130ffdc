/*
 * Runs one tuning estimate over a shared mono signal on a pool thread and posts (reference Hz,
 * deviation, status) through postResult. The constructor only stores its arguments. runJob makes
 * the whole pass, turns the deviation into a reference with TuningEstimator::referenceFor, and
 * asks finishTask about a stop. A stop request or an allocation failure turns the status into
 * cancelled.
 */
#include "analysis/chords/TuningEstimatorJob.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

TuningEstimatorJob::TuningEstimatorJob (const juce::String& name, std::shared_ptr<const std::vector<double>> signal,
                                        int sampleRate, Callback callback)
    : JobWithTaskMonitoring (name.isEmpty() ? juce::String (defaultName) : name),
      m_signal (std::move (signal)),
      m_sampleRate (sampleRate),
      m_callback (std::move (callback))
{
    jassert (m_callback != nullptr); // the requester is the only one who can use the result
}

juce::ThreadPoolJob::JobStatus TuningEstimatorJob::runJob()
{
    const double* samples = nullptr;
    int32_t sampleCount = 0;
    if (m_signal != nullptr)
    {
        samples = m_signal->data();
        // The count is clamped to the largest int32_t, so a longer signal is analysed only up to
        // that many samples.
        sampleCount = (int32_t) std::min<size_t> (m_signal->size(), (size_t) std::numeric_limits<int32_t>::max());
    }

    double deviation = 0.0;
    bool failed = false;

    try
    {
        // A null signal reaches the estimator as a null pointer with zero samples.
        deviation = estimate_tuning (samples, sampleCount, m_sampleRate, TuningParameters {});
    }
    catch (const std::bad_alloc&)
    {
        // Reported like a stopped estimate, which leaves the song's tuning as it was.
        juce::Logger::writeToLog ("Tuning estimation failed: not enough memory");
        failed = true;
    }

    // After a failure the deviation is still 0.0, so the reference is whatever referenceFor gives
    // for no deviation.
    const auto reference = TuningEstimator::referenceFor (deviation);

    // finishTask is evaluated first, so it runs even when the estimate failed.
    const auto status = finishTask() || failed ? TuningEstimator::CallbackStatus::cancelled
                                               : TuningEstimator::CallbackStatus::finished;

    if (m_callback != nullptr)
        postResult (m_callback, reference.referenceHz, reference.deviation, status);

    return jobHasFinished;
}
