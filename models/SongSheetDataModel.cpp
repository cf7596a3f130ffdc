/*
 * Builds the song sheet: a per-beat layout of time signatures, chords, sections and text markers,
 * taken from six watched ValueTrees plus the audio length. Tree, audio and song-info changes only
 * start a timer, so a burst of edits leads to one RebuildSheet. RebuildSheet copies the beats and
 * then places time signatures, chords and sections, each step writing into the same beat vector,
 * with FindBeatIndex mapping times to beats. Collapse state and zoom are written back to the
 * sections tree and the settings and announced to listeners.
 */
#include "models/SongSheetDataModel.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "models/ChordNames.h"
#include "models/Identifiers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double chordMargin = 0.05;   // a chord must reach this far into a beat to sit on it
// Beats closer than this to a time count as being at that time in FindBeatIndex.
constexpr double sameTime = 0.001;
// A time within this of a neighbouring beat is pulled onto that beat in FindBeatIndex.
constexpr double nearBeat = 0.05;

juce::uint32 colourOf (const juce::ValueTree& marker)
{
    // The colour is parsed from hex text and truncated to 32 bits.
    return static_cast<juce::uint32> (marker[IDs::markerColor].toString().getHexValue64());
}

/** The counted beats of a bar whose note value is not a half or a quarter. */
int groupsForNumerator (int numerator)
{
    static constexpr int table[] = { 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 5, 5, 4, 7, 7, 5 }; // numerators 0..15
    // Negative numerators use the first entry, and 16 or more give 4.
    return numerator >= 16 ? 4 : table[std::max (numerator, 0)];
}

// Clamps before narrowing so out-of-range values don't wrap: 300 gives 255.
juce::uint8 toByte (int value) { return static_cast<juce::uint8> (juce::jlimit (0, 255, value)); }
} // namespace

SongSheetDataModel::SongSheetDataModel()
    : m_refreshTimer ([this] { RebuildSheet(); })
{
}

SongSheetDataModel::~SongSheetDataModel()
{
    // The timer is stopped first so that no rebuild fires during teardown.
    m_refreshTimer.stopTimer();
    StopListeningToModels();

    for (auto* tree : { &m_beatsTree, &m_tonalTree, &m_timeSignaturesTree, &m_sectionsTree, &m_textTreeA, &m_textTreeB })
        tree->removeListener (this);
}

// Moves this listener from the handle's old tree to the new one.
void SongSheetDataModel::watch (juce::ValueTree& handle, juce::ValueTree tree)
{
    handle.removeListener (this);
    handle = std::move (tree);
    handle.addListener (this);
}

void SongSheetDataModel::SetSourceTrees (juce::ValueTree beats, juce::ValueTree tonal, juce::ValueTree timeSignatures,
                                         juce::ValueTree sections, juce::ValueTree textMarkersA, juce::ValueTree textMarkersB)
{
    watch (m_beatsTree, std::move (beats));
    watch (m_tonalTree, std::move (tonal));
    watch (m_timeSignaturesTree, std::move (timeSignatures));
    watch (m_sectionsTree, std::move (sections));
    watch (m_textTreeA, std::move (textMarkersA));
    watch (m_textTreeB, std::move (textMarkersB));

    // Handles may share a tree: leaving the old tree of one may have left the new tree of another.
    for (auto* tree : { &m_beatsTree, &m_tonalTree, &m_timeSignaturesTree, &m_sectionsTree, &m_textTreeA, &m_textTreeB })
        tree->addListener (this);

    // Rebuilding is deferred, so several source changes in a row cost one rebuild.
    scheduleRebuild();
}

void SongSheetDataModel::ListenToModels (AudioDataModel* audioModel, SongInfoDataModel* songInfoModel)
{
    // The pointers taken here are the ones left again: no lookup by name while the application shuts down.
    if (audioModel != m_audioModel)
    {
        if (m_audioModel != nullptr)
            m_audioModel->removeListener (this);
        m_audioModel = audioModel;
        if (m_audioModel != nullptr)
            m_audioModel->addListener (this);
    }

    if (songInfoModel != m_songInfoModel)
    {
        if (m_songInfoModel != nullptr)
            m_songInfoModel->removeListener (this);
        m_songInfoModel = songInfoModel;
        if (m_songInfoModel != nullptr)
            m_songInfoModel->addListener (this);
    }
}

