/*
 * Turns an audio signal into chroma for each pitch band. A constant-Q spectrogram is reduced to
 * semitones by a kernel. Each frame's semitones are conditioned and folded into 12 pitch classes
 * under each band's profile. When the record asks for it, the frame rows are then pooled into beat
 * segments. Init must run first: it fills in defaulted record fields, normalises the band weights
 * and builds the smoothing window and band profiles that the later steps share. ComputeFeatures
 * drives the sequence and returns false as soon as the progress function asks it to stop.
 */
#include "analysis/chords/ChromaExtractor.h"

#include "jobs/AnalysisFileWriters.h"
#include "models/ChordNames.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace
{
constexpr float floorValue = 1.0e-13f;              // stands for "nothing here", never undefined
// Upper limit for maxFrequency; ComputeFeatures and ComputeChroma both cap the analysed range
// here.
constexpr float analysisNyquist = 5512.5f;

/** Asks the progress function, when there is one; true means stop. */
bool stopAt (const ChromaExtractor::ProgressFunction& progress, int percent)
{
    // A missing progress function never stops the work.
    return progress && progress (percent);
}

/** "_<band><extension>", the end of a band's file name. */
std::string bandSuffix (size_t band, const char* extension)
{
    // For band 2 and ".chroma" this gives "_2.chroma".
    std::string suffix (1, '_');
    suffix.append (std::to_string (band)).append (extension);
    return suffix;
}

void require (bool condition, const char* message)
{
    if (! condition)
        throw std::invalid_argument (message);
}
} // namespace

ChromaExtractor::ChromaExtractor() = default;
ChromaExtractor::~ChromaExtractor() = default;

