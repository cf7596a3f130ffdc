/*
 * Keeps the song's sections as a hierarchy of levels, each stored as comma-joined times, escaped
 * labels and colours. Two marker lists, the sections and the sub-sections, are built from the
 * levels chosen by the main and sub index. Switching a level first stores the current list back
 * into its old level, then builds the new one. When both indices name the same level, the two
 * handles refer to one shared tree. BindToSong attaches a song and NotifySongBound then announces
 * it. Child and property callbacks from the sections tree keep each section's numBars in step with
 * the beat grid and forward changes to listeners.
 */
#include "models/SectionsDataModel.h"

#include "app/TheApp.h"
#include "models/Identifiers.h"
#include "models/SectionTimingVT.h"

#include <sstream>

namespace
{
/** The end of the view area's total range: where the song ends for its sections; 0 without an application. */
double viewAreaEnd()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_models.Get<ViewAreaDataModel> ("ViewArea")->totalRange.get().getEnd() : 0.0;
}

// Returns 0 without an application, so GetNextSectionStart then falls back to 0.
float audioLength()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? static_cast<float> (app->m_models.Get<AudioDataModel> ("Audio")->audioLength.get()) : 0.0f;
}

MarkerLabelSet* sectionScheme()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_labelSets.m_sectionSet.get() : nullptr;
}

/** A start time as a level stores it: as a stream writes a float by default (0, 12.5, 123.457). */
juce::String timeText (float time)
{
    std::ostringstream out;
    out << time;
    return out.str();
}

// An invalid level, or one without an Id, gives the fallback. Callers pass 1 when scanning for a
// level and 0 for the main level's own Id.
int levelId (const juce::ValueTree& level, int fallback)
{
    return level.isValid() && level.hasProperty (IDs::Id) ? static_cast<int> (level[IDs::Id]) : fallback;
}

float startOf (const juce::ValueTree& marker) { return static_cast<float> (marker[IDs::startTime]); }

bool sameTime (double a, double b) { return std::abs (a - b) <= SectionsDataModel::timeTolerance; }

// Returns the first marker whose start matches the time within tolerance, else the last one
// starting before it. With starts 0, 10 and 20, a time of 15 gives 1, 10 gives 1, 25 gives 2, and
// a time before the first start gives 0. An empty list gives -1.
int indexAt (const juce::ValueTree& timings, double time)
{
    const auto count = timings.getNumChildren();

    if (count == 0)
        return -1;

    for (int i = 0; i < count; ++i)
    {
        const auto start = static_cast<double> (startOf (timings.getChild (i)));

        if (sameTime (start, time))
            return i;

        if (start > time)
            return std::max (0, i - 1);
    }

    return count - 1;
}

juce::Range<float> rangeOf (const juce::ValueTree& timings, int index)
{
    // An index out of range gives an empty range, and an end earlier than the start is raised to
    // the start.
    const auto marker = timings.getChild (index);

    if (! marker.isValid())
        return {};

    const auto start = startOf (marker);
    return { start, std::max (start, static_cast<float> (marker[IDs::endTime])) };
}

/** At a section boundary the section that ends there is meant. */
juce::Range<float> rangeAt (const juce::ValueTree& timings, double time)
{
    // With starts 0, 10 and 20, a time of 10 falls on section 1's start and gives the range of
    // section 0. On the first section's start the first section itself is returned.
    const auto index = indexAt (timings, time);
    const auto range = rangeOf (timings, index);

    if (index >= 0 && sameTime (range.getStart(), time))
        return rangeOf (timings, std::max (0, index - 1));

    return range;
}
} // namespace

