/*
 * Drives one section analysis from mono audio to clustering labels. It declines short or beatless
 * songs and narrows the smoothing widths when a divisor is set. It builds harmonic and MFCC frames
 * and lays a beat grid over the shorter of the two frame counts. It then summarises both per beat,
 * builds their recurrence affinity and clusters it into label rows. With labelSections it fuses
 * the rows into sections using per-level minimum lengths derived from tempo and metre. Each
 * progress checkpoint can end the run with false.
 */
#include "analysis/sections/SongSections_LSD.h"

#include "analysis/chords/ChromaExtractor.h"
#include "analysis/sections/HarmonicSpectrogram.h"
#include "analysis/sections/Mfcc.h"
#include "analysis/sections/ProgressCheckpoint.h"
#include "analysis/sections/RecurrenceAffinity.h"
#include "analysis/sections/SectionLabelling.h"
#include "analysis/sections/SpectralClustering.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
int oddWidth (int width, int divisor)
{
    // Integer division, then the low bit is set so the width is odd: 7 / 2 gives 3, 13 / 2 gives
    // 7, and 1 / 2 gives 1.
    return (width / divisor) | 1;
}

/** The tempo the beats themselves suggest, from their median spacing; 120 when they suggest none. */
float tempoOfBeats (const std::vector<double>& beats)
{
    std::vector<double> spacing;
    for (size_t i = 1; i < beats.size(); ++i)
        if (beats[i] > beats[i - 1])
            spacing.push_back (beats[i] - beats[i - 1]);
    if (spacing.empty())
        return 120.0f;
    // Non-increasing beat pairs are ignored. For an even count the upper median is taken: spacings
    // 0.5, 0.5, 0.6, 0.6 pick 0.6 s, which is 100 BPM.
    std::nth_element (spacing.begin(), spacing.begin() + (long) spacing.size() / 2, spacing.end());
    return (float) (60.0 / spacing[spacing.size() / 2]);
}
} // namespace

void SongSections_LSD::MakeBeatGrid (const std::vector<double>& beats, double wholeSeconds, int32_t frameCount,
                                     std::vector<double>& times, std::vector<int32_t>& frames)
{
    times.clear();
    frames.clear();
    ChromaExtractor::beatFrameIndices (beats, frames, times, framesPerSecond);

    // A leading boundary at frame 0 makes the first segment start at the beginning of the audio.
    if (! frames.empty() && frames.front() != 0)
    {
        frames.insert (frames.begin(), 0);
        times.insert (times.begin(), 0.0);
    }
    // The end of the audio closes the last segment; with no beats at all the grid is this single
    // entry.
    if (times.empty() || wholeSeconds > times.back())
    {
        times.push_back (wholeSeconds);
        frames.push_back (frameCount);
    }
}

std::vector<float> SongSections_LSD::MinimumSectionLengths (int levels, float tempo, int beatsPerBar)
{
    // Example: at 120 BPM in 4/4, level 0 needs (8 × 240 - 60) / 120 = 15.5 s, that is 16 s of
    // bars less one 0.5 s beat.
    const float bar = beatsPerBar % 4 == 0 ? 240.0f : 180.0f; // 60 x beats per bar
    std::vector<float> lengths;
    for (int level = 0; level < levels; ++level)
    {
        const float bars = level == 0 ? 8.0f : level <= 3 ? 4.0f : level <= 6 ? 2.0f : 1.0f;
        lengths.push_back ((bars * bar - 60.0f) / tempo);
    }
    return lengths;
}

int SongSections_LSD::MinimumSegmentCount (const SectionLsdParams& p)
{
    // With the default widths 7 and 13 this gives max(2, 6, 6, 3, 3) = 6 beat segments.
    return std::max ({ 2, p.eigenSmoothWindow / 2, (p.eigenSmoothWindow - 1) / 2, p.timeLagFilterWidth / 2,
                       (p.timeLagFilterWidth - 1) / 2 });
}

