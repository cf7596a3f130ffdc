#include "jobs/JobWithTaskMonitoring.h"

#include <benchmark/benchmark.h>

namespace
{
struct IdleJob : JobWithTaskMonitoring
{
    IdleJob() : JobWithTaskMonitoring ("Bench") {}
    JobStatus runJob() override { return jobHasFinished; }
    using JobWithTaskMonitoring::makeProgressFunction;
};
} // namespace

// Analyses call the progress function from inner loops: one report must cost next to nothing,
// also in the remaining-time mode that reads the clock.
static void BM_ProgressReport (benchmark::State& state)
{
    IdleJob job;
    auto task = std::make_shared<ProgressMonitorTask> ("Bench");
    task->mode = (int) state.range (0);
    job.setTaskProgressMonitor (task);
    const auto progress = job.makeProgressFunction();

    int percent = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (progress (percent));
        percent = percent % 99 + 1;
    }
}
BENCHMARK (BM_ProgressReport)->Arg (ProgressMonitorTask::modeFraction)->Arg (ProgressMonitorTask::modeRemainingTime);
