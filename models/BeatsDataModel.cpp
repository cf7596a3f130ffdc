/*
 * Keeps a song's bar lines in two forms: a BeatTimings child of the beats tree, and a shared list
 * that is published by swapping a pointer and is not changed afterwards. Most edits build a new
 * list and pass it through SetBeatTimings, which normalises it (lead-in bar, fitting to the audio
 * length, bar numbers equal to indices, sample positions), and replaceList, which stores it as a
 * new child, publishes it, re-anchors the time-signature markers and sets both tempo properties to
 * the list's average. A stored list added by someone else, such as an undo, is read back through
 * the tree callbacks.
 */
#include "models/BeatsDataModel.h"

#include "app/PromptService.h"
#include "models/ChordNames.h"
#include "models/HalveOrDoubleBpmAction.h"
#include "models/Identifiers.h"
#include "models/RepositionSelectedBeatsAction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace
{
// The stored tempo's default; the first constructor also uses it as the average tempo's default,
// while BindToSong uses 1.
constexpr float defaultBpm = 120.0f;
// Average tempo reported when the list has fewer than two lines; the next one is reported when
// there are fewer than two beat times or they coincide.
constexpr float avgBpmOfTooFewBars = 40.0f;
constexpr float avgBpmOfTooFewBeats = 60.0f;

// A stored or handed-in list may end in bar lines a hair apart; extending the grid with such a step
// would add bars forever, so the extension needs a real bar length and stops after a bounded count.
constexpr double minExtensionStep = 0.001;
// Also caps the number of lines SetTempoForRange builds for one range.
constexpr int maxExtensionBars = 100000;

// No recording the app opens lasts longer; a stored length beyond it is damaged, not a song.
constexpr double maxAudioLength = 24.0 * 60.0 * 60.0;

// A line this far outside a replaced range is kept; a dragged line keeps this far from its neighbours,
// and a tempo range gets a closing line when its last line lies this far before its end.
constexpr double keptLineDistance = 0.2;
constexpr double minLineGap = 0.1;

// HalveBpm refuses below the first tempo and DoubleBpm above the second.
constexpr float minHalvingBpm = 40.0f;
constexpr float maxDoublingBpm = 200.0f;

/** Performs the action as one undo step of its own with the given name. */
bool performAsOneStep (juce::UndoManager& undoManager, juce::UndoableAction* action, const juce::String& name)
{
    // A fresh transaction keeps the action from joining whatever step the caller performed before.
    undoManager.beginNewTransaction();

    // The undo manager owns the action from here on, and deletes it at once when it fails.
    if (! undoManager.perform (action))
        return false;

    // Named after perform, as the name belongs to the transaction the action has just joined.
    undoManager.setCurrentTransactionName (name);
    return true;
}

/** The division of a beat per snap step of a snapping value; 2 stands for half a bar. */
double beatsPerSnapStep (int type)
{
    // Returns beats per step, not steps per beat; 0 means the value is not a beat division, and
    // Snap then tries the other cases. Example: HalfTriplet gives 4/3 beat, three steps over two
    // 4/4 half notes.
    switch (static_cast<SnappingValue> (type))
    {
        case SnappingValue::HalfNote:             return 2.0;
        case SnappingValue::Beat:                 return 1.0;
        case SnappingValue::Eighth:               return 0.5;
        case SnappingValue::Sixteenth:            return 0.25;
        case SnappingValue::ThirtySecond:         return 0.125;
        case SnappingValue::SixtyFourth:          return 0.0625;
        case SnappingValue::OneTwentyEighth:      return 0.03125;
        case SnappingValue::HalfTriplet:          return 4.0 / 3.0;
        case SnappingValue::QuarterTriplet:       return 2.0 / 3.0;
        case SnappingValue::EighthTriplet:        return 1.0 / 3.0;
        case SnappingValue::SixteenthTriplet:     return 1.0 / 6.0;
        case SnappingValue::ThirtySecondTriplet:  return 1.0 / 12.0;
        case SnappingValue::SixtyFourthTriplet:   return 1.0 / 24.0;
        case SnappingValue::None:
        case SnappingValue::Auto:
        case SnappingValue::Bar:
        case SnappingValue::BarIfClose:
        case SnappingValue::UseSetting:
        case SnappingValue::BeatAlways:
        default:                                  return 0.0;
    }
}

/** Truncates towards zero into the int range without overflowing. */
int truncateToInt (double value)
{
    // Both checks are written negated so that NaN fails them and maps to the int minimum instead
    // of reaching an undefined cast.
    if (! (value > static_cast<double> (std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();

    if (! (value < static_cast<double> (std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();

    return static_cast<int> (value);
}

juce::ValueTree makeBarBeat (double time, int bar, int beat)
{
    // Only time, bar and beat are stored; the sample position is computed again whenever a list is
    // read.
    return juce::ValueTree (IDs::BarBeat, { { IDs::time, time }, { IDs::bar, bar }, { IDs::beat, beat } });
}
} // namespace

//==============================================================================
BeatsDataModel::BeatsDataModel()
    : BeatsDataModel (juce::ValueTree (IDs::Beats))
{
}

// The published list starts empty rather than null, so every reader may dereference it.
BeatsDataModel::BeatsDataModel (juce::ValueTree beatsTree)
    : m_beatsTree (std::move (beatsTree)),
      m_beatTimings (std::make_shared<const BeatTimings>())
{
    // Bound first because reading the stored list depends on the audio length property.
    bindProperties (defaultBpm, false);

    const auto stored = m_beatsTree.getChildWithName (IDs::BeatTimings);
    // Assigned before listening starts and before it is appended, so its own child-added callback
    // matches m_beatTimingsTree and is ignored.
    m_beatTimingsTree = juce::ValueTree (IDs::BeatTimings);
    m_beatsTree.addListener (this);

    if (stored.isValid())
        ReadBeatTimingsFromTree (stored, true);
    else
        m_beatsTree.appendChild (m_beatTimingsTree, nullptr);
}

BeatsDataModel::~BeatsDataModel()
{
    // Unregisters from both sources so neither calls back into a destroyed model.
    if (m_timeSigModel != nullptr)
        m_timeSigModel->removeListener (this);

    m_beatsTree.removeListener (this);
}

// Rebinding sends no property-change callback; callers that need listeners told must announce the
// values themselves.
void BeatsDataModel::bindProperties (float defaultAvgBpm, bool defaultShowGrid)
{
    m_bpm.referTo (m_beatsTree, IDs::Bpm, nullptr, defaultBpm);
    m_avgBpm.referTo (m_beatsTree, IDs::AvgBpm, nullptr, defaultAvgBpm);
    m_audioLength.referTo (m_beatsTree, IDs::audioLength, nullptr, 0.0);
    m_snapping.referTo (m_beatsTree, IDs::Snapping, nullptr, SnappingValue::Auto);
    m_showGrid.referTo (m_beatsTree, IDs::ShowGrid, nullptr, defaultShowGrid);
}

void BeatsDataModel::SetTimeSignatureDataModel (TimeSignatureDataModel* timeSigModel)
{
    // Setting the same model again changes nothing; otherwise the listener registration moves from
    // the old model to the new one.
    if (timeSigModel == m_timeSigModel)
        return;

    if (m_timeSigModel != nullptr)
        m_timeSigModel->removeListener (this);

    m_timeSigModel = timeSigModel;

    if (m_timeSigModel != nullptr)
        m_timeSigModel->addListener (this);
}

void BeatsDataModel::BindToSong (juce::ValueTree beatsTree)
{
    m_beatsTree.removeListener (this);
    m_beatsTree = std::move (beatsTree);
    // A bound song's average tempo defaults to 1 and its grid is shown by default.
    bindProperties (1.0f, true);

    auto stored = m_beatsTree.getChildWithName (IDs::BeatTimings);

    // Created while the model is not listening, so no child-added callback reads the empty list.
    if (! stored.isValid())
    {
        stored = juce::ValueTree (IDs::BeatTimings);
        m_beatsTree.addChild (stored, 0, nullptr);
    }

    m_beatTimingsTree = stored;
    m_beatsTree.addListener (this);

    // The cached beat times of the previous song go before the new list is read.
    dropBeatTimes();
    // The same tree as m_beatTimingsTree is passed, so the read detaches nothing.
    ReadBeatTimingsFromTree (stored, true);
    m_currentBarIndex = 0;

    // Each value is announced even when unchanged, as listeners may still show the previous song.
    const auto snapping = m_snapping.get();
    const auto bpm = m_bpm.get();
    const auto avgBpm = m_avgBpm.get();
    const auto showGrid = m_showGrid.get();
    m_listeners.call ([snapping] (Listener& l) { l.snappingChanged (snapping); });
    m_listeners.call ([bpm] (Listener& l) { l.bpmChanged (bpm); });
    m_listeners.call ([avgBpm] (Listener& l) { l.avgBpmChanged (avgBpm); });
    m_listeners.call ([showGrid] (Listener& l) { l.showGridChanged (showGrid); });
}

//==============================================================================
// Bars.

BeatsDataModel::Bar BeatsDataModel::findBar (const BeatTimingEntry* first, const BeatTimingEntry* last, double time)
{
    jassert (first != last);

    // An entry within the tolerance after the time counts as being at or before it.
    auto* entry = std::find_if (first, last, [time] (const BeatTimingEntry& e)
    {
        // An entry less than barTolerance after the time is taken as at or before it, so a time a
        // hair before a line falls in the bar that line starts.
        return static_cast<double> (e.time) - time >= barTolerance;
    });

    if (entry != first)
        --entry;

    // Later beats of the same bar step back to its beat-1 entry.
    while (entry != first && entry->beat != 1)
        --entry;

    auto* end = std::find_if (entry + 1, last, [entry] (const BeatTimingEntry& e) { return e.bar != entry->bar; });

    // Past the last line no entry follows, so the bar starting at the last line has the same start
    // and end, and so zero length.
    return { entry, end != last ? end : last - 1 };
}

BeatsDataModel::Bar BeatsDataModel::findBar (double time) const
{
    return findBar (m_beatTimings->data(), m_beatTimings->data() + m_beatTimings->size(), time);
}

// Used to ask the signature model about a whole bar at a point strictly inside it rather than on
// its lines.
double BeatsDataModel::barMidpoint (const Bar& bar) const
{
    return static_cast<double> (bar.start->time) + static_cast<double> (bar.end->time - bar.start->time) * 0.5;
}

int BeatsDataModel::numeratorAt (double time) const
{
    // Without a time-signature model every bar counts four beats.
    return m_timeSigModel != nullptr ? m_timeSigModel->GetBeatsPerBarAt (time) : 4;
}

BeatsDataModel::NearestBarLine BeatsDataModel::FindNearestBarLine (const BeatTimingEntry* first,
                                                                   const BeatTimingEntry* last, double time)
{
    // Precondition: a non-empty range. Example: bar 2..4, time 3.5 gives the line at 4 with offset
    // 1.5; the offset is always from the bar start, and a tie picks the end.
    const auto bar = findBar (first, last, time);
    const auto offset = time - static_cast<double> (bar.start->time);
    const auto toEnd = static_cast<double> (bar.end->time) - time;

    return { offset < toEnd ? bar.start : bar.end, offset };
}

float BeatsDataModel::GetBarStartAt (const BeatTimingEntry* first, const BeatTimingEntry* last, double time)
{
    // An empty list has no lines, so the start of the song is answered.
    if (first == last)
        return 0.0f;

    const auto* start = findBar (first, last, time).start;

    // Off a line, the time's own bar start is returned, or 0 for a time before the first line.
    if (std::abs (static_cast<double> (start->time) - time) >= barTolerance)
        return time >= static_cast<double> (start->time) ? start->time : 0.0f;

    // On a bar line: step back to the start of the bar before, so that "previous bar" works from a line.
    auto* previous = start;

    while (previous != first && previous->bar == start->bar)
        --previous;

    while (previous != first && previous->beat != 1)
        --previous;

    return previous == start ? 0.0f : previous->time;
}

TimeSignature BeatsDataModel::GetTimeSignatureAt (double time) const
{
    const auto& list = *m_beatTimings;

    // Fewer than two lines make no bar with a length, so 4/4 from time 0 is answered.
    if (m_timeSigModel == nullptr || list.size() < 2)
        return { 0.0, 4, 4, 0, false };

    const auto lastStart = std::max (0.0, static_cast<double> (list[list.size() - 2].time));
    return m_timeSigModel->GetTimeSignatureAt (barMidpoint (findBar (std::clamp (time, 0.0, lastStart))));
}

double BeatsDataModel::GetBarBeatAt (int& bar, int& beat, float& bpm, double time) const
{
    if (m_beatTimings->empty())
    {
        bar = 0;
        beat = 1;
        bpm = 0.0f;
        return time;
    }

    // Returns the beat length in seconds and writes the bar's number, the beat within it and the
    // tempo.
    const auto span = findBar (time);
    bar = span.start->bar;

    TimeSignature signature;

    if (m_timeSigModel != nullptr)
        signature = m_timeSigModel->GetTimeSignatureAt (span.start->time);

    const float length = span.end->time - span.start->time;

    // Past the last line the bar has no length, and so no beats and no tempo.
    if (length <= 0.0f)
    {
        beat = 1;
        bpm = 0.0f;
        return 0.0;
    }

    const auto numerator = signature.numerator;
    // Quarter-note tempo: 4/4 with a 2 s bar gives 4·240/(2·4) = 120; 6/8 with a 3 s bar gives
    // 6·240/(3·8) = 60.
    bpm = static_cast<float> (numerator * 240.0 / static_cast<double> (length * static_cast<float> (signature.denominator)));

    const float beatLength = length / static_cast<float> (numerator);
    // The small bias counts a time a float error short of a beat as that beat. Example 4/4, bar
    // 0..2, time 1.0: beat length 0.5, k 2, beat 3; beats stay within 1..numerator.
    const auto k = std::trunc ((time - static_cast<double> (span.start->time)) / beatLength + 0.0001);
    beat = k < 0.0 ? 1 : static_cast<int> (std::min (k, static_cast<double> (numerator - 1))) + 1;
    return beatLength;
}

// An empty list has no first bar and gives 0.
float BeatsDataModel::GetFirstBeatDuration() const
{
    if (m_beatTimings->empty())
        return 0.0f;

    const auto firstTime = m_beatTimings->front().time;
    const auto span = findBar (firstTime);
    // The first bar's length divided by the numerator in force at the first line.
    return (span.end->time - span.start->time) / static_cast<float> (numeratorAt (firstTime));
}

//==============================================================================
// Snapping.

int BeatsDataModel::ResolveSnapping (int type) const
{
    // UseSetting is replaced before Auto is checked, so a stored Auto also ends as HalfNote.
    if (type == static_cast<int> (SnappingValue::BeatAlways))
        type = static_cast<int> (SnappingValue::Beat);
    else if (type == static_cast<int> (SnappingValue::UseSetting))
        type = static_cast<int> (m_snapping.get());

    return type == static_cast<int> (SnappingValue::Auto) ? static_cast<int> (SnappingValue::HalfNote) : type;
}

float BeatsDataModel::Snap (int type, double time, double tolerance) const
{
    type = ResolveSnapping (type);

    // Bar snaps to the nearest line of the bar the time falls in.
    if (type == static_cast<int> (SnappingValue::Bar))
    {
        if (m_beatTimings->empty())
            return static_cast<float> (time);

        return FindNearestBarLine (m_beatTimings->data(), m_beatTimings->data() + m_beatTimings->size(), time).entry->time;
    }

    if (type == static_cast<int> (SnappingValue::BarIfClose))
        return static_cast<float> (SnapToBarIfClose (time, tolerance));

    // None and every value without a beat division leave the time unchanged.
    if (const auto beats = beatsPerSnapStep (type); beats > 0.0)
        return SnapToBeatDivision (time, beats).time;

    return static_cast<float> (time);
}

void BeatsDataModel::SetSnapping (SnappingValue value, juce::UndoManager* undoManager)
{
    // Writing when the property is absent stores the value explicitly, even when it equals the
    // default the cached value already reports.
    if (value != m_snapping.get() || ! m_beatsTree.hasProperty (IDs::Snapping))
        m_beatsTree.setProperty (IDs::Snapping, static_cast<int> (value), undoManager);
}

int BeatsDataModel::GetSnapDivisionsPerBar (int beatsPerBar, int autoType) const
{
    // The stored setting decides the divisions; autoType only counts when that setting is Auto,
    // and is not resolved again.
    auto type = static_cast<int> (m_snapping.get());

    if (type == static_cast<int> (SnappingValue::Auto))
        type = autoType;

    const auto n = beatsPerBar;

    switch (static_cast<SnappingValue> (type))
    {
        case SnappingValue::HalfNote:             return 2;
        // Plain divisions scale with the numerator (Eighth in 3/4 gives 6); HalfNote, HalfTriplet
        // and QuarterTriplet give a fixed count per bar.
        case SnappingValue::Beat:                 return n;
        case SnappingValue::Eighth:               return 2 * n;
        case SnappingValue::Sixteenth:            return 4 * n;
        case SnappingValue::ThirtySecond:         return 8 * n;
        case SnappingValue::SixtyFourth:          return 16 * n;
        case SnappingValue::OneTwentyEighth:      return 32 * n;
        case SnappingValue::HalfTriplet:          return 3;
        case SnappingValue::QuarterTriplet:       return 6;
        case SnappingValue::EighthTriplet:        return 3 * n;
        case SnappingValue::SixteenthTriplet:     return 6 * n;
        case SnappingValue::ThirtySecondTriplet:  return 12 * n;
        case SnappingValue::SixtyFourthTriplet:   return 24 * n;
        case SnappingValue::None:
        case SnappingValue::Auto:
        case SnappingValue::Bar:
        case SnappingValue::BarIfClose:
        case SnappingValue::UseSetting:
        case SnappingValue::BeatAlways:
        default:                                  return 1;
    }
}

float BeatsDataModel::GetSnapStep (int type, double time) const
{
    const auto& list = *m_beatTimings;

    // Fewer than two lines leave no bar length to divide, so defaultSnapStep is returned.
    if (list.size() < 2)
        return defaultSnapStep;

    const auto lastStart = std::max (0.0, static_cast<double> (list[list.size() - 2].time));
    const auto span = findBar (std::clamp (time, 0.0, lastStart));
    const auto divisions = GetSnapDivisionsPerBar (numeratorAt (barMidpoint (span)), ResolveSnapping (type));
    // Example 4/4 with a 2 s bar and Sixteenth stored: 16 divisions, step 0.125 s; the max keeps a
    // zero or negative count from dividing by zero.
    return (span.end->time - span.start->time) / static_cast<float> (std::max (1, divisions));
}

double BeatsDataModel::SnapToBarIfClose (double time, double tolerance) const
{
    if (m_beatTimings->empty())
        return time;

    const auto span = findBar (time);
    const double start = span.start->time;
    const double end = span.end->time;
    // Close means within an eighth of the bar at least. Example bar 0..2, tolerance 0.1 raised to
    // 0.25: time 1.8 snaps to 2; start is checked first and wins when both qualify.
    tolerance = std::max (tolerance, (end - start) * 0.125);

    if (std::abs (start - time) <= tolerance)
        return start;

    if (std::abs (end - time) <= tolerance)
        return end;

    return time;
}

BeatsDataModel::SnapPosition BeatsDataModel::SnapToBeatDivision (double time, double beats) const
{
    // Without a grid there is nothing to snap to: the time stays where it is.
    if (m_beatTimings->empty())
        return { static_cast<float> (time), 0, 0 };

    // Returns the snapped time, the bar's number and the step index within the bar.
    const auto span = findBar (time);
    const auto numerator = numeratorAt (barMidpoint (span));
    const float beatLength = (span.end->time - span.start->time) / static_cast<float> (numerator);

    // Half a bar is a whole number of beats; a one-beat bar keeps its one beat.
    const double step = beatLength * (beats != 2.0 ? beats : static_cast<double> (std::max (1, numerator / 2)));

    // A zero-length bar past the last line, or a NaN step, snaps to the bar start with index 0.
    if (! (step > 0.0))
        return { span.start->time, span.start->bar, 0 };

    // Example 4/4, bar 10..12, eighths: step 0.25, time 10.6 gives index trunc(2.4 + 0.5) = 2, so
    // 10.5; the index is not limited to the bar, so a time past its end continues the step.
    const auto index = truncateToInt ((time - static_cast<double> (span.start->time)) / step + 0.5);
    return { static_cast<float> (index * step + static_cast<double> (span.start->time)), span.start->bar, index };
}

void BeatsDataModel::SnapMarkersToGrid (const SnappingInterface& snapper, juce::ValueTree parent, int type,
                                        juce::UndoManager* undoManager, double step)
{
    std::optional<double> previous;

    for (auto marker : parent)
    {
        const double start = marker.getProperty (IDs::startTime);

        // A marker starting at exactly 0 stays at the start and is not snapped.
        if (start == 0.0)
            continue;

        double snapped = snapper.Snap (type, start, 0.0);

        // A marker snapping onto the previous one is pushed one step after it. Example step 0.5:
        // markers at 1.1 and 1.2 both snap to 1.0, so the second goes to 1.5; the adjusted value
        // is what the next marker compares with.
        if (previous.has_value() && snapped == *previous)
            snapped = *previous + step;

        previous = snapped;
        marker.setProperty (IDs::startTime, snapped, undoManager);
    }
}

//==============================================================================
// Beat times and tempo.

void BeatsDataModel::ExpandBarsToBeats (const BeatTimings& bars, const TimeSignature* firstSignature,
                                        const TimeSignature* lastSignature, std::vector<double>& beats,
                                        std::vector<int>& signatureBarIndices, std::vector<int>* beatNumbers)
{
    // Appends to beats and beatNumbers without clearing them; signatureBarIndices is cleared and
    // starts with bar 0.
    if (bars.empty())
        return;

    signatureBarIndices.clear();
    signatureBarIndices.push_back (0);

    constexpr auto never = std::numeric_limits<double>::max();
    const auto* signature = firstSignature;
    // The signatures form the range [firstSignature, lastSignature); an empty range counts 4 beats
    // in every bar.
    int numerator = signature != lastSignature ? signature->numerator : 4;

    auto nextSwitchTime = [&] { return signature != lastSignature && signature + 1 != lastSignature ? signature[1].startTime : never; };
    auto switchTime = nextSwitchTime();

    // The first line is never emitted; each later line adds the beats of the bar ending at it and
    // then itself.
    for (size_t i = 1; i < bars.size(); ++i)
    {
        const double previous = bars[i - 1].time;
        const double time = bars[i].time;

        // Lines at or before 0 add nothing, and beats that would fall at or before 0 are dropped.
        if (time > 0.0)
        {
            for (int j = 1; j < numerator; ++j)
            {
                const auto beat = previous + j * (time - previous) / numerator;

                if (beat > 0.0)
                {
                    beats.push_back (beat);

                    if (beatNumbers != nullptr)
                        beatNumbers->push_back (j + 1);
                }
            }

            beats.push_back (time);

            if (beatNumbers != nullptr)
                beatNumbers->push_back (1);
        }

        // Only a real switch moves on: a bar at infinity (from a damaged song) must not step past the list.
        if (switchTime != never && time >= switchTime)
        {
            signatureBarIndices.push_back (static_cast<int> (i));
            ++signature;
            numerator = signature->numerator;
            switchTime = nextSwitchTime();
        }
    }
}

std::shared_ptr<std::vector<double>> BeatsDataModel::GetBeatTimes() const
{
    // Built on the first call while the cache is empty; callers keep their shared vector even
    // after the cache is replaced.
    if (m_beatTimesCache == nullptr)
    {
        auto beats = std::make_shared<std::vector<double>>();
        std::vector<TimeSignature> signatures;
        std::vector<int> signatureBars;

        if (m_timeSigModel != nullptr)
            signatures = m_timeSigModel->GetTimeSignatures();

        ExpandBarsToBeats (*m_beatTimings, signatures.data(), signatures.data() + signatures.size(), *beats,
                           signatureBars, nullptr);
        m_beatTimesCache = std::move (beats);
    }

    return m_beatTimesCache;
}

double BeatsDataModel::ComputeAverageBpm (const double* first, const double* last) const
{
    if (last - first < 2)
        return avgBpmOfTooFewBeats;

    // The median interval keeps a few uneven gaps from moving the result.
    std::vector<double> intervals;
    intervals.reserve (static_cast<size_t> (last - first - 1));

    for (auto* beat = first + 1; beat != last; ++beat)
        intervals.push_back (*beat - beat[-1]);

    const auto count = static_cast<int> (intervals.size());
    const auto medianInterval = median (intervals.data(), count - 1, count);

    // Beats that mostly coincide have no tempo.
    if (! (medianInterval > 0.0))
        return avgBpmOfTooFewBeats;

    const auto denominator = GetTimeSignatureAt (*first).denominator;
    // Example 4/4 with beats 0.5 s apart: 240/(4·0.5) = 120; the denominator comes from the
    // signature at the first beat.
    return 240.0 / (denominator * medianInterval);
}

float BeatsDataModel::averageBpmOfList() const
{
    if (m_beatTimings->size() < 2)
        return avgBpmOfTooFewBars;

    const auto beats = GetBeatTimes();

    if (beats->size() < 2)
        return avgBpmOfTooFewBeats;

    return static_cast<float> (ComputeAverageBpm (beats->data(), beats->data() + beats->size()));
}

//==============================================================================
// List changes.

int32_t BeatsDataModel::samplePositionOf (float time) const
{
    // Rounded in the current rounding mode, ties to even by default, and clamped into int32.
    // Example at 48000 Hz, 1.5 s gives 72000.
    const auto position = std::nearbyint (static_cast<double> (time) * static_cast<double> (m_sampleRate));
    return static_cast<int32_t> (std::clamp (position, static_cast<double> (std::numeric_limits<int32_t>::min()),
                                             static_cast<double> (std::numeric_limits<int32_t>::max())));
}

void BeatsDataModel::publish (std::shared_ptr<BeatTimings> list)
{
    // The swap leaves the previous list alive for any holder of its pointer, such as the audio
    // thread.
    m_beatTimings = std::move (list);
}

void BeatsDataModel::announceAvgBpmAndList (bool notifyTimeSignatures)
{
    const auto avgBpm = m_avgBpm.get();
    // Announced even when unchanged, in addition to any property-change announcement of the same
    // value.
    m_listeners.call ([avgBpm] (Listener& l) { l.avgBpmChanged (avgBpm); });

    if (! notifyTimeSignatures)
        return;

    // The signatures' announcement is what reaches beatTimingsChanged; without them, say it here.
    if (m_timeSigModel != nullptr)
        m_timeSigModel->NotifyChanged();
    else
        timeSignaturesChanged ({}, nullptr);
}

void BeatsDataModel::ReadBeatTimingsFromTree (juce::ValueTree tree, bool anchorByBarNumber)
{
    // An invalid tree is read as an empty list.
    if (! tree.isValid())
        tree = juce::ValueTree (IDs::BeatTimings);

    // The previously stored list leaves the beats tree without an undo step.
    if (m_beatTimingsTree != tree && m_beatTimingsTree.getParent() == m_beatsTree)
        m_beatsTree.removeChild (m_beatTimingsTree, nullptr);

    m_beatTimingsTree = tree;

    auto timeOf = [&tree] (int index) { return static_cast<double> (tree.getChild (index).getProperty (IDs::time)); };

    // A lead-in bar before the first numbered one.
    if (tree.getNumChildren() >= 2 && static_cast<int> (tree.getChild (0).getProperty (IDs::bar)) != 0 && timeOf (0) > 0.0)
        tree.addChild (makeBarBeat (timeOf (0) + (timeOf (0) - timeOf (1)), 0, 1), 0, nullptr);

    // Bar lines that do not move forward at the end.
    while (tree.getNumChildren() >= 2
           && static_cast<float> (timeOf (tree.getNumChildren() - 1) - timeOf (tree.getNumChildren() - 2)) <= 0.0f)
        tree.removeChild (tree.getNumChildren() - 1, nullptr);

    // Bars of the last bar's length until one lies past the end of the audio.
    if (const auto count = tree.getNumChildren(); count >= 2 && timeOf (count - 1) < m_audioLength.get())
    {
        const auto last = static_cast<double> (static_cast<float> (timeOf (count - 1)));
        const auto step = static_cast<double> (static_cast<float> (timeOf (count - 1) - timeOf (count - 2)));

        if (step >= minExtensionStep && last <= m_audioLength.get())
        {
            for (int k = 1; k <= maxExtensionBars; ++k)
            {
                const auto time = static_cast<float> (last + k * step);
                // The bar number given here is replaced by the renumbering below.
                tree.appendChild (makeBarBeat (time, count - 1 + k, 1), nullptr);

                if (time > m_audioLength.get())
                    break;
            }
        }
    }

    auto list = std::make_shared<BeatTimings>();
    list->reserve (static_cast<size_t> (tree.getNumChildren()));

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto barBeat = tree.getChild (i);
        // Bar numbers become indices in the stored tree too, with no undo step.
        barBeat.setProperty (IDs::bar, i, nullptr);

        // A missing time reads as 0 and a missing beat as 0.
        const auto time = static_cast<float> (static_cast<double> (barBeat.getProperty (IDs::time, 0.0)));
        list->push_back ({ time, i, barBeat.getProperty (IDs::beat, 0), samplePositionOf (time) });
    }

    // The stored list sits at index 0 of the beats tree; being m_beatTimingsTree already, its
    // child-added callback is ignored.
    if (tree.getParent() != m_beatsTree)
        m_beatsTree.addChild (tree, 0, nullptr);
    else if (const auto index = m_beatsTree.indexOf (tree); index != 0)
        m_beatsTree.moveChild (index, 0, nullptr);

    dropBeatTimes();
    publish (std::move (list));

    // Anchored after publishing, so the markers are placed against the new list.
    if (m_timeSigModel != nullptr)
        m_timeSigModel->AnchorMarkersToBars (anchorByBarNumber, nullptr);

    // The stored tempo is overwritten with the list's average.
    m_avgBpm = averageBpmOfList();
    m_bpm = m_avgBpm.get();

    announceAvgBpmAndList (true);
}

void BeatsDataModel::SetBeatTimings (std::shared_ptr<BeatTimings> list, bool anchorByBarNumber,
                                     juce::UndoManager* undoManager, bool notifyTimeSignatures)
{
    // A null list is taken as empty.
    if (list == nullptr)
        list = std::make_shared<BeatTimings>();

    auto& entries = *list;

    // Same lead-in rule as when reading: one bar before the first line, at 2·t0 − t1.
    if (entries.size() >= 2 && entries[0].bar != 0 && entries[0].time > 0.0f)
        entries.insert (entries.begin(), { 2.0f * entries[0].time - entries[1].time, 0, 1, 0 });

    FitBeatTimingsToAudioLength (entries);

    // After fitting, bar numbers equal indices and every sample position is fresh, whatever the
    // caller filled in.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].bar = static_cast<int32_t> (i);
        entries[i].samplePosition = samplePositionOf (entries[i].time);
    }

    replaceList (std::move (list), anchorByBarNumber, undoManager, notifyTimeSignatures);
}

// Stores the list without lead-in, fitting or renumbering, so entries come back exactly as given.
void BeatsDataModel::SetBeatTimingsAsIs (std::shared_ptr<BeatTimings> list, bool anchorByBarNumber,
                                         juce::UndoManager* undoManager, bool notifyTimeSignatures)
{
    if (list == nullptr)
        list = std::make_shared<BeatTimings>();

    replaceList (std::move (list), anchorByBarNumber, undoManager, notifyTimeSignatures);
}

void BeatsDataModel::replaceList (std::shared_ptr<BeatTimings> list, bool anchorByBarNumber,
                                  juce::UndoManager* undoManager, bool notifyTimeSignatures)
{
    juce::ValueTree replacement (IDs::BeatTimings);
    WriteBeatTimingsToTree (*list, replacement);

    // Published before the tree changes, so the marker anchoring and the tempo below see the new
    // list.
    publish (std::move (list));

    // The markers move between the removal of the old stored list and the addition of the new one, so
    // that an undo or redo has them in place when it adds a stored list back and that list is read.
    if (m_beatTimingsTree.getParent() == m_beatsTree)
        m_beatsTree.removeChild (m_beatTimingsTree, undoManager);

    if (m_timeSigModel != nullptr)
        m_timeSigModel->AnchorMarkersToBars (anchorByBarNumber, undoManager);

    // Adopted before it is added, so that the tree's own announcement is not taken for an undo.
    m_beatTimingsTree = replacement;
    m_beatsTree.addChild (replacement, 0, undoManager);

    dropBeatTimes();
    // Both tempo properties are set to the new list's average.
    m_avgBpm = averageBpmOfList();
    m_bpm = m_avgBpm.get();

    announceAvgBpmAndList (notifyTimeSignatures);
}

juce::ValueTree BeatsDataModel::StoreBeatTimingsInTree()
{
    // Rewritten while detached and re-added at index 0 without undo; as it stays
    // m_beatTimingsTree, the child-added callback ignores it.
    if (m_beatTimingsTree.getParent() == m_beatsTree)
        m_beatsTree.removeChild (m_beatTimingsTree, nullptr);

    WriteBeatTimingsToTree (*m_beatTimings, m_beatTimingsTree);
    m_beatsTree.addChild (m_beatTimingsTree, 0, nullptr);
    dropBeatTimes();
    return m_beatTimingsTree;
}

void BeatsDataModel::WriteBeatTimingsToTree (const BeatTimings& list, juce::ValueTree& tree)
{
    // Clears the tree, then writes one BarBeat child per entry.
    for (int i = tree.getNumChildren(); --i >= 0;)
        tree.removeChild (i, nullptr);

    for (const auto& entry : list)
        tree.appendChild (makeBarBeat (entry.time, entry.bar, entry.beat), nullptr);
}

void BeatsDataModel::FitBeatTimingsToAudioLength (BeatTimings& list) const
{
    // Fewer than two lines leave no bar length to extend with.
    if (list.size() < 2)
        return;

    const auto audioLength = m_audioLength.get();

    if (static_cast<double> (list.back().time) > audioLength)
    {
        auto keep = list.size() - 1;

        while (keep > 0 && static_cast<double> (list[keep].time) > audioLength)
            --keep;

        if (audioLength > static_cast<double> (list[keep].time))
            list.resize (keep + 2);

        return;
    }

    const auto last = list.back();
    const auto step = static_cast<double> (last.time - list[list.size() - 2].time);

    // A step below minExtensionStep would add lines almost on top of each other, so nothing is
    // added.
    if (step < minExtensionStep)
        return;

    // The cap holds for the whole list, so that an edit that filled it is not extended further.
    for (int k = 1; k <= maxExtensionBars && list.size() <= static_cast<size_t> (maxExtensionBars); ++k)
    {
        const auto time = static_cast<float> (static_cast<double> (last.time) + k * step);
        // Added lines carry the last bar number plus k and sample position 0; callers renumber and
        // fill positions afterwards.
        list.push_back ({ time, last.bar + k, 1, 0 });

        if (static_cast<double> (time) > audioLength)
            break;
    }
}

std::shared_ptr<BeatTimings> BeatsDataModel::CopyBeatTimings (const BeatTimings& list)
{
    // An independent list, so the published one stays unchanged while the copy is edited.
    return std::make_shared<BeatTimings> (list);
}

void BeatsDataModel::NotifyBeatsChanged()
{
    const auto list = m_beatTimings;
    m_listeners.call ([&list] (Listener& l) { l.beatTimingsChanged (list, false, true); });
}

//==============================================================================
// Tree and time-signature callbacks.

void BeatsDataModel::timeSignaturesChanged (const juce::ValueTree&, juce::UndoManager*)
{
    // Beat times depend on the numerators, so the cache goes when the signatures change.
    dropBeatTimes();
    const auto list = m_beatTimings;
    m_listeners.call ([&list] (Listener& l) { l.beatTimingsChanged (list, false, false); });
}

void BeatsDataModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != m_beatsTree)
        return;

    // Only the first matching property is announced.
    m_listeners.announceChange (property, IDs::Bpm, m_bpm, &Listener::bpmChanged)
        || m_listeners.announceChange (property, IDs::AvgBpm, m_avgBpm, &Listener::avgBpmChanged)
        || m_listeners.announceChange (property, IDs::Snapping, m_snapping, &Listener::snappingChanged)
        || m_listeners.announceChange (property, IDs::ShowGrid, m_showGrid, &Listener::showGridChanged);
}

void BeatsDataModel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The model's own additions match m_beatTimingsTree and are skipped; any other stored list
    // added, such as by an undo, is read with anchorByBarNumber false.
    if (parent == m_beatsTree && child.hasType (IDs::BeatTimings) && child != m_beatTimingsTree)
        ReadBeatTimingsFromTree (child, false);
}

//==============================================================================
// Bar and beat edits.

size_t BeatsDataModel::nearestBarLineIndex (const BeatTimings& list, double time)
{
    // Precondition: a non-empty list.
    return static_cast<size_t> (FindNearestBarLine (list.data(), list.data() + list.size(), time).entry - list.data());
}

bool BeatsDataModel::askForWholeSongTempo() const
{
    // Without anyone to ask, a change of every bar line is not made.
    return m_prompts != nullptr
        && m_prompts->confirm ("Change BPM",
                               "Changing the BPM will change the position of all bar lines to be equally spaced.\n\n"
                               "Are you sure this is what you want to do?",
                               "Yes", "Cancel");
}

void BeatsDataModel::SetBpm (juce::UndoManager* undoManager, int firstBar, int lastBar, bool askForWholeSong, float bpm)
{
    const auto current = m_beatTimings;
    const auto count = static_cast<int> (current->size());

    // Without a bar line there is no start to space the bars from.
    if (count == 0 || ! std::isfinite (bpm))
        return;

    lastBar = std::clamp (lastBar, 0, count - 1);
    firstBar = std::clamp (firstBar, 0, count - 1);

    const double start = (*current)[static_cast<size_t> (firstBar)].time;
    const double end = lastBar < count - 1 ? static_cast<double> ((*current)[static_cast<size_t> (lastBar)].time)
                                           : m_audioLength.get();
    bpm = std::clamp (bpm, m_minBpm, m_maxBpm);

    // firstBar is at least 0 here, so the question is asked only for a range over the whole list
    // and only when the caller wants it.
    if (firstBar < 1 && lastBar >= count - 1 && askForWholeSong && ! askForWholeSongTempo())
        return;

    m_bpm.setValue (bpm, undoManager);
    // max keeps a range whose first bar lies after its last from running backwards; it becomes
    // empty at start.
    SetTempoForRange (undoManager, true, start, std::max (end, start), bpm);
}

void BeatsDataModel::SetTempoForRange (juce::UndoManager* undoManager, bool notify, double start, double end, float bpm)
{
    if (! std::isfinite (bpm) || ! std::isfinite (start) || ! std::isfinite (end))
        return;

    bpm = std::clamp (bpm, m_minBpm, m_maxBpm);

    // The negated test also rejects a NaN length.
    if (const auto length = m_audioLength.get(); ! (length >= 0.0 && length <= maxAudioLength))
    {
        juce::Logger::writeToLog ("Tempo not changed: the song's stored length (" + juce::String (length) + " s) is not valid");
        return;
    }

    TimeSignature signature;

    if (m_timeSigModel != nullptr)
        signature = m_timeSigModel->GetTimeSignatureAt (start);

    // Example 4/4 at 120 gives a 2 s bar; 3/4 at 90 gives 3·240/(90·4) = 2 s.
    const double barLength = signature.numerator * 240.0 / (static_cast<double> (bpm) * signature.denominator);

    // Each line from the start, not by adding up bar lengths, so that no rounding accumulates.
    std::vector<float> lines;
    int k = 0;

    for (; start <= end && start + k * barLength <= end && k < maxExtensionBars; ++k)
        lines.push_back (static_cast<float> (start + k * barLength));

    // A range cut short by the cap ends on the grid, not with one bar as long as the rest.
    if (k == maxExtensionBars || std::abs (end - m_audioLength.get()) < barTolerance)
        lines.push_back (static_cast<float> (start + k * barLength));
    else if (k == 0 || end - (start + (k - 1) * barLength) >= minLineGap)
        lines.push_back (static_cast<float> (end));

    ReplaceBarsInRange (lines, undoManager, notify, start, end);
}

void BeatsDataModel::ReplaceBarsInRange (const std::vector<float>& lines, juce::UndoManager* undoManager, bool notify,
                                         double start, double end)
{
    const auto current = m_beatTimings;
    const auto& list = *current;
    const auto count = list.size();

    // A range reaching the audio end replaces everything after it; the fitting adds the line past the end.
    const auto keepsTail = end < m_audioLength.get() - barTolerance;
    auto edited = std::make_shared<BeatTimings>();

    if (count == 0)
    {
        // With no lines at all, the new lines become the list.
        if (lines.empty())
            return;

        for (size_t i = 0; i < lines.size(); ++i)
            edited->push_back ({ lines[i], static_cast<int32_t> (i), 1, samplePositionOf (lines[i]) });

        SetBeatTimings (std::move (edited), false, undoManager, notify);
        return;
    }

    auto first = start <= 0.0 ? size_t { 0 } : nearestBarLineIndex (list, start);

    if (list[first].time > 0.0f && list[first].time != list.front().time
        && static_cast<double> (list[first].time) + keptLineDistance <= start)
        ++first;

    const auto closing = nearestBarLineIndex (list, end);
    auto tail = closing;

    if (! (static_cast<double> (list[closing].time) > end + keptLineDistance) && closing != count - 1)
        ++tail;

    // Nothing lies between the kept head and the kept tail (also a range starting past the last line).
    if (tail <= first)
        return;

    const auto firstBar = first < count ? list[first].bar : list.back().bar + 1;
    edited->assign (list.begin(), list.begin() + static_cast<std::ptrdiff_t> (first));

    // New lines are numbered from the first replaced line's bar; SetBeatTimings renumbers them
    // anyway.
    for (size_t i = 0; i < lines.size(); ++i)
        edited->push_back ({ lines[i], firstBar + static_cast<int32_t> (i), 1, samplePositionOf (lines[i]) });

    // Without the tail the list ends with the new lines, and fitting extends it past the audio
    // end.
    if (keepsTail)
        edited->insert (edited->end(), list.begin() + static_cast<std::ptrdiff_t> (tail), list.end());

    SetBeatTimings (std::move (edited), false, undoManager, notify);
}

void BeatsDataModel::InsertEqualBars (int count, juce::UndoManager* undoManager, bool notify, double start, double end)
{
    if (count <= 0 || ! (end > start))
        return;

    const auto barLength = (end - start) / count;
    std::vector<float> lines;
    lines.reserve (static_cast<size_t> (count) + 1);

    for (int k = 0; k < count; ++k)
        lines.push_back (static_cast<float> (start + k * barLength));

    lines.push_back (static_cast<float> (end));
    ReplaceBarsInRange (lines, undoManager, notify, start, end);
}

void BeatsDataModel::InsertBarAt (bool notify, float time)
{
    if (m_beatTimings->empty())
        return;

    auto edited = CopyBeatTimings (*m_beatTimings);
    auto& list = *edited;
    const auto bar = findBar (list.data(), list.data() + list.size(), time);
    auto index = static_cast<size_t> (bar.end - list.data());

    // Before the first or after the last line, the new line goes to that end of the list.
    if (time < bar.start->time)
        index = static_cast<size_t> (bar.start - list.data());
    else if (time >= bar.end->time)
        index = list.size();

    const auto number = index > 0 ? list[index - 1].bar + 1 : list.front().bar;
    list.insert (list.begin() + static_cast<std::ptrdiff_t> (index), { time, number, 1, samplePositionOf (time) });

    // Every line after the insertion shifts its bar number by one.
    for (auto i = index; i < list.size(); ++i)
        list[i].bar = number + static_cast<int32_t> (i - index);

    // Only the published list changes; the stored tree is not written and no undo step is
    // recorded.
    dropBeatTimes();
    publish (edited);

    if (notify)
    {
        const auto published = m_beatTimings;
        m_listeners.call ([&published] (Listener& l) { l.beatTimingsChanged (published, false, false); });
    }
}

void BeatsDataModel::DeleteBeat (int index)
{
    // An index outside the list is ignored.
    if (index < 0 || index >= static_cast<int> (m_beatTimings->size()))
        return;

    auto edited = CopyBeatTimings (*m_beatTimings);
    edited->erase (edited->begin() + index);

    // Lines after the deleted one take their index as bar number; no tree write and no
    // announcement follow.
    for (auto i = static_cast<size_t> (index); i < edited->size(); ++i)
        (*edited)[i].bar = static_cast<int32_t> (i);

    dropBeatTimes();
    publish (std::move (edited));
}

void BeatsDataModel::ShiftBeats (int direction, juce::UndoManager* undoManager)
{
    const auto current = m_beatTimings;
    const auto& old = *current;
    const auto count = old.size();

    if (count == 0)
        return;

    auto shifted = std::make_shared<BeatTimings>();
    auto timeOf = [&old] (size_t i) { return static_cast<double> (old[i].time); };

    if (direction < 1)
    {
        // Each line moves by the beat of the bar that ends at it; the first by a beat of its own bar.
        const auto firstBar = findBar (old.data(), old.data() + count, timeOf (0));
        const double firstBeat = static_cast<double> (firstBar.end->time - firstBar.start->time)
                                 / numeratorAt (barMidpoint (firstBar));
        shifted->assign (old.begin(), old.end());
        (*shifted)[0].time = static_cast<float> (timeOf (0) + direction * firstBeat);

        for (size_t i = 1; i < count; ++i)
            (*shifted)[i].time = static_cast<float> (timeOf (i) + direction * (timeOf (i) - timeOf (i - 1))
                                                                   / numeratorAt (timeOf (i - 1)));
    }
    else
    {
        for (size_t i = 0; i < count && timeOf (i) <= m_audioLength.get(); ++i)
        {
            // The last line has no next one, so its bar is taken as long as the one before it.
            const auto next = i + 1 < count ? timeOf (i + 1) : (i > 0 ? 2.0 * timeOf (i) - timeOf (i - 1) : timeOf (i));
            auto entry = old[i];
            entry.time = static_cast<float> (timeOf (i) + (next - timeOf (i)) / numeratorAt (timeOf (i)));
            shifted->push_back (entry);
        }
    }

    for (auto& entry : *shifted)
    {
        entry.beat = 1;
        entry.samplePosition = samplePositionOf (entry.time);
    }

    SetBeatTimings (std::move (shifted), true, undoManager, true);
}

bool BeatsDataModel::CanMoveBarStart (int index, float time) const
{
    const auto& list = *m_beatTimings;
    const auto count = static_cast<int> (list.size());

    // The last line starts no bar, and a list of fewer than two lines has none to move.
    if (count < 2 || index < 0 || index >= count - 1)
        return false;

    const auto& entry = list[static_cast<size_t> (index)];
    auto next = std::find_if (list.begin() + index + 1, list.end(), [&entry] (const BeatTimingEntry& e) { return e.bar != entry.bar; });

    if (next == list.end())
        --next;

    if (count == 2 || next->time + time > entry.time)
        return time <= static_cast<float> (m_audioLength.get());

    return false;
}

bool BeatsDataModel::HalveBpm (juce::UndoManager* undoManager)
{
    // Fewer than three lines would leave too few to halve.
    if (m_beatTimings->size() < 3 || m_bpm.get() < minHalvingBpm)
        return false;

    // With an undo manager the work runs inside the action as a step of its own; without one it is
    // done directly and cannot be undone.
    if (undoManager != nullptr)
        return performAsOneStep (*undoManager, new HalveOrDoubleBpmAction (*this, true), "Halve BPM");

    return halveBpm();
}

bool BeatsDataModel::halveBpm()
{
    const auto current = m_beatTimings;
    const auto& list = *current;
    const auto count = list.size();

    // From the bar the first signature names, so that its bars keep their downbeats.
    const double secondLine = list[1].bar == 1 ? static_cast<double> (list[1].time) : -1.0;
    int keptBar = 1;

    if (m_timeSigModel != nullptr && m_timeSigModel->GetTree().getNumChildren() > 0)
        keptBar = std::max (1, m_timeSigModel->GetTimeSignatureAt (secondLine).barNumber);

    if (keptBar >= static_cast<int> (count))
        return false;

    auto halved = std::make_shared<BeatTimings>();

    for (auto i = static_cast<size_t> (keptBar); i < count; i += 2)
    {
        // A line within barTolerance of the audio end is dropped, except the first kept one.
        if (i > static_cast<size_t> (keptBar) && m_audioLength.get() - static_cast<double> (list[i].time) < barTolerance)
            break;

        halved->push_back (list[i]);
    }

    // A single line has no bar length to build the grid from.
    if (halved->size() < 2)
        return false;

    SetBeatTimings (std::move (halved), false, nullptr, true);
    return true;
}

bool BeatsDataModel::DoubleBpm (juce::UndoManager* undoManager)
{
    // Two or three lines would leave a single line: nothing to double.
    if (m_beatTimings->size() < 4 || m_bpm.get() > maxDoublingBpm)
        return false;

    if (undoManager != nullptr)
        return performAsOneStep (*undoManager, new HalveOrDoubleBpmAction (*this, false), "Double BPM");

    return doubleBpm();
}

bool BeatsDataModel::doubleBpm()
{
    const auto current = m_beatTimings;
    const auto& list = *current;
    const auto count = list.size();

    if (count < 4)
        return false;

    auto doubled = std::make_shared<BeatTimings>();
    doubled->push_back (list[1]);

    for (size_t i = 2; i + 1 < count; ++i)
    {
        const auto previous = list[i - 1].time;
        doubled->push_back ({ previous + 0.5f * (list[i].time - previous), 0, 1, 0 });
        doubled->push_back (list[i]);
    }

    SetBeatTimings (std::move (doubled), false, nullptr, true);
    return true;
}

void BeatsDataModel::RepositionSelectedBeats (std::array<int, 2>& selection, juce::UndoManager* undoManager, bool notify,
                                              float time)
{
    // selection[0] of -1 means nothing is selected.
    if (selection[0] == -1 || m_beatTimings->empty())
        return;

    if (undoManager == nullptr)
    {
        // Without an undo manager the edit is direct and the selection follows the list at once.
        repositionSelectedBeats (selection, notify, time);
        return;
    }

    // The action keeps the selection it was made with; the caller's follows the list as the edit did.
    const auto reachesEnd = selection[1] >= static_cast<int> (m_beatTimings->size()) - 1;

    if (! performAsOneStep (*undoManager, new RepositionSelectedBeatsAction (*this, selection, time), "Change bar timings"))
        return;

    if (reachesEnd)
    {
        selection[1] = static_cast<int> (m_beatTimings->size()) - 1;
        selection[0] = std::min (selection[0], selection[1]);
    }
}

void BeatsDataModel::repositionSelectedBeats (std::array<int, 2>& selection, bool notify, float time)
{
    auto edited = CopyBeatTimings (*m_beatTimings);
    auto& list = *edited;
    const auto count = static_cast<int> (list.size());
    // The selection is clamped to the list, and its end never lies before its start.
    const auto first = std::clamp (selection[0], 0, count - 1);
    const auto last = std::clamp (selection[1], first, count - 1);
    const auto firstTime = static_cast<double> (list[static_cast<size_t> (first)].time);
    const auto firstBar = list[static_cast<size_t> (first)].bar;

    // The start of the bar before the first selected one, and the line after the selected run.
    auto before = first;

    // Finds the beat-1 line of the bar before the first selected one; it bounds how far back the
    // run may go.
    while (before > 0 && list[static_cast<size_t> (before)].bar == firstBar)
        --before;

    while (before > 0 && list[static_cast<size_t> (before)].beat != 1)
        --before;

    auto after = first + 1;

    while (after < count && list[static_cast<size_t> (after)].bar == firstBar)
        ++after;

    const auto barAfter = static_cast<double> (list[static_cast<size_t> (std::min (after, count - 1))].time);
    double target = time;

    if (first != 0 && target < static_cast<double> (list[static_cast<size_t> (before)].time) + minLineGap)
        target = static_cast<double> (list[static_cast<size_t> (before)].time) + minLineGap;

    // The run may not overtake the line after it, or the list would leave time order.
    if (last < count - 1)
    {
        const auto runLength = static_cast<double> (list[static_cast<size_t> (last)].time) - firstTime;
        const auto nextLine = first == last ? barAfter : static_cast<double> (list[static_cast<size_t> (last) + 1].time);

        if (nextLine - (target + runLength) < minLineGap)
            target = nextLine - minLineGap - runLength;
    }

    if (first == 0)
        target = std::max (target, firstTime - barAfter);

    const auto shift = target - firstTime;

    // Compares bar numbers with the index last, which holds because normalisation makes each bar
    // equal to its index.
    for (auto i = static_cast<size_t> (first); i < list.size(); ++i)
        if (list[i].bar <= last)
            list[i].time = static_cast<float> (static_cast<double> (list[i].time) + shift);

    // A run ending on the last line changes where the list meets the audio end, so it is fitted
    // again and the selection's end follows the new last line.
    if (last == count - 1)
    {
        FitBeatTimingsToAudioLength (list);
        selection[1] = static_cast<int> (list.size()) - 1;
        selection[0] = std::min (selection[0], selection[1]);
    }

    for (auto& entry : list)
        entry.samplePosition = samplePositionOf (entry.time);

    // Stored as is, so the edited times keep their bar numbers with no lead-in added; markers are
    // anchored by bar number.
    SetBeatTimingsAsIs (std::move (edited), true, nullptr, notify);
}