SectionsDataModel::SectionsDataModel (juce::ValueTree sectionsTree)
    : m_sectionTimings (IDs::SectionTimings),
      m_subSectionTimings (IDs::SubSectionTimings),
      m_sectionsTree (std::move (sectionsTree))
{
    // The indices default to -1 (no level chosen) and auto-expand to 1. All are written without
    // undo.
    m_mainIndex.referTo (m_sectionsTree, IDs::MainIndex, nullptr, -1);
    m_subIndex.referTo (m_sectionsTree, IDs::SubIndex, nullptr, -1);
    m_restoreCollapsed.referTo (m_sectionsTree, IDs::RestoreCollapsed, nullptr, -1);
    m_autoExpand.referTo (m_sectionsTree, IDs::AutoExpand, nullptr, 1);

    m_sectionsTree.addListener (this);

    // A fresh, empty sections list is attached only when there is a tree to hold it. The
    // sub-section list stays unattached here.
    if (m_sectionsTree.isValid())
        m_sectionsTree.appendChild (m_sectionTimings, nullptr);
}

SectionsDataModel::~SectionsDataModel()
{
    // Both registrations are dropped so that neither the beats model nor the tree calls back into
    // a destroyed model.
    if (m_beatsModel != nullptr)
        m_beatsModel->removeListener (this);

    m_sectionsTree.removeListener (this);
}

void SectionsDataModel::SetBeatsDataModel (BeatsDataModel* beatsModel)
{
    if (m_beatsModel != nullptr)
        m_beatsModel->removeListener (this);

    m_beatsModel = beatsModel;

    if (m_beatsModel != nullptr)
        m_beatsModel->addListener (this);
}

//==============================================================================
void SectionsDataModel::BindToSong (juce::ValueTree sectionsTree)
{
    // Listening stops while the song is bound, so creating the hierarchy, converting and extending
    // don't reach the callbacks. It resumes as the last step.
    m_sectionsTree.removeListener (this);
    m_sectionsTree = std::move (sectionsTree);

    m_mainIndex.referTo (m_sectionsTree, IDs::MainIndex, nullptr, -1);
    m_subIndex.referTo (m_sectionsTree, IDs::SubIndex, nullptr, -1);
    m_restoreCollapsed.referTo (m_sectionsTree, IDs::RestoreCollapsed, nullptr, -1);
    m_autoExpand.referTo (m_sectionsTree, IDs::AutoExpand, nullptr, 1);

    m_hierarchy = m_sectionsTree.getChildWithName (IDs::Hierarchy);
    if (! m_hierarchy.isValid())
    {
        m_hierarchy = juce::ValueTree (IDs::Hierarchy);
        m_sectionsTree.appendChild (m_hierarchy, nullptr);
    }

    m_sectionTimings = m_sectionsTree.getChildWithName (IDs::SectionTimings);
    m_subSectionTimings = m_sectionsTree.getChildWithName (IDs::SubSectionTimings);

    // A song from before the hierarchy: its sections become every level the two lanes need.
    if (m_sectionTimings.isValid() && m_hierarchy.getNumChildren() < 2)
    {
        // Each pass stores the sections at the next level, appending it, until the hierarchy has
        // three levels. From an empty hierarchy all three get Id 3, since each new level copies
        // the Id of the last one.
        for (auto level = m_hierarchy.getNumChildren(); level <= 2; level = m_hierarchy.getNumChildren())
            StoreTimingsInHierarchy (level, m_sectionTimings);

        // Main and sub then show levels 0 and 1. The sub-sections are built from level 1 as a
        // separate tree with the same markers.
        m_mainIndex = 0;
        m_subIndex = 1;

        juce::ValueTree subSections (IDs::SubSectionTimings);
        if (BuildTimingsFromHierarchy (m_subIndex.get(), subSections))
            SetSubSectionTimings (subSections, nullptr);
    }

    // Equal indices, including both at -1 in a song without levels, mean one shared list: the
    // valid handle is copied onto the other, so both refer to one tree.
    if (m_mainIndex.get() == m_subIndex.get())
    {
        if (m_sectionTimings.isValid())
            m_subSectionTimings = m_sectionTimings;
        else
            m_sectionTimings = m_subSectionTimings;
    }

    // An invalid handle comes back as an empty list of the right type. Only the main sections
    // carry numBars.
    ExtendSectionsToSongBounds (true, m_sectionTimings);
    ExtendSectionsToSongBounds (false, m_subSectionTimings);
    ComputeNumBars (m_sectionTimings);

    m_sectionsTree.addListener (this);
}

