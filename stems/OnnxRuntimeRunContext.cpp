/*
 * Creates the run options a separation runs with, and lets any thread raise or clear their
 * terminate flag under the context's mutex.
 */
#include "stems/OnnxRuntimeRunContext.h"

OnnxRuntimeRunContext::OnnxRuntimeRunContext()
{
    OrtRunOptions* created = nullptr;
    OnnxRuntime::check (OnnxRuntime::api().CreateRunOptions (&created));
    runOptions.reset (created);
}

void OnnxRuntimeRunContext::setTerminate (bool terminate)
{
    const std::scoped_lock lock (mutex);
    const auto& ort = OnnxRuntime::api();
    OnnxRuntime::check (terminate ? ort.RunOptionsSetTerminate (runOptions.get())
                                  : ort.RunOptionsUnsetTerminate (runOptions.get()));
}
