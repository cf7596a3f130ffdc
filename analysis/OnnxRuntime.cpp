/*
 * Keeps one program-wide ONNX Runtime environment behind a mutex and turns failed runtime statuses
 * into exceptions.
 */
#include "analysis/OnnxRuntime.h"

#include <mutex>

namespace
{
std::mutex environmentLock;
std::shared_ptr<OrtEnv> environment;
} // namespace

const OrtApi& OnnxRuntime::api()
{
    // A null table is cached too, so every later call throws again.
    static const OrtApi* const table = OrtGetApiBase()->GetApi (apiVersion);
    if (table == nullptr)
        throw Error (std::string ("ONNX Runtime ") + OrtGetApiBase()->GetVersionString()
                         + " does not offer API version " + std::to_string (apiVersion),
                     ORT_NOT_IMPLEMENTED);
    return *table;
}

void OnnxRuntime::check (OrtStatus* status)
{
    if (status == nullptr)
        return;

    // The message is copied before ReleaseStatus frees the status that holds it.
    const std::string message = api().GetErrorMessage (status);
    const auto code = api().GetErrorCode (status);
    api().ReleaseStatus (status);
    throw Error (message, code);
}

std::shared_ptr<OrtEnv> OnnxRuntime::getEnvironment()
{
    const std::scoped_lock lock (environmentLock);
    if (environment == nullptr)
    {
        OrtEnv* created = nullptr;
        check (api().CreateEnv (ORT_LOGGING_LEVEL_WARNING, "Quavero", &created));
        // Owned before the next call, so a failing SetLanguageProjection still releases the
        // environment; it is published only after both calls succeed.
        std::shared_ptr<OrtEnv> owned (created, [] (OrtEnv* env) { api().ReleaseEnv (env); });
        check (api().SetLanguageProjection (created, ORT_PROJECTION_CPLUSPLUS));
        environment = std::move (owned);
    }
    return environment;
}

std::shared_ptr<OrtEnv> OnnxRuntime::findEnvironment()
{
    const std::scoped_lock lock (environmentLock);
    return environment;
}

void OnnxRuntime::releaseEnvironment()
{
    // Declared outside the lock, so the release of a last reference runs after the mutex is
    // unlocked.
    std::shared_ptr<OrtEnv> released;
    {
        const std::scoped_lock lock (environmentLock);
        released.swap (environment);
    }
}