// Passing two nulls unregisters from both models and clears the pointers.
void SongSheetDataModel::StopListeningToModels() { ListenToModels (nullptr, nullptr); }

void SongSheetDataModel::scheduleRebuild()
{
    // A running timer is not restarted, so the rebuild comes refreshIntervalMs after the first
    // change, not the last.
    if (! m_refreshTimer.isTimerRunning())
        m_refreshTimer.startTimer (refreshIntervalMs);
}

//==============================================================================
void SongSheetDataModel::RebuildSheet()
{
    // Stopping here also cancels a pending rebuild when this is called directly.
    m_refreshTimer.stopTimer();

    m_avgBpm = static_cast<float> (static_cast<double> (m_beatsTree.getProperty (IDs::AvgBpm, 100.0)));
    m_key = m_tonalTree.getProperty (IDs::Key, "C").toString();

    const auto beatTimings = m_beatsTree.getChildWithName (IDs::BeatTimings);
    m_beats.resize (static_cast<size_t> (beatTimings.getNumChildren()));

    if (! m_beats.empty())
    {
        for (size_t i = 0; i < m_beats.size(); ++i)
        {
            const auto entry = beatTimings.getChild (static_cast<int> (i));
            auto& beat = m_beats[i];
            // Each beat is reset so chords and kinds from the previous build don't carry over.
            beat = SongSheetBeat();
            beat.bar = entry.getProperty (IDs::bar, 0);
            beat.time = entry.getProperty (IDs::time, 0.0);
        }

        // The final beat is moved to the song's length and marked as the song end, whatever time
        // the tree stores.
        m_beats.back().time = m_songLength;
        m_beats.back().kind = SongSheetBeat::songEnd;

        // Order matters: sections mark their end beats last, over the kinds set above.
        placeTimeSignatures();
        placeChords();
        placeSections();
    }
    else
    {
        // Without beats nothing has a place on the sheet; stale beat indices would point nowhere.
        m_sections.clear();
        m_textMarkersA.clear();
        m_textMarkersB.clear();
        // Chords are still reported as present even though none can be placed.
        m_hasChords = m_tonalTree.getChildWithName (IDs::Chords).getNumChildren() > 0;
    }

    m_listeners.call ([this] (Listener& l) { l.songSheetRebuilt (*this); });
}

void SongSheetDataModel::placeTimeSignatures()
{
    const auto count = m_timeSignaturesTree.getNumChildren();
    const auto numBeats = static_cast<int> (m_beats.size());

    std::vector<int> starts (static_cast<size_t> (count + 1), 0);
    // Signature 0 always starts at beat 0. Each later one starts at the beat nearest its start
    // time.
    for (int k = 1; k < count; ++k)
        starts[(size_t) k] = FindBeatIndex (m_timeSignaturesTree.getChild (k)[IDs::startTime]);
    // The last signature runs up to, but not including, the song-end beat. With signatures at
    // beats 0 and 16 and 33 beats, they cover beats 0–15 and 16–31.
    starts[(size_t) count] = numBeats - 1;

    for (int k = 0; k < count; ++k)
    {
        const auto parts = juce::StringArray::fromTokens (m_timeSignaturesTree.getChild (k)[IDs::markerText].toString(), "/", {});
        int numerator = 4, denominator = 4;

        // Text without a non-empty part after "/" keeps 4/4.
        if (parts.size() >= 2 && parts[1].isNotEmpty())
        {
            numerator = parts[0].getIntValue();
            denominator = parts[1].getIntValue();
        }

        // Over 2 or 4 every beat is counted. Other denominators go through the table, with a
        // sixteenth numerator halved first, so 12/16 looks up entry 6.
        const auto groups = denominator == 2 || denominator == 4 ? numerator
                                                                 : groupsForNumerator (denominator == 16 ? numerator / 2 : numerator);

        for (int i = std::max (starts[(size_t) k], 0); i < starts[(size_t) k + 1] && i < numBeats; ++i)
        {
            auto& beat = m_beats[(size_t) i];
            beat.numerator = toByte (numerator);
            beat.denominator = toByte (denominator);
            beat.beatGroups = groups;
        }
    }
}

