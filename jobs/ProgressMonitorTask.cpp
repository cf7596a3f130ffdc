/*
 * Records one job's progress in atomics written by its worker and read elsewhere. Both setProgress
 * overloads funnel into record, which differ only in where "now" comes from. In remaining-time
 * mode, record also turns progress into an estimated end time. setFinished pins progress to
 * exactly 1, and requestAbort raises the abort flag and runs the hook.
 */
#include "jobs/ProgressMonitorTask.h"

#include <algorithm>
#include <chrono>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

ProgressMonitorTask::ProgressMonitorTask (std::string taskName)
    : name (std::move (taskName))
{
}

void ProgressMonitorTask::setProgress (double p) noexcept
{
    // The clock is wrapped in a lambda, so record only reads it after it knows an estimate is
    // needed.
    record (p, [] { return steadyClockMs(); });
}

void ProgressMonitorTask::setProgress (double p, int64_t nowMs) noexcept
{
    record (p, [nowMs] { return nowMs; });
}

template <typename Clock>
void ProgressMonitorTask::record (double p, Clock&& now) noexcept
{
    // Clamped above only, so 1.5 is stored as 1 (finished) while a negative value is kept as is.
    const auto stored = std::min (p, 1.0);
    progress.store (stored, relaxed);

    if (mode.load (relaxed) != modeRemainingTime)
        return;

    // A value of 0, a negative value or exactly 1 gives no estimate and does not start timing.
    if (! (stored > 0.0 && stored < 1.0))
    {
        estimatedEndMs.store (-1, relaxed);
        return;
    }

    const auto nowMs = now();

    // Timing starts with the first report that shows real progress, so a slow start-up phase that
    // reports 0 does not count against the estimate.
    if (startTimeMs.load (relaxed) < 0)
    {
        startTimeMs.store (nowMs, relaxed);
        // The baseline is 0 rather than the first reported value, so gained equals the whole
        // stored progress.
        startProgress.store (0.0, relaxed);
    }

    const auto elapsed = nowMs - startTimeMs.load (relaxed);
    const auto gained = stored - startProgress.load (relaxed);

    if (elapsed > 0 && gained > 0.0 && elapsed >= minimumTimingMs)
    {
        // Linear extrapolation from progress per millisecond so far, e.g. timing started at 1000
        // ms, now 2000 ms with progress 0.3: 1000 × 0.7 / 0.3 ≈ 2333 ms left, so the end is stored
        // as 4333.
        const auto remaining = std::max (0.0, (double) elapsed * (1.0 - stored) / gained);
        estimatedEndMs.store (nowMs + (int64_t) remaining, relaxed);
    }
    else
    {
        estimatedEndMs.store (-1, relaxed);
    }
}

void ProgressMonitorTask::setFinished() noexcept
{
    // Exactly 1.0, the value StopAllJobs compares against to skip finished tasks.
    progress.store (1.0, relaxed);

    if (mode.load (relaxed) == modeRemainingTime)
        estimatedEndMs.store (-1, relaxed);
}

void ProgressMonitorTask::requestAbort()
{
    abort.store (true, relaxed);

    if (onAbort)
        onAbort();
}

int64_t ProgressMonitorTask::steadyClockMs() noexcept
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}