void SectionsDataModel::NotifySongBound (juce::UndoManager* um)
{
    // Hierarchy first, then sections, then sub-sections, all with the undo manager the caller
    // passes.
    m_listeners.call ([this, um] (Listener& l) { l.sectionHierarchyChanged (m_hierarchy, um); });
    m_listeners.call ([this, um] (Listener& l) { l.sectionTimingsChanged (m_sectionTimings, um); });
    m_listeners.call ([this, um] (Listener& l) { l.subSectionTimingsChanged (m_subSectionTimings, um); });
}

//==============================================================================
juce::String SectionsDataModel::joinLabels (const juce::StringArray& labels)
{
    // Backslashes are escaped before pipes; the other way round, the backslash added before a pipe
    // would be doubled. "a|b" becomes "a\|b" and "c\" becomes "c\\", and labels are then joined
    // with "|".
    juce::StringArray escaped;

    for (const auto& label : labels)
        escaped.add (label.replace ("\\", "\\\\").replace ("|", "\\|"));

    return escaped.joinIntoString ("|");
}

juce::StringArray SectionsDataModel::splitLabels (const juce::String& text)
{
    juce::StringArray labels;
    juce::String current;

    // "a\|b|c" splits into "a|b" and "c". Empty text gives one empty label, because the last label
    // is always added.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto next = *p;

        // Only the two escapes are read as such, so that a backslash in a label stored without
        // escaping stays as it was.
        if (c == '\\' && (next == '|' || next == '\\'))
        {
            current += juce::String::charToString (next);
            ++p;
        }
        else if (c == '|')
        {
            labels.add (current);
            current.clear();
        }
        else
        {
            current += juce::String::charToString (c);
        }
    }

    labels.add (current);
    return labels;
}

//==============================================================================
void SectionsDataModel::setTimings (bool main, juce::ValueTree& timings, juce::UndoManager* um)
{
    // Extending can replace an invalid tree passed in with an empty list, which then becomes the
    // handle.
    ExtendSectionsToSongBounds (main, timings);

    auto& handle = main ? m_sectionTimings : m_subSectionTimings;

    // The current list is removed only when it really is a child of the sections tree, through the
    // undo manager so an undo puts it back.
    if (m_sectionsTree.isValid() && (main || handle.isValid()) && handle.getParent() == m_sectionsTree)
        m_sectionsTree.removeChild (handle, um);

    // The handle is set before the add, so valueTreeChildAdded sees the added child as the current
    // list and doesn't set it again.
    handle = timings;

    if (m_sectionsTree.isValid() && handle.getParent() != m_sectionsTree)
    {
        // A tree that belongs elsewhere is moved, not shared between two parents.
        if (auto parent = handle.getParent(); parent.isValid())
            parent.removeChild (handle, um);

        // Sections go first and sub-sections last among the children.
        m_sectionsTree.addChild (handle, main ? 0 : -1, um);
    }

    if (main)
        m_listeners.call ([this, um] (Listener& l) { l.sectionTimingsChanged (m_sectionTimings, um); });
    else
        m_listeners.call ([this, um] (Listener& l) { l.subSectionTimingsChanged (m_subSectionTimings, um); });
}

void SectionsDataModel::SetSectionTimings (juce::ValueTree& timings, juce::UndoManager* um) { setTimings (true, timings, um); }
void SectionsDataModel::SetSubSectionTimings (juce::ValueTree& timings, juce::UndoManager* um) { setTimings (false, timings, um); }

