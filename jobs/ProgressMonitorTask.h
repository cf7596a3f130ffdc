#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

/** The shared progress and abort record of one pool job.

    The pool creates it when a job is added. The job's worker writes the progress (and, in mode 2, the
    timing fields); gauges and the pool's poll read them on the message thread. Every field that crosses
    threads is an atomic value read and written whole, so none of this takes a lock.
    `abort` and `onAbort` belong to the message thread: `abort` only ever goes from false to true.
*/
struct ProgressMonitorTask
{
    /** How a gauge shows the task (`mode`). */
    static constexpr int modeFraction = 0;
    static constexpr int modeBusy = 1;
    static constexpr int modeRemainingTime = 2;

    /** The remaining time is only estimated once timing has run longer than this. */
    static constexpr int64_t minimumTimingMs = 750;

    explicit ProgressMonitorTask (std::string taskName);

    //==============================================================================
    /** Records progress (at most 1, no lower bound) and, in mode 2, the estimated end.
        Worker thread; takes no lock, allocates nothing, reads the clock only in mode 2. */
    void setProgress (double p) noexcept;

    /** The same at a given steady-clock time in milliseconds. */
    void setProgress (double p, int64_t nowMs) noexcept;

    /** Ends the task: progress exactly 1 and, in mode 2, no estimate. The pool drops it at its next poll. */
    void setFinished() noexcept;

    bool isFinished() const noexcept    { return progress.load (std::memory_order_relaxed) >= 1.0; }

    //==============================================================================
    /** Asks the job to stop: sets `abort`, then runs `onAbort` when one is installed. Message thread. */
    void requestAbort();

    bool isAborted() const noexcept     { return abort.load (std::memory_order_relaxed); }

    /** The steady clock in whole milliseconds, the time base of the timing fields. */
    static int64_t steadyClockMs() noexcept;

    //==============================================================================
    const std::string name;
    std::atomic<double> progress { 0.0 };
    std::atomic<bool> abort { false };
    std::atomic<int> mode { modeFraction };
    std::atomic<int64_t> startTimeMs { -1 };
    std::atomic<double> startProgress { 0.0 };
    std::atomic<int64_t> estimatedEndMs { -1 };
    std::function<void()> onAbort;

private:
    template <typename Clock>
    void record (double p, Clock&& now) noexcept;
};