//==============================================================================
void ChromaExtractor::Init (const ChromaParameters& parameters, const std::string& diagnosticsFolder, double tuningHz,
                            float semitoneShift)
{
    // Works on a copy so defaults can be filled in first; the checks before the assignment to
    // m_parameters throw before any member changes.
    auto p = parameters;
    require (p.bandCount >= 1 && p.bandCount <= 10, "ChromaExtractor: the band count must be 1 to 10");
    require (p.sampleRate > 0, "ChromaExtractor: the sample rate must be positive");

    // A zero field means the default: the hop becomes a tenth of a second, e.g. 22050 Hz gives
    // 2205 samples.
    if (p.hop == 0)
        p.hop = (int32_t) std::lround (0.1f * (float) p.sampleRate);
    if (p.minFrequency == 0.0f)
        p.minFrequency = 100.0f;
    if (p.maxFrequency == 0.0f)
        p.maxFrequency = 0.5f * (float) p.sampleRate;
    if (p.binsPerOctave == 0)
        p.binsPerOctave = 60;

    // These checks run after the defaults, so only explicitly negative values, or binsPerOctave
    // set to 1..11, fail here.
    require (p.hop > 0, "ChromaExtractor: the hop must be positive");
    require (p.binsPerOctave >= 12, "ChromaExtractor: at least 12 bins per octave are needed");
    require (p.minFrequency > 0.0f && p.maxFrequency > 0.0f, "ChromaExtractor: frequencies must be positive");

    m_parameters = p;
    m_diagnosticsFolder = diagnosticsFolder;
    m_tuningHz = tuningHz;
    m_semitoneShift = semitoneShift;
    // Spectrogram frames per second, used to time frame rows and to turn beat times into frame
    // indices.
    m_frameRate = (double) p.sampleRate / (double) p.hop;
    // Results of an earlier run are dropped so nothing from it mixes with the new one.
    m_spectrogram.reset();
    m_pitchMatrix.reset();
    m_beatTimes.clear();

    // Hamming window six semitones of bins plus one long, e.g. 60 bins per octave give 5 * 6 + 1 =
    // 31 taps; there are at least 7 taps, so length - 1 is never zero.
    const auto length = (size_t) ((p.binsPerOctave / 12) * 6 + 1);
    m_smoothingWindow.resize (length);
    float sum = 0.0f;
    for (size_t i = 0; i < length; ++i)
    {
        m_smoothingWindow[i] = (float) (0.54 - 0.46 * std::cos (2.0 * std::numbers::pi * (double) i / (double) (length - 1)));
        sum += m_smoothingWindow[i];
    }
    // Unit sum makes smoothWithWindow's output a weighted local mean.
    const float scale = 1.0f / sum;
    for (auto& w : m_smoothingWindow)
        w *= scale;

    const auto bands = (size_t) p.bandCount;
    double weightSum = 0.0;
    // Only the first bandCount weights take part, scaled to sum to 1, e.g. 1 and 3 become 0.25 and
    // 0.75; this check throws after m_parameters has been replaced.
    for (size_t b = 0; b < bands; ++b)
        weightSum += p.bandWeights[b];
    require (weightSum > 0.0, "ChromaExtractor: the band weights must have a positive sum");
    const double weightScale = 1.0 / weightSum;
    for (size_t b = 0; b < bands; ++b)
        m_parameters.bandWeights[b] *= weightScale;

    m_frameBands.assign (bands, {});
    m_beatBands.assign (bands, {});

    // The profiles span the record's own range; a later cap of maxFrequency only shortens the chroma.
    m_lowPitch = pitchOf (p.minFrequency);
    m_highPitch = pitchOf (p.maxFrequency);
    // Profile index k stands for pitch m_lowPitch + k, the same offset ComputeChroma uses when
    // folding.
    m_bandProfiles.assign (bands, {});
    if (bands == 1)
    {
        // A single band weights every semitone equally; an inverted range gives an empty profile.
        m_bandProfiles[0].assign ((size_t) std::max (0, m_highPitch - m_lowPitch), 1.0f);
    }
    else
    {
        // Several bands get Gaussian profiles with centres between pitches 24 and 96: with 2 bands
        // the width is round(30 / 3) = 10 and the centres are 72 / 3 + 24 = 48 and 144 / 3 + 24 =
        // 72.
        const auto width = (int) std::lround (30.0f / (float) (bands + 1));
        for (size_t m = 1; m <= bands; ++m)
        {
            const auto centre = (int) std::lround ((float) m * 72.0f * (1.0f / (float) (bands + 1)) + 24.0f);
            m_bandProfiles[m - 1] = makeBandRange (centre, width, m_lowPitch, m_highPitch);
        }
    }

    // Set only after every check has passed; each Compute method throws without it.
    m_initialised = true;
}

bool ChromaExtractor::ComputeFeatures (const std::vector<double>& signal, const std::string& name,
                                       const std::vector<double>& beatTimesIn, const ProgressFunction& progress,
                                       float tuningHz, float semitoneShift)
{
    // Throws instead of returning false, so false keeps meaning that the progress function asked
    // to stop.
    if (! m_initialised)
        throw std::logic_error ("ChromaExtractor: Init must come before ComputeFeatures");

    m_name = name;
    m_analysisRate = analysisSampleRate;
    // With useGivenTuning off, the caller's tuning and shift give way to 440 Hz and no shift,
    // replacing what Init stored.
    m_tuningHz = m_parameters.useGivenTuning != 0 ? (double) tuningHz : 440.0;
    m_semitoneShift = m_parameters.useGivenTuning != 0 ? semitoneShift : 0.0f;

    // Two checkpoints in a row; a stop request at either ends the run before any work.
    if (stopAt (progress, 5) || stopAt (progress, 10))
        return false;

    // The negated test also caps a NaN maxFrequency; the cap stays in m_parameters for later runs.
    if (! (m_parameters.maxFrequency <= analysisNyquist))
        m_parameters.maxFrequency = analysisNyquist;

    // Rebuilt on each run because its size depends on the signal length.
    m_spectrogram = std::make_unique<GaborConstQSpectrogram> (m_parameters.binsPerOctave, m_parameters.minFrequency,
                                                              m_tuningHz, m_parameters.hop, signal.size());
    if (m_parameters.printParameters != 0)
    {
        std::cout << "Tuning Estimate  : " << m_tuningHz << '\n'
                  << "minFrequency     : " << m_parameters.minFrequency << '\n'
                  << "maxFrequency     : " << m_parameters.maxFrequency << '\n'
                  << "Number of pitches: " << m_spectrogram->GetBandCount() << '\n'
                  << "Hop              : " << m_parameters.hop << '\n'
                  << "bins per octave  : " << m_parameters.binsPerOctave << '\n'
                  << "Gamma            : " << m_parameters.gamma << '\n';
    }

    // ComputeChroma reads the magnitudes this call produces, so the order is fixed.
    m_spectrogram->Compute (signal, -m_semitoneShift);
    if (stopAt (progress, 20))
        return false;

    ComputeChroma (m_spectrogram->GetMagnitudes());
    if (stopAt (progress, 30))
        return false;

    if (m_parameters.beatSynchronous != 0)
    {
        // Duration in seconds, which closes the last beat segment, e.g. 1000 samples at a rate of
        // 100 give 10 s.
        const auto duration = (double) signal.size() / (double) m_analysisRate;
        if (! ComputeBeatChroma (makeBeatGrid (beatTimesIn, duration, m_parameters.minBeatTempo), progress))
            return false;
    }

    // The final checkpoint can still report a stop after all features are computed.
    return ! stopAt (progress, 40);
}

