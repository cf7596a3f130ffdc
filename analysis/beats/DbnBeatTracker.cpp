#include "analysis/beats/DbnBeatTracker.h"

#include <xtensor/xindex_view.hpp>
#include <xtensor/xmanipulation.hpp>
#include <xtensor/xmath.hpp>
#include <xtensor/xview.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>

DbnBeatTracker::DbnBeatTracker() : DbnBeatTracker (Settings {})
{
}

DbnBeatTracker::DbnBeatTracker (const Settings& settings)
    : stateSpace (60.0 * settings.fps / settings.maxBpm, 60.0 * settings.fps / settings.minBpm),
      transitionModel (std::make_shared<const BeatTransitionModel> (stateSpace)),
      observationModel (std::make_shared<const RNNBeatTrackingObservationModel> (stateSpace, observationLambda)),
      hmm (transitionModel, observationModel),
      threshold (settings.threshold),
      minBpm (settings.minBpm),
      maxBpm (settings.maxBpm),
      fps (settings.fps)
{
}

bool DbnBeatTracker::Process (xt::xtensor<float, 1>& activations, std::vector<double>& beats) const
{
    beats.clear();

    // A NaN activation says nothing about a beat: read as 0 it is cropped like quiet, and cannot
    // poison every path.
    std::replace_if (activations.begin(), activations.end(), [] (float a) { return std::isnan (a); }, 0.0f);

    int32_t first = 0, last = (int32_t) activations.size();
    if (threshold != 0.0f)
    {
        // Quiet stretches at either end are left out of the decoding. Only "below" is out,
        // so an activation equal to the threshold stays in.
        const auto reaches = [this] (float a) { return ! (a < threshold); };
        const auto begin = activations.cbegin(), end = activations.cend();
        first = (int32_t) (std::find_if (begin, end, reaches) - begin);
        last = (int32_t) (std::find_if (std::make_reverse_iterator (end), std::make_reverse_iterator (begin), reaches).base() - begin);
        if (! (first < last))
            return true;
    }

    if (first == last)
        return true;

    activations = xt::eval (xt::view (activations, xt::range (first, last)));

    // An activation of exactly 0 or 1 rules whole classes of states out for its frame; two such
    // frames closer than any beat interval leave no path at all, and the song would lose every beat.
    const auto decodable = [] (float a) { return std::clamp (a, activationEpsilon, 1.0f - activationEpsilon); };
    std::transform (activations.begin(), activations.end(), activations.begin(), decodable);

    const auto path = hmm.Viterbi (activations);
    const auto numFrames = (int32_t) path.size();
    if (numFrames == 0)
        return false;

    // One beat per run of beat states on the path: the frame of its strongest activation.
    const xt::xtensor<int32_t, 1> onBeatState = xt::index_view (observationModel->pointers, path);
    std::vector<int32_t> bounds; // alternately a run's first frame and the frame after it
    if (onBeatState (0) != 0)
        bounds.push_back (0);
    for (auto change : xt::flatnonzero<xt::layout_type::row_major> (xt::diff (onBeatState)))
        bounds.push_back ((int32_t) change + 1);
    if (onBeatState (numFrames - 1) != 0)
        bounds.push_back (numFrames);

    for (size_t run = 0; run + 1 < bounds.size(); run += 2)
    {
        const auto runStart = activations.cbegin() + bounds[run];
        const auto runEnd = activations.cbegin() + bounds[run + 1];
        const auto peak = (int32_t) (std::max_element (runStart, runEnd) - activations.cbegin()); // earliest of equals
        beats.push_back ((double) (first + peak) / fps);
    }
    return ! beats.empty();
}
