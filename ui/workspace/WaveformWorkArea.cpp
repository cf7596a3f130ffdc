/*
 * Builds and lays out the work area: the bar lane, the marker lanes, any reference lanes, the
 * waveform view, an overlay and a scrollbar in the right column, with a header beside each lane in
 * the left column. Lane visibility and the main-viewer mode live in the layout tree and are read
 * back on construction and in setLayoutTree. As a mouse listener on every nested child, it sees
 * each press on a lane, marker or the view. It uses them to track the active lane for commands, to
 * scroll-drag, to drag loop handles and to move the playhead. Marker model callbacks swap the
 * lanes' trees. A new primary audio source rebinds the undo manager and drops the reference lanes.
 * A file-scope pointer holds the first live work area for lanes that have no work-area parent.
 */
#include "ui/workspace/WaveformWorkArea.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/SongDocument.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainWindow.h"
#include "ui/tracks/BarLineDrawer.h"
#include "ui/tracks/LaneScaleFactor.h"
#include "ui/tracks/MarkerTrack.h"
#include "ui/workspace/SectionTrackHeader.h"

namespace
{
// The first work area built that is still alive. getActive returns it, and forLane falls back to
// it. Only that work area's destructor clears it.
WaveformWorkArea* activeWorkArea = nullptr;

// The lane visibility keys of the "Layout" tree.
const juce::Identifier timeSigVisibleKey { "IsTimeSignatureTrackVisible" };
const juce::Identifier sectionVisibleKey { "IsSectionTrackVisible" };
const juce::Identifier subSectionVisibleKey { "IsSubSectionTrackVisible" };
const juce::Identifier chordVisibleKey { "IsChordTrackVisible" };
const juce::Identifier notesVisibleKey { "IsNoteTrackVisible" };
const juce::Identifier lyricVisibleKey { "IsLyricTrackVisible" };

constexpr int escapeKeyCode = 27;

// Lane heights are given at scale 1 and rounded to the nearest pixel: 20 at a factor of 1.5 gives
// 30.
int scaled (int height)
{
    return juce::roundToInt ((float) height * getLaneScaleFactor());
}

// Gives an invalid tree when there is no application or no settings, so getProperty calls on it
// return their defaults.
juce::ValueTree appSettingsTree()
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_settings != nullptr ? app->m_settings->m_appSettings : juce::ValueTree();
}

// Shift+Ctrl without Alt is the scroll-drag chord; Shift+Ctrl+Alt does not count.
bool isShiftCtrl (const juce::ModifierKeys& m)
{
    return m.isShiftDown() && m.isCtrlDown() && ! m.isAltDown();
}

/** The main window's main component; null without one. */
MainComponent* mainComponent()
{
    auto* app = TheApp::getApp();
    auto* window = app != nullptr ? app->getMainWindow() : nullptr;
    return window != nullptr ? window->m_mainComponent : nullptr;
}

/** The lane commands reach the pressed lane first, whether or not it has the keyboard focus; its
    parents and the main component follow it in the chain. */
void setLaneCommandTarget (juce::ApplicationCommandTarget* target)
{
    // Does nothing without an application. Otherwise the command manager asks the given target
    // first for every command, and a null target clears it.
    if (auto* app = TheApp::getApp())
        app->m_commandManager.setFirstCommandTarget (target);
}
} // namespace

// Every model pointer is dereferenced unchecked, so all must be non-null. Thumbnail and stems are
// only handed on to the view and the audio header.
WaveformWorkArea::WaveformWorkArea (juce::ValueTree& layoutTree, ViewAreaDataModel* viewArea, TransportModel* transport,
                                    AudioThumbnailDataModel* thumbnail, BeatsDataModel* beats, AudioDataModel* audio,
                                    StemsDataModel* stems)
    : m_layoutTree (layoutTree),
      m_viewArea (viewArea),
      m_transport (transport),
      m_beats (beats),
      m_audio (audio)
{
    setName ("WaveformWorkArea");
    // Bound before any lane exists so the visibility loop near the end can read stored values.
    bindVisibilities();
    setOpaque (true);

    const auto appSettings = appSettingsTree();

    m_waveformView = std::make_unique<WaveformView> (*m_viewArea, *m_transport, *thumbnail, *m_beats, *m_audio, *stems);
    m_waveformView->setName ("WaveformView");
    // Defaults to mono when the setting is missing or there are no settings.
    m_waveformView->setStemsAsMono (appSettings.getProperty (IDs::StemsAsMono, true));
    addAndMakeVisible (*m_waveformView);

    m_barTrack = std::make_unique<BarTrack> (*m_viewArea, *m_transport, *m_beats);
    addAndMakeVisible (*m_barTrack);
    m_barTrack->toBack();
    // Needs m_barTrack to exist already, because the drawer is given a pointer to it; the view
    // takes ownership.
    m_waveformView->setBarLineDrawer (std::make_unique<BarLineDrawer> (*m_waveformView, m_barTrack.get(), *m_viewArea,
                                                                       *m_transport, *m_beats));

    m_scrollbar = std::make_unique<WaveformViewScrollbar> (*m_viewArea);
    addAndMakeVisible (*m_scrollbar);

    // The marker lanes follow the application's models; without an application they show empty trees.
    auto* app = TheApp::getApp();
    if (app != nullptr)
    {
        m_sectionsModel = &app->m_sectionsModel;
        m_chordsModel = &app->m_chordsModel;
        m_notesModel = &app->m_notesModel;
        m_lyricModel = &app->m_lyricModel;

        // The lane follows the time-signature model itself once bound.
        m_timeSigTrack = std::make_unique<TimeSigMarkerTrack> (app->m_timeSignatureModel, *m_beats, "Time Signature", m_viewArea);
        // Only built with an application, so its header and every helper below test it for null.
        addMarkerLane (*m_timeSigTrack);
        // Edits go to the song document's undo manager, or are not undoable without a document.
        m_timeSigTrack->setMarkerTree (app->m_timeSignatureModel.GetTree(),
                                       app->m_songDocument != nullptr ? &app->m_songDocument->m_undoManager : nullptr);
    }

    // Without the model the lane gets a fresh empty tree of the matching type, so the five other
    // marker lanes exist even without an application.
    m_sectionTrack = std::make_unique<SectionMarkerTrack> (
        m_sectionsModel != nullptr ? m_sectionsModel->m_sectionTimings : juce::ValueTree (IDs::SectionTimings), "Structure",
        m_viewArea, m_beats, m_transport, SectionMarkerTrack::createSectionMarker, "Section");
    addMarkerLane (*m_sectionTrack);

    m_subSectionTrack = std::make_unique<SectionMarkerTrack> (
        m_sectionsModel != nullptr ? m_sectionsModel->m_subSectionTimings : juce::ValueTree (IDs::SubSectionTimings),
        "Sub-structure", m_viewArea, m_beats, m_transport, SectionMarkerTrack::createSectionMarker, "Sub-section");
    addMarkerLane (*m_subSectionTrack);

    m_chordTrack = std::make_unique<ChordMarkerTrack> (
        m_chordsModel != nullptr ? m_chordsModel->GetChordsTree() : juce::ValueTree (IDs::Chords), "Chords", m_viewArea,
        m_beats, ChordMarkerTrack::createChordMarker, "Chord");
    addMarkerLane (*m_chordTrack);

    m_notesTrack = std::make_unique<NotesMarkerTrack> (
        m_notesModel != nullptr ? m_notesModel->GetTree() : juce::ValueTree (IDs::Markers), "Note", m_viewArea, m_beats);
    addMarkerLane (*m_notesTrack);

    m_lyricTrack = std::make_unique<LyricMarkerTrack> (
        m_lyricModel != nullptr ? m_lyricModel->GetTree() : juce::ValueTree (IDs::Lyric), "Lyrics", m_viewArea, m_beats, m_lyricModel);
    addMarkerLane (*m_lyricTrack);

    // Runs after all marker lanes are built, so every lane receives four non-null pointers.
    for (auto* lane : getMarkerTracks())
        lane->setWorkAreaLanes ({ m_chordTrack.get(), m_notesTrack.get(), m_subSectionTrack.get(), m_sectionTrack.get() });

    // Kept always on top so it draws over the lanes; resized gives it the lanes column down to the
    // scrollbar strip.
    m_overlay = std::make_unique<waveOverlay> (m_viewArea, m_transport, m_barTrack.get());
    addAndMakeVisible (*m_overlay);
    m_overlay->setAlwaysOnTop (true);

    // Headers come after their lanes because each is built with its lane's pointer.
    addHeader (m_barHeader, std::make_unique<TrackHeader> ("Bars", m_barTrack.get(), juce::String()));
    if (m_timeSigTrack != nullptr) // null without an application
        addHeader (m_timeSigHeader, std::make_unique<TrackHeader> ("Time Sig.", m_timeSigTrack.get(), juce::String()));
    addHeader (m_sectionHeader, std::make_unique<SectionTrackHeader> ("Structure", m_sectionTrack.get(), juce::String()));
    addHeader (m_subSectionHeader, std::make_unique<SectionTrackHeader> ("Sub-structure", m_subSectionTrack.get(), juce::String()));
    addHeader (m_chordHeader, std::make_unique<TrackHeader> ("Chords", m_chordTrack.get(), "Chords"));
    addHeader (m_notesHeader, std::make_unique<TrackHeader> ("Notes", m_notesTrack.get(), juce::String()));
    addHeader (m_lyricHeader, std::make_unique<TrackHeader> ("Lyric", m_lyricTrack.get(), juce::String()));
    // The audio header gets the view so it can pass its stem bands to it.
    m_audioHeader = std::make_unique<AudioTrackHeader> ("Audio", stems, m_waveformView.get());
    addAndMakeVisible (*m_audioHeader);

    // Must follow m_audioHeader, whose stem headers are refreshed on a change. The stored default
    // is true while the view starts false, so with no setting the change goes through.
    setStemsColorBg (appSettings.getProperty (IDs::StemsColorBg, true));
    // Runs once all headers exist; null headers are skipped there.
    setupTrackHeaders();

    // Each model that exists reports song changes through the *Changed callbacks below, which swap
    // the lane's tree.
    if (m_sectionsModel != nullptr)
        m_sectionsModel->addListener (this);
    if (m_chordsModel != nullptr)
        m_chordsModel->addListener (this);
    if (m_notesModel != nullptr)
        m_notesModel->addListener (this);
    if (m_lyricModel != nullptr)
        m_lyricModel->addListener (this);
    m_audio->addListener (this);

    // Applies each stored visibility. A missing key is written back, so afterwards the layout tree
    // holds all six keys.
    for (auto type : { timeSigTrack, sectionTrack, subSectionTrack, chordTrack, notesTrack, lyricTrack })
        setTrackVisible (type, visibilityValue (type)->get());

    // Defaults to mode 0 when the tree lacks the key; setMainViewerDisplaying folds 2 and 3 and
    // stores the result.
    setMainViewerDisplaying (m_layoutTree.getProperty (IDs::MainViewerDisplaying, 0));

    // Nested mode: presses on lanes, markers, headers and the view also reach this work area's
    // mouse handlers, with eventComponent set to the child pressed.
    addMouseListener (this, true);

    // Only the first work area becomes the active one; later ones never replace it while it is
    // alive.
    if (activeWorkArea == nullptr)
        activeWorkArea = this;
}