bool SongSections_LSD::Analyze (const std::vector<float>& audio, int sampleRate, const std::vector<double>* beats,
                                float tempo, int beatsPerBar, int minClusterCount, int maxClusterCount,
                                const SectionLsdParams* parameters, const std::function<bool (int)>& progress)
{
    // The negated test also declines a last beat that is not a number.
    if (beats == nullptr || beats->empty() || ! (beats->back() >= 10.0))
        return false;

    if (parameters != nullptr)
        params = *parameters;
    minClusters = minClusterCount;
    maxClusters = maxClusterCount;
    // Integer division keeps only whole seconds: 137,000 samples at 11,025 Hz give 12 s.
    duration = sampleRate > 0 ? (double) ((int64_t) audio.size() / sampleRate) : 0.0;

    // A divisor of 0 is skipped as well as 1, so no division by zero can occur.
    if (params.widthDivisor != 1 && params.widthDivisor != 0)
    {
        params.recurrenceWidth = oddWidth (params.recurrenceWidth, params.widthDivisor);
        params.timeLagFilterWidth = oddWidth (params.timeLagFilterWidth, params.widthDivisor);
        params.eigenSmoothWindow = oddWidth (params.eigenSmoothWindow, params.widthDivisor);
    }

    int percent = 0;
    if (progressCheckpoint (progress, percent, 10))
        return false;

    const auto harmonic = ComputeHarmonicSpectrogram (audio, progress, percent);
    if (harmonic == nullptr)
        return false;

    std::vector<std::vector<float>> mfccFrames;
    // A 1024-sample frame with a 256-sample hop matches framesPerSecond, and the mel bands run up
    // to half the sample rate.
    ComputeMfcc (mfccFrames, audio.data(), audio.data() + audio.size(), sampleRate, 1024, 256, "reflect",
                 params.melBands, sampleRate / 2, params.mfccCount);
    ChromaBand mfcc ((int32_t) mfccFrames.size(), params.mfccCount);
    // Each MFCC frame is copied as one row of mfccCount values into the contiguous block, and the
    // nested vectors are then released.
    for (size_t t = 0; t < mfccFrames.size(); ++t)
        std::memcpy (mfcc.data.data() + t * (size_t) mfcc.cols, mfccFrames[t].data(), (size_t) mfcc.cols * sizeof (float));
    mfccFrames = {};

    if (progressCheckpoint (progress, percent, 10))
        return false;

    // The grid is limited to the frames both feature sets have, so neither summary reads past its
    // end.
    const auto frameCount = std::min (harmonic->rows, mfcc.rows);
    MakeBeatGrid (*beats, duration, frameCount, beatTimes, beatFrames);
    // n boundaries enclose n - 1 segments.
    const auto n = (int) beatFrames.size() - 1;
    if (n < MinimumSegmentCount (params))
        return false; // too few beat segments to smooth or to find neighbours among

    ChromaBand harmonicFrames;
    // Moving into the Block2d base hands the harmonic frames to a ChromaBand without copying them.
    static_cast<Block2d<float>&> (harmonicFrames) = std::move (*harmonic);
    ChromaBand csync, msync;
    // The constant-Q summary follows meanChroma, while the MFCC summary always uses the mean; the
    // frame blocks are freed once summarised.
    ChromaExtractor::beatSynchronousChroma (harmonicFrames, csync, beatFrames, params.meanChroma, 0, 1.0f);
    ChromaExtractor::beatSynchronousChroma (mfcc, msync, beatFrames, true, 0, 1.0f);
    harmonicFrames = {};
    mfcc = {};

    const auto affinity = ComputeRecurrenceAffinity (csync, msync, params, progress, percent);
    clusterLabels = ClusterAffinity (affinity, minClusters, maxClusters, params.eigenSmoothWindow);

    // A null label matrix means the decomposition failed.
    if (progressCheckpoint (progress, percent, 20) || clusterLabels == nullptr)
        return false;

    if (params.labelSections)
    {
        // A positive, finite tempo argument is used as given; otherwise the tempo comes from the
        // median beat spacing.
        const auto beatsTempo = tempo > 0.0f && std::isfinite (tempo) ? tempo : tempoOfBeats (*beats);
        const auto lengths = MinimumSectionLengths (clusterLabels->rows, beatsTempo, beatsPerBar);
        FuseSectionLevels (*clusterLabels, beatTimes, levelSections, lengths);
        AlignLevelBoundaries (levelSections);
    }
    return true;
}