//==============================================================================
void ChromaExtractor::ComputeChroma (const Block2d<float>& magnitudes)
{
    if (! m_initialised)
        throw std::logic_error ("ChromaExtractor: Init must come before ComputeChroma");

    const auto& p = m_parameters;
    // Rows of the magnitudes are spectrogram bins and columns are frames, stored row by row; the
    // local bandCount counts bins, not chroma bands.
    const int bandCount = magnitudes.rows;
    const int frameCount = magnitudes.cols;
    const int lowPitch = pitchOf (p.minFrequency);
    // Semitones between minFrequency and the capped maximum, e.g. pitches 36 to 96 give 60;
    // semitoneValues may deliver fewer.
    const int semitoneCount = std::max (0, pitchOf (std::min (p.maxFrequency, analysisNyquist)) - lowPitch);

    for (auto& band : m_frameBands)
    {
        // Each chroma band is reallocated to frameCount rows of 12 before rows are accumulated
        // frame by frame.
        band = ChromaBand (frameCount, 12);
        band.secondsPerRow = (float) (1.0 / m_frameRate);
    }

    if (p.writeDiagnostics != 0)
        m_pitchMatrix = std::make_unique<Block2d<float>> (frameCount, semitoneCount + 1);
    else
        m_pitchMatrix.reset();

    // One kernel serves every frame; its length is the number of bins per semitone.
    const auto kernel = semitoneKernel (p.binsPerOctave, p.peakKernel != 0);
    std::vector<float> column ((size_t) bandCount), values, scratch;
    values.reserve ((size_t) semitoneCount);

    for (int t = 0; t < frameCount; ++t)
    {
        // Gathers frame t's column across all bins, since the storage is bin by bin.
        for (int r = 0; r < bandCount; ++r)
            column[(size_t) r] = magnitudes.data[(size_t) r * (size_t) frameCount + (size_t) t];

        semitoneValues (column.data(), bandCount, kernel, semitoneCount, values);
        // Peak mode: values at or below peakThreshold, and NaN, drop to the floor before
        // conditioning.
        if (p.peakKernel != 0)
            for (auto& v : values)
                if (! (v > p.peakThreshold))
                    v = floorValue;

        conditionSemitones (values, scratch);

        // Each band adds semitone j into pitch class (lowPitch + j) mod 12, weighted by its
        // profile, then normalises the 12-value row.
        for (size_t b = 0; b < m_frameBands.size(); ++b)
        {
            auto* row = m_frameBands[b].data.data() + (size_t) t * 12;
            const auto& profile = m_bandProfiles[b];
            const auto present = std::min (values.size(), profile.size());
            for (size_t j = 0; j < present; ++j)
            {
                // The double modulo keeps negative pitches in 0..11, e.g. pitch -3 gives class 9.
                const auto pitchClass = (((lowPitch + (int) j) % 12) + 12) % 12;
                row[pitchClass] += profile[j] * values[j];
            }
            normaliseChroma (row, 12, p.normalisation);
        }

        if (m_pitchMatrix != nullptr)
            std::copy (values.begin(), values.end(), m_pitchMatrix->data.begin() + (ptrdiff_t) t * m_pitchMatrix->cols);
    }

    if (p.printParameters != 0)
        std::cout << "cqt    : " << bandCount << " x " << frameCount << '\n'
                  << "chroma : " << m_frameBands[0].rows << " x " << m_frameBands[0].cols << '\n';

    // Frame diagnostics are written only after every frame has been folded.
    if (p.writeDiagnostics != 0)
        writeFrameDiagnostics (magnitudes);
}

