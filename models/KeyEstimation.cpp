/*
 * Turns chord markers into a key guess: chord durations build a pitch-class histogram, which is
 * standardised and correlated against every tonic under three major/minor profile pairs, and each
 * pair casts one vote for its best key. Key indices 0 to 11 are major tonics and 12 to 23 minor
 * ones. A flat or empty histogram stops the process with -1 before any voting.
 */
#include "models/KeyEstimation.h"

#include "models/ChordNames.h"
#include "models/Identifiers.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
/** Zero mean and unit sample deviation; nothing when the values are all equal, since then no key
    stands out and dividing by the spread would only make noise (or NaN) of it. */
std::optional<PitchClassProfile> standardise (const PitchClassProfile& values)
{
    float sum = 0.0f, energy = 0.0f;

    for (auto v : values)
    {
        sum += v;
        energy += v * v;
    }

    const auto mean = sum / 12.0f;
    float squaredDeviations = 0.0f;

    for (auto v : values)
        squaredDeviations += (v - mean) * (v - mean);

    // Rounding leaves a trace of spread on a flat histogram; treat that as none.
    if (! std::isfinite (squaredDeviations) || squaredDeviations <= 1.0e-9f * energy)
        return std::nullopt;

    // Multiplying by sqrt(11 / sum of squares) divides by the sample deviation with 11 degrees of
    // freedom; one 1 and eleven 0s give squared deviations of 132/144, so the scale is sqrt(12),
    // about 3.46.
    const auto scale = std::sqrt (11.0f / squaredDeviations);
    PitchClassProfile result;

    for (size_t i = 0; i < 12; ++i)
        result[i] = (values[i] - mean) * scale;

    return result;
}

PitchClassProfile weightedChordHistogram (const juce::ValueTree& chords)
{
    PitchClassProfile histogram {};
    std::string root, quality, modifier, bass;

    for (const auto& marker : chords)
    {
        if (! marker.hasType (IDs::Marker))
            continue;

        const auto duration = (float) (double) marker[IDs::endTime] - (float) (double) marker[IDs::startTime];

        if (! std::isfinite (duration))
            continue;

        splitChordLabel (marker[IDs::markerText].toString().toStdString(), root, quality, modifier, bass);
        const auto pitchClass = root == "N" ? -1 : parseChordRoot (root.c_str());

        if (pitchClass < 0)
            continue;

        const auto& tones = chordTemplateFor (quality);

        // The template is rotated to the root: a root of pitch class 9 with tones {0, 3, 7} and
        // duration 2 adds 2 to classes 9, 0 and 4.
        for (size_t k = 0; k < 12; ++k)
            histogram[(size_t) wrapPitchClass ((int) k + pitchClass)] += tones[k] * duration;
    }

    return histogram;
}

/** The key index the pair of profiles favours; a tie goes to minor. */
int candidateKey (const KeyProfilePair& profiles, const PitchClassProfile& histogram)
{
    const auto majorScores = correlateKeyProfile (*standardise (profiles.major), histogram);
    const auto minorScores = correlateKeyProfile (*standardise (profiles.minor), histogram);
    const auto bestMajor = std::max_element (majorScores.begin(), majorScores.end());
    const auto bestMinor = std::max_element (minorScores.begin(), minorScores.end());

    // Within each mode, max_element takes the lowest tonic among equal scores.
    if (*bestMajor > *bestMinor)
        return (int) (bestMajor - majorScores.begin());

    return (int) (bestMinor - minorScores.begin()) + 12;
}
} // namespace

const PitchClassProfile& chordTemplateFor (std::string_view quality)
{
    for (const auto& entry : kChordTemplates)
        if (entry.quality == quality)
            return entry.tones;

    // The recursion ends because "1" is in the table.
    return chordTemplateFor ("1");
}

PitchClassProfile correlateKeyProfile (const PitchClassProfile& profile, const PitchClassProfile& histogram)
{
    PitchClassProfile scores;

    for (int tonic = 0; tonic < 12; ++tonic)
    {
        float sum = 0.0f;

        for (int k = 0; k < 12; ++k)
            sum += profile[(size_t) wrapPitchClass (k - tonic)] * histogram[(size_t) k];

        // Sums below 0.001, including the negative ones a standardised histogram readily produces,
        // score 0 rather than reaching sqrt.
        scores[(size_t) tonic] = sum < 0.001f ? 0.0f : std::sqrt (sum);
    }

    return scores;
}

int estimateKeyFromChords (const juce::ValueTree& chords)
{
    const auto histogram = standardise (weightedChordHistogram (chords));

    if (! histogram.has_value())
        return -1;

    std::array<int, kKeyProfiles.size()> candidates;
    std::array<int, 24> votes {};

    for (size_t pair = 0; pair < kKeyProfiles.size(); ++pair)
    {
        candidates[pair] = candidateKey (kKeyProfiles[pair], *histogram);
        ++votes[(size_t) candidates[pair]];
    }

    const auto winner = std::max_element (votes.begin(), votes.end());

    // With three pairs, one vote each means all three disagree, so the first pair decides;
    // otherwise exactly one key holds two or three votes.
    if (*winner == 1)
        return candidates[0];

    return (int) (winner - votes.begin());
}