WaveformWorkArea::~WaveformWorkArea()
{
    // Cleared only if this one holds it; no other live work area takes its place.
    if (activeWorkArea == this)
        activeWorkArea = nullptr;

    // The lanes below cannot find this work area any more to say they go.
    if (m_activeTrack != nullptr)
        forgetActiveTrack();

    removeMouseListener (this);
    if (m_sectionsModel != nullptr)
        m_sectionsModel->removeListener (this);
    if (m_chordsModel != nullptr)
        m_chordsModel->removeListener (this);
    if (m_notesModel != nullptr)
        m_notesModel->removeListener (this);
    if (m_lyricModel != nullptr)
        m_lyricModel->removeListener (this);
    // Unhooked before the children go, so no model callback reaches a half-destroyed lane.
    m_audio->removeListener (this);

    // A reference lane may outlive the work area in its run's callback.
    for (auto& track : m_referenceTracks)
        detachLane (*track);

    // Reference headers are dropped before the reference holders, matching the order of the fixed
    // lanes below.
    m_referenceHeaders.clear();
    m_referenceTracks.clear();

    // Destroyed in a set order: headers, which point at lanes, then the overlay, scrollbar and
    // view (whose grid drawer points at the bar track), then the lanes, with the bar track last.
    m_audioHeader.reset();
    m_lyricHeader.reset();
    m_notesHeader.reset();
    m_chordHeader.reset();
    m_subSectionHeader.reset();
    m_sectionHeader.reset();
    m_timeSigHeader.reset();
    m_barHeader.reset();
    m_overlay.reset();
    m_scrollbar.reset();
    m_waveformView.reset();
    m_lyricTrack.reset();
    m_notesTrack.reset();
    m_chordTrack.reset();
    m_subSectionTrack.reset();
    m_sectionTrack.reset();
    m_timeSigTrack.reset();
    m_barTrack.reset();
}

WaveformWorkArea* WaveformWorkArea::getActive() noexcept
{
    return activeWorkArea;
}

// The work area that contains the lane wins. A lane outside any work area gets the active one,
// which is null when none exists.
WaveformWorkArea* WaveformWorkArea::forLane (juce::Component& lane) noexcept
{
    if (auto* holder = lane.findParentComponentOfClass<WaveformWorkArea>())
        return holder;
    return getActive();
}

// Each marker lane is initialised, linked to the bar track, transport and beats, then made a
// visible child.
void WaveformWorkArea::addMarkerLane (MarkerTrack& lane)
{
    lane.initialise();
    lane.setBarTrack (m_barTrack.get(), *m_transport, *m_beats);
    addAndMakeVisible (lane);
}

void WaveformWorkArea::addHeader (std::unique_ptr<TrackHeader>& slot, std::unique_ptr<TrackHeader> header)
{
    slot = std::move (header);
    addAndMakeVisible (*slot);
}

// Order matches the layout: the fixed lanes top-down, then reference headers in the order added,
// then the audio header. Null slots, such as the time-signature header without an application, are
// skipped.
std::vector<TrackHeader*> WaveformWorkArea::getHeaders() const
{
    std::vector<TrackHeader*> headers;
    for (auto* header : { m_barHeader.get(), m_timeSigHeader.get(), m_sectionHeader.get(), m_subSectionHeader.get(),
                          m_chordHeader.get(), m_notesHeader.get(), m_lyricHeader.get() })
        if (header != nullptr)
            headers.push_back (header);

    for (const auto& header : m_referenceHeaders)
        headers.push_back (header.get());

    if (m_audioHeader != nullptr)
        headers.push_back (m_audioHeader.get());
    return headers;
}