void ChromaExtractor::conditionSemitones (std::vector<float>& values, std::vector<float>& scratch) const
{
    const auto& p = m_parameters;

    double energy = 0.0;
    for (auto v : values)
        energy += (double) v * (double) v;

    // Nearly silent frames, with a sum of squares below 1e-5, become all floor values.
    if (energy < 1.0e-5)
    {
        std::fill (values.begin(), values.end(), floorValue);
    }
    else if (p.localNormalise == 0)
    {
        // Without local normalisation the frame is scaled to unit L1 norm, unless the magnitude
        // sum is too small to divide by.
        float sum = 0.0f;
        for (auto v : values)
            sum += std::abs (v);

        if (sum > 0.01f)
        {
            const float scale = 1.0f / sum;
            for (auto& v : values)
                v *= scale;
        }
        else
        {
            std::fill (values.begin(), values.end(), floorValue);
        }
    }
    else
    {
        // Each value becomes its distance above the smoothed local mean in smoothed local standard
        // deviations; values at or below the mean become 0, and places where mean or variance is
        // tiny become floor values.
        const auto mean = smoothWithWindow (values, m_smoothingWindow);
        // scratch belongs to the caller, so it is not reallocated for every frame.
        scratch.resize (values.size());
        for (size_t i = 0; i < values.size(); ++i)
            scratch[i] = (values[i] - mean[i]) * (values[i] - mean[i]);
        const auto variance = smoothWithWindow (scratch, m_smoothingWindow);

        for (size_t i = 0; i < values.size(); ++i)
        {
            if (mean[i] < 5.0e-5f || variance[i] < 1.0e-8f)
                values[i] = floorValue;
            else if (! (values[i] > mean[i]))
                values[i] = 0.0f;
            else
                values[i] = (values[i] - mean[i]) / std::sqrt (variance[i]);
        }
    }

    // Logarithmic compression: with gamma 9 a value of 1 becomes log10(10) = 1 and 0 stays 0,
    // while floor values stay near zero.
    if (p.gamma > 0)
        for (auto& v : values)
            v = (float) std::log10 (1.0 + (double) p.gamma * (double) v);
}

