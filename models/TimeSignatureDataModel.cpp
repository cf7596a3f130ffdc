/*
 * Keeps the song's time signatures as "Marker" children of one tree and reads them back as
 * TimeSignature values. Lookups find the marker in force at a time by scanning the markers' start
 * times in order. The parse of every marker is cached until the tree changes; the tree listener,
 * SetTimeSignature, NotifyChanged and SetTree all clear that cache. Edits write marker properties
 * straight into the tree, and callListeners then tells the listeners. AnchorMarkersToBars needs a
 * beats model set beforehand and otherwise does nothing.
 */
#include "models/TimeSignatureDataModel.h"

#include "analysis/chords/TextSplitting.h"
#include "models/BeatsDataModel.h"
#include "models/ChordNames.h"
#include "models/Identifiers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
constexpr int defaultBeatValue = 4;

/** The leading decimal integer of a part of the text; 4 when it is empty or does not start with one. */
int parseSignaturePart (const std::string& part)
{
    // Surrounding spaces are dropped first because from_chars does not skip them, so " 3 " reads
    // as 3; text after the digits is ignored, so "7x" reads as 7.
    const auto text = trimString (part);

    if (text.empty())
        return defaultBeatValue;

    long long value = 0;
    const auto [rest, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    juce::ignoreUnused (rest);

    // Numbers beyond long long saturate by their sign; ParseMarker then clamps them into 1..16, or
    // finds them not allowed as a denominator.
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();

    // A part with no leading digit, including one starting with '+', reads as 4.
    if (error != std::errc())
        return defaultBeatValue;

    return static_cast<int> (std::clamp<long long> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool isAllowedDenominator (int denominator)
{
    const auto& allowed = TimeSignatureDataModel::kAllowedDenominators;
    return std::find (allowed.begin(), allowed.end(), denominator) != allowed.end();
}
} // namespace

TimeSignatureDataModel::TimeSignatureDataModel()
    : TimeSignatureDataModel (juce::ValueTree (IDs::TimeSigs))
{
}

// Listening to the tree is what clears the cache when markers are edited directly in it.
TimeSignatureDataModel::TimeSignatureDataModel (juce::ValueTree timeSigsTree)
    : m_tree (std::move (timeSigsTree))
{
    m_tree.addListener (this);
}

TimeSignatureDataModel::~TimeSignatureDataModel()
{
    m_tree.removeListener (this);
}

//==============================================================================
int TimeSignatureDataModel::GetIndexAt (double time) const
{
    const int numMarkers = m_tree.getNumChildren();

    if (numMarkers == 0)
        return time <= 0.0 ? 0 : -1;

    auto startOf = [this] (int index) { return static_cast<double> (m_tree.getChild (index).getProperty (IDs::startTime)); };

    // Example with starts 0, 10 and 20: time 15 passes index 1 and stops at 20, returning 1; time
    // 25 runs off the end and returns 2; time 10.000001 matches index 1 within the tolerance.
    if (time <= startOf (0))
        return 0;

    for (int i = 0; i < numMarkers; ++i)
    {
        const auto start = startOf (i);

        if (std::abs (start - time) < markerTolerance)
            return i;

        if (start > time)
            return std::max (0, i - 1);
    }

    return numMarkers - 1;
}

std::vector<TimeSignature> TimeSignatureDataModel::GetTimeSignatures() const
{
    // An empty cache is refilled on each call, so without markers the list is rebuilt every time
    // and stays empty.
    if (m_cache.empty())
    {
        for (const auto& marker : m_tree)
        {
            // Each marker is looked up by its own start, so markers sharing a start within the
            // tolerance both read as the first of them.
            const auto index = GetIndexAt (marker.getProperty (IDs::startTime));
            m_cache.push_back (ParseMarker (m_tree.getChild (std::max (0, index))));
        }
    }

    return m_cache;
}

TimeSignature TimeSignatureDataModel::GetTimeSignatureAt (double time) const
{
    const auto index = GetIndexAt (time);

    // Only reached without markers; the default is 4/4 at bar 1, starting at 0.
    if (index < 0 || index >= m_tree.getNumChildren())
        return { 0.0, 4, 4, 1, false };

    return ParseMarker (m_tree.getChild (index));
}

int TimeSignatureDataModel::GetBeatsPerBarAt (double time) const
{
    const auto index = GetIndexAt (time);

    if (index < 0 || index >= m_tree.getNumChildren())
        return defaultBeatValue;

    return ParseMarker (m_tree.getChild (index)).numerator;
}

double TimeSignatureDataModel::GetEndTimeAt (double time) const
{
    const auto index = GetIndexAt (time);

    if (index >= 0 && index + 1 < m_tree.getNumChildren())
        return m_tree.getChild (index + 1).getProperty (IDs::startTime);

    // Without a beats model the last signature ends at 0.
    return m_beatsModel != nullptr ? m_beatsModel->GetAudioLength() : 0.0;
}

//==============================================================================
void TimeSignatureDataModel::SetTimeSignature (const TimeSignature& signature, bool notify)
{
    const auto index = GetIndexAt (signature.startTime);

    if (index >= 0 && index < m_tree.getNumChildren())
    {
        auto marker = m_tree.getChild (index);
        marker.setProperty (IDs::markerText, FormatTimeSignature (signature.numerator, signature.denominator), nullptr);
        marker.setProperty (IDs::startTime, signature.startTime, nullptr);
        marker.setProperty (IDs::barNumber, signature.barNumber, nullptr);
        marker.setProperty (IDs::addedBar, signature.addedBar, nullptr);
    }

    // Cleared here as well as by the tree callback, so the next read reparses even when notify is
    // false and no listener is told yet.
    m_cache.clear();

    if (notify)
        callListeners (nullptr);
}

void TimeSignatureDataModel::NotifyChanged()
{
    m_cache.clear();
    callListeners (nullptr);
}

void TimeSignatureDataModel::SetTree (juce::ValueTree timeSigsTree, juce::UndoManager* undoManager)
{
    m_cache.clear();
    // The listener leaves the old tree before the swap, so that tree's later edits no longer clear
    // this cache; the text rewrites below happen before the listener is attached to the new tree.
    m_tree.removeListener (this);
    m_tree = std::move (timeSigsTree);

    // Each text is rewritten in its parsed form, e.g. "20/5" becomes "16/4" and "3" becomes "3/4";
    // texts already in that form are left alone, so no needless property change is sent.
    for (auto marker : m_tree)
    {
        const auto signature = ParseMarker (marker);
        const auto text = FormatTimeSignature (signature.numerator, signature.denominator);

        if (marker.getProperty (IDs::markerText).toString() != text)
            marker.setProperty (IDs::markerText, text, nullptr);
    }

    m_tree.addListener (this);
    callListeners (undoManager);
}

void TimeSignatureDataModel::AnchorMarkersToBars (bool anchorByBarNumber, juce::UndoManager* undoManager)
{
    if (m_beatsModel == nullptr || ! m_tree.isValid())
        return;

    const auto list = m_beatsModel->GetBeatTimings();

    if (list->empty())
        return;

    const auto numEntries = static_cast<int> (list->size());
    const auto audioLength = m_beatsModel->GetAudioLength();

    // Last to first, so that a removal leaves the indices still to visit alone.
    for (int i = m_tree.getNumChildren(); --i >= 0;)
    {
        auto marker = m_tree.getChild (i);
        const int barNumber = marker.getProperty (IDs::barNumber, -1);
        const double start = marker.getProperty (IDs::startTime);
        const BeatTimingEntry* anchor = nullptr;

        // The first marker without a bar of its own goes on the list's first entry. By bar number,
        // the bar number indexes the entries, a negative one reads as 0, and one at or past the
        // entry count leaves no anchor.
        if (i == 0 && barNumber < 1)
            anchor = &list->front();
        else if (anchorByBarNumber)
            anchor = barNumber < numEntries ? &(*list)[static_cast<size_t> (std::max (barNumber, 0))] : nullptr;
        else if (start < audioLength)
            anchor = BeatsDataModel::FindNearestBarLine (list->data(), list->data() + list->size(), start).entry;

        // By time, a marker starting at or after the audio length, or with no nearest line found,
        // is removed as well.
        if (anchor == nullptr)
        {
            m_tree.removeChild (i, undoManager);
            continue;
        }

        // Properties are written only when they differ, so unchanged markers add no undo steps;
        // prevTime is moved together with startTime.
        if (barNumber != anchor->bar)
            marker.setProperty (IDs::barNumber, anchor->bar, undoManager);

        if (start != static_cast<double> (anchor->time))
        {
            marker.setProperty (IDs::startTime, static_cast<double> (anchor->time), undoManager);
            marker.setProperty (IDs::prevTime, static_cast<double> (anchor->time), undoManager);
        }
    }
}

//==============================================================================
TimeSignature TimeSignatureDataModel::ParseMarker (const juce::ValueTree& marker)
{
    const auto parts = SplitString (marker.getProperty (IDs::markerText).toString().toStdString(), '/');

    TimeSignature signature;
    // Examples: "0/3" reads as 1/4, "12" as 12/4, "7/8" as 7/8.
    signature.numerator = std::clamp (parseSignaturePart (parts[0]), 1, kMaxNumerator);
    signature.denominator = parts.size() > 1 ? parseSignaturePart (parts[1]) : defaultBeatValue;

    if (! isAllowedDenominator (signature.denominator))
        signature.denominator = defaultBeatValue;

    signature.startTime = marker.getProperty (IDs::startTime);
    // A missing bar number reads as 0 here, whereas AnchorMarkersToBars reads it as -1.
    signature.barNumber = marker.getProperty (IDs::barNumber, 0);
    signature.addedBar = marker.getProperty (IDs::addedBar, false);
    return signature;
}

juce::ValueTree TimeSignatureDataModel::CreateMarker (const TimeSignature& signature)
{
    return juce::ValueTree (IDs::Marker,
                            { { IDs::startTime, signature.startTime },
                              { IDs::markerText, FormatTimeSignature (signature.numerator, signature.denominator) },
                              { IDs::barNumber, signature.barNumber },
                              { IDs::addedBar, signature.addedBar } });
}

juce::String TimeSignatureDataModel::FormatTimeSignature (int numerator, int denominator)
{
    return juce::String (numerator) + "/" + juce::String (denominator);
}

void TimeSignatureDataModel::callListeners (juce::UndoManager* undoManager)
{
    // Every listener gets the tree itself and the caller's undo manager, which is null except when
    // called from SetTree.
    m_listeners.call ([this, undoManager] (Listener& l) { l.timeSignaturesChanged (m_tree, undoManager); });
}