// Matches the lane each header was built with. A null lane never matches, although reference
// headers may hold one.
TrackHeader* WaveformWorkArea::getHeaderFor (const juce::Component* lane) const
{
    for (auto* header : getHeaders())
        if (header->getLane() == lane && lane != nullptr)
            return header;
    return nullptr;
}

// Reference lanes that are null or are not marker tracks are left out.
std::vector<MarkerTrack*> WaveformWorkArea::getMarkerTracks() const
{
    std::vector<MarkerTrack*> lanes;
    for (auto* lane : std::initializer_list<MarkerTrack*> { m_timeSigTrack.get(), m_sectionTrack.get(), m_subSectionTrack.get(),
                                                        m_chordTrack.get(), m_notesTrack.get(), m_lyricTrack.get() })
        if (lane != nullptr)
            lanes.push_back (lane);

    for (const auto& track : m_referenceTracks)
        if (auto* lane = dynamic_cast<MarkerTrack*> (track->getTrack()))
            lanes.push_back (lane);
    return lanes;
}

//==============================================================================
juce::CachedValue<bool>* WaveformWorkArea::visibilityValue (int type)
{
    // Any type other than these six gives null; setTrackVisible then only lays out again.
    switch (type)
    {
        case timeSigTrack:    return &m_timeSigVisible;
        case sectionTrack:    return &m_sectionVisible;
        case subSectionTrack: return &m_subSectionVisible;
        case chordTrack:      return &m_chordVisible;
        case notesTrack:      return &m_notesVisible;
        case lyricTrack:      return &m_lyricVisible;
        default:              return nullptr;
    }
}

juce::Component* WaveformWorkArea::laneForType (int type) const
{
    switch (type)
    {
        case timeSigTrack:    return m_timeSigTrack.get();
        case sectionTrack:    return m_sectionTrack.get();
        case subSectionTrack: return m_subSectionTrack.get();
        case chordTrack:      return m_chordTrack.get();
        case notesTrack:      return m_notesTrack.get();
        case lyricTrack:      return m_lyricTrack.get();
        default:              return nullptr;
    }
}

TrackHeader* WaveformWorkArea::headerForType (int type) const
{
    switch (type)
    {
        case timeSigTrack:    return m_timeSigHeader.get();
        case sectionTrack:    return m_sectionHeader.get();
        case subSectionTrack: return m_subSectionHeader.get();
        case chordTrack:      return m_chordHeader.get();
        case notesTrack:      return m_notesHeader.get();
        case lyricTrack:      return m_lyricHeader.get();
        default:              return nullptr;
    }
}

// Defaults when the tree lacks a key: sections and chords shown, the other four hidden. With no
// undo manager, visibility changes cannot be undone.
void WaveformWorkArea::bindVisibilities()
{
    m_timeSigVisible.referTo (m_layoutTree, timeSigVisibleKey, nullptr, false);
    m_sectionVisible.referTo (m_layoutTree, sectionVisibleKey, nullptr, true);
    m_subSectionVisible.referTo (m_layoutTree, subSectionVisibleKey, nullptr, false);
    m_chordVisible.referTo (m_layoutTree, chordVisibleKey, nullptr, true);
    m_notesVisible.referTo (m_layoutTree, notesVisibleKey, nullptr, false);
    m_lyricVisible.referTo (m_layoutTree, lyricVisibleKey, nullptr, false);
}

void WaveformWorkArea::setLayoutTree (juce::ValueTree tree)
{
    // The cached values are rebound to the new tree before they are read. Without the rebind they
    // would keep reading and writing the old tree.
    m_layoutTree = tree;
    bindVisibilities();

    for (auto type : { timeSigTrack, sectionTrack, subSectionTrack, chordTrack, notesTrack, lyricTrack })
        setTrackVisible (type, visibilityValue (type)->get());

    setMainViewerDisplaying (m_layoutTree.getProperty (IDs::MainViewerDisplaying, 0));
}

void WaveformWorkArea::setTrackVisible (int type, bool visible)
{
    // The header and the lane are switched together, so resized never places a header without its
    // lane.
    if (auto* value = visibilityValue (type))
    {
        if (auto* header = headerForType (type))
            header->setVisible (visible);
        if (auto* lane = laneForType (type))
        {
            lane->setVisible (visible);

            // Edits from the keys and the menus must not reach a lane the user cannot see.
            if (! visible && lane == m_activeTrack)
                forgetActiveTrack();
        }
        // Writes only on a real change or a missing key. This skips redundant property changes and
        // stores the default the first time.
        if (value->get() != visible || ! m_layoutTree.hasProperty (value->getPropertyID()))
            *value = visible;
    }

    // Lays out again even for an unknown type.
    resized();
}

// With a primary source the waveform is allowed unless external stems are used. Without one it
// also needs a stored mode other than 0: (false, 0, true) gives false, (false, 1, true) gives
// true.
bool WaveformWorkArea::allowsWaveform (bool hasPrimarySource, int storedMode, bool noExternalStems) noexcept
{
    return hasPrimarySource ? noExternalStems : (storedMode != 0 && noExternalStems);
}

void WaveformWorkArea::setMainViewerDisplaying (int mode)
{
    if (mode != m_mainViewerDisplaying)
    {
        // Mode 2 becomes 1 and mode 3 becomes 0; any other value is kept as it is.
        m_mainViewerDisplaying = mode == 2 ? 1 : (mode == 3 ? 0 : mode);

        auto noExternalStems = true;
        if (auto* app = TheApp::getApp(); app != nullptr && ! app->m_shuttingDown && app->m_songDocument != nullptr)
            noExternalStems = ! (bool) app->m_songDocument->externalStem.get();

        m_waveformAllowed = allowsWaveform (m_audio->primarySource != nullptr, m_mainViewerDisplaying, noExternalStems);
        // When the waveform is not allowed, mode 0 falls to 1, which tints the stems in the view.
        if (! m_waveformAllowed && m_mainViewerDisplaying == 0)
            m_mainViewerDisplaying = 1;

        // The view and the audio header show only when the folded mode is below 2.
        const auto showView = m_mainViewerDisplaying < 2;
        m_waveformView->setVisible (showView);
        m_audioHeader->setVisible (showView);
        m_waveformView->setShowsStemsViewer (m_mainViewerDisplaying == 1);
        resized();

        // Menus and control-bar items query their enabled and ticked state again for the new mode.
        if (auto* app = TheApp::getApp())
            app->m_commandManager.commandStatusChanged();
    }
    else
    {
        // An unchanged mode marks the waveform as allowed and leaves every component as it was.
        m_waveformAllowed = true;
    }

    // Stored in both branches, so the tree always holds the folded mode.
    m_layoutTree.setProperty (IDs::MainViewerDisplaying, m_mainViewerDisplaying, nullptr);
    showModeOnControlBar();
}

