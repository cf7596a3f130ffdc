#include "models/TimeSignaturesChangeAction.h"

#include "models/BeatsDataModel.h"
#include "models/Identifiers.h"
#include "models/TimeSignatureDataModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Beats closer together than this make no bars of their own at the end of the region.
constexpr double minBeatLength = 0.05;

/** The signature as its marker will read: a numerator of 1..16 and a usable denominator, so that no bar
    divides by zero and the marker's text reads back as the same signature. */
TimeSignature usable (TimeSignature signature)
{
    const auto& allowed = TimeSignatureDataModel::kAllowedDenominators;
    signature.numerator = std::clamp (signature.numerator, 1, TimeSignatureDataModel::kMaxNumerator);

    if (std::find (allowed.begin(), allowed.end(), signature.denominator) == allowed.end())
        signature.denominator = 4;

    return signature;
}

/** The index of the first entry of the bar holding the time, with the beats model's tolerance. */
size_t barStartIndex (const BeatTimings& list, double time)
{
    auto entry = std::find_if (list.begin(), list.end(), [time] (const BeatTimingEntry& e)
    {
        return static_cast<double> (e.time) - time >= BeatsDataModel::barTolerance;
    });

    if (entry != list.begin())
        --entry;

    while (entry != list.begin() && entry->beat != 1)
        --entry;

    return static_cast<size_t> (entry - list.begin());
}

/** The index of the first entry of the bar after the one starting at index (the last entry when none). */
size_t nextBarIndex (const BeatTimings& list, size_t index)
{
    auto next = index + 1;

    while (next < list.size() && list[next].bar == list[index].bar)
        ++next;

    return std::min (next, list.size() - 1);
}
} // namespace

TimeSignaturesChangeAction::TimeSignaturesChangeAction (BeatsDataModel& beats, TimeSignatureDataModel& timeSigs,
                                                        int markerIndex, Mode mode, const TimeSignature& oldSignature,
                                                        const TimeSignature& newSignature, double bpm, int numBars)
    : m_beats (beats),
      m_timeSigs (timeSigs),
      m_markerIndex (markerIndex),
      m_mode (mode),
      m_oldSignature (usable (oldSignature)),
      m_newSignature (usable (newSignature)),
      m_bpm (bpm),
      m_numBars (numBars)
{
}

bool TimeSignaturesChangeAction::perform()
{
    auto marker = m_timeSigs.GetTree().getChild (m_markerIndex);

    if (m_beats.GetBeatTimings()->size() <= 2 || ! marker.isValid())
        return false;

    m_before = BeatGridSnapshot (m_beats);

    // The model drops its parsed signatures when its tree changes.
    marker.setProperty (IDs::markerText,
                        TimeSignatureDataModel::FormatTimeSignature (m_newSignature.numerator, m_newSignature.denominator),
                        nullptr);
    marker.setProperty (IDs::startTime, m_newSignature.startTime, nullptr);
    marker.setProperty (IDs::barNumber, m_newSignature.barNumber, nullptr);
    marker.setProperty (IDs::addedBar, m_newSignature.addedBar, nullptr);

    const auto start = m_oldSignature.startTime;
    const auto end = std::max (m_timeSigs.GetEndTimeAt (start), start);

    switch (m_mode)
    {
        case Mode::KeepBars:
            keepBars (start);
            break;

        case Mode::KeepBeats:
            if (const auto lines = regroupBeats (start, end); ! lines.empty())
                m_beats.ReplaceBarsInRange (lines, nullptr, false, start, end);
            break;

        case Mode::FixedBpm:
            m_beats.SetTempoForRange (nullptr, false, start, end, static_cast<float> (m_bpm));
            break;

        case Mode::NumberOfBars:
            m_beats.InsertEqualBars (m_numBars, nullptr, false, start, end);
            break;
    }

    m_timeSigs.SetTimeSignature (m_newSignature, false);
    m_timeSigs.NotifyChanged();
    return true;
}

void TimeSignaturesChangeAction::keepBars (double start)
{
    const auto current = m_beats.GetBeatTimings();
    const auto nearest = BeatsDataModel::FindNearestBarLine (current->data(), current->data() + current->size(), start);

    if (std::abs (static_cast<double> (nearest.entry->time) - start) >= BeatsDataModel::barTolerance)
        m_beats.InsertBarAt (false, static_cast<float> (start));

    // Stored and re-anchored by time, so that the signatures after the new line keep their bar lines
    // under the new numbering; this also takes the tempo from the list.
    m_beats.SetBeatTimingsAsIs (BeatsDataModel::CopyBeatTimings (*m_beats.GetBeatTimings()), false, nullptr, false);
}

std::vector<float> TimeSignaturesChangeAction::regroupBeats (double start, double end) const
{
    const auto current = m_beats.GetBeatTimings();
    const auto& list = *current;
    const auto oldNumerator = m_oldSignature.numerator;
    const auto newNumerator = static_cast<size_t> (m_newSignature.numerator);

    const auto regionStart = barStartIndex (list, start);
    const auto regionEnd = barStartIndex (list, end);
    const auto fromLeadIn = list[regionStart].bar == 0 && regionStart + 1 < list.size();
    const auto firstBar = fromLeadIn ? regionStart + 1 : regionStart;

    // The beats of the old bars, each bar divided by the old numerator.
    std::vector<double> beats;

    for (auto bar = firstBar; bar < regionEnd; bar = nextBarIndex (list, bar))
    {
        const double barStart = list[bar].time;
        const double next = list[nextBarIndex (list, bar)].time;

        if (barStart >= 0.0)
            beats.push_back (barStart);

        for (int i = 1; i < oldNumerator; ++i)
            if (const auto beat = barStart + i * (next - barStart) / oldNumerator; beat > 0.0)
                beats.push_back (beat);
    }

    // From the bar holding the region end on, beats of that bar's length up to the end.
    const double lastStart = list[regionEnd].time;
    const double lastLength = static_cast<double> (list[nextBarIndex (list, regionEnd)].time) - lastStart;
    const auto beatLength = lastLength / m_timeSigs.GetBeatsPerBarAt (lastStart);

    if (beatLength > minBeatLength)
        for (int k = 0; lastStart + k * beatLength <= end + BeatsDataModel::barTolerance; ++k)
            beats.push_back (lastStart + k * beatLength);

    // The beat of the first bar at which the new signature starts.
    const double firstStart = list[firstBar].time;
    const double firstBeatLength = (static_cast<double> (list[nextBarIndex (list, firstBar)].time) - firstStart) / oldNumerator;
    size_t offset = 0;

    if (firstBeatLength > 0.0)
        offset = static_cast<size_t> (std::clamp (std::nearbyint ((std::max (start, firstStart) - firstStart) / firstBeatLength),
                                                  0.0, static_cast<double> (oldNumerator - 1)));

    std::vector<float> lines;

    for (auto i = offset; i < beats.size(); i += newNumerator)
        lines.push_back (static_cast<float> (beats[i]));

    if (fromLeadIn)
        lines.insert (lines.begin(), lines.size() >= 2 ? 2.0f * lines[0] - lines[1] : 0.0f);

    if (lines.size() == 1)
        lines.push_back (static_cast<float> (end));

    return lines;
}
