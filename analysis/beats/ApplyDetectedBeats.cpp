/*
 * Derives bars from beat times. Each chord-marker time is snapped to its nearest beat. For every
 * candidate meter, the beat gap from each snapped change to the next is added into a histogram
 * slot chosen by beat index modulo the meter. The candidate whose histogram has the largest
 * variance wins, and its fullest slot becomes the phase. makeBarStarts then takes every
 * beatsPerBar-th beat from that phase, and ApplyDetectedBeats writes the meter into the first time
 * signature and the bars into the beats model.
 */
#include "analysis/beats/ApplyDetectedBeats.h"

#include "app/TheApp.h"
#include "models/BeatsDataModel.h"
#include "models/Identifiers.h"
#include "models/TimeSignatureDataModel.h"

#include <algorithm>
#include <cmath>

namespace DetectedBeats
{
int nearestBeatIndex (const std::vector<double>& beats, double time)
{
    const auto n = (int) beats.size();
    if (n == 0)
        return -1;

    if (n == 1 || time < beats[0])
        return 0;

    // Linear scan to the first beat not before the time; for a time after every beat it stops at
    // the last beat.
    int j = 0;
    while (j < n - 1 && beats[(size_t) j] < time)
        ++j;

    // Only reached when the time equals the first beat.
    if (j == 0)
        return 0;

    // Example: beats {0, 1, 2} and time 1.5 stop at j = 2; both gaps are 0.5, the strict
    // comparison fails, and beat 1 is returned.
    return beats[(size_t) j] - time < time - beats[(size_t) j - 1] ? j : j - 1;
}

namespace
{
/** The sample variance of the slots, in the precision the stored scores were made with. */
float sampleVariance (const std::vector<float>& slots)
{
    const auto m = slots.size();
    if (m < 2)
        return 0.0f; // one slot cannot prefer a phase

    double sum = 0.0;
    for (auto s : slots)
        sum += s;
    const auto mean = (float) (sum / (double) m);

    double squares = 0.0;
    for (auto s : slots)
    {
        // The mean is rounded to float and each square is formed in float before the double sum;
        // widening either changes the score's low bits.
        const float d = s - mean;
        squares += d * d;
    }

    return (float) (squares / (double) (m - 1));
}
} // namespace

MeterChoice chooseMeter (const std::vector<double>& beats, const std::vector<int32_t>& candidates,
                         const std::vector<double>& markerTimes)
{
    std::vector<int32_t> usable;
    std::copy_if (candidates.begin(), candidates.end(), std::back_inserter (usable), [] (int32_t m) { return m >= 1; });
    if (usable.empty())
        usable.push_back (fallbackBeatsPerBar);

    std::vector<int> nearest;
    // Without beats nothing is snapped, every slot stays zero, and the first usable candidate wins
    // with phase 0.
    if (! beats.empty())
        for (auto t : markerTimes)
            nearest.push_back (nearestBeatIndex (beats, t));

    MeterChoice choice;
    std::vector<float> bestSlots;

    for (auto m : usable)
    {
        std::vector<float> slots ((size_t) m, 0.0f);

        // The last change has no successor and adds nothing. Example with m = 4 and changes on
        // beats 4, 8 and 14: beat 4 adds min(4, 8) to slot 0 and beat 8 adds min(6, 8) to slot 0,
        // giving slots {10, 0, 0, 0}.
        for (size_t i = 0; i + 1 < nearest.size(); ++i)
        {
            const auto b = nearest[i];
            if (b == 0)
                continue; // a change on the first beat says nothing about the phase

            const auto d = (float) (nearest[i + 1] - b);
            // Capping the gap at two bars keeps one long stretch without changes from outweighing
            // the rest of the histogram.
            slots[(size_t) (b % m)] += std::min (d, 2.0f * (float) m);
        }

        const auto score = usable.size() == 1 ? 0.0f : sampleVariance (slots);
        choice.scores.push_back (score);

        // Comparison is strict against every earlier score, so a tie keeps the earlier candidate.
        if (choice.scores.size() == 1 || score > *std::max_element (choice.scores.begin(), choice.scores.end() - 1))
        {
            choice.beatsPerBar = m;
            bestSlots = std::move (slots);
        }
    }

    // max_element returns the first maximum, so tied slots give the lowest phase; bestSlots always
    // has at least one slot, because the first candidate is always taken and every usable meter is
    // at least 1.
    choice.phase = (int32_t) (std::max_element (bestSlots.begin(), bestSlots.end()) - bestSlots.begin());
    return choice;
}

std::shared_ptr<BeatTimings> makeBarStarts (const std::vector<double>& beats, int32_t beatsPerBar, int32_t phase,
                                            float sampleRate)
{
    auto bars = std::make_shared<BeatTimings>();
    if (beatsPerBar < 1 || phase < 0)
        return bars;

    int32_t bar = 1;
    // A phase at or past the last beat gives no bars.
    for (size_t q = (size_t) phase; q < beats.size(); q += (size_t) beatsPerBar)
    {
        const auto time = (float) beats[q];
        // The sample position is computed from the time already narrowed to float.
        bars->push_back ({ time, bar++, 1, (int32_t) std::nearbyint (sampleRate * time) });
    }

    return bars;
}

std::vector<double> markerStartTimes (const juce::ValueTree& markers)
{
    std::vector<double> times;
    for (const auto& marker : markers)
        times.push_back ((double) marker[IDs::startTime]);
    return times;
}
} // namespace DetectedBeats