void WaveformWorkArea::showModeOnControlBar()
{
    // Prefers the main component that holds this work area, else the main window's; it returns
    // quietly while neither exists.
    auto* main = findParentComponentOfClass<MainComponent>();
    if (main == nullptr)
        main = mainComponent();
    if (main == nullptr)
        return;

    auto& bar = main->getControlBar();
    // Modes other than 0 and 1 look up id 0, and a toggle is set only if the bar has an item with
    // that id.
    const auto itemId = m_mainViewerDisplaying == 0 ? ControlBarItemFactory::waveformViewId
                      : m_mainViewerDisplaying == 1 ? ControlBarItemFactory::mixerViewId
                                                    : 0;
    // The two items are one radio group: switching one on switches the other off.
    if (auto* item = bar.findItem (itemId))
        item->setToggleState (true, juce::dontSendNotification);
    // The waveform item is enabled or disabled by m_waveformAllowed, whichever item was toggled.
    if (auto* wave = bar.findItem (ControlBarItemFactory::waveformViewId))
        wave->setEnabled (m_waveformAllowed);
}

void WaveformWorkArea::parentHierarchyChanged()
{
    // Built before the main component holds it: the control bar learns the mode once it does.
    if (findParentComponentOfClass<MainComponent>() != nullptr)
        showModeOnControlBar();
}

void WaveformWorkArea::setStemsColorBg (bool colourBackground)
{
    // Compared against the view's flag, so the stem headers are refreshed only on a real change.
    if (colourBackground == m_waveformView->getStemsColorBg())
        return;

    m_waveformView->setStemsColorBg (colourBackground);
    m_audioHeader->refreshStemTrackHeaders();
}

// Each flag covers a header and its lane together. Time signatures share a flag with chords, and
// sections with sub-sections. The lyric flag has the opposite sense: true enables.
void WaveformWorkArea::setTracksBusy (bool barsBusy, bool timeSigsAndChordsBusy, bool sectionsBusy, bool notesBusy,
                                      bool lyricsEnabled)
{
    const auto enable = [] (juce::Component* c, bool enabled)
    {
        if (c != nullptr)
            c->setEnabled (enabled);
    };

    enable (m_barHeader.get(), ! barsBusy);
    enable (m_timeSigHeader.get(), ! timeSigsAndChordsBusy);
    enable (m_chordHeader.get(), ! timeSigsAndChordsBusy);
    enable (m_sectionHeader.get(), ! sectionsBusy);
    enable (m_subSectionHeader.get(), ! sectionsBusy);
    enable (m_notesHeader.get(), ! notesBusy);
    enable (m_lyricHeader.get(), lyricsEnabled);

    enable (m_barTrack.get(), ! barsBusy);
    enable (m_timeSigTrack.get(), ! timeSigsAndChordsBusy);
    enable (m_chordTrack.get(), ! timeSigsAndChordsBusy);
    enable (m_sectionTrack.get(), ! sectionsBusy);
    enable (m_subSectionTrack.get(), ! sectionsBusy);
    enable (m_notesTrack.get(), ! notesBusy);
    enable (m_lyricTrack.get(), lyricsEnabled);
}

//==============================================================================
void WaveformWorkArea::addReferenceTrack (std::shared_ptr<ExtraMarkerTrack> track, juce::String title)
{
    // A null holder is ignored. A holder with no lane still gets a header, which keeps the two
    // vectors index-aligned for resized and removeReferenceTrack.
    if (track == nullptr)
        return;

    auto* lane = track->getTrack();
    m_referenceTracks.push_back (track);
    m_referenceHeaders.push_back (std::make_shared<TrackHeader> (title, lane, juce::String()));

    if (lane != nullptr)
    {
        // Only marker lanes are linked to the bar track; other lane types are added as they are.
        if (auto* markerLane = dynamic_cast<MarkerTrack*> (lane))
            markerLane->setBarTrack (m_barTrack.get(), *m_transport, *m_beats);

        addAndMakeVisible (*lane);
    }

    addAndMakeVisible (*m_referenceHeaders.back());
    resized();
}

void WaveformWorkArea::removeReferenceTrack (ExtraMarkerTrack* track)
{
    const auto found = std::find_if (m_referenceTracks.begin(), m_referenceTracks.end(),
                                     [track] (const auto& t) { return t.get() == track; });

    // A holder not added here is ignored.
    if (found == m_referenceTracks.end())
        return;

    const auto index = std::distance (m_referenceTracks.begin(), found);
    // Held until its lane has left the children: this may be the holder's last owner.
    const auto holder = *found;

    // Header and holder are erased at the same index to keep the vectors aligned.
    m_referenceHeaders.erase (m_referenceHeaders.begin() + index);
    m_referenceTracks.erase (found);

    detachLane (*holder);
    resized();
}

void WaveformWorkArea::detachLane (ExtraMarkerTrack& track)
{
    // A holder without a lane has nothing to detach; its header is removed by the caller.
    if (auto* lane = track.getTrack())
    {
        // Commands must not keep targeting a lane that leaves the children.
        if (m_activeTrack == lane)
            forgetActiveTrack();

        if (auto* markerLane = dynamic_cast<MarkerTrack*> (lane))
            markerLane->setBarTrack (nullptr, *m_transport, *m_beats);

        removeChildComponent (lane);
    }
}

void WaveformWorkArea::trackDeleted (TrackBaseComponent* track)
{
    // Only matters when the deleted lane is the active one.
    if (track != nullptr && track == m_activeTrack)
        forgetActiveTrack();
}

void WaveformWorkArea::forgetActiveTrack()
{
    // Without a main window the command manager must not keep pointing at the lane.
    m_activeTrack = nullptr;
    // Commands return to the main component, or go to no target without a main window.
    setLaneCommandTarget (mainComponent());
}

// Opens the dialog for the time signature in force at the given time. Returns false without a
// time-signature lane, or when the model's index falls outside the lane's markers.
bool WaveformWorkArea::editTimeSignatureAt (double time)
{
    if (m_timeSigTrack == nullptr)
        return false;

    const auto index = m_timeSigTrack->getTimeSignatureModel().GetIndexAt (time);
    if (index < 0 || index >= m_timeSigTrack->getNumMarkers())
        return false;

    auto* marker = &m_timeSigTrack->getMarker (index);
    // The marker is selected on its own, so the dialog edits just that one.
    m_timeSigTrack->clearSelection();
    m_timeSigTrack->selectMarker (marker);
    m_timeSigTrack->editMarkerInDialog ({ marker }, 0);
    return true;
}

//==============================================================================
void WaveformWorkArea::zoomIn()
{
    // Ignored in modes above 1, where the view is hidden.
    if (m_mainViewerDisplaying > 1)
        return;
    const auto total = m_viewArea->totalRange.get().getLength();
    // Shrinks the visible length by a fifth, given as a fraction of the song: 50 s shown of a 200
    // s song gives 50 × 0.8 / 200 = 0.2, or 40 s. An empty song shows the whole.
    m_waveformView->setZoom (total > 0.0 ? m_viewArea->visibleRange.get().getLength() * 0.8 / total : 1.0);
}

void WaveformWorkArea::zoomOut()
{
    if (m_mainViewerDisplaying > 1)
        return;
    const auto total = m_viewArea->totalRange.get().getLength();
    // Grows the visible length by a fifth: 50 s of 200 s gives 0.3. setZoom clamps the fraction to
    // 1.
    m_waveformView->setZoom (total > 0.0 ? m_viewArea->visibleRange.get().getLength() * 1.2 / total : 1.0);
}

void WaveformWorkArea::zoomToFit()
{
    if (m_mainViewerDisplaying <= 1)
        m_waveformView->setZoom (1.0);
}

