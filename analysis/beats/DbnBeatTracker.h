#pragma once

#include "analysis/beats/BeatIntervalStateSpace.h"
#include "analysis/beats/BeatTransitionModel.h"
#include "analysis/beats/HiddenMarkovModel.h"
#include "analysis/beats/RNNBeatTrackingObservationModel.h"

#include <xtensor/xtensor.hpp>

#include <memory>
#include <vector>

/** Decodes beat times from a beat activation sequence with a dynamic Bayesian network over
    beat-interval states.

    Built once (in well under a millisecond) and immutable afterwards: Process changes nothing
    in the tracker, so one tracker serves any number of calls, also from several threads at once.
*/
class DbnBeatTracker
{
public:
    /** The tempo range and the activation stream the tracker is built for. */
    struct Settings
    {
        double minBpm = 55.0;
        double maxBpm = 215.0;
        double fps = 44100.0 / 512.0; // activation frames per second
        float threshold = 0.05f;      // activations below it at either end are cropped; 0 crops nothing
    };

    /** The tracker of the beat model: 55 to 215 beats per minute at 86.1328125 frames per second. */
    DbnBeatTracker();
    explicit DbnBeatTracker (const Settings& settings);

    // The transition model points into this tracker's own state space.
    DbnBeatTracker (const DbnBeatTracker&) = delete;
    DbnBeatTracker& operator= (const DbnBeatTracker&) = delete;

    /** Fills `beats` with the beat times in seconds, ascending; no beats when no activation
        reaches the threshold. `activations` is replaced by the cropped part that was decoded, with
        NaN read as 0 and every value held within [activationEpsilon, 1 - activationEpsilon].
        Returns false when activations were decoded and no beat came out of them. */
    bool Process (xt::xtensor<float, 1>& activations, std::vector<double>& beats) const;

    static constexpr float activationEpsilon = 1.0e-6f;

    const BeatIntervalStateSpace stateSpace;
    const std::shared_ptr<const BeatTransitionModel> transitionModel;
    const std::shared_ptr<const RNNBeatTrackingObservationModel> observationModel;
    const HiddenMarkovModel hmm;
    const float threshold;
    const double minBpm;
    const double maxBpm;
    const double fps;

private:
    static constexpr double observationLambda = 16.0;
};
