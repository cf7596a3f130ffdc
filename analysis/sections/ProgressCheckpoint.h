#pragma once

#include <functional>

/** Advances a stage's percentage by `step` and reports it; true when the requester asks to stop.
    Without a progress function nothing is reported and the work goes on. */
inline bool progressCheckpoint (const std::function<bool (int)>& progress, int& percent, int step)
{
    if (! progress)
        return false;
    percent += step;
    return progress (percent);
}