void WaveformWorkArea::zoomToFitRange (juce::CommandID id, double time)
{
    // The span of the lane's marker under the time. It is empty when the lane is null or has no
    // marker there. An end before the start is raised to the start, which also gives an empty
    // span.
    const auto markerSpan = [time] (MarkerTrack* lane) -> juce::Range<double>
    {
        if (lane == nullptr)
            return {};
        if (auto* marker = lane->findMarkerAtTime (time))
            return { (double) marker->startTime.get(), (double) juce::jmax (marker->startTime.get(), marker->endTime.get()) };
        return {};
    };

    juce::Range<double> span;
    switch (id)
    {
        case zoomToFitLoopCommand:
        {
            const auto loop = m_transport->loopRegion.get();
            span = { (double) loop.getStart(), (double) loop.getEnd() };
            break;
        }
        case zoomToFitNotesCommand:   span = markerSpan (m_notesTrack.get()); break;
        case zoomToFitSectionCommand:
            // The sub-section lane is used only while it is the active lane; every other case uses
            // sections.
            span = markerSpan (m_activeTrack == m_subSectionTrack.get() ? m_subSectionTrack.get() : m_sectionTrack.get());
            break;
        // Other command ids leave the view as it is.
        default: return;
    }

    // An empty span, such as a zero-length loop, changes nothing.
    if (span.isEmpty())
        return;

    // Pads each side by 2.5 % of the span: 40..60 s shows 39.5..60.5 s. The start may go below
    // zero; the end pad is capped at the audio length and the end never falls before the start.
    const auto margin = span.getLength() * 0.025;
    const auto start = span.getStart() - margin;
    const auto end = juce::jmax (span.getEnd() + juce::jmin (margin, m_audio->audioLength.get()), start);
    m_viewArea->SetVisibleRange (nullptr, { start, end });
}

bool WaveformWorkArea::forwardWheelToView (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // False when the view is absent or disabled, so the caller handles the gesture itself; the
    // event is converted to the view's own coordinates.
    if (m_waveformView == nullptr || ! m_waveformView->isEnabled())
        return false;
    m_waveformView->mouseWheelMove (e.getEventRelativeTo (m_waveformView.get()), wheel);
    return true;
}

bool WaveformWorkArea::forwardMagnifyToView (const juce::MouseEvent& e, float scale)
{
    if (m_waveformView == nullptr || ! m_waveformView->isEnabled())
        return false;
    m_waveformView->mouseMagnify (e.getEventRelativeTo (m_waveformView.get()), scale);
    return true;
}

//==============================================================================
void WaveformWorkArea::sectionTimingsChanged (juce::ValueTree& sectionTimings, juce::UndoManager* um)
{
    // A null undo manager from the model falls back to the song's, which
    // onPrimaryAudioSourceChanged sets.
    m_sectionTrack->setMarkerTree (sectionTimings, um != nullptr ? um : m_undoManager);
}

void WaveformWorkArea::subSectionTimingsChanged (juce::ValueTree& subSectionTimings, juce::UndoManager* um)
{
    m_subSectionTrack->setMarkerTree (subSectionTimings, um != nullptr ? um : m_undoManager);
}

void WaveformWorkArea::chordsChanged (juce::ValueTree& chordsTree, juce::UndoManager* um)
{
    m_chordTrack->setMarkerTree (chordsTree, um != nullptr ? um : m_undoManager);
}

void WaveformWorkArea::notesChanged (juce::ValueTree& markersTree, juce::UndoManager* um)
{
    m_notesTrack->setMarkerTree (markersTree, um != nullptr ? um : m_undoManager);
    resized(); // the new song's notes may need another height
}

void WaveformWorkArea::lyricsReplaced (LyricDataModel&, juce::ValueTree& lyricTree, juce::UndoManager* um)
{
    m_lyricTrack->setMarkerTree (lyricTree, um != nullptr ? um : m_undoManager);
}

void WaveformWorkArea::onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource>, double, bool,
                                                    AudioFileLoader::CallbackStatus)
{
    // Reset first, so a missing or shutting-down application leaves no undo manager from the
    // previous song.
    m_undoManager = nullptr;
    if (auto* app = TheApp::getApp(); app != nullptr && ! app->m_shuttingDown && app->m_songDocument != nullptr)
        m_undoManager = &app->m_songDocument->m_undoManager;
    // A grid being edited belonged to the song before.
    m_barTrack->leaveFixedBpmEditing();
    m_barTrack->m_undoManager = m_undoManager;

    // Reference lanes belong to the previous song: each is detached and dropped, then the layout
    // closes the gap.
    for (auto& track : m_referenceTracks)
        detachLane (*track);
    m_referenceHeaders.clear();
    m_referenceTracks.clear();
    resized();
}

//==============================================================================
void WaveformWorkArea::paint (juce::Graphics& g)
{
    // Paints only the surface that children do not cover. That is the header column, a 3-pixel
    // strip at the top and bottom, a 1-pixel side border and a 2-pixel frame around the scrollbar.
    // The jmin and jmax calls keep tiny sizes from giving negative rectangles.
    g.setColour (findColour (AppLookAndFeel::surface1ColourId));
    g.fillRect (m_headerColumnArea);
    const auto w = getWidth(), h = getHeight();
    g.fillRect (0, 0, w, juce::jmin (3, h));
    g.fillRect (0, juce::jmax (0, h - 3), w, juce::jmin (3, h));
    g.fillRect (0, 0, 1, h);
    g.fillRect (w - 1, 0, 1, h);
    g.fillRect (m_scrollbar->getBounds().expanded (2));
}

