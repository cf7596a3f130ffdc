/*
 * Runs one section analysis on a pool thread and hands the result back once. It takes the analysis
 * audio, converts it to float and runs SongSections_LSD::Analyze with the fixed 11,025 Hz rate and
 * the 2 .. 13 cluster range. It then turns either the label rows or the fused sections into a
 * "Hierarchy" tree. The status starts as Finished. It becomes Failed when there are no samples or
 * an exception escapes, and Cancelled when a stop was asked for or finishTask reports an abort.
 * Any outcome but a Finished, accepted analysis carries the default level.
 */
#include "analysis/sections/SectionLsdJob.h"

#include "analysis/sections/SectionLabelling.h"
#include "app/TheApp.h"
#include "models/Identifiers.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

namespace
{
/** The song's analysis audio: the requester's copy, else the "Audio" model's. */
std::shared_ptr<const std::vector<double>> analysisAudio (std::shared_ptr<const std::vector<double>> given)
{
    // The requester's copy wins; with no copy and no running app the result is null, which later
    // gives an empty sample vector and Failed.
    if (given != nullptr)
        return given;
    if (auto* app = TheApp::getApp())
        return app->m_models.Get<AudioDataModel> ("Audio")->GetMonoAudio11k();
    return {};
}
} // namespace

SectionLsdJob::SectionLsdJob (const juce::String& name,
                              std::shared_ptr<const std::vector<double>> monoAudioIn,
                              std::shared_ptr<std::vector<double>> beatTimesIn,
                              int32_t beatsPerBarIn,
                              int32_t carriedIntIn, float carriedFloatIn,
                              const SectionLsdParams& paramsIn,
                              std::string folderIn,
                              float tempoIn,
                              double carriedDoubleIn, float carriedFloat2In,
                              SectionLsdDetectTask::Callback callbackIn)
    : JobWithTaskMonitoring (name.isEmpty() ? juce::String (SectionLsdDetectTask::defaultJobName) : name),
      monoAudio (std::move (monoAudioIn)),
      beatTimes (std::move (beatTimesIn)),
      beatsPerBar (beatsPerBarIn),
      carriedInt (carriedIntIn),
      carriedFloat (carriedFloatIn),
      params (paramsIn),
      folder (std::move (folderIn)),
      tempo (tempoIn),
      carriedDouble (carriedDoubleIn),
      carriedFloat2 (carriedFloat2In),
      callback (std::move (callbackIn))
{
    jassert (callback != nullptr); // the requester is the only one who can use the result
}

juce::String SectionLsdJob::formatTime (double seconds)
{
    char text[32];
    // "%g" keeps 6 significant digits and switches to exponent form from a million seconds on
    // (1234567 gives "1.23457e+06"); 32 bytes hold any such output.
    std::snprintf (text, sizeof (text), "%g", seconds);
    return text;
}

juce::ValueTree SectionLsdJob::makeDefaultHierarchy()
{
    juce::ValueTree hierarchy (IDs::Hierarchy);
    hierarchy.appendChild (juce::ValueTree (IDs::Level, { { IDs::Id, 1 }, { IDs::Times, "0.0" }, { IDs::Labels, "A" } }),
                           nullptr);
    return hierarchy;
}

