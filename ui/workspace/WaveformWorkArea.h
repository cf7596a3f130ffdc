#pragma once

#include "audio/AudioDataModel.h"
#include "jobs/ExtraMarkerTrack.h"
#include "lyrics/LyricDataModel.h"
#include "models/ChordsDataModel.h"
#include "models/NotesDataModel.h"
#include "models/SectionsDataModel.h"
#include "ui/main/MainCommandIDs.h"
#include "ui/tracks/BarTrack.h"
#include "ui/tracks/ChordMarkerTrack.h"
#include "ui/tracks/LyricMarkerTrack.h"
#include "ui/tracks/NotesMarkerTrack.h"
#include "ui/tracks/SectionMarkerTrack.h"
#include "ui/tracks/TimeSigMarkerTrack.h"
#include "ui/workspace/AudioTrackHeader.h"
#include "ui/workspace/TrackHeader.h"
#include "ui/workspace/WaveformView.h"
#include "ui/workspace/WaveformViewScrollbar.h"
#include "ui/workspace/waveOverlay.h"

#include <memory>
#include <vector>

class AudioThumbnailDataModel;
class StemsDataModel;

/** The song's stack of lanes above the waveform, with a header column at the left: the bar lane, the
    time-signature, section, sub-section, chord, notes and lyric lanes, the reference lanes that analysis
    commands add, then the waveform view and its scrollbar; the overlay lies over the lane column.
    It also handles the mouse for the whole stack: the active lane, loop-edge drags through the view,
    Shift+Ctrl or middle-button drags that scroll, and clicks and drags that move the playhead.
    Message thread only.
*/
class WaveformWorkArea : public juce::Component,
                         public juce::DragAndDropContainer,
                         private SectionsDataModel::Listener,
                         private ChordsDataModel::Listener,
                         private NotesDataModel::Listener,
                         private LyricDataModel::Listener,
                         private AudioDataModel::Listener
{
public:
    static constexpr int headerColumnWidth = 100;
    static constexpr int barLaneHeight = 35;
    static constexpr int timeSigLaneHeight = 25;
    static constexpr int sectionLaneHeight = 30;
    static constexpr int subSectionLaneHeight = 25;
    static constexpr int chordLaneHeight = 40;
    static constexpr int lyricLaneHeight = 40;
    static constexpr int referenceLaneHeight = 30;
    static constexpr int scrollbarStripHeight = 14;

    /** Lane type numbers of setTrackVisible; 4 has no lane. */
    enum TrackType
    {
        timeSigTrack = 0,
        sectionTrack = 1,
        chordTrack = 2,
        notesTrack = 3,
        subSectionTrack = 5,
        lyricTrack = 6
    };

    WaveformWorkArea (juce::ValueTree& layoutTree, ViewAreaDataModel* viewArea, TransportModel* transport,
                      AudioThumbnailDataModel* thumbnail, BeatsDataModel* beats, AudioDataModel* audio,
                      StemsDataModel* stems);
    ~WaveformWorkArea() override;

    //==============================================================================
    /** Shows or hides a lane with its header and stores the choice; any other type only lays out again. */
    void setTrackVisible (int type, bool visible);

    /** 0 shows the song's waveform, 1 the stems (2 is read as 1, 3 as 0); the waveform is refused while
        the song has no mix of its own. The mode is stored in "MainViewerDisplaying" in every case. */
    void setMainViewerDisplaying (int mode);

    /** A song's "Workspace" tree becomes the home of the lanes' visibility and the main viewer's mode,
        and both are applied from it. */
    void setLayoutTree (juce::ValueTree tree);
    int getMainViewerDisplaying() const noexcept { return m_mainViewerDisplaying; }
    /** Whether the last mode change allowed the waveform (the "wave" toolbar item follows it). */
    bool isWaveformAllowed() const noexcept { return m_waveformAllowed; }

    /** Whether the waveform is allowed: with a song mix, unless the song was made of external stems; without
        one, only while a mode other than 0 is stored and the song was not made of external stems. */
    static bool allowsWaveform (bool hasPrimarySource, int storedMode, bool noExternalStems) noexcept;

    void setStemsColorBg (bool colourBackground);

    /** Enables the lane groups whose analyses are not running; the lyric lane follows lyricsEnabled itself. */
    void setTracksBusy (bool barsBusy, bool timeSigsAndChordsBusy, bool sectionsBusy, bool notesBusy, bool lyricsEnabled);

    /** Shows the reference lane below the others under a header with the title, sharing its ownership;
        a marker lane also gets the bar lane's bar lines. The same title may be used twice. */
    void addReferenceTrack (std::shared_ptr<ExtraMarkerTrack> track, juce::String title);

    /** Takes the reference lane and its header out; nothing when the work area does not hold it. */
    void removeReferenceTrack (ExtraMarkerTrack* track);

    /** The plain items of the lane header menus; command items carry their command id instead. */
    enum HeaderMenuItem
    {
        deleteAllMarkersItem = 3,
        hideTrackItem = 4,
        tidyUpItem = 6,
        simplifyChordsItem = 8,
        normalNotationItem = 10,
        nashvilleNotationItem = 11,
        romanNotationItem = 12,
        refreshColoursItem = 20,
        editLabelSetItem = 21,
        refreshAllColoursItem = 22
    };

    /** Gives each lane header its menu builder and result handler; run once by the constructor. */
    void setupTrackHeaders();

    /** The snap mode a header's tidy-up uses: the lane's setting, "Auto" standing for the lane's own
        default, and "use the setting" for the bar grid's setting. */
    static int resolveTidySnapMode (int laneSetting, int laneDefault, int barsSetting) noexcept;

    /** Selects every marker of the lane and snaps them in one undo step, by resolveTidySnapMode. */
    void tidyUpLane (MarkerTrack& lane);

    /** Re-colours every lane that has a label-colour scheme, the stems included. */
    void refreshAllTrackColours();

    /** Forgets the lane as the active one; the lanes call this as they go. */
    void trackDeleted (TrackBaseComponent* track);

    /** Selects the time-signature marker in force at the time and opens its editor; false when the
        work area has no time-signature lane or the lane no marker there. */
    bool editTimeSignatureAt (double time);

    void zoomIn();
    void zoomOut();
    void zoomToFit();

    static constexpr juce::CommandID zoomToFitSectionCommand = MainCommandIDs::zoomToFitSection,
                                     zoomToFitNotesCommand = MainCommandIDs::zoomToFitNotes,
                                     zoomToFitLoopCommand = MainCommandIDs::zoomToFitLoop;

    /** Shows the loop region, the note marker at the time or the section at the time (the sub-section
        while that lane is the active one), widened by 2.5 % of its length on each side; nothing for an
        empty span or another id. */
    void zoomToFitRange (juce::CommandID id, double time);

    /** Hands a lane's wheel or pinch to the view, in the view's coordinates; false (the caller keeps
        the event) when the view is missing or disabled. */
    bool forwardWheelToView (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    bool forwardMagnifyToView (const juce::MouseEvent& e, float scale);

    //==============================================================================
    const std::vector<std::shared_ptr<ExtraMarkerTrack>>& getReferenceTracks() const noexcept { return m_referenceTracks; }
    const std::vector<std::shared_ptr<TrackHeader>>& getReferenceHeaders() const noexcept { return m_referenceHeaders; }
    BarTrack* getBarTrack() const noexcept { return m_barTrack.get(); }
    TimeSigMarkerTrack* getTimeSigTrack() const noexcept { return m_timeSigTrack.get(); }
    SectionMarkerTrack* getSectionTrack() const noexcept { return m_sectionTrack.get(); }
    SectionMarkerTrack* getSubSectionTrack() const noexcept { return m_subSectionTrack.get(); }
    ChordMarkerTrack* getChordTrack() const noexcept { return m_chordTrack.get(); }
    NotesMarkerTrack* getNotesTrack() const noexcept { return m_notesTrack.get(); }
    LyricMarkerTrack* getLyricTrack() const noexcept { return m_lyricTrack.get(); }
    WaveformView* getWaveformView() const noexcept { return m_waveformView.get(); }
    WaveformViewScrollbar* getScrollbar() const noexcept { return m_scrollbar.get(); }
    waveOverlay* getOverlay() const noexcept { return m_overlay.get(); }
    AudioTrackHeader* getAudioHeader() const noexcept { return m_audioHeader.get(); }
    TrackBaseComponent* getActiveTrack() const noexcept { return m_activeTrack; }
    BaseMarker* getHoveredLoopHandle() const noexcept { return m_hoveredLoopHandle; }
    bool isScrollDragging() const noexcept { return m_scrollDragging; }
    juce::Rectangle<int> getHeaderColumnArea() const noexcept { return m_headerColumnArea; }

    /** Every lane header, top to bottom, the "Audio" header last; absent lanes have none. */
    std::vector<TrackHeader*> getHeaders() const;
    /** The header of the lane, or null. */
    TrackHeader* getHeaderFor (const juce::Component* lane) const;

    /** The work area of the main window: the first one built that still exists; null when there is none. */
    static WaveformWorkArea* getActive() noexcept;
    /** The work area holding the lane, else the active one. */
    static WaveformWorkArea* forLane (juce::Component& lane) noexcept;

    /** The visible start after a scroll drag of dx pixels to the right on a work area that wide. */
    static double scrollDragStart (double savedStart, double visibleLength, int pressX, int mouseX, int width) noexcept;

    /** Every marker lane of the stack, reference lanes included. */
    std::vector<MarkerTrack*> getMarkerTracks() const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void sectionTimingsChanged (juce::ValueTree& sectionTimings, juce::UndoManager* um) override;
    void subSectionTimingsChanged (juce::ValueTree& subSectionTimings, juce::UndoManager* um) override;
    void chordsChanged (juce::ValueTree& chordsTree, juce::UndoManager* um) override;
    void notesChanged (juce::ValueTree& markersTree, juce::UndoManager* um) override;
    void lyricsReplaced (LyricDataModel&, juce::ValueTree& lyricTree, juce::UndoManager* um) override;
    void onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double lengthSeconds, bool isStems,
                                      AudioFileLoader::CallbackStatus status) override;

    /** Takes the lane out of the children and away from the bar lane, which it may outlive. */
    void detachLane (ExtraMarkerTrack& track);
    void addMarkerLane (MarkerTrack& lane);
    void addHeader (std::unique_ptr<TrackHeader>& slot, std::unique_ptr<TrackHeader> header);
    void clearOtherSelections (MarkerTrack* except);
    /** The lane that is or holds the component, stopping at the work area; null when none does. */
    TrackBaseComponent* laneHolding (juce::Component* c) const;
    /** No lane is active any more: the lane commands go to the main component again (none without one). */
    void forgetActiveTrack();
    /** Switches on the control bar's "wave" or "mixer" item for the mode and enables "wave" when allowed. */
    void showModeOnControlBar();
    void bindVisibilities();
    juce::CachedValue<bool>* visibilityValue (int type);
    juce::Component* laneForType (int type) const;
    TrackHeader* headerForType (int type) const;

    bool isInView (const juce::MouseEvent& e) const;
    double timeAt (const juce::MouseEvent& e) const;
    void movePlayhead (double time);
    bool onlyLeftButton (const juce::ModifierKeys& mods) const;
    float snapTime (double time) const;

    juce::ValueTree m_layoutTree;
    ViewAreaDataModel* m_viewArea;
    TransportModel* m_transport;
    BeatsDataModel* m_beats;
    AudioDataModel* m_audio;
    SectionsDataModel* m_sectionsModel = nullptr;
    ChordsDataModel* m_chordsModel = nullptr;
    NotesDataModel* m_notesModel = nullptr;
    LyricDataModel* m_lyricModel = nullptr;
    juce::UndoManager* m_undoManager = nullptr;

    // The lanes, in stack order. Without an application there is no time-signature model, so that
    // slot stays empty and takes no room.
    std::unique_ptr<BarTrack> m_barTrack;
    std::unique_ptr<TimeSigMarkerTrack> m_timeSigTrack;
    std::unique_ptr<SectionMarkerTrack> m_sectionTrack;
    std::unique_ptr<SectionMarkerTrack> m_subSectionTrack;
    std::unique_ptr<ChordMarkerTrack> m_chordTrack;
    std::unique_ptr<NotesMarkerTrack> m_notesTrack;
    std::unique_ptr<LyricMarkerTrack> m_lyricTrack;

    std::unique_ptr<WaveformView> m_waveformView;
    std::unique_ptr<WaveformViewScrollbar> m_scrollbar;
    std::unique_ptr<waveOverlay> m_overlay;

    std::unique_ptr<TrackHeader> m_barHeader, m_timeSigHeader, m_sectionHeader, m_subSectionHeader, m_chordHeader,
        m_notesHeader, m_lyricHeader;
    std::unique_ptr<AudioTrackHeader> m_audioHeader;

    int m_mainViewerDisplaying = 0;
    bool m_waveformAllowed = true;
    TrackBaseComponent* m_activeTrack = nullptr;
    bool m_mouseDownInView = false;
    bool m_scrollDragging = false;
    juce::Range<double> m_savedVisibleRange;
    std::vector<std::shared_ptr<TrackHeader>> m_referenceHeaders;
    std::vector<std::shared_ptr<ExtraMarkerTrack>> m_referenceTracks;
    juce::CachedValue<bool> m_timeSigVisible, m_sectionVisible, m_subSectionVisible, m_chordVisible, m_notesVisible,
        m_lyricVisible;
    juce::Rectangle<int> m_headerColumnArea;
    BaseMarker* m_hoveredLoopHandle = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformWorkArea)
};