void SectionsDataModel::ExtendSectionsToSongBounds (bool main, juce::ValueTree& timings)
{
    if (! timings.isValid())
        timings = juce::ValueTree (main ? IDs::SectionTimings : IDs::SubSectionTimings);

    if (timings.getNumChildren() == 0)
        return;

    // A zero end, meaning no song length, becomes 1. With sections 0.3 to 10 and 10 to 42 and a
    // view end of 45, the first start becomes 0 and the last end becomes 45. These writes bypass
    // the undo manager.
    auto end = viewAreaEnd();
    if (end == 0.0)
        end = 1.0;

    timings.getChild (0).setProperty (IDs::startTime, 0.0, nullptr);
    timings.getChild (timings.getNumChildren() - 1).setProperty (IDs::endTime, end, nullptr);
}

void SectionsDataModel::ComputeNumBars (juce::ValueTree timings)
{
    if (! hasBeats())
        return;

    // numBars is the bar number of the bar line nearest the end minus that of the line nearest the
    // start. A section from near bar 5 to near bar 9 gets 4. The tree is passed by handle, so the
    // writes land in the list itself.
    const auto beats = m_beatsModel->GetBeatTimings();
    const auto* first = beats->data();
    const auto* last = first + beats->size();
    const auto barAt = [&] (float t) { return BeatsDataModel::FindNearestBarLine (first, last, t).entry->bar; };

    for (auto marker : timings)
        marker.setProperty (IDs::numBars, barAt (static_cast<float> (marker[IDs::endTime])) - barAt (startOf (marker)), nullptr);
}

//==============================================================================
void SectionsDataModel::SetHierarchy (juce::ValueTree hierarchy, juce::UndoManager* um)
{
    // The new hierarchy replaces the old one as the first child, through the undo manager.
    if (m_sectionsTree.isValid() && m_hierarchy.isValid() && m_hierarchy.getParent() == m_sectionsTree)
        m_sectionsTree.removeChild (m_hierarchy, um);

    m_hierarchy = hierarchy;

    if (m_sectionsTree.isValid() && m_hierarchy.isValid())
        m_sectionsTree.addChild (m_hierarchy, 0, um);

    // The indices are reset before the trim, so GetDefaultSubIndex measures from the default main
    // level.
    m_mainIndex = -1;
    m_subIndex = -1;

    // The finest levels beyond the useful ones go, except the next-to-last, which keeps a fine choice.
    const auto keep = std::max (GetDefaultSubIndex(), 4) + 1;
    const auto n = m_hierarchy.getNumChildren();

    if (n - 1 > keep)
    {
        m_hierarchy.removeChild (n - 1, nullptr);

        for (int i = n - 3; i > keep; --i)
            m_hierarchy.removeChild (i, nullptr);
    }

    m_listeners.call ([this, um] (Listener& l) { l.sectionHierarchyChanged (m_hierarchy, um); });
}

int SectionsDataModel::GetDefaultHierarchyIndex() const
{
    if (! m_hierarchy.isValid())
        return -1;

    const auto count = m_hierarchy.getNumChildren();

    for (int i = 0; i < count; ++i)
    {
        // The first level with Id 5 is chosen. At Id 4 that level is chosen, but level 0 gives 1.
        // At an Id above 5 the level before it is chosen, never below 0. Ids 1, 2, 3 and 6 give 2.
        // Without a match the last level is chosen, and an empty hierarchy gives -1.
        const auto id = levelId (m_hierarchy.getChild (i), 1);

        if (id == 5)
            return i;
        if (id == 4)
            return i == 0 ? 1 : i;
        if (id > 5)
            return i < 2 ? 0 : i - 1;
    }

    return count - 1;
}

int SectionsDataModel::GetDefaultSubIndex() const
{
    if (! m_hierarchy.isValid())
        return -1;

    const auto main = m_mainIndex.get() != -1 ? m_mainIndex.get() : GetDefaultHierarchyIndex();
    // The sub level aims at two Ids finer than the main level. With Ids 1, 3, 5, 6, 7 and 8 the
    // default main level is 2 (Id 5), so the target is 7 and level 4 is chosen. A first Id past
    // the target picks the level before it, unless that is the main level. Running off the end
    // gives the last level.
    const auto target = levelId (m_hierarchy.getChild (main), 0) + 2;
    const auto count = m_hierarchy.getNumChildren();

    for (int i = main + 1;; ++i)
    {
        if (i >= count)
            return count - 1;

        const auto id = levelId (m_hierarchy.getChild (i), 1);

        if (id == target)
            return i;
        if (id > target)
            return i == main + 1 ? i : i - 1;
    }
}