void WaveformWorkArea::resized()
{
    // Inside a 1-pixel border, the header column takes headerColumnWidth, or the full width when
    // that is narrower; the lanes column gets the rest.
    const auto inner = juce::Rectangle<int> (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
    const auto hw = juce::jmin (headerColumnWidth, inner.getWidth());
    m_headerColumnArea = inner.withWidth (hw);
    auto headers = m_headerColumnArea;
    auto lanes = inner.withTrimmedLeft (hw);

    // The overlay covers every lane and the view, but not the scrollbar strip.
    m_overlay->setBounds (lanes.withTrimmedBottom (juce::jmin (scrollbarStripHeight, lanes.getHeight())));

    // Cuts a strip of the same height from the top of both columns, so each header lines up with
    // its lane. A null lane or header still uses up its height.
    const auto place = [&headers, &lanes] (juce::Component* lane, juce::Component* header, int height)
    {
        const auto laneStrip = lanes.removeFromTop (height);
        const auto headerStrip = headers.removeFromTop (height);
        if (lane != nullptr)
            lane->setBounds (laneStrip);
        if (header != nullptr)
            header->setBounds (headerStrip);
    };

    // The bar lane is always placed, at the top.
    place (m_barTrack.get(), m_barHeader.get(), scaled (barLaneHeight));

    const auto placeIfShown = [&] (juce::Component* lane, juce::Component* header, int height)
    {
        // Hidden lanes take no space; setTrackVisible has hidden their headers as well.
        if (lane != nullptr && lane->isVisible())
            place (lane, header, height);
    };

    placeIfShown (m_timeSigTrack.get(), m_timeSigHeader.get(), scaled (timeSigLaneHeight));
    placeIfShown (m_sectionTrack.get(), m_sectionHeader.get(), scaled (sectionLaneHeight));
    placeIfShown (m_subSectionTrack.get(), m_subSectionHeader.get(), scaled (subSectionLaneHeight));
    placeIfShown (m_chordTrack.get(), m_chordHeader.get(), scaled (chordLaneHeight));
    // The notes lane grows with its number of text lines.
    placeIfShown (m_notesTrack.get(), m_notesHeader.get(), NotesMarkerTrack::getTrackHeight (m_notesTrack->getMarkersTree()));
    placeIfShown (m_lyricTrack.get(), m_lyricHeader.get(), scaled (lyricLaneHeight));

    // Reference lanes follow in the order they were added, each at the same scaled height, even
    // when a holder has no lane.
    for (size_t i = 0; i < m_referenceTracks.size(); ++i)
        place (m_referenceTracks[i]->getTrack(), m_referenceHeaders[i].get(), scaled (referenceLaneHeight));

    // Taken from the bottom of what is left and inset by 2 pixels on every side.
    const auto strip = lanes.removeFromBottom (juce::jmin (scrollbarStripHeight, lanes.getHeight()));
    m_scrollbar->setBounds (strip.getX() + 2, strip.getY() + 2, juce::jmax (0, strip.getWidth() - 4),
                            juce::jmax (0, strip.getHeight() - 4));

    // Whatever height remains goes to the audio header and the view.
    m_audioHeader->setBounds (headers);
    m_waveformView->setBounds (lanes);
}

void WaveformWorkArea::lookAndFeelChanged()
{
    repaint();
}

//==============================================================================
bool WaveformWorkArea::isInView (const juce::MouseEvent& e) const
{
    // False while the view is hidden, so presses then never move the playhead or start view
    // actions.
    if (! m_waveformView->isVisible())
        return false;
    const auto p = e.getEventRelativeTo (m_waveformView.get()).getPosition();
    return m_waveformView->getLocalBounds().contains (p);
}

double WaveformWorkArea::timeAt (const juce::MouseEvent& e) const
{
    // Maps the mouse x across the overlay onto the visible range: 0..10 s over 500 pixels puts x
    // 250 at 5 s. x is truncated to whole pixels, and a zero-width overlay gives 0.
    const auto width = m_overlay->getWidth();
    if (width < 1)
        return 0.0;
    const auto x = (int) e.getEventRelativeTo (m_overlay.get()).position.x;
    const auto visible = m_viewArea->visibleRange.get();
    return x * visible.getLength() / width + visible.getStart();
}

void WaveformWorkArea::movePlayhead (double time)
{
    // Times before zero are clamped to zero.
    m_transport->SetPlayheadTime (false, juce::jmax (0.0, time));
}

bool WaveformWorkArea::onlyLeftButton (const juce::ModifierKeys& mods) const
{
    // Shift still counts as a plain press; Ctrl and Command presses are left to other gestures.
    return mods.isLeftButtonDown() && ! mods.isCtrlDown() && ! mods.isCommandDown();
}

float WaveformWorkArea::snapTime (double time) const
{
    // Snaps with the global snap setting; the result is narrowed to float.
    return m_beats->Snap ((int) SnappingValue::UseSetting, time, 0.0);
}

// Dragging right moves the view back in time. With a saved start of 10 s, 20 s visible, a width of
// 400, a press at 100 and the mouse at 200: 10 + (−100) × 20 / 400 = 5 s. A width of zero or less
// keeps the saved start.
double WaveformWorkArea::scrollDragStart (double savedStart, double visibleLength, int pressX, int mouseX, int width) noexcept
{
    if (width <= 0)
        return savedStart;
    return savedStart + (double) (pressX - mouseX) * visibleLength / width;
}

void WaveformWorkArea::clearOtherSelections (MarkerTrack* except)
{
    // Lanes are cleared through getMarkerTracks, so marker reference lanes are included and other
    // lane types are not.
    for (auto* lane : getMarkerTracks())
        if (lane != except)
            lane->deselectAll();
}

void WaveformWorkArea::mouseMove (const juce::MouseEvent& e)
{
    const auto& mods = e.mods;
    // The scroll chord or the middle button shows the hand wherever the mouse is.
    if (mods.isMiddleButtonDown() || isShiftCtrl (mods))
    {
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        return;
    }

    // No handle can be hovered in the header column or while the view is hidden.
    if (! m_waveformView->isVisible() || e.getEventRelativeTo (m_waveformView.get()).x < 0)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }

    const auto inOverlay = e.getEventRelativeTo (m_overlay.get());
    // Handles are hit only while looping, and only below half the bar lane's height and inside the
    // overlay.
    const auto top = (int) ((float) m_barTrack->getHeight() * 0.5f + 1.0f);
    if (! m_transport->isLooping.get() || ! (inOverlay.y > top) || ! (inOverlay.y < m_overlay->getHeight()))
    {
        m_hoveredLoopHandle = nullptr;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }

    const auto x = juce::roundToInt (inOverlay.position.x);
    const auto visible = m_viewArea->visibleRange.get();
    const auto width = m_overlay->getWidth();
    const auto inner = m_transport->loopInnerRegion.get();
    const auto outer = m_transport->loopRegion.get();
    auto& loop = m_barTrack->m_loopMarker;

    // Inner boundaries are checked before outer ones, so the inner handle wins where two meet on
    // screen.
    const std::pair<float, BaseMarker*> boundaries[] = { { inner.getStart(), &loop.m_innerStart },
                                                         { inner.getEnd(), &loop.m_innerEnd },
                                                         { outer.getStart(), &loop.m_loopStart },
                                                         { outer.getEnd(), &loop.m_loopEnd } };
    m_hoveredLoopHandle = nullptr;
    // A zero-length visible range would divide by zero, so then nothing is hovered.
    if (visible.getLength() > 0.0)
    {
        for (const auto& [time, handle] : boundaries)
        {
            // Each boundary maps to a pixel and is hit within 2 pixels of it. A boundary at 4 s,
            // with 0..10 s shown over 500 pixels, lies at 200, so x 198..202 hits it.
            const auto pos = juce::roundToInt ((time - visible.getStart()) * width / visible.getLength());
            if (std::abs (pos - x) <= 2)
            {
                m_hoveredLoopHandle = handle;
                break;
            }
        }
    }

    setMouseCursor (m_hoveredLoopHandle != nullptr ? juce::MouseCursor::LeftRightResizeCursor
                                                   : juce::MouseCursor::NormalCursor);
}