void ApplyDetectedBeats (BeatsDataModel& beatsModel, TimeSignatureDataModel& timeSignatures,
                         const std::vector<double>& beats, const std::vector<int32_t>& candidates,
                         const juce::ValueTree* phaseMarkers, juce::UndoManager* undoManager)
{
    const auto markerTimes = phaseMarkers != nullptr ? DetectedBeats::markerStartTimes (*phaseMarkers) : std::vector<double> {};
    const auto choice = DetectedBeats::chooseMeter (beats, candidates, markerTimes);

    // The meter in force at the song start is read, and only its numerator is replaced; its other
    // fields are kept.
    auto signature = timeSignatures.GetTimeSignatureAt (0.0);
    signature.numerator = choice.beatsPerBar;

    // a song without a signature marker would lose the meter: it gets its first one
    if (timeSignatures.GetTree().isValid() && timeSignatures.GetTree().getNumChildren() == 0)
    {
        signature.startTime = 0.0;
        signature.barNumber = 0;
        auto tree = timeSignatures.GetTree();
        tree.appendChild (TimeSignatureDataModel::CreateMarker (signature), undoManager);
        timeSignatures.NotifyChanged();
    }
    else
    {
        timeSignatures.SetTimeSignature (signature, true);
    }

    beatsModel.SetBeatTimings (DetectedBeats::makeBarStarts (beats, choice.beatsPerBar, choice.phase, beatsModel.GetSampleRate()),
                               false, undoManager, true);
}

void ApplyDetectedBeats (const std::vector<double>& beats, const int32_t* firstCandidate, const int32_t* endCandidate,
                         const juce::ValueTree* phaseMarkers, const juce::ValueTree& secondMarkers,
                         juce::UndoManager* undoManager)
{
    juce::ignoreUnused (secondMarkers); // read by callers' contract, no influence on the bars

    auto& models = TheApp::getApp()->m_models;
    auto* beatsModel = models.Get<BeatsDataModel> ("Bars");
    auto* timeSignatures = models.Get<TimeSignatureDataModel> ("TimeSignatures");

    std::vector<int32_t> candidates;
    // A null or empty range leaves no candidates, so chooseMeter falls back to
    // fallbackBeatsPerBar.
    if (firstCandidate != nullptr && endCandidate != nullptr && endCandidate > firstCandidate)
        candidates.assign (firstCandidate, endCandidate);

    ApplyDetectedBeats (*beatsModel, *timeSignatures, beats, candidates, phaseMarkers, undoManager);
}
