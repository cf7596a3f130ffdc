#pragma once

#include "jobs/ProgressMonitorTask.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

/** Separated stems by name; each buffer holds two planar channels, all left samples then all right. */
using StemMap = std::map<std::string, std::shared_ptr<std::vector<float>>>;

/** What the program needs of a source separator: which stems it offers, which model it runs and one
    separation of a song at a time.

    The settings are changed on the message thread while no separation runs; `Process` runs on a pool
    thread; `abort` may be called from any thread.
*/
class SourceSeparation_Backend
{
public:
    virtual ~SourceSeparation_Backend() = default;

    virtual std::vector<int> getSupportedStemCounts() const = 0;
    virtual int getStemCountForNames (const std::vector<std::string>& names) const = 0;
    virtual std::vector<std::string> getStemNames (int stemCount) const = 0;
    virtual std::vector<std::string> getDefaultStemNames() const = 0;
    virtual void setModelPath (const std::wstring& path) = 0;
    virtual void clearModelPath() = 0;
    virtual void unloadModel() = 0;
    virtual void setQuality (int quality) = 0;
    virtual int reservedQuery() const = 0;

    /** Separates `frames` frames of stereo audio (channels[0] left, channels[1] right) recorded at
        `sampleRate`; on success replaces the stems and returns true when there are any. Any failure
        returns false and leaves the stems as they were. */
    virtual bool Process (const float** channels, int frames, StemMap& stems,
                          std::shared_ptr<ProgressMonitorTask> task, double sampleRate = 44100.0) = 0;

    /** Asks a running Process to stop as soon as it can. Any thread. */
    virtual void abort() = 0;
};
