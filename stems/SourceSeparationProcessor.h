#pragma once

#include "stems/SourceSeparation_Backend.h"

#include <memory>

/** Holds the stems model's separation back end for the life of the program; jobs borrow it. */
class SourceSeparationProcessor
{
public:
    SourceSeparationProcessor() = default;

    /** Installs the back end (the application does it at start-up), replacing any earlier one. */
    void setBackend (std::unique_ptr<SourceSeparation_Backend> newBackend) { backend = std::move (newBackend); }

    /** The back end; null until one is installed. */
    SourceSeparation_Backend* getBackend() const noexcept { return backend.get(); }

private:
    std::unique_ptr<SourceSeparation_Backend> backend;
};