//==============================================================================
bool ChromaExtractor::ComputeBeatChroma (const std::vector<double>& beatGrid, const ProgressFunction& progress)
{
    if (! m_initialised)
        throw std::logic_error ("ChromaExtractor: Init must come before ComputeBeatChroma");

    std::vector<int32_t> indices;
    m_beatTimes.clear();
    // Turns grid times into frame indices, collapsing consecutive times on one frame; m_beatTimes
    // keeps the time that opened each index.
    beatFrameIndices (beatGrid, indices, m_beatTimes, m_frameRate);
    if (indices.empty())
    {
        indices.push_back (0);   // no grid: one segment over the whole song
        m_beatTimes.push_back (0.0);
    }

    // Needs ComputeChroma's frame bands; when the grid stops short of the last frame, a boundary
    // at frameCount closes the final segment.
    const auto frameCount = m_frameBands[0].rows;
    if (indices.back() < frameCount)
        indices.push_back (frameCount);

    const auto segments = indices.size() - 1;
    // Indices are boundaries and times are segment starts: when the grid's last index already
    // reached frameCount its time starts no segment and is dropped, leaving one time per row.
    if (m_beatTimes.size() > segments)
        m_beatTimes.pop_back();

    const auto bands = (int) m_frameBands.size();
    for (int b = 0; b < bands; ++b)
    {
        auto& band = m_beatBands[(size_t) b];
        band = ChromaBand();
        band.rowTimes = m_beatTimes;
        // Every band is pooled over the same segments, so all beat bands have equal row counts and
        // share rowTimes.
        beatSynchronousChroma (m_frameBands[(size_t) b], band, indices, m_parameters.beatMean != 0,
                               m_parameters.normalisation, m_parameters.beatKeepFraction);

        // Integer division makes this 30 for every band but the last, which reports 40.
        if (stopAt (progress, 30 + 10 * ((b + 1) / bands)))
            return false;
    }

    if (m_parameters.writeDiagnostics != 0)
        writeBeatDiagnostics();

    return true;
}

//==============================================================================
std::span<const double> ChromaExtractor::bandWeights() const noexcept
{
    // The weights Init scaled to sum 1, one per band; the clamp keeps the span at most ten long.
    return { m_parameters.bandWeights, (size_t) std::clamp (m_parameters.bandCount, 0, 10) };
}

//==============================================================================
int ChromaExtractor::pitchOf (float frequencyHz)
{
    // Rounds to the nearest whole pitch: 440 Hz gives 12 * log2(440) - 36.376312 ≈ 69, and each
    // doubling of frequency adds 12.
    const float pitch = 12.0f * std::log2 (frequencyHz) - 36.376312f;
    return (int) std::lround (pitch);
}

std::vector<float> ChromaExtractor::makeBandRange (int centre, int width, int lowPitch, int highPitch)
{
    // An empty or inverted range yields an empty profile, which folds nothing into the chroma.
    if (highPitch <= lowPitch)
        return {};

    std::vector<float> range ((size_t) (highPitch - lowPitch));
    const int twiceWidthSquared = 2 * width * width;
    for (size_t k = 0; k < range.size(); ++k)
    {
        const int distance = lowPitch + (int) k - centre;
        // Gaussian weight exp(-d² / 2w²): with width 10, a pitch 10 semitones from the centre gets
        // exp(-0.5) ≈ 0.61.
        range[k] = (float) std::exp (-(double) (distance * distance) / (double) twiceWidthSquared);
    }
    return range;
}

std::vector<float> ChromaExtractor::smoothWithWindow (const std::vector<float>& x, const std::vector<float>& w)
{
    const auto n = x.size();
    const auto m = w.size();
    // An empty window leaves the input unchanged.
    if (m == 0)
        return x;

    // Centred convolution: output i takes input i + h - k under tap k.
    const auto h = m / 2;
    std::vector<float> y (n);

    if (n < m)
    {
        for (size_t i = 0; i < n; ++i)
        {
            float sum = 0.0f, weight = 0.0f;
            for (size_t k = 0; k < m; ++k)
            {
                const auto source = (ptrdiff_t) (i + h) - (ptrdiff_t) k;
                if (source >= 0 && source < (ptrdiff_t) n)
                {
                    sum += w[k] * x[(size_t) source];
                    weight += w[k];
                }
            }
            y[i] = weight != 0.0f ? sum / weight : 0.0f;
        }
        return y;
    }

    // Full-window outputs exist only for positions h to n - h - 1 (31 taps: 15 to n - 16); the
    // edges then copy the nearest of these.
    for (size_t j = m - 1; j < n; ++j)
    {
        float sum = 0.0f;
        for (size_t k = 0; k < m; ++k)
            sum += w[k] * x[j - k];
        y[j - h] = sum;
    }
    std::fill (y.begin(), y.begin() + (ptrdiff_t) h, y[h]);
    std::fill (y.end() - (ptrdiff_t) h, y.end(), y[n - h - 1]);
    return y;
}

