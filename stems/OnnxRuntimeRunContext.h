#pragma once

#include "analysis/OnnxRuntime.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

/** What lets another thread stop a running separation: an abort flag read before every chunk and
    run options whose terminate flag makes a running inference fail promptly.

    The flag may be set from any thread without a lock; the terminate flag is raised and cleared
    only under `mutex`.
*/
class OnnxRuntimeRunContext
{
public:
    /** Creates the run options. Throws OnnxRuntime::Error when the runtime cannot. */
    OnnxRuntimeRunContext();

    std::atomic<bool> abortRequested { false };
    std::mutex mutex;
    OnnxRuntime::Owned<OrtRunOptions> runOptions;

    /** Raises (true) or clears (false) the terminate flag of the run options, under the mutex. */
    void setTerminate (bool terminate);

private:
    JUCE_DECLARE_NON_COPYABLE (OnnxRuntimeRunContext)
};
