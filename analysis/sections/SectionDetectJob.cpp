/*
 * Runs the older section detection on a pool thread. It reads the mono 11,025 Hz audio and the
 * beat times, computes beat-synchronous chroma with fixed settings, and runs BVntSegment on the
 * first band. It then posts the boundary times, the names and a status to the requester. The
 * marker tree is built only inside the posted function, from the values captured at that moment.
 * Any status other than Finished delivers no names and so an empty tree.
 */
#include "analysis/sections/SectionDetectJob.h"

#include "analysis/chords/ChromaExtractor.h"
#include "analysis/sections/BVntSegment.h"
#include "app/TheApp.h"
#include "models/Identifiers.h"
#include "models/SectionTimingVT.h"

#include <iostream>

namespace
{
// Without an app the song has length 0 and no beats; the audio is always left null here, so it is
// read when the job runs.
SectionDetectJob::Song currentSong()
{
    SectionDetectJob::Song song;
    if (auto* app = TheApp::getApp())
    {
        song.lengthSeconds = app->m_models.Get<AudioDataModel> ("Audio")->audioLength.get();
        song.beatTimes = app->m_models.Get<BeatsDataModel> ("Bars")->GetBeatTimes();
    }
    return song;
}
} // namespace

SectionDetectJob::SectionDetectJob (const juce::String& name, double tuning, float cents, SectionDetectTask::Callback cb)
    : SectionDetectJob (name, currentSong(), tuning, cents, std::move (cb))
{
}

SectionDetectJob::SectionDetectJob (const juce::String& name, Song songIn, double tuning, float cents,
                                    SectionDetectTask::Callback cb)
    : JobWithTaskMonitoring (name.isEmpty() ? juce::String ("Section 1") : name),
      song (std::move (songIn)),
      tuningHz (tuning),
      centsOffset (cents),
      callback (std::move (cb))
{
    // The assertion acts only in debug builds; runJob still checks for a null callback before
    // posting.
    jassert (callback != nullptr); // the requester is the only one who can use the result
}

ChromaParameters SectionDetectJob::chromaParameters()
{
    ChromaParameters p;
    p.useGivenTuning = 1;
    p.analysisSampleRate = 11025;
    p.fftLength = 4096;
    p.lowFrequencyHz = 100.0;
    p.highFrequencyHz = 1600.0;
    p.sampleRate = 11025;
    p.hop = 1024;
    p.minFrequency = 32.703197f;  // C1
    p.maxFrequency = 4186.009f;   // C8
    p.binsPerOctave = 12;
    p.gamma = 1;
    p.peakKernel = 1;             // the noise floor: values not above the threshold become 1e-13
    p.peakThreshold = 0.0005f;
    p.normalisation = 4;
    p.bandCount = 1;
    p.bandWeights[0] = 1.0;
    p.beatSynchronous = 1;
    p.beatMean = 1;
    p.minBeatTempo = 0;
    p.beatKeepFraction = 0.6f;
    return p;
}

juce::ValueTree SectionDetectJob::makeSectionTimings (const std::vector<float>& boundaryTimes, const std::vector<std::string>& names)
{
    juce::ValueTree timings (IDs::SectionTimings);
    // Stops at whichever runs out first, the names or the boundary pairs; for example 3 boundaries
    // and 3 names give 2 markers, and the last name is dropped.
    for (size_t s = 0; s < names.size() && s + 1 < boundaryTimes.size(); ++s)
    {
        SectionTimingVT marker (juce::ValueTree (IDs::Marker));
        marker.startTime = boundaryTimes[s];
        marker.endTime = boundaryTimes[s + 1];
        marker.markerText = juce::String (names[s]);
        timings.appendChild (marker.markerTree, nullptr);
    }
    return timings;
}

juce::ThreadPoolJob::JobStatus SectionDetectJob::runJob()
{
    juce::Logger::writeToLog ("Analyzing Sections...");

    auto status = CallbackStatus::Finished;
    std::vector<float> times;
    std::vector<std::string> names;
    bool stopRequested = false;

    try
    {
        auto audio = song.monoAudio;
        if (audio == nullptr)
            if (auto* app = TheApp::getApp())
                audio = app->m_models.Get<AudioDataModel> ("Audio")->GetMonoAudio11k();
        // Missing beats become an empty list, so the extractor always gets a valid reference.
        const auto beats = song.beatTimes != nullptr ? song.beatTimes : std::make_shared<const std::vector<double>>();

        ChromagramBands bands;
        if (audio != nullptr && ! audio->empty())
        {
            ChromaExtractor extractor;
            extractor.Init (chromaParameters(), {}, tuningHz, centsOffset);
            extractor.ComputeFeatures (*audio, "sectionAlgo", *beats, {}, (float) tuningHz, centsOffset);
            bands = extractor.beatBands();
        }

        if (bands.empty())
        {
            // A Failed status leaves the names empty, so the requester receives an empty tree.
            status = CallbackStatus::Failed; // nothing to analyse: keep the song's sections
        }
        else
        {
            const auto progress = makeProgressFunction();
            BVntSegment segment;
            // The progress function is called first, so every percentage is still reported after a
            // stop; the flag latches and stays true once set.
            segment.Analyze (bands.front(), [&] (int percent) { return stopRequested = progress (percent) || stopRequested; },
                             song.lengthSeconds);
            // Also honours the pool's own stop request, which the progress function may not have
            // seen.
            stopRequested = stopRequested || shouldStop();
            if (stopRequested)
                status = CallbackStatus::Cancelled;
            else
            {
                times = segment.boundaryTimes;
                names = segment.labels;
            }
        }
    }
    catch (const std::exception& e)
    {
        // Any exception from the analysis is logged, turns the status to Failed and drops partial
        // results.
        std::cout << "!!! " << e.what() << std::endl;
        status = CallbackStatus::Failed;
        times.clear();
        names.clear();
    }

    // When finishTask reports true, the result counts as Cancelled even if the analysis completed.
    if (finishTask())
        status = CallbackStatus::Cancelled;
    // Times can remain, but without names makeSectionTimings produces no markers.
    if (status != CallbackStatus::Finished)
        names.clear();

    if (callback != nullptr)
        postResult ([cb = callback] (std::vector<float> t, std::vector<std::string> n, CallbackStatus s)
                    {
                        auto tree = makeSectionTimings (t, n);
                        cb (tree, s);
                    },
                    times, names, status);

    // The job reports it has finished in every case, Cancelled and Failed included, so it is never
    // run again.
    return jobHasFinished;
}