std::vector<float> ChromaExtractor::semitoneKernel (int binsPerOctave, bool peakKernel)
{
    // Fewer than 12 bins per octave leave no whole bin per semitone, so the kernel is empty and
    // semitoneValues produces nothing.
    if (binsPerOctave < 12)
        return {};

    // A triangle over one semitone's bins: 60 bins per octave give length 5, half 2 and weights
    // 1/3, 2/3, 1, 2/3, 1/3.
    const int length = binsPerOctave / 12;
    const int half = binsPerOctave / 24;
    const float scale = 1.0f / (float) (half + 1);

    std::vector<float> kernel ((size_t) length);
    for (int i = 0; i < length; ++i)
        kernel[(size_t) i] = 1.0f - std::abs ((float) (i - half) * scale);

    // The peak kernel makes the outer taps -1 (-1, 2/3, 1, 2/3, -1), so energy on a semitone's
    // edge bins subtracts from its value.
    if (peakKernel && length >= 3)
        kernel.front() = kernel.back() = -1.0f;

    return kernel;
}

void ChromaExtractor::semitoneValues (const float* column, int bandCount, const std::vector<float>& kernel,
                                      int semitoneCount, std::vector<float>& values)
{
    // Clearing first lets the caller reuse values across frames.
    values.clear();
    const auto length = (int) kernel.size();
    const auto half = length / 2;
    if (length == 0)
        return;

    // Semitone j is centred on row bandCount - 1 - j * length; e.g. 100 rows and length 5 give
    // centres 99, 94, … and the loop stops after j = 19, when the kernel would pass row 0, so
    // fewer than semitoneCount values can come back.
    for (int j = 0; j < semitoneCount; ++j)
    {
        // The kernel's band i lies on row top - i; rows above the lowest band's semitone fall outside.
        const int top = bandCount - 1 - j * length + half;
        const int bottom = top - (length - 1);
        if (bottom < 0)
            break;

        float sum = 0.0f;
        // For the lowest semitone the start index skips kernel taps that would lie past the last
        // row.
        for (int i = std::max (0, top - (bandCount - 1)); i < length; ++i)
            sum += kernel[(size_t) i] * column[top - i];
        values.push_back (sum);
    }
}

void ChromaExtractor::normaliseChroma (float* values, int count, int mode)
{
    // Mode 0 leaves the chroma as it is.
    if (mode == 0 || count <= 0)
        return;

    const auto end = values + count;
    float divisor = 0.0f;

    // Mode 1 divides by the L1 norm and mode 2 by the L2 norm; modes 3 and 4 shift the minimum to
    // 0, then divide by the range (3) or by the larger of |minimum| and maximum (4), e.g. mode 3
    // turns 2, 4, 6 into 0, 0.5, 1.
    switch (mode)
    {
        case 1:
            for (auto* v = values; v != end; ++v)
                divisor += std::abs (*v);
            break;

        case 2:
            for (auto* v = values; v != end; ++v)
                divisor += *v * *v;
            divisor = std::sqrt (divisor);
            break;

        case 3:
        case 4:
        {
            const auto [lowest, highest] = std::minmax_element (values, end);
            const float minimum = *lowest, maximum = *highest;
            for (auto* v = values; v != end; ++v)
                *v -= minimum;
            divisor = mode == 3 ? maximum - minimum : std::max (std::abs (minimum), maximum);
            break;
        }

        // Any other mode leaves the divisor at 0, so the row becomes zeros below.
        default:
            break;
    }

    // A divisor at or below 0.001, or NaN, zeroes the row instead of scaling it up; in mode 3 this
    // covers a row of equal values.
    if (! (divisor > 0.001f))
    {
        std::fill (values, end, 0.0f);
        return;
    }

    const float scale = 1.0f / divisor;
    for (auto* v = values; v != end; ++v)
        *v *= scale;
}