bool SectionsDataModel::BuildTimingsFromHierarchy (int level, juce::ValueTree& timings)
{
    // The target is cleared first without undo, so on failure it is left empty.
    for (int i = timings.getNumChildren(); --i >= 0;)
        timings.removeChild (i, nullptr);

    const auto count = m_hierarchy.getNumChildren();
    // A level outside the hierarchy is clamped to its first or last level. With no levels the
    // child is invalid, and the build fails on the empty times.
    const auto index = count > 0 ? juce::jlimit (0, count - 1, level) : std::max (0, level);
    const auto levelTree = m_hierarchy.getChild (index);

    const auto timesText = levelTree[IDs::Times].toString();
    const auto coloursText = levelTree[IDs::Colors].toString();
    const auto times = juce::StringArray::fromTokens (timesText, ",", {});
    const auto labels = splitLabels (levelTree[IDs::Labels].toString());
    const auto colours = coloursText.isNotEmpty() ? juce::StringArray::fromTokens (coloursText, ",", {}) : juce::StringArray();

    if (timesText.isEmpty() || times.size() != labels.size())
    {
        juce::Logger::writeToLog ("Invalid section hierarchy times and/or labels for index=" + juce::String (index));
        return false;
    }

    const auto songEnd = viewAreaEnd();

    for (int k = 0; k < times.size(); ++k)
    {
        SectionTimingVT section (juce::ValueTree (IDs::Marker));
        section.startTime = times[k].getFloatValue();
        // Each section ends where the next one starts, and the last one ends at the view end,
        // which may be 0 here.
        section.endTime = k + 1 < times.size() ? times[k + 1].getFloatValue() : static_cast<float> (songEnd);
        section.markerText = labels[k];

        if (k < colours.size())
            section.markerColor = juce::Colour ((juce::uint32) colours[k].getHexValue32());

        timings.appendChild (section.markerTree, nullptr);
    }

    // Only levels saved without colours are snapped to the bar grid and coloured by the section
    // scheme. Levels written by StoreTimingsInHierarchy always hold a colour list.
    if (colours.isEmpty())
    {
        if (m_beatsModel != nullptr)
            BeatsDataModel::SnapMarkersToGrid (*m_beatsModel, timings, static_cast<int> (SnappingValue::Bar), nullptr, 0.05);

        if (auto* scheme = sectionScheme())
            scheme->ApplyToMarkers (timings);
    }

    return true;
}

void SectionsDataModel::StoreTimingsInHierarchy (int level, juce::ValueTree& timings)
{
    const auto count = m_hierarchy.getNumChildren();

    // The level must be an existing one, or equal to the count, which appends a new level. A new
    // level copies the last level's Id, or takes 3 when it is the first.
    if (level < 0 || level > count)
        return;

    juce::StringArray times, labels, colours;

    for (const auto& marker : timings)
    {
        times.add (timeText (startOf (marker)));
        labels.add (marker[IDs::markerText].toString());
        // An uncoloured marker stores "0", so the colour list stays aligned with the times.
        colours.add (marker.hasProperty (IDs::markerColor)
                         ? juce::VariantConverter<juce::Colour>::toVar (SectionTimingVT (marker).markerColor.get()).toString()
                         : juce::String ("0"));
    }

    // Kept in the song rather than lost with the lane when there was no hierarchy yet.
    if (! m_hierarchy.isValid())
    {
        m_hierarchy = juce::ValueTree (IDs::Hierarchy);
        if (m_sectionsTree.isValid())
            m_sectionsTree.addChild (m_hierarchy, 0, nullptr);
    }

    if (level == count)
        m_hierarchy.appendChild (juce::ValueTree (IDs::Level, { { IDs::Id, count > 0 ? levelId (m_hierarchy.getChild (count - 1), 0) : 3 } }),
                                 nullptr);

    auto levelTree = m_hierarchy.getChild (level);
    levelTree.setProperty (IDs::Times, times.joinIntoString (","), nullptr);
    levelTree.setProperty (IDs::Labels, joinLabels (labels), nullptr);
    levelTree.setProperty (IDs::Colors, colours.joinIntoString (","), nullptr);
}

