#pragma once

#include <onnxruntime_c_api.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

/** The program's access to ONNX Runtime: its API table, error checking, owning handles and the one
    program-wide environment.

    The environment is made on first use and shared: every session keeps a reference to it, so that
    forgetting it at shutdown releases it only after its last session is gone.
*/
class OnnxRuntime
{
public:
    static constexpr uint32_t apiVersion = 23;

    /** The API table of the runtime, fetched once. Throws Error when the runtime is older than apiVersion. */
    static const OrtApi& api();

    /** A failed runtime call: the runtime's message and error code. */
    class Error : public std::runtime_error
    {
    public:
        Error (const std::string& message, OrtErrorCode code) : std::runtime_error (message), errorCode (code) {}
        OrtErrorCode getCode() const noexcept { return errorCode; }

    private:
        OrtErrorCode errorCode;
    };

    /** Releases the status; throws Error when it reports a failure (a non-null status). */
    static void check (OrtStatus* status);

    //==============================================================================
    /** Releases a runtime object with its matching release call; the deleter of the owning handles. */
    struct Release
    {
        void operator() (OrtSessionOptions* o) const noexcept  { api().ReleaseSessionOptions (o); }
        void operator() (OrtRunOptions* o) const noexcept      { api().ReleaseRunOptions (o); }
        void operator() (OrtSession* o) const noexcept         { api().ReleaseSession (o); }
        void operator() (OrtMemoryInfo* o) const noexcept      { api().ReleaseMemoryInfo (o); }
        void operator() (OrtValue* o) const noexcept           { api().ReleaseValue (o); }
        void operator() (OrtTensorTypeAndShapeInfo* o) const noexcept { api().ReleaseTensorTypeAndShapeInfo (o); }
    };

    template <typename T>
    using Owned = std::unique_ptr<T, Release>;

    //==============================================================================
    /** The program-wide environment, created (logging warnings, log id "Quavero") when there is none.
        Any thread; throws Error when the runtime cannot make it. */
    static std::shared_ptr<OrtEnv> getEnvironment();

    /** The program-wide environment when there is one, without creating it. */
    static std::shared_ptr<OrtEnv> findEnvironment();

    /** Forgets the program-wide environment; it is released once no session uses it any more.
        The application calls it at shutdown; a later getEnvironment makes a new one. */
    static void releaseEnvironment();

    OnnxRuntime() = delete;
};