void WaveformWorkArea::mouseDown (const juce::MouseEvent& e)
{
    // Set per press; mouseDrag moves the playhead only for presses that began in the view.
    m_mouseDownInView = isInView (e);
    const auto& mods = e.mods;

    // The lane pressed last keeps its selection and takes the lane commands; every other lane drops
    // its selection. A press on a marker is a press on its lane.
    auto* pressedLane = laneHolding (e.eventComponent);
    if (pressedLane != nullptr && pressedLane != m_activeTrack)
    {
        m_activeTrack = pressedLane;
        setLaneCommandTarget (pressedLane);
        // A lane that is not a marker track casts to null, and then every marker lane loses its
        // selection.
        clearOtherSelections (dynamic_cast<MarkerTrack*> (pressedLane));
    }
    else if (pressedLane == nullptr && m_activeTrack != nullptr)
    {
        forgetActiveTrack();
        clearOtherSelections (nullptr);
    }

    // Each such press suspends playhead following once; mouseUp undoes it with the same test and
    // never drops below zero.
    if (mods.isAnyMouseButtonDown() || mods.isCtrlDown())
        ++m_viewArea->m_followSuspendCount;

    const auto x = e.getEventRelativeTo (this).x;
    const auto viewBounds = m_waveformView->getBounds();
    // A scroll drag needs the left button held together with either the Shift+Ctrl chord or the
    // middle button, with x inside the view's horizontal span. The range is saved so the drag
    // offsets from it.
    if (x >= viewBounds.getX() && x <= viewBounds.getRight() && mods.isLeftButtonDown() && ! m_scrollDragging
        && (isShiftCtrl (mods) || mods.isMiddleButtonDown()))
    {
        m_savedVisibleRange = m_viewArea->visibleRange.get();
        m_scrollDragging = true;
        return;
    }

    // Ctrl presses and presses outside the view stop here.
    if (mods.isCtrlDown() || ! m_mouseDownInView)
        return;

    // A selection already running in the view takes precedence over a hovered loop handle.
    if (m_hoveredLoopHandle != nullptr)
    {
        if (m_waveformView->m_selecting)
            m_hoveredLoopHandle = nullptr;
        else
        {
            m_barTrack->m_loopMarker.markerPressed (*m_hoveredLoopHandle, e);
            return;
        }
    }

    const auto snapping = (int) m_beats->GetSnapping();
    const auto inView = e.getEventRelativeTo (m_waveformView.get()).getPosition();
    const auto w = m_waveformView->getWidth(), h = m_waveformView->getHeight();
    // The lower quarter starts at 3/4 of the height: in a view 400 high it spans y 300..399.
    const auto inLowerQuarter = juce::Rectangle<int> (0, juce::jmin (h, 3 * h / 4), w, h - juce::jmin (h, 3 * h / 4)).contains (inView);
    // In the lower quarter, without the scroll chord or middle button, any snapping value other
    // than 0 snaps. Elsewhere a value of 1 also turns snapping off.
    auto snap = inLowerQuarter && ! isShiftCtrl (mods) && ! mods.isMiddleButtonDown() ? snapping != 0
                                                                                       : snapping != 0 && snapping != 1;
    // Never snaps while playing.
    if (m_transport->playState.get() == TransportModel::PlayState::Playing)
        snap = false;

    // Without a source there is no playhead to move.
    if (onlyLeftButton (mods) && m_transport->playState.get() != TransportModel::PlayState::NoSource)
    {
        const auto t = timeAt (e);
        movePlayhead (snap ? snapTime (t) : t);
    }
}

void WaveformWorkArea::mouseDrag (const juce::MouseEvent& e)
{
    const auto& mods = e.mods;
    // Each scroll-drag step is computed from the range saved at the press, so rounding errors do
    // not build up.
    if (m_scrollDragging)
    {
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        const auto pressX = juce::roundToInt (e.getEventRelativeTo (this).getMouseDownPosition().x);
        m_viewArea->SetVisibleStart (scrollDragStart (m_savedVisibleRange.getStart(), m_savedVisibleRange.getLength(), pressX,
                                                      e.getEventRelativeTo (this).x, getWidth()));
        return;
    }

    // Ctrl drags and drags outside the view do nothing here.
    if (mods.isCtrlDown() || ! isInView (e))
        return;

    if (m_hoveredLoopHandle != nullptr)
    {
        // The third argument is false while Shift is held.
        m_barTrack->m_loopMarker.markerDragged (*m_hoveredLoopHandle, e, ! mods.isShiftDown());
        return;
    }

    // A drag that began in the view, and that the view has not turned into a selection, keeps
    // moving the playhead.
    if (m_mouseDownInView && ! m_waveformView->m_selecting)
    {
        const auto inZone = WaveformView::isInSelectionZone (
            { m_waveformView->getWidth(), m_waveformView->getHeight() }, e.getEventRelativeTo (m_waveformView.get()));
        // Snaps unless Shift is held or the song is playing. It then needs the selection zone, or
        // a snapping setting other than Auto.
        const auto snap = ! mods.isShiftDown() && m_transport->playState.get() != TransportModel::PlayState::Playing
                          && (inZone || m_beats->GetSnapping() != SnappingValue::Auto);

        if (onlyLeftButton (mods) && m_transport->playState.get() != TransportModel::PlayState::NoSource)
        {
            const auto t = timeAt (e);
            movePlayhead (snap ? snapTime (t) : t);
        }
    }
}

void WaveformWorkArea::mouseUp (const juce::MouseEvent& e)
{
    const auto& mods = e.mods;
    m_mouseDownInView = false;
    // Uses the same test as mouseDown's increment and never lets the count drop below zero.
    if ((mods.isAnyMouseButtonDown() || mods.isCtrlDown()) && m_viewArea->m_followSuspendCount > 0)
        --m_viewArea->m_followSuspendCount;

    if (m_scrollDragging)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        m_scrollDragging = false;
    }
    else if (! mods.isCtrlDown() && isInView (e) && m_hoveredLoopHandle != nullptr && mods.isLeftButtonDown())
    {
        m_barTrack->m_loopMarker.markerDragged (*m_hoveredLoopHandle, e, ! mods.isShiftDown());
    }

    if (mods.isLeftButtonDown())
    {
        // With move-on-release set, a plain left release moves the playhead to the unsnapped time
        // under the mouse.
        if (m_transport->GetMoveOnRelease() && onlyLeftButton (mods)
            && m_transport->playState.get() != TransportModel::PlayState::NoSource)
            movePlayhead (timeAt (e));

        // The hovered handle is cleared after each left release; mouseMove finds it again.
        m_hoveredLoopHandle = nullptr;
    }
}

// Walks up from the pressed component to this work area. The nearest lane ancestor wins, so a
// press on a marker counts as a press on its lane; null when there is none below this.
TrackBaseComponent* WaveformWorkArea::laneHolding (juce::Component* c) const
{
    for (; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* lane = dynamic_cast<TrackBaseComponent*> (c))
            return lane;

    return nullptr;
}

void WaveformWorkArea::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // Wheel events over the headers and the margins stop here; lanes and the view handle their own.
}

bool WaveformWorkArea::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only a plain Escape is handled: it clears every marker lane's selection, the active lane's
    // too. Other keys pass on.
    if (key.getKeyCode() == escapeKeyCode && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown()
        && ! mods.isCommandDown())
    {
        clearOtherSelections (nullptr);
        return true;
    }
    return false;
}

//==============================================================================
namespace
{
juce::ApplicationCommandManager* commandManager()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? &app->m_commandManager : nullptr;
}

/** Command items show the command's own name, key, state and tick; without an application there are none. */
void addCommandItems (juce::PopupMenu& menu, std::initializer_list<juce::CommandID> ids)
{
    if (auto* commands = commandManager())
        for (auto id : ids)
            menu.addCommandItem (commands, id);
}

void invokeLater (juce::CommandID id)
{
    // Invoked asynchronously, so the command runs after the popup menu has closed.
    if (auto* commands = commandManager())
        commands->invoke (juce::ApplicationCommandTarget::InvocationInfo (id), true);
}

void addCommonItems (juce::PopupMenu& menu)
{
    // These ids are the work area's own and are handled in each header's result callback.
    menu.addItem (WaveformWorkArea::editLabelSetItem, "Edit Label-Color Scheme...");
    menu.addItem (WaveformWorkArea::refreshColoursItem, "Refresh Colors for track");
    menu.addItem (WaveformWorkArea::refreshAllColoursItem, "Refresh Colors for ALL tracks");
    menu.addSeparator();
    menu.addItem (WaveformWorkArea::deleteAllMarkersItem, "Delete all markers");
    menu.addItem (WaveformWorkArea::hideTrackItem, "Hide track");
}