void SectionsDataModel::SetMainIndex (int level, juce::UndoManager* um)
{
    if (level == m_mainIndex.get())
        return;

    if (const auto old = m_mainIndex.get(); old != -1)
    {
        // The edits in the current sections are saved to their old level before another level is
        // built.
        StoreTimingsInHierarchy (old, m_sectionTimings);

        // A shared list would leave with the main index, so the sub-sections are rebuilt from
        // their level as a separate tree.
        if (m_mainIndex.get() == m_subIndex.get())
        {
            juce::ValueTree sub (IDs::SubSectionTimings);
            if (BuildTimingsFromHierarchy (m_subIndex.get(), sub))
                SetSubSectionTimings (sub, um);
        }
    }

    // A level of -1 always builds, clamped to level 0 when levels exist, but the index stays -1.
    // Nothing changes when the build fails.
    if (level == -1 || level != m_subIndex.get())
    {
        juce::ValueTree main (IDs::SectionTimings);

        if (BuildTimingsFromHierarchy (level, main))
        {
            m_mainIndex = level;
            ComputeNumBars (main);
            SetSectionTimings (main, um);
        }
    }
    else
    {
        // Choosing the sub level makes the sections share the sub-section tree, without an undo
        // manager.
        m_mainIndex = level;
        ComputeNumBars (m_subSectionTimings);
        SetSectionTimings (m_subSectionTimings, nullptr);
    }
}

void SectionsDataModel::SetSubIndex (int level, juce::UndoManager* um)
{
    if (level == m_subIndex.get())
        return;

    // A list shared with the main index isn't stored here, because SetMainIndex stores it under
    // the main level.
    if (const auto old = m_subIndex.get(); old != -1 && old != m_mainIndex.get())
        StoreTimingsInHierarchy (old, m_subSectionTimings);

    if (level == m_mainIndex.get())
    {
        m_subIndex = level;
        // Shared with the main index, so the sub-sections take the same tree and nothing is built.
        SetSubSectionTimings (m_sectionTimings, nullptr);
        return;
    }

    juce::ValueTree sub (IDs::SubSectionTimings);

    if (BuildTimingsFromHierarchy (level, sub))
    {
        m_subIndex = level;
        SetSubSectionTimings (sub, um);
    }

    // The main tree went with the old, shared sub-sections.
    if (m_sectionsTree.isValid() && ! m_sectionTimings.getParent().isValid())
        m_sectionsTree.addChild (m_sectionTimings, 0, um);
}

void SectionsDataModel::SetAutoExpand (bool on)
{
    // Turning auto-expand off also forgets the collapsed state to restore, by setting it to -1.
    m_autoExpand = on ? 1 : 0;

    if (! on)
        m_restoreCollapsed = -1;
}

void SectionsDataModel::ClearSections (bool main, juce::UndoManager* um)
{
    // The cleared list holds one section "A" from 0 to the song end, or to 1 without a song
    // length, and replaces the old list through the undo manager.
    juce::ValueTree timings (main ? IDs::SectionTimings : IDs::SubSectionTimings);
    auto end = viewAreaEnd();

    SectionTimingVT section (juce::ValueTree (IDs::Marker));
    section.startTime = 0.0f;
    section.endTime = static_cast<float> (end == 0.0 ? 1.0 : end);
    section.markerText = "A";
    timings.appendChild (section.markerTree, nullptr);

    if (main)
        SetSectionTimings (timings, um);
    else
        SetSubSectionTimings (timings, um);
}