juce::ValueTree SectionLsdJob::makeHierarchy (const SongSections_LSD& analysis, bool labelSections)
{
    juce::ValueTree hierarchy (IDs::Hierarchy);
    // Without a label matrix there are no levels, so the default hierarchy is returned.
    const auto levels = analysis.clusterLabels != nullptr ? analysis.clusterLabels->rows : 0;
    int previousClusters = -1, previousSegments = -1;
    std::map<int, juce::String> letters;

    for (int r = 0; r < levels; ++r)
    {
        // Without labelSections the segments come from label row r; with it, from the fused
        // sections, and a row with no fused level stays empty and is skipped below because largest
        // stays -1.
        SectionLevel segments;
        if (! labelSections)
            SegmentsOfLevel (r, *analysis.clusterLabels, analysis.beatTimes, segments);
        else if ((size_t) r < analysis.levelSections.size())
            segments = analysis.levelSections[(size_t) r];

        const auto n = (int) segments.size();
        int largest = -1;
        for (const auto& s : segments)
            largest = std::max (largest, s.id);
        // Ids are taken to count from 0, so the largest id plus one is the cluster count of this
        // level.
        const auto clusters = largest + 1;

        // The pairs compare clusters first, then segments. After 4 clusters with 10 segments, a
        // level of 4 clusters with 8 segments is skipped, and so is any level of 3. The previous
        // values are updated for skipped levels too, so each level is compared with the one just
        // before it, not with the last one kept.
        const auto skipped = largest <= 0 || std::pair (previousClusters, previousSegments) > std::pair (clusters, n);
        previousClusters = clusters;
        previousSegments = n;
        if (skipped)
            continue;

        juce::StringArray times, labels;
        for (const auto& s : segments)
        {
            // The letter is 'A' plus the id (id 0 gives "A", id 2 gives "C"); the map only caches
            // it across levels.
            auto& letter = letters[s.id];
            if (letter.isEmpty())
                letter = juce::String::charToString ((juce::juce_wchar) (65 + s.id));
            times.add (formatTime (s.start));
            labels.add (letter);
        }
        // "Id" holds the cluster count, "Times" the section starts joined by commas and "Labels"
        // the letters joined by "|".
        hierarchy.appendChild (juce::ValueTree (IDs::Level, { { IDs::Id, clusters },
                                                             { IDs::Times, times.joinIntoString (",") },
                                                             { IDs::Labels, labels.joinIntoString ("|") } }),
                               nullptr);
    }

    // Walking from the end keeps the indexes of the children still to check valid. A run of equal
    // consecutive levels collapses to its first one.
    for (int i = hierarchy.getNumChildren() - 1; i >= 1; --i)
        if (hierarchy.getChild (i - 1).isEquivalentTo (hierarchy.getChild (i)))
            hierarchy.removeChild (i, nullptr);

    if (hierarchy.getNumChildren() == 0)
        return makeDefaultHierarchy();
    return hierarchy;
}

juce::ThreadPoolJob::JobStatus SectionLsdJob::runJob()
{
    juce::Logger::writeToLog ("Analyzing Sections...");

    auto status = CallbackStatus::Finished;
    juce::ValueTree hierarchy;
    bool stopRequested = false;

    try
    {
        const auto audio = analysisAudio (monoAudio);
        // A fresh vector on every run; it stays empty when no audio was found.
        samples = std::make_shared<std::vector<float>>();
        if (audio != nullptr)
            samples->assign (audio->begin(), audio->end());

        SongSections_LSD analysis;
        const auto progress = makeProgressFunction();
        // The lambda latches: once progress answers true, stopRequested stays true and is returned
        // on every later call, so Analyze keeps seeing the stop. progress itself is still called
        // each time.
        const auto analysed = ! samples->empty()
                              && analysis.Analyze (*samples, analysisSampleRate, beatTimes.get(), tempo, beatsPerBar,
                                                   minClusters, maxClusters, &params,
                                                   [&] (int percent) { return stopRequested = progress (percent) || stopRequested; });

        // A stop may come from the abort flag or from the pool's exit request; either way the requester
        // keeps the sections it has.
        stopRequested = stopRequested || shouldStop();
        // Missing samples take precedence over a stop, so a stopped run without audio reports
        // Failed.
        if (samples->empty())
            status = CallbackStatus::Failed;
        else if (stopRequested)
            status = CallbackStatus::Cancelled;

        // A declined analysis (for example too few beats) keeps Finished but gets the default
        // level; Failed and Cancelled always get the default level.
        hierarchy = analysed && status == CallbackStatus::Finished ? makeHierarchy (analysis, params.labelSections)
                                                                   : makeDefaultHierarchy();
    }
    catch (const std::exception& e)
    {
        // Any std::exception from the pipeline becomes Failed with the default level instead of
        // leaving the job.
        std::cout << "!!! " << e.what() << std::endl;
        status = CallbackStatus::Failed;
        hierarchy = makeDefaultHierarchy();
    }

    // An abort seen by finishTask overrides every earlier status, Failed included.
    const auto aborted = finishTask();
    if (aborted)
        status = CallbackStatus::Cancelled;

    // The callback is captured by value, so the posted closure holds its own copy.
    if (callback != nullptr)
        postResult ([cb = callback] (juce::ValueTree tree, CallbackStatus s) { cb (tree, s); }, hierarchy, status);

    // The job is not run again by the pool.
    return jobHasFinished;
}