void SongSheetDataModel::placeChords()
{
    int transpose = 0;
    // Without the app, chords are shown untransposed.
    if (auto* app = TheApp::getApp())
        transpose = app->m_models.Get<ChordsDataModel> ("Chords")->GetEffectiveTranspose();

    const auto chords = m_tonalTree.getChildWithName (IDs::Chords);
    const auto count = chords.getNumChildren();
    m_hasChords = count > 0;

    // Fewer than two beats leave no span between beats to place chords in.
    if (m_beats.size() < 2)
        return;

    // One walk over the chords in time order: each beat starts at the first chord that may reach it.
    int cursor = 0;
    // The last beat, the song end, takes no chords.
    for (size_t j = 0; j + 1 < m_beats.size(); ++j)
    {
        auto& beat = m_beats[j];

        if (cursor < count)
        {
            // A chord sits on the beat when it ends after low and starts by high. For a beat from
            // 10.0 to 10.5, that means ending after 10.05 and starting by 10.45.
            const auto low = beat.time + chordMargin;
            const auto high = m_beats[j + 1].time - chordMargin;
            int c = cursor;

            for (; c < count; ++c)
            {
                const auto chord = chords.getChild (c);
                const auto start = static_cast<double> (chord[IDs::startTime]);

                // Chords that end too early are passed over, and the cursor moves past them, so
                // later beats don't revisit them.
                if (static_cast<double> (chord[IDs::endTime]) <= low)
                    continue;
                if (start > high)
                    break;

                const auto label = chord.getProperty (IDs::markerText, "N").toString();
                // The placed time is clamped to the beat's start, so a chord that began earlier
                // shows at the beat. Labels default to "N".
                beat.chords.push_back ({ juce::String (transposeChordName (label.toStdString(), transpose)),
                                         std::max (start, beat.time), colourOf (chord) });
            }

            cursor = c;
        }

        // A chord held over the next beats is placed on each of them too.
        if (m_repeatHeldChords)
            cursor = std::max (cursor - 1, 0);
    }
}

void SongSheetDataModel::placeSections()
{
    // Main sections are used, or sub-sections when the main timings tree is missing.
    const auto timings = GetSectionTimingsTree();
    m_sections.resize (static_cast<size_t> (timings.getNumChildren()));
    m_textMarkersA.clear();
    m_textMarkersB.clear();

    if (m_sections.empty())
        return;

    // Marks the beat before a section's end beat. End beats of 0 or -1 mark beat 0.
    const auto lastBeat = [this] (int endBeat) -> SongSheetBeat& { return m_beats[(size_t) (std::max (endBeat, 1) - 1)]; };

    for (size_t i = 0; i < m_sections.size(); ++i)
    {
        const auto marker = timings.getChild (static_cast<int> (i));
        auto& section = m_sections[i];
        section.index = static_cast<int> (i);
        section.text = marker[IDs::markerText].toString();
        section.startTime = marker[IDs::startTime];
        section.endTime = marker[IDs::endTime];
        section.firstBeat = FindBeatIndex (section.startTime);
        section.endBeat = FindBeatIndex (section.endTime);
        section.colour = colourOf (marker);
        section.collapsed = marker.getProperty (IDs::collapsed, false);
        lastBeat (section.endBeat).kind = SongSheetBeat::sectionEnd;
    }

    // The last section's end is marked as the song end.
    lastBeat (m_sections.back().endBeat).kind = SongSheetBeat::songEnd;

    // Text markers from both lanes are copied with their times and colours, without beat
    // positions. A missing startTime gives 0.
    for (auto [tree, texts] : { std::pair { &m_textTreeA, &m_textMarkersA }, std::pair { &m_textTreeB, &m_textMarkersB } })
        for (const auto& marker : *tree)
            texts->push_back ({ marker[IDs::markerText].toString(), marker.getProperty (IDs::startTime, 0.0), colourOf (marker) });
}

juce::ValueTree SongSheetDataModel::GetSectionTimingsTree() const
{
    if (auto timings = m_sectionsTree.getChildWithName (IDs::SectionTimings); timings.isValid())
        return timings;
    return m_sectionsTree.getChildWithName (IDs::SubSectionTimings);
}