//==============================================================================
int SectionsDataModel::GetSectionIndexAt (double time) const { return indexAt (m_sectionTimings, time); }
// At a boundary this returns the section that ends there; see rangeAt.
juce::Range<float> SectionsDataModel::GetSectionRangeAt (double time) const { return rangeAt (m_sectionTimings, time); }
int SectionsDataModel::GetSubSectionIndexAt (double time) const { return indexAt (m_subSectionTimings, time); }
juce::Range<float> SectionsDataModel::GetSubSectionRangeAt (double time) const { return rangeAt (m_subSectionTimings, time); }
juce::Range<float> SectionsDataModel::GetSubSectionRange (int index) const { return rangeOf (m_subSectionTimings, index); }

float SectionsDataModel::GetNextSectionStart (double time) const
{
    // On the last section, or with no sections, the result is the audio length.
    const auto index = GetSectionIndexAt (time);

    if (index >= 0 && index < m_sectionTimings.getNumChildren() - 1)
        return startOf (m_sectionTimings.getChild (index + 1));

    return audioLength();
}

float SectionsDataModel::GetNextSubSectionStart (double time) const
{
    // With no sub-sections the result is 0. On the last sub-section the result is its own start.
    auto index = GetSubSectionIndexAt (time);

    if (index < 0)
        return 0.0f;

    if (index < m_subSectionTimings.getNumChildren() - 1)
        ++index;

    return startOf (m_subSectionTimings.getChild (index));
}

//==============================================================================
void SectionsDataModel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Without beats nothing happens here, not even the sectionChanged call below.
    if (! hasBeats())
        return;

    // Only a main section whose start or end changed gets a new numBars. Writing numBars calls
    // back here with that property, which matches neither branch, so the calls end there.
    if ((property == IDs::startTime || property == IDs::endTime) && tree.getParent().hasType (IDs::SectionTimings))
    {
        const auto beats = m_beatsModel->GetBeatTimings();
        const auto* first = beats->data();
        const auto* last = first + beats->size();
        const auto barAt = [&] (float t) { return BeatsDataModel::FindNearestBarLine (first, last, t).entry->bar; };
        tree.setProperty (IDs::numBars, barAt (static_cast<float> (tree[IDs::endTime])) - barAt (startOf (tree)), nullptr);
    }

    // End times and numBars don't reach the listeners, only starts, texts and colours do.
    if (property == IDs::startTime || property == IDs::markerText || property == IDs::markerColor)
        m_listeners.call ([&tree] (Listener& l) { l.sectionChanged (tree); });
}

void SectionsDataModel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Undo and redo of a replaced list reach the model this way.
    if (parent == m_sectionsTree)
    {
        // A list the model added itself is already its handle and is skipped, so this branch
        // adopts only lists that arrive through undo or redo.
        if (child.hasType (IDs::SectionTimings) && child != m_sectionTimings)
            SetSectionTimings (child, nullptr);
        else if (child.hasType (IDs::SubSectionTimings) && child != m_subSectionTimings)
            SetSubSectionTimings (child, nullptr);
    }

    // A marker added to the main sections changes the bar counts, which are recomputed over the
    // whole list.
    if (parent.hasType (IDs::SectionTimings))
        ComputeNumBars (m_sectionTimings);

    // Every child added anywhere under the sections tree is reported, levels included.
    m_listeners.call ([&child] (Listener& l) { l.sectionChanged (child); });
}

void SectionsDataModel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent.hasType (IDs::SectionTimings))
        ComputeNumBars (parent);

    m_listeners.call ([&child] (Listener& l) { l.sectionChanged (child); });
}

void SectionsDataModel::beatTimingsChanged (std::shared_ptr<const BeatTimings>, bool isTransient, bool)
{
    // Transient beat changes are skipped; bar counts are recomputed only when a change isn't
    // transient.
    if (! isTransient)
        ComputeNumBars (m_sectionTimings);
}
