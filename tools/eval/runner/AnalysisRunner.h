#pragma once

#include "analysis/Block2d.h"
#include "analysis/chords/TuningEstimator.h"
#include "runner/AnalysisAudio.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

/** Runs the project's analyses on one song's analysis copy and writes their results.

    Each analysis is timed in CPU seconds: of the calling thread for the single-threaded ones,
    so that idle worker threads elsewhere in the process (ONNX Runtime's) are not charged to
    them, and of the whole process for those that spread over threads. Results go into one folder per song, in the files the
    kit's scorer reads: tuning.txt (cents), beats.txt, chords.lab, key.txt, sections.lab, and
    timing.json with the CPU seconds of each step. */
class AnalysisRunner
{
public:
    explicit AnalysisRunner (const AnalysisAudio& audio);

    /** Records the CPU time spent making the analysis copy, for the timing file. */
    void addTiming (const std::string& step, double cpuSeconds);

    /** Beats are analysed with this model (an ONNX file) in place of the built-in one. */
    bool setBeatModel (const juce::File& modelFile, juce::String& error);

    /** Chords are analysed with this chord model container in place of the built-in one. */
    bool setChordModels (const juce::File& containerFile, juce::String& error);

    /** A chord label of the program ("Db:m7", "C/3", "C:#9") in the kit's standard spelling
        ("Db:min7", "C:maj/3", "C:7(#9)"). */
    static std::string standardChordLabel (const std::string& label);

    /** Runs every analysis the project has and writes the results into the folder. */
    bool analyse (const juce::File& folder, juce::String& error);

    /** Writes the beat model's input features as float32 in the machine's byte order (little
        endian here), T rows of 81 columns, row t at t / 86.1328125 seconds. */
    bool dumpBeatFeatures (const juce::File& file, juce::String& error);

    /** Whose CPU time a measurement counts: the calling thread's, or every thread's of the
        process (for work spread over threads that this one waits for). */
    enum class CpuClock
    {
        thread,
        process
    };

    /** Writes the chord analysis's frame chroma (its tuning, the built-in models' parameter record)
        as float32, T rows of bandCount x 12 columns: band 0, the lowest, pitch classes C to B,
        then band 1 and so on. Rows are hop / sampleRate seconds apart (1024 / 11025 s). */
    bool dumpChroma (const juce::File& file, juce::String& error);

    /** The CPU seconds that a call takes. */
    static double cpuSecondsOf (const std::function<void()>& work, CpuClock clock = CpuClock::thread);

private:
    bool analyseTuning (const juce::File& folder, juce::String& error);
    bool analyseBeats (const juce::File& folder, juce::String& error);
    bool computeBeatFeatures (juce::String& error);
    bool analyseChords (const juce::File& folder, juce::String& error);
    void estimateTuning();
    static bool writeFloats (const juce::File& file, const std::vector<float>& data, juce::String& error);
    bool writeTiming (const juce::File& folder, juce::String& error) const;
    static bool writeText (const juce::File& file, const juce::String& text, juce::String& error);

    const AnalysisAudio& m_audio;
    std::map<std::string, double> m_cpuSeconds;
    std::shared_ptr<Block2d<float>> m_beatFeatures;
    bool m_hasBeatModel = false;
    TuningEstimator::Reference m_tuning;
};