// Finds the first beat not earlier than the time (within sameTime), or the beat before it when the
// time falls between two beats. It then prefers that beat, then the next, then the previous,
// whichever lies within nearBeat. With beats at 1.0 and 1.5 and a time of 1.48, the search picks
// beat 0; 1.0 is too far, and 1.5 lies within 0.05, so it returns 1.
int SongSheetDataModel::FindBeatIndex (double time) const
{
    if (m_beats.empty())
        return -1;

    const auto last = static_cast<int> (m_beats.size()) - 1;
    const auto at = [this] (int i) { return m_beats[(size_t) i].time; };
    // Only the search clamps to the song length. The nearBeat tests below use the unclamped time.
    const auto a = std::min (time, m_songLength);

    // A time past every beat falls back to the last beat.
    int candidate = last;
    for (int i = 0; i <= last; ++i)
    {
        if (at (i) > a - sameTime)
        {
            candidate = i == 0 || std::abs (at (i) - a) < sameTime ? i : i - 1;
            break;
        }
    }

    if (std::abs (at (candidate) - time) < nearBeat)
        return candidate;
    if (candidate < last && std::abs (at (candidate + 1) - time) < nearBeat)
        return candidate + 1;
    if (candidate >= 1 && std::abs (at (candidate - 1) - time) < nearBeat)
        return candidate - 1;
    return candidate;
}

//==============================================================================
void SongSheetDataModel::SetSectionCollapsed (int index, bool collapsed)
{
    // Out-of-range indices are ignored.
    if (! juce::isPositiveAndBelow (index, static_cast<int> (m_sections.size())))
        return;

    auto& section = m_sections[(size_t) index];
    if (section.collapsed == collapsed)
        return;

    section.collapsed = collapsed;
    if (auto marker = GetSectionTimingsTree().getChild (index); marker.isValid())
        marker.setProperty (IDs::collapsed, collapsed, nullptr);

    m_listeners.call ([this] (Listener& l) { l.sectionCollapsedChanged (*this); });
}

void SongSheetDataModel::ExpandAllSections()
{
    for (int i = 0; i < static_cast<int> (m_sections.size()); ++i)
        SetSectionCollapsed (i, false);

    // Also sets the Sections model's m_restoreCollapsed to -1.
    if (auto* app = TheApp::getApp())
        app->m_models.Get<SectionsDataModel> ("Sections")->m_restoreCollapsed = -1;
}

void SongSheetDataModel::CollapseAllSections()
{
    for (int i = 0; i < static_cast<int> (m_sections.size()); ++i)
        SetSectionCollapsed (i, true);
}

void SongSheetDataModel::SetZoomLevel (int percent)
{
    // The percentage is clamped to 10..200, so 250 gives 200. It is saved to the settings when
    // they exist.
    m_zoomLevel = juce::jlimit (10, 200, percent);

    if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr)
        app->m_settings->m_songSheet.setProperty (IDs::ZoomLevel, m_zoomLevel, nullptr);

    m_listeners.call ([this] (Listener& l) { l.zoomLevelChanged (*this); });
}

//==============================================================================
void SongSheetDataModel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Changes to addedBar and Snapping are ignored and start no rebuild.
    if (property != IDs::addedBar && property != IDs::Snapping)
        scheduleRebuild();
}

void SongSheetDataModel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    scheduleRebuild();
    // Listeners hear child changes at once, ahead of the delayed rebuild.
    m_listeners.call ([&] (Listener& l) { l.songSheetTreeChanged (*this, parent, true); });
}

void SongSheetDataModel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    scheduleRebuild();
    m_listeners.call ([&] (Listener& l) { l.songSheetTreeChanged (*this, parent, false); });
}

void SongSheetDataModel::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { scheduleRebuild(); }

void SongSheetDataModel::onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource>, double lengthSeconds, bool,
                                                      AudioFileLoader::CallbackStatus)
{
    // Only a new length schedules a rebuild, since the length sets the last beat's time.
    if (lengthSeconds != m_songLength)
    {
        m_songLength = lengthSeconds;
        scheduleRebuild();
    }
}

// Any song-info change schedules a rebuild.
void SongSheetDataModel::songInfoChanged (SongInfoDataModel&) { scheduleRebuild(); }