ChordsDataModel* chordsModel (ChordsDataModel* fallback)
{
    auto* app = TheApp::getApp();
    // Looked up by name in the application's registry; the given pointer is used only without an
    // application.
    return app != nullptr ? app->m_models.Get<ChordsDataModel> ("Chords") : fallback;
}

namespace ids = MainCommandIDs;
} // namespace

void WaveformWorkArea::setupTrackHeaders()
{
    // The bar header's menu holds command items only, which run themselves, so it needs no result
    // callback.
    if (m_barHeader != nullptr)
        m_barHeader->onPopupMenu = [] (juce::PopupMenu& menu)
        {
            addCommandItems (menu, { ids::halveBpm, ids::doubleBpm, ids::shiftBeatsLeft, ids::shiftBeatsRight });
            menu.addSeparator();
            addCommandItems (menu, { ids::modifyBarsInLoop });
            menu.addSeparator();
            addCommandItems (menu, { ids::editBarTimes, ids::editAsFixedBpm });
        };

    struct MarkerHeader
    {
        TrackHeader* header;
        juce::CommandID hideCommand;
        const char* tidyText; // null: the lane has no tidy-up item
    };

    // Each marker header's hide command and tidy-up text; the time-signature lane has no tidy
    // item.
    const MarkerHeader markerHeaders[] = {
        { m_timeSigHeader.get(), ids::timeSigTrack, nullptr },
        { m_sectionHeader.get(), ids::sectionTrack, "Tidy up Sections to bars" },
        { m_subSectionHeader.get(), ids::subSectionTrack, "Tidy up Sub-sections to bars" },
        { m_chordHeader.get(), ids::chordTrack, "Tidy up chords to Snap setting" },
        { m_notesHeader.get(), ids::noteTrack, "Tidy up Notes to Snap setting" },
        { m_lyricHeader.get(), ids::lyricTrack, "Tidy up Lyrics to Snap setting" },
    };

    for (const auto& entry : markerHeaders)
    {
        auto* header = entry.header;
        if (header == nullptr)
            continue;

        const bool isChords = header == m_chordHeader.get();
        const juce::String tidyText (entry.tidyText != nullptr ? entry.tidyText : "");

        // Built each time the menu opens, so the notation ticks show the current format.
        header->onPopupMenu = [this, isChords, tidyText] (juce::PopupMenu& menu)
        {
            if (isChords)
            {
                const auto format = chordsModel (m_chordsModel) != nullptr ? chordsModel (m_chordsModel)->GetChordNotationFormat() : 0;
                // Ticks follow the stored format: 0 Normal, 1 Nashville, 2 Roman.
                menu.addItem (normalNotationItem, "Normal Notation", true, format == 0);
                menu.addItem (romanNotationItem, "Roman Notation", true, format == 2);
                menu.addItem (nashvilleNotationItem, "Nashville Notation", true, format == 1);
                menu.addSeparator();
                menu.addItem (tidyUpItem, tidyText);
                menu.addItem (simplifyChordsItem, "Simplify Chords...");
                menu.addSeparator();
                addCommandItems (menu, { ids::clickPlaysChords, ids::autoPlayChords });
                menu.addSeparator();
            }
            else if (tidyText.isNotEmpty())
            {
                menu.addItem (tidyUpItem, tidyText);
                menu.addSeparator();
            }

            addCommonItems (menu);
        };

        // Captures the header, not the lane, and reads the lane when the result arrives.
        header->onPopupMenuResult = [this, header, isChords, hasTidy = tidyText.isNotEmpty(),
                                     hideCommand = entry.hideCommand] (int result)
        {
            auto* lane = dynamic_cast<MarkerTrack*> (header->getLane());

            switch (result)
            {
                case deleteAllMarkersItem:
                    if (lane != nullptr)
                        lane->deleteAllMarkers();
                    break;

                case hideTrackItem:
                    invokeLater (hideCommand);
                    break;

                case tidyUpItem:
                    // The tidy item appears only when the text is non-empty, and this check tests
                    // the same condition.
                    if (hasTidy && lane != nullptr)
                        tidyUpLane (*lane);
                    break;

                case simplifyChordsItem:
                    if (isChords)
                        invokeLater (ids::simplifyChordsOptions);
                    break;

                case normalNotationItem:
                case nashvilleNotationItem:
                case romanNotationItem:
                    if (isChords)
                        if (auto* chords = chordsModel (m_chordsModel))
                            chords->SetChordNotationFormat (result - normalNotationItem);
                    break;

                case refreshColoursItem:
                    header->refreshTrackColours();
                    break;

                case editLabelSetItem:
                    header->editLabelSet();
                    break;

                case refreshAllColoursItem:
                    refreshAllTrackColours();
                    break;

                default:
                    break; // dismissed, or a command item that ran by itself
            }
        };
    }

    if (m_audioHeader != nullptr)
    {
        m_audioHeader->onPopupMenu = [] (juce::PopupMenu& menu)
        {
            menu.addItem (editLabelSetItem, "Edit Label-Color Scheme...");
            menu.addSeparator();
            addCommandItems (menu, { ids::showStereoAsMono, ids::showColourBackground });
            menu.addSeparator();
            addCommandItems (menu, { ids::resetTrackHeights, ids::resetTrackOrdering });
        };

        // The audio header's only item of its own is the label scheme; its other items are
        // commands.
        m_audioHeader->onPopupMenuResult = [header = m_audioHeader.get()] (int result)
        {
            if (result == editLabelSetItem)
                header->editLabelSet();
        };
    }
}

int WaveformWorkArea::resolveTidySnapMode (int laneSetting, int laneDefault, int barsSetting) noexcept
{
    // Auto resolves to the lane's default, and then UseSetting resolves to the bars setting. A
    // lane on Auto whose default is UseSetting therefore ends up with the bars mode.
    auto mode = laneSetting == (int) SnappingValue::Auto ? laneDefault : laneSetting;
    return mode == (int) SnappingValue::UseSetting ? barsSetting : mode;
}

void WaveformWorkArea::tidyUpLane (MarkerTrack& lane)
{
    // Every marker is selected before tidying.
    for (int i = 0; i < lane.getNumMarkers(); ++i)
        lane.selectMarker (&lane.getMarker (i));

    auto* bars = m_beats;
    if (auto* app = TheApp::getApp())
        bars = app->m_models.Get<BeatsDataModel> ("Bars");

    // A lane without its own snapping uses the bars model's.
    const auto* snapping = lane.getSnapping() != nullptr ? lane.getSnapping() : static_cast<SnappingInterface*> (bars);
    const auto mode = resolveTidySnapMode ((int) snapping->GetSnapping(), lane.getDefaultSnapMode(), (int) bars->GetSnapping());
    lane.tidyUpTimings (mode, true);
}

void WaveformWorkArea::refreshAllTrackColours()
{
    // The bar header is not included; the audio header is.
    for (auto* header : { m_timeSigHeader.get(), m_sectionHeader.get(), m_subSectionHeader.get(), m_chordHeader.get(),
                          m_notesHeader.get(), m_lyricHeader.get(), static_cast<TrackHeader*> (m_audioHeader.get()) })
        if (header != nullptr)
            header->refreshTrackColours();
}