//==============================================================================
std::vector<double> ChromaExtractor::makeBeatGrid (const std::vector<double>& beatTimes, double duration, int minBeatTempo)
{
    // Anchors the grid at 0 and at the song's end so the audio before the first and after the last
    // beat forms segments; an empty list stays empty and falls through to the single segment.
    auto times = beatTimes;
    if (! times.empty() && times.front() != 0.0)
        times.insert (times.begin(), 0.0);
    if (! times.empty() && times.back() < duration)
        times.push_back (duration);

    // Without two beats there is no beat to measure: the whole song is one segment.
    if (times.size() < 2)
        return { 0.0, duration };

    std::vector<double> intervals (times.size() - 1);
    for (size_t i = 0; i < intervals.size(); ++i)
        intervals[i] = times[i + 1] - times[i];
    const auto medianInterval = median (intervals.data(), (int) intervals.size() - 1, (int) intervals.size());

    // Beats per minute are 60 over the interval, e.g. beats 1 s apart give 60, below a
    // minBeatTempo of 90, so the grid is halved.
    if (60.0 / medianInterval >= (double) minBeatTempo)
        return times;

    // A midpoint goes between each pair of times, so n times become 2n - 1, e.g. 0, 1, 2 becomes
    // 0, 0.5, 1, 1.5, 2.
    std::vector<double> halved;
    halved.reserve (2 * times.size() - 1);
    for (size_t i = 0; i < times.size(); ++i)
    {
        if (i > 0)
            halved.push_back ((times[i - 1] + times[i]) / 2.0);
        halved.push_back (times[i]);
    }
    return halved;
}

void ChromaExtractor::beatFrameIndices (const std::vector<double>& times, std::vector<int32_t>& indices,
                                        std::vector<double>& keptTimes, double frameRate)
{
    // Times are rounded to frame indices and clamped to the int32 range before the conversion.
    constexpr double largest = (double) std::numeric_limits<int32_t>::max();
    bool first = true;
    int32_t previous = 0;

    for (auto t : times)
    {
        // NaN and infinite times are skipped.
        if (! std::isfinite (t))
            continue;

        const auto index = (int32_t) std::clamp (std::round (t * frameRate), -largest, largest);
        // Only a change from the previous index opens a boundary, keeping the first time that
        // reached it; at 10 frames per second, 0, 0.04 and 0.5 give indices 0 and 5 with times 0
        // and 0.5. Results are appended, not replaced.
        if (first || index != previous)
        {
            indices.push_back (index);
            keptTimes.push_back (t);
        }
        previous = index;
        first = false;
    }
}

