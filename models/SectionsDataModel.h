#pragma once

#include "models/BeatsDataModel.h"
#include "models/ModelListenerList.h"

#include <juce_data_structures/juce_data_structures.h>

/** The form of the song: the main sections and the sub-sections that the two section lanes show, as
    "Marker" lists, and the section hierarchy, an ordered list of "Level" segmentations stored as text.

    Each lane shows one level ("MainIndex", "SubIndex"); a lane's edits are written back into its level
    before it switches to another. When both lanes choose one level they share one tree. The main
    sections' "numBars" follows the bar lines. Message thread only.
*/
class SectionsDataModel : public juce::ValueTree::Listener,
                          public BeatsDataModel::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sectionTimingsChanged (juce::ValueTree& sectionTimings, juce::UndoManager* um) { juce::ignoreUnused (sectionTimings, um); }
        virtual void sectionChanged (juce::ValueTree& tree) { juce::ignoreUnused (tree); }
        virtual void subSectionTimingsChanged (juce::ValueTree& subSectionTimings, juce::UndoManager* um) { juce::ignoreUnused (subSectionTimings, um); }
        virtual void sectionHierarchyChanged (juce::ValueTree& hierarchy, juce::UndoManager* um) { juce::ignoreUnused (hierarchy, um); }
    };

    /** Binds to the "Sections" tree (may be invalid) and adds an empty "SectionTimings" tree to it. */
    explicit SectionsDataModel (juce::ValueTree sectionsTree);
    ~SectionsDataModel() override;

    /** The bars model that "numBars" and the snapping of built sections follow; the model listens to it. */
    void SetBeatsDataModel (BeatsDataModel* beatsModel);

    /** Binds the model to a song's "Sections" tree, as its activation does: the indexes read the song's,
        a missing "Hierarchy" is created, a song from before the hierarchy gets three levels made of its
        sections (main level 0, sub level 1), and the sections reach from 0 to the song's end. Tells
        nobody but through the sub-sections that a migration builds; see NotifySongBound. */
    void BindToSong (juce::ValueTree sectionsTree);

    /** Tells every listener the hierarchy and both timings of the bound song. */
    void NotifySongBound (juce::UndoManager* um);

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    //==============================================================================
    void SetSectionTimings (juce::ValueTree& timings, juce::UndoManager* um);
    void SetSubSectionTimings (juce::ValueTree& timings, juce::UndoManager* um);

    /** First section from 0, last to the song end (1 s when the song has no length yet); an invalid
        handle becomes an empty tree of the lane's type. */
    static void ExtendSectionsToSongBounds (bool main, juce::ValueTree& timings);

    /** Writes every marker's "numBars": the bars between the bar lines nearest its start and its end. */
    void ComputeNumBars (juce::ValueTree timings);

    /** Installs a new hierarchy, resets both indexes and drops the finest levels beyond the useful ones. */
    void SetHierarchy (juce::ValueTree hierarchy, juce::UndoManager* um);

    int GetDefaultHierarchyIndex() const;
    int GetDefaultSubIndex() const;

    /** Fills the timings with the sections of a level; false (and a log line) for a level that cannot be built. */
    bool BuildTimingsFromHierarchy (int level, juce::ValueTree& timings);

    /** Writes the timings' starts, labels and colours into a level; level = count appends one. */
    void StoreTimingsInHierarchy (int level, juce::ValueTree& timings);

    void SetMainIndex (int level, juce::UndoManager* um);
    void SetSubIndex (int level, juce::UndoManager* um);
    void SetAutoExpand (bool on);

    /** Replaces the main or the sub-sections by one section "A" spanning the song. */
    void ClearSections (bool main, juce::UndoManager* um);

    //==============================================================================
    // Time queries; two times within timeTolerance are equal.
    int GetSectionIndexAt (double time) const;
    juce::Range<float> GetSectionRangeAt (double time) const;
    float GetNextSectionStart (double time) const;
    int GetSubSectionIndexAt (double time) const;
    juce::Range<float> GetSubSectionRangeAt (double time) const;
    juce::Range<float> GetSubSectionRange (int index) const;
    float GetNextSubSectionStart (double time) const;

    static constexpr double timeTolerance = 0.00001;

    /** A level's "Labels" text: labels joined by "|", with "|" and "\" inside a label escaped by "\". */
    static juce::String joinLabels (const juce::StringArray& labels);
    static juce::StringArray splitLabels (const juce::String& text);

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void beatTimingsChanged (std::shared_ptr<const BeatTimings> beats, bool isTransient, bool isRefreshOnly) override;

    BeatsDataModel* m_beatsModel = nullptr;
    juce::ValueTree m_hierarchy;
    juce::ValueTree m_sectionTimings;
    juce::ValueTree m_subSectionTimings;
    juce::ValueTree m_sectionsTree;
    juce::CachedValue<int> m_mainIndex;
    juce::CachedValue<int> m_subIndex;
    juce::CachedValue<int> m_restoreCollapsed;
    juce::CachedValue<int> m_autoExpand;

    /** Set by the analysis panel's "new Track" switch: section analysis writes into a new lane. */
    bool analyzeIntoNewTrack = false;

private:
    bool hasBeats() const { return m_beatsModel != nullptr && m_beatsModel->HasBeats(); }
    void setTimings (bool main, juce::ValueTree& timings, juce::UndoManager* um);

    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionsDataModel)
};
