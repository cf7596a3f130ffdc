#pragma once

#include "audio/AudioDataModel.h"
#include "models/LambdaTimer.h"
#include "models/ModelListenerList.h"
#include "models/SongInfoDataModel.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** A chord as the song sheet places it on a beat. */
struct SongSheetChord
{
    juce::String label;       // transposed chord name
    double position = 0.0;    // the later of the chord's start and the beat's time, seconds
    juce::uint32 colour = 0;  // ARGB
};

/** One beat of the song sheet. */
struct SongSheetBeat
{
    enum Kind
    {
        ordinary = 0,
        sectionEnd = 2,
        songEnd = 3
    };

    int bar = 0;
    double time = 0.0; // the last record holds the song's length
    juce::uint8 numerator = 4;
    juce::uint8 denominator = 4;
    int beatGroups = 4; // the counted beats the bar is grouped into
    int reserved = 0;
    int kind = ordinary;
    std::vector<SongSheetChord> chords;
};

/** One section of the song sheet, with the beats it spans. */
struct SongSheetSection
{
    juce::String text;
    int index = 0;
    int firstBeat = 0;
    int endBeat = 0;
    juce::uint32 colour = 0;
    double startTime = 0.0;
    double endTime = 0.0;
    bool showLabel = true, showChords = true, showLyrics = true; // kept for the sheet's viewer
    bool collapsed = false;
};

/** A timed text of the song sheet (a note or a lyric line). */
struct SongSheetText
{
    juce::String text;
    double time = 0.0;
    juce::uint32 colour = 0;
};

/** The song's analysis laid out as a song sheet: a record per beat with its bar, time signature and the
    chords on it, a record per section with its first and last beat, two lists of timed texts, the key
    and the average tempo. It reads six trees of the song and rebuilds once per burst of changes, 33 ms
    after the first. Message thread only.
*/
class SongSheetDataModel : public juce::ValueTree::Listener,
                           public AudioDataModel::Listener,
                           public SongInfoDataModel::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void songSheetRebuilt (SongSheetDataModel& model) { juce::ignoreUnused (model); }
        /** A child was added to (added) or removed from a watched tree. */
        virtual void songSheetTreeChanged (SongSheetDataModel& model, juce::ValueTree& parent, bool added)
        {
            juce::ignoreUnused (model, parent, added);
        }
        virtual void sectionCollapsedChanged (SongSheetDataModel& model) { juce::ignoreUnused (model); }
        virtual void zoomLevelChanged (SongSheetDataModel& model) { juce::ignoreUnused (model); }
    };

    SongSheetDataModel();
    ~SongSheetDataModel() override;

    /** Reads and watches a song's trees: beats, tonal, time signatures, sections and the two text-marker
        trees; schedules a rebuild. */
    void SetSourceTrees (juce::ValueTree beats, juce::ValueTree tonal, juce::ValueTree timeSignatures, juce::ValueTree sections,
                         juce::ValueTree textMarkersA, juce::ValueTree textMarkersB);

    /** Hears the audio (for the song's length) and the song information; either may be null. Kept until
        StopListeningToModels, which the owner calls before either model goes. */
    void ListenToModels (AudioDataModel* audioModel, SongInfoDataModel* songInfoModel);
    void StopListeningToModels();

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    /** Rebuilds the records now; normally the refresh timer does so. */
    void RebuildSheet();

    /** The sections' "SectionTimings", else "SubSectionTimings", else an invalid tree. */
    juce::ValueTree GetSectionTimingsTree() const;

    /** The beat at a time: -1 without beats; beats within 0.05 s of the time are preferred. */
    int FindBeatIndex (double time) const;

    void SetSectionCollapsed (int index, bool collapsed);
    void ExpandAllSections();
    void CollapseAllSections();

    /** Held within 10..200 percent, kept in the settings' "SongSheet" tree too. */
    void SetZoomLevel (int percent);
    int GetZoomLevel() const noexcept { return m_zoomLevel; }

    bool isRebuildScheduled() const { return m_refreshTimer.isTimerRunning(); }

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double lengthSeconds, bool isStems,
                                      AudioFileLoader::CallbackStatus status) override;
    void songInfoChanged (SongInfoDataModel& model) override;

    static constexpr int refreshIntervalMs = 33;

    bool m_repeatHeldChords = true;
    std::vector<SongSheetText> m_textMarkersA;
    std::vector<SongSheetText> m_textMarkersB;
    double m_songLength = 0.0;
    float m_avgBpm = 120.0f;
    juce::String m_key;
    std::vector<SongSheetBeat> m_beats;
    std::vector<SongSheetSection> m_sections;
    bool m_hasChords = false;

private:
    void scheduleRebuild();
    void placeTimeSignatures();
    void placeChords();
    void placeSections();
    void watch (juce::ValueTree& handle, juce::ValueTree tree);

    LambdaTimer m_refreshTimer;
    juce::ValueTree m_beatsTree, m_tonalTree, m_timeSignaturesTree, m_sectionsTree, m_textTreeA, m_textTreeB;
    AudioDataModel* m_audioModel = nullptr;
    SongInfoDataModel* m_songInfoModel = nullptr;
    ModelListenerList<Listener> m_listeners;
    int m_zoomLevel = 100;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongSheetDataModel)
};