void ChromaExtractor::beatSynchronousChroma (const ChromaBand& frames, ChromaBand& beats,
                                             const std::vector<int32_t>& indices, bool useMean,
                                             int32_t normalisation, float keepFraction)
{
    // Segment i runs from frame indices[i] up to, but not including, indices[i + 1]; a single
    // boundary gives no rows.
    const auto segments = indices.empty() ? 0 : (int32_t) indices.size() - 1;
    const auto cols = frames.cols;
    const auto frameCount = frames.rows;
    beats.rows = segments;
    beats.cols = cols;
    beats.data.assign ((size_t) segments * (size_t) cols, 0.0f);

    std::vector<float> span;
    for (int32_t i = 0; i < segments; ++i)
    {
        // 64-bit so the trimming arithmetic cannot overflow on indices near the int32 limits.
        int64_t e = indices[(size_t) i];
        int64_t f = indices[(size_t) i + 1];

        if (keepFraction >= 0.0f)
        {
            // Trims equally from both ends to keep about keepFraction of the segment: e = 0, f =
            // 10 with keepFraction 0.7 lose floor(11 * 0.15) = 1 at each end, leaving 1 to 9.
            const auto g = (int64_t) ((float) (f - e + 1) * (0.5f - 0.5f * keepFraction));
            e += g;
            f -= g;
            // E.g. keepFraction 0 with e = 0, f = 4 trims 2 from each side, meeting at 2, so frame
            // 1 is kept.
            if (g > 0 && e >= f)
            {
                // Trimmed to nothing: keep the frame just before the middle (for an odd length, the middle one).
                e -= 1;
                f = e + 1;
            }
            else if (e == f)
            {
                // An untrimmed empty segment still takes the one frame at its start.
                f = e + 1;
            }
        }
        else
        {
            // A negative keepFraction disables trimming; empty segments then keep a zero row and
            // skip normalisation.
            if (e == f)
                continue;
            f = std::max (f, e + 1);
        }

        // Clamping to the frames can leave nothing for a segment beyond them, and the row then
        // stays zero.
        e = std::max<int64_t> (e, 0);
        f = std::min<int64_t> (f, frameCount);
        auto* row = beats.data.data() + (size_t) i * (size_t) cols;

        if (e < frameCount && f > e)
        {
            const auto* first = frames.data.data() + e * cols;
            const auto count = f - e;
            if (useMean)
            {
                // Mean pooling sums each pitch class over the segment's frames, then divides by
                // the frame count.
                for (int64_t k = 0; k < count; ++k)
                    for (int32_t c = 0; c < cols; ++c)
                        row[c] += first[k * cols + c];

                const float scale = 1.0f / (float) count;
                for (int32_t c = 0; c < cols; ++c)
                    row[c] *= scale;
            }
            else
            {
                span.resize ((size_t) count);
                for (int32_t c = 0; c < cols; ++c)
                {
                    for (int64_t k = 0; k < count; ++k)
                        span[(size_t) k] = first[k * cols + c];
                    // Median pooling per column; for an even count this takes the upper middle,
                    // e.g. the third smallest of four.
                    const auto middle = span.begin() + count / 2;
                    std::nth_element (span.begin(), middle, span.end());
                    row[c] = *middle;
                }
            }
        }

        // Every pooled row is normalised with the record's mode, including rows left at zero.
        normaliseChroma (row, cols, normalisation);
    }
}

//==============================================================================
std::string ChromaExtractor::diagnosticsPath (const std::string& suffix) const
{
    // Diagnostics files are named after the run's name plus a suffix, inside the diagnostics
    // folder.
    return (std::filesystem::path (m_diagnosticsFolder) / (m_name + suffix)).string();
}

void ChromaExtractor::writeFrameDiagnostics (const Block2d<float>& magnitudes) const
{
    const auto& p = m_parameters;
    const float secondsPerColumn = (float) p.hop / 11025.0f;

    try
    {
        // .spec receives the spectrogram with bins per semitone, .pspec the semitone matrix, and
        // each band its own .chroma file.
        WritePitchSpectrum (diagnosticsPath (".spec"), magnitudes, secondsPerColumn, p.minFrequency, p.maxFrequency,
                            p.binsPerOctave / 12);
        if (m_pitchMatrix != nullptr)
            WritePitchSpectrum (diagnosticsPath (".pspec"), *m_pitchMatrix, secondsPerColumn, p.minFrequency,
                                p.maxFrequency, p.binsPerOctave);

        for (size_t b = 0; b < m_frameBands.size(); ++b)
            WriteChroma (diagnosticsPath (bandSuffix (b, ".chroma")), m_frameBands[b],
                         m_frameBands[b].secondsPerRow);
    }
    catch (const std::filesystem::filesystem_error& error)
    {
        // Only filesystem errors are caught; they are reported on standard error and the analysis
        // goes on.
        std::cerr << "ERROR: ChromaExtractor could not write its diagnostics: " << error.what() << '\n' << std::flush;
    }
}

void ChromaExtractor::writeBeatDiagnostics() const
{
    try
    {
        // One .beatchroma file per band, timed by the shared beat times.
        for (size_t b = 0; b < m_beatBands.size(); ++b)
            WriteChroma (diagnosticsPath (bandSuffix (b, ".beatchroma")), m_beatBands[b], m_beatTimes);
    }
    catch (const std::filesystem::filesystem_error& error)
    {
        std::cerr << "ERROR: ChromaExtractor could not write its diagnostics: " << error.what() << '\n' << std::flush;
    }
}
