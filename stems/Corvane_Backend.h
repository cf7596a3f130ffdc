#pragma once

#include "stems/OnnxRuntimeEngine.h"
#include "stems/OnnxRuntimeRunContext.h"
#include "stems/SourceSeparation_Backend.h"

#include <functional>
#include <optional>

/** The program's separator: a 4-stem model (file name "assets4.dat") whose network gives Bass, Drums
    and Vocals, the fourth stem "the rest" being what remains of the song, or a 6-stem model whose
    network gives all six. The model is loaded by the first separation that needs it and stays loaded
    until a new path, a failure or `unloadModel`.
*/
class Corvane_Backend : public SourceSeparation_Backend
{
public:
    static constexpr const char* fourStemModelName = "assets4.dat";
    static constexpr const char* restStemName = "the rest";

    /** Creates the run options; throws OnnxRuntime::Error when the runtime cannot. */
    Corvane_Backend();
    ~Corvane_Backend() override;

    std::vector<int> getSupportedStemCounts() const override { return { 4, 6 }; }
    int getStemCountForNames (const std::vector<std::string>& names) const override;
    std::vector<std::string> getStemNames (int stemCount) const override;
    std::vector<std::string> getDefaultStemNames() const override { return getStemNames (6); }
    void setModelPath (const std::wstring& path) override;
    void clearModelPath() override;
    void unloadModel() override;
    void setQuality (int quality) override { m_quality = quality > 0 ? 1 : 0; }
    int reservedQuery() const override { return 0; }

    bool Process (const float** channels, int frames, StemMap& stems,
                  std::shared_ptr<ProgressMonitorTask> task, double sampleRate = 44100.0) override;
    void abort() override;

    /** The network's outputs in its output order, for a model of the given kind; empty for others. */
    static std::vector<std::string> getNetworkOutputNames (int stemCount);

    /** The bytes a separation of `frames` frames holds at its peak beyond the song itself: the source
        copy, the splitter's accumulator and window sum, the stems and the model's own working memory.
    */
    static int64_t estimateSeparationBytes (int64_t frames, int networkStems, int64_t overlapFrames);

    /** "MemAvailable" of a /proc/meminfo text in bytes; nothing when the text has no such line. */
    static std::optional<int64_t> parseAvailableMemory (const juce::String& meminfo);

    /** Where `Process` learns how much memory the system can still give; by default /proc/meminfo.
        Nothing known means no check.
    */
    using AvailableMemory = std::function<std::optional<int64_t>()>;
    void setAvailableMemorySource (AvailableMemory source) { m_availableMemory = std::move (source); }

    int getModelStemCount() const noexcept { return m_modelStemCount; }
    int getQuality() const noexcept { return m_quality; }
    const OnnxRuntimeEngine& getEngine() const noexcept { return m_engine; }

private:
    bool loadModel();

    OnnxRuntimeEngine m_engine;
    OnnxRuntimeRunContext m_runContext;
    std::wstring m_modelPath;
    int m_quality = 1;
    int m_modelStemCount = 6;
    AvailableMemory m_availableMemory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Corvane_Backend)
};
