#pragma once

#include "models/BeatTimings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>
#include <vector>

class BeatsDataModel;
class TimeSignatureDataModel;

/**
    Turning detected beat times into the song's bars: how many beats make a bar, among the candidate
    meters, and on which beat the bars start, both read from where the chord changes fall; then one
    bar start per bar into the beats model (undoably) and the meter into the first time signature.

    The stages are plain functions over arrays; ApplyDetectedBeats chains them and writes the
    result. Message thread for the writing, any thread for the stages.
*/
namespace DetectedBeats
{
/** Beats per bar used when no usable candidate is given. */
constexpr int32_t fallbackBeatsPerBar = 4;

/** The meter the chord changes suggest, with each candidate's score (same order as usable candidates). */
struct MeterChoice
{
    int32_t beatsPerBar = fallbackBeatsPerBar;
    int32_t phase = 0;           // beat index of the first bar start
    std::vector<float> scores;
};

/** The index of the beat nearest the time: a tie goes to the earlier beat, a time before the first
    beat to beat 0 and one after the last to the last; -1 without beats. */
int nearestBeatIndex (const std::vector<double>& beats, double time);

/** Scores each candidate by the sample variance of its histogram of chord changes over the beats
    of a bar, and picks the first best and its strongest slot as the phase. Candidates below 1 are
    ignored ({4} when none is left); a single candidate wins without scoring. */
MeterChoice chooseMeter (const std::vector<double>& beats, const std::vector<int32_t>& candidates,
                         const std::vector<double>& markerTimes);

/** One entry per bar: beat indices phase, phase + M, ... with bar numbers from 1, beat 1 and the
    position at the sample rate (nearest whole sample, ties to even). */
std::shared_ptr<BeatTimings> makeBarStarts (const std::vector<double>& beats, int32_t beatsPerBar, int32_t phase,
                                            float sampleRate);

/** The "startTime" of every child of the tree, in child order. */
std::vector<double> markerStartTimes (const juce::ValueTree& markers);
} // namespace DetectedBeats

/** Chooses the meter among the candidates from the phase markers (the song's chord markers, or
    null), stores it in the song's first time signature and makes the bar starts the song's bars
    through the undo manager (the open song's; may be null). The second marker tree has no
    influence. The models are the application's "Bars" and "TimeSignatures". */
void ApplyDetectedBeats (const std::vector<double>& beats, const int32_t* firstCandidate, const int32_t* endCandidate,
                         const juce::ValueTree* phaseMarkers, const juce::ValueTree& secondMarkers,
                         juce::UndoManager* undoManager);

/** The same on the given models. */
void ApplyDetectedBeats (BeatsDataModel& beatsModel, TimeSignatureDataModel& timeSignatures,
                         const std::vector<double>& beats, const std::vector<int32_t>& candidates,
                         const juce::ValueTree* phaseMarkers, juce::UndoManager* undoManager);
