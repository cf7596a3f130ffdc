#pragma once

#include "analysis/chords/TuningParameters.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/** How far a recording's tuning lies from equal temperament at A = 440 Hz.

    Three stages, each usable alone: `ifptrack` turns runs of spectrum bins that agree on their
    instantaneous frequency into weighted pitch candidates, frame by frame; `deviationFromCandidates`
    takes the most common fractional semitone of the stronger half of them; `referenceFor` turns that
    deviation into the reference frequency the rest of the program tunes to. `estimate_tuning` chains
    the first two. Problems are written to standard error and shown by the result; nothing throws and
    nothing is kept between calls, so any thread may call these at any time.
*/
class TuningEstimator
{
public:
    /** The status the tuning job delivers with its result: whether its abort flag was set. */
    enum class CallbackStatus
    {
        finished = 0,
        cancelled = 1
    };

    /** A stable partial found in one frame: its frequency and how much it counts. */
    struct PitchCandidate
    {
        double frequencyHz = 0.0;
        double weight = 0.0;
    };

    /** What the program tunes to: A in Hz, and its distance from 440 Hz in semitones. */
    struct Reference
    {
        double referenceHz = 440.0;
        double deviation = 0.0;
    };

    //==============================================================================
    /** The estimate when the signal or the parameters cannot be analysed. */
    static constexpr double failedEstimate = -99999.0;

    /** The estimate when there are candidates but none is stronger than the median. */
    static constexpr double noStrongCandidate = -0.501;

    //==============================================================================
    /** The pitch candidates of a whole signal, in frame order and within a frame by ascending bin;
        nothing when the signal is empty or the parameters are unusable. */
    static std::optional<std::vector<PitchCandidate>> ifptrack (const double* samples, int32_t sampleCount,
                                                                int32_t sampleRate, const TuningParameters& parameters);

    /** Appends the candidates of one frame's spectrum. Neighbouring bins whose instantaneous
        frequencies differ by less than `agreementHz` form runs; each run gives the magnitude-weighted
        mean of its frequencies, weighted by its total magnitude and the parameters' ramps. */
    static void findFrameCandidates (std::span<const double> frequencyHz, std::span<const double> magnitude,
                                     double agreementHz, const TuningParameters& parameters,
                                     std::vector<PitchCandidate>& candidates);

    /** The most common deviation, in 0.01-semitone steps from -0.50 to 0.49 or 0.501, among the
        candidates weighted above their median; 0.0 when there is no candidate, `noStrongCandidate`
        when none is above the median. */
    static double deviationFromCandidates (const std::vector<PitchCandidate>& candidates);

    /** The histogram counter a deviation in [-0.5, 0.5) falls into: 1 to 100 for the 0.01-wide
        intervals centred on -0.50 ... 0.49 (a value on a shared edge counts in the lower one),
        101 from 0.495 up. */
    static int histogramCounter (double deviation) noexcept;

    //==============================================================================
    /** The reference 440 x 2^(d / 12) for an estimate d. An estimate that found nothing to tune to
        (`failedEstimate`, `noStrongCandidate`) gives 440 Hz and deviation 0, never a 0 Hz reference;
        a failure also writes an "ERROR: " line to standard error. */
    static Reference referenceFor (double deviation);
};

/** The tuning deviation of a signal in semitones (see `TuningEstimator`): a multiple of 0.01 from
    -0.50 to 0.49, or 0.501; 0.0 when no pitch is found, -0.501 when no candidate stands out and
    -99999.0 when the signal or the parameters are unusable. */
double estimate_tuning (const double* samples, int32_t sampleCount, int32_t sampleRate,
                        const TuningParameters& parameters);
