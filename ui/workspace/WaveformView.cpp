/*
 * Draws the song, or its stems as stacked bands, from the shown waveform display through a cache
 * of pre-rendered tiles, and turns mouse input into scrolling, zooming and loop selection. It
 * listens to the view area, transport, thumbnails, beats, audio, stems and, when present, the
 * player. Changes that alter the drawn pixels call markTilesForRerender; the others only repaint.
 * paint hands the wave area to paintTiles, which fetches the visible tiles, renders the unrendered
 * ones and blits them. A press in the lower quarter, or with Shift, starts a snapped selection;
 * releasing it over the size thresholds makes it the loop.
 */
#include "ui/workspace/WaveformView.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "document/SongDocument.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/tracks/BarLineDrawer.h"

#include <cmath>

namespace
{
using Mods = juce::ModifierKeys;

// The selection must be wider than this many pixels, and longer than minLoopSeconds, to make a loop.
constexpr int minLoopPixels = 29;
constexpr double minLoopSeconds = 0.01;
// Height of the strip at the top that is filled with plain background while stems are playing.
constexpr int stemStripHeight = 15;

// Shift+Ctrl without Alt is the hand-drag gesture: it shows the hand cursor and never starts a
// selection.
bool isShiftCtrl (const Mods& m) { return m.isShiftDown() && m.isCtrlDown() && ! m.isAltDown(); }

// Gives an invalid tree when there is no app or no settings; callers check isValid before writing.
juce::ValueTree appSettingsTree()
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_settings != nullptr ? app->m_settings->m_appSettings : juce::ValueTree();
}

// Counts as closed while the app is shutting down, so the drop hint can show then.
bool isSongDocumentOpen()
{
    auto* app = TheApp::getApp();
    return app != nullptr && app->m_songDocument != nullptr && ! app->m_shuttingDown;
}

// The alpha is on the 0–255 scale, so 13 lays a faint wash of c over the background.
juce::Colour over (juce::Colour background, juce::Colour c, int alpha)
{
    return background.overlaidWith (c.withAlpha ((juce::uint8) alpha));
}
} // namespace

//==============================================================================
WaveformView::WaveformView (ViewAreaDataModel& viewArea, TransportModel& transport, AudioThumbnailDataModel& thumbnails,
                            BeatsDataModel& beats, AudioDataModel& audio, StemsDataModel& stems)
    : m_tileCache (viewArea),
      m_viewArea (viewArea),
      m_transport (transport),
      m_thumbnails (thumbnails),
      m_beats (beats),
      m_audio (audio),
      m_stems (stems)
{
    setName ("WaveformView");
    setOpaque (true);
    setWantsKeyboardFocus (true);

    // These listeners are removed in the destructor in reverse order.
    m_viewArea.addListener (this);
    m_transport.addListener (this);
    m_thumbnails.addListener (this);
    m_beats.addListener (this);
    m_audio.addListener (this);
    m_stems.addListener (this);

    // Without a player, m_player stays null and the stems flag keeps its default.
    if (auto* app = TheApp::getApp(); app != nullptr && app->m_player != nullptr)
    {
        m_player = app->m_player.get();
        m_player->addListener (this);
        m_playsStems = m_player->isUsingStems();
    }

    m_dragCursor = makeDragCursor();
    m_appSettings = appSettingsTree();

    // A negative length counts as 0. The model's total range is written only when it differs.
    const auto length = juce::jmax (m_audio.audioLength.get(), 0.0);
    if (m_viewArea.totalRange.get() != juce::Range<double> (0.0, length))
        m_viewArea.totalRange = juce::Range<double> (0.0, length);
    m_totalRange = { 0.0, length };
    const auto visible = m_viewArea.visibleRange.get();
    // Zoom fraction is the visible share of the song: 30 s shown of a 120 s song gives 0.25. A
    // song of 0.01 s or less, or an empty view, counts as fully zoomed out (1.0).
    m_zoomFraction = length > 0.01 && ! visible.isEmpty() ? visible.getLength() / length : 1.0;

    // A view made after the song loaded shows what is there already.
    watchDisplay (m_songDisplay, m_thumbnails.m_largeThumbnail.get());
    watchDisplay (m_stemsDisplay, m_thumbnails.m_stemsThumbnail.get());
    // Without a loaded source nothing is shown, so paint reports loading until a display is
    // chosen.
    if (m_player != nullptr && m_player->hasSongSource())
        m_shownDisplay = m_playsStems ? m_stemsDisplay : m_songDisplay;

    updateWaveformColours();
}

WaveformView::~WaveformView()
{
    // Removes itself from the player only if the app still holds that same player object.
    if (m_player != nullptr)
        if (auto* app = TheApp::getApp(); app != nullptr && app->m_player.get() == m_player)
            m_player->removeListener (this);

    m_stems.removeListener (this);
    m_audio.removeListener (this);
    m_beats.removeListener (this);
    m_thumbnails.removeListener (this);
    m_transport.removeListener (this);
    m_viewArea.removeListener (this);

    // Passing null detaches this view as a change listener from both displays.
    watchDisplay (m_songDisplay, nullptr);
    watchDisplay (m_stemsDisplay, nullptr);

    // The gauges are held by shared pointers, so they are unparented here rather than left with
    // this view as their parent.
    for (auto& [name, gauge] : m_gauges)
        removeChildComponent (gauge.get());
}

void WaveformView::setBarLineDrawer (std::unique_ptr<BarLineDrawer> drawer)
{
    m_barLineDrawer = std::move (drawer);
    repaint();
}

void WaveformView::setStemBands (std::vector<StemBand> bands)
{
    // New bands can change the stem rows and their colours; updateWaveformColours also repaints.
    m_stemBands = std::move (bands);
    markTilesForRerender();
    updateWaveformColours();
}

void WaveformView::setShowsStemsViewer (bool stemsViewer)
{
    if (stemsViewer == m_showsStemsViewer)
        return;

    m_showsStemsViewer = stemsViewer;
    markTilesForRerender();
    repaint();
}

//==============================================================================
void WaveformView::setStemsAsMono (bool asMono)
{
    // An unchanged value skips the settings write and the tile re-render.
    if (asMono == m_stemsAsMono)
        return;

    m_stemsAsMono = asMono;
    if (m_appSettings.isValid())
        m_appSettings.setProperty (IDs::StemsAsMono, asMono, nullptr);

    markTilesForRerender();
    repaint();
}

void WaveformView::setStemsColorBg (bool colourBackground)
{
    if (colourBackground == m_stemsColorBg)
        return;

    m_stemsColorBg = colourBackground;
    if (m_appSettings.isValid())
        m_appSettings.setProperty (IDs::StemsColorBg, colourBackground, nullptr);

    markTilesForRerender();
    repaint();
}

// Builds one (upper, lower) gradient pair per stem band while stems play, otherwise a single pair
// from the look-and-feel. renderStems looks the pairs up by band position; renderTile uses only
// the first pair.
void WaveformView::updateWaveformColours()
{
    m_waveformColours.clear();

    if (m_playsStems && ! m_stemBands.empty())
    {
        for (const auto& band : m_stemBands)
            m_waveformColours.emplace_back (band.colour.darker (0.3f).withRotatedHue (-0.1f),
                                            band.colour.brighter (0.3f).withRotatedHue (0.1f));
    }
    else
    {
        const auto c = colour (AppLookAndFeel::audioWaveformColourId);
        m_waveformColours.emplace_back (c.darker (0.3f).withRotatedHue (-0.08f), c.brighter (0.3f).withRotatedHue (0.08f));
    }

    markTilesForRerender();
    repaint();
}

//==============================================================================
void WaveformView::watchDisplay (std::shared_ptr<WaveformDisplay>& slot, std::shared_ptr<WaveformDisplay> display)
{
    // Moves the change-listener registration from the old display to the new one; either may be
    // null.
    if (slot != nullptr)
        slot->removeChangeListener (this);
    slot = std::move (display);
    if (slot != nullptr)
        slot->addChangeListener (this);
}

void WaveformView::showDisplay (std::shared_ptr<WaveformDisplay> display)
{
    m_shownDisplay = std::move (display);
    markTilesForRerender();
    repaint();
}

void WaveformView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The song and stems displays are both watched, but only changes to the one shown cause a
    // re-render.
    if (m_shownDisplay != nullptr && source == m_shownDisplay.get())
    {
        markTilesForRerender();
        repaint();
    }
}

void WaveformView::largeThumbnailChanged (std::shared_ptr<WaveformDisplay> display)
{
    // While the old song display is shown, it is dropped first, so paint reports loading. The new
    // display is watched but not shown here.
    if (m_shownDisplay != nullptr && m_shownDisplay == m_songDisplay)
        showDisplay (nullptr);

    watchDisplay (m_songDisplay, std::move (display));
}

void WaveformView::stemsThumbnailChanged (std::shared_ptr<WaveformDisplay> display)
{
    // Decided before the slot is replaced, because the comparison needs the old stems display.
    const auto show = m_playsStems || (m_shownDisplay != nullptr && m_shownDisplay == m_stemsDisplay);
    watchDisplay (m_stemsDisplay, std::move (display));

    if (show)
        m_shownDisplay = m_stemsDisplay;

    markTilesForRerender();
    repaint();
}

void WaveformView::playbackSourceChanged (std::shared_ptr<juce::PositionableAudioSource>, bool usesStems)
{
    m_playsStems = usesStems;
    // Switching between the song and the stems also changes the gradient colours.
    showDisplay (usesStems ? m_stemsDisplay : m_songDisplay);
    updateWaveformColours();
}

void WaveformView::onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource>, double lengthSeconds,
                                                bool, AudioFileLoader::CallbackStatus)
{
    setSongLength (lengthSeconds);
}

void WaveformView::setSongLength (double length)
{
    const juce::Range<double> total (0.0, juce::jmax (length, 0.0));
    if (total != m_totalRange)
    {
        m_totalRange = total;
        markTilesForRerender();
    }

    const auto viewTotal = m_viewArea.totalRange.get().getLength();
    // The zoom fraction is measured against the view area's total range, not m_totalRange.
    m_zoomFraction = length > 0.01 && viewTotal > 0.0 ? m_viewArea.visibleRange.get().getLength() / viewTotal : 1.0;
    repaint();
}

void WaveformView::onStemMuteChanged (int, bool)
{
    markTilesForRerender();
    repaint();
}

void WaveformView::onStemIgnoreChanged (int, bool ignored)
{
    // A stem put back into the mix was read again: the stems display no longer matches its samples.
    if (ignored || ! m_playsStems)
        return;

    if (m_shownDisplay != m_stemsDisplay)
        m_shownDisplay = m_stemsDisplay;
    if (m_stemsDisplay != nullptr)
        m_stemsDisplay->setMinMaxSupplier (nullptr);

    markTilesForRerender();
    repaint();
}

//==============================================================================
void WaveformView::visibleRangeChanged (juce::Range<double> range)
{
    // Only a change in visible length, that is a zoom, re-renders the tiles. Tiles sit at
    // whole-song pixels, so plain scrolling reuses them.
    if (std::abs (range.getLength() - m_visibleLength) >= 1e-5)
    {
        m_visibleLength = range.getLength();
        markTilesForRerender();
    }

    const auto total = m_viewArea.totalRange.get().getLength();
    m_zoomFraction = total > 0.0 ? range.getLength() / total : 1.0;
    repaint();
}

void WaveformView::playheadTimeChanged (double time)
{
    // Following stays off while any code holds the follow suspension count above zero.
    if (m_viewArea.m_followSuspendCount == 0)
        m_viewArea.FollowPlayhead (true, time);
}

void WaveformView::playStateChanged (TransportModel::PlayState state)
{
    // Re-centres on the playhead as playback starts, even if following was suspended.
    if (state == TransportModel::PlayState::Playing)
        m_viewArea.FollowPlayhead (true, m_transport.playheadTime.get());
}

//==============================================================================
void WaveformView::setZoom (double fraction)
{
    const auto songLength = m_audio.audioLength.get();
    if (songLength <= 0.0)
        return;

    // The zoom runs from 0.1% of the song to the whole song; the new view is never shorter than
    // 0.01 s.
    fraction = juce::jlimit (0.001, 1.0, fraction);
    m_zoomFraction = fraction;
    const auto newLength = juce::jmax (songLength * fraction, 0.01);

    const auto visible = m_viewArea.visibleRange.get();
    const auto s = visible.getStart(), e = visible.getEnd(), length = e - s;
    double reference = 0.0;

    // The reference point stays fixed on screen while the view scales around it. An unknown
    // setting uses time 0.
    switch (m_viewArea.zoomRefPoint.get())
    {
        case ViewAreaDataModel::ZoomRefPoint::Playhead: reference = m_transport.playheadTime.get(); break;
        case ViewAreaDataModel::ZoomRefPoint::ViewStart: reference = s; break;
        case ViewAreaDataModel::ZoomRefPoint::ViewCentre: reference = length > 0.0 ? s + length / 2.0 : 0.0; break;
        case ViewAreaDataModel::ZoomRefPoint::Mouse:
            // Mouse: the time under the last pointer x, e.g. x 250 of 1000 px over 20–40 s gives
            // 25 s.
            reference = getWidth() >= 1 ? s + m_lastMousePosition.x * length / getWidth() : 0.0;
            break;
        default: break;
    }

    // An empty view has no scale to keep: it opens at the reference point.
    const auto k = length > 0.0 ? newLength / length : 0.0;
    // Scales each edge's distance from the reference: view 20–40 s, reference 30 s, new length 10
    // s gives k 0.5 and a view of 25–35 s.
    const auto start = length > 0.0 ? (s - reference) * k + reference : reference;
    const auto end = length > 0.0 ? juce::jmax ((e - reference) * k + reference, start) : start + newLength;
    m_viewArea.SetVisibleRange (nullptr, { start, end });
}

void WaveformView::mouseMagnify (const juce::MouseEvent&, float scale)
{
    // Spreading the fingers (scale above 1) divides the fraction and zooms in: scale 2 halves the
    // visible share.
    if (scale > 0.0f)
        setZoom (m_zoomFraction / scale);
}

void WaveformView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabledWithParents())
        return;

    // The reverse-wheel setting flips the sign used by the scroll mode.
    const auto sign = (bool) m_appSettings.getProperty (IDs::ReverseMouseWheel, false) ? -1.0f : 1.0f;
    m_lastMousePosition = e.getPosition();

    const auto songLength = m_audio.audioLength.get();
    if (songLength <= 0.0)
        return;

    auto mode = (int) m_viewArea.mouseWheelAction.get();
    // Shift swaps modes 0 and 1; any other mode value is left as it is.
    if (e.mods.isShiftDown())
        mode = mode == 0 ? 1 : 0;

    const auto visible = m_viewArea.visibleRange.get();
    const auto s = visible.getStart(), length = visible.getLength();
    // The view start stays between 0 and the last start that still fits the song.
    const auto maxStart = juce::jmax (songLength - length, 0.0);

    if (mode == 1)
    {
        const auto following = m_viewArea.autoScrollType.get() == ViewAreaDataModel::AutoScrollType::Continuous
                            && m_transport.playState.get() == TransportModel::PlayState::Playing;
        // While continuous auto-scroll follows playback, the scroll wheel is ignored so it does
        // not fight the follow.
        if (! following)
        {
            // The stronger axis wins. The view moves by an eighth of its length per unit of delta:
            // a 20 s view with delta 0.5 moves by 1.25 s.
            auto d = sign * wheel.deltaY;
            if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
                d = sign * wheel.deltaX;
            m_viewArea.SetVisibleStart (juce::jlimit (0.0, maxStart, s - 0.125 * d * length));
        }
    }
    else if (mode == 0)
    {
        // Horizontal delta pans by a fifth of the view per unit. Vertical delta zooms: deltaY 0.2
        // multiplies the fraction by 0.9, which zooms in.
        const auto start = juce::jlimit (0.0, maxStart, s - 0.2 * wheel.deltaX * length);
        m_viewArea.SetVisibleRange (nullptr, { start, start + length });
        if (wheel.deltaY != 0.0f)
            setZoom (m_zoomFraction * (1.0 - 0.5 * wheel.deltaY));
    }

    repaint();
}

//==============================================================================
bool WaveformView::isInSelectionZone (juce::Point<int> size, const juce::MouseEvent& e)
{
    const auto x = (int) e.position.x, y = (int) e.position.y;
    const auto width = size.x, height = size.y;
    // The zone is the bottom quarter: on a 100 px view, y from 75 to 99. Middle-button and
    // Shift+Ctrl presses are excluded because they mean a hand drag.
    return x >= 0 && x < width && y < height && y >= juce::jmin (height, height * 3 / 4)
        && ! e.mods.isMiddleButtonDown() && ! isShiftCtrl (e.mods);
}

std::optional<WaveformView::GaugeChoice> WaveformView::chooseGauge (const std::string& taskName)
{
    struct Rule { const char* prefix; const char* text; bool showsProgress; };
    // Rules are tried in order and the first prefix match wins, so a task named "Loading Stem 3"
    // shows "Loading Stems".
    static constexpr Rule rules[] = { { "Load Audio", "Load Audio", false },
                                      { "Loading Stem", "Loading Stems", false },
                                      { "Saving Stems", "Saving Stems", false },
                                      { "Separate Tracks", "Separating Tracks", true },
                                      { "Computing Spectrogram", "Computing Spectrogram", false } };

    for (const auto& rule : rules)
        if (taskName.rfind (rule.prefix, 0) == 0)
            return GaugeChoice { rule.text, rule.showsProgress };

    return std::nullopt;
}

bool WaveformView::showGauge (const std::string& taskName, std::shared_ptr<juce::Component> gauge)
{
    // A null gauge, or a second gauge for a task that already has one, is refused; the return
    // value says whether it was added.
    if (gauge == nullptr || m_gauges.count (taskName) > 0)
        return false;

    m_gauges[taskName] = gauge;
    gauge->setTopLeftPosition (1, 2);
    addAndMakeVisible (*gauge);
    return true;
}

void WaveformView::hideGauge (const std::string& taskName)
{
    if (const auto found = m_gauges.find (taskName); found != m_gauges.end())
    {
        removeChildComponent (found->second.get());
        m_gauges.erase (found);
    }
}

bool WaveformView::isEnabledWithParents() const
{
    // Walks up from this view; any disabled ancestor disables mouse handling here.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;
    return true;
}

double WaveformView::timeAtX (float x) const
{
    const auto visible = m_viewArea.visibleRange.get();
    // Maps x linearly over the visible range: width 1000 and a 10–20 s view put x 250 at 12.5 s. A
    // zero width gives 0.
    return getWidth() >= 1 ? x * visible.getLength() / getWidth() + visible.getStart() : 0.0;
}

float WaveformView::selectionTime (const juce::MouseEvent& e, bool snap) const
{
    const auto t = timeAtX ((float) e.x);
    if (! snap)
        return (float) t;

    const auto snapped = m_beats.Snap ((int) SnappingValue::UseSetting, t, 0.0);
    // A negative result from Snap means no snap point, and the raw time is used.
    return snapped >= 0.0f ? snapped : (float) t;
}

void WaveformView::collapseSelection (float at)
{
    m_transport.selectedRange = juce::Range<float> (at, at);
}

void WaveformView::mouseMove (const juce::MouseEvent& e)
{
    if (! isEnabledWithParents())
        return;

    m_lastMousePosition = e.getPosition();

    if (isShiftCtrl (e.mods) || e.mods.isMiddleButtonDown())
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (isInSelectionZone ({ getWidth(), getHeight() }, e) || e.mods.isShiftDown())
        setMouseCursor (m_dragCursor);
    else
        setMouseCursor (getParentComponent() != nullptr ? getParentComponent()->getMouseCursor() : juce::MouseCursor());
}

void WaveformView::mouseDown (const juce::MouseEvent& e)
{
    // Popup clicks are left to other handlers.
    if (e.mods.isPopupMenu())
        return;

    // Any selection left over is collapsed to its start before a new press is handled.
    if (const auto selected = m_transport.selectedRange.get(); ! selected.isEmpty())
        collapseSelection (selected.getStart());

    const auto shiftOnly = e.mods.isShiftDown() && ! e.mods.isCtrlDown();
    // Shift without Ctrl starts a selection anywhere on the view; otherwise only the lower zone
    // does.
    if (! isInSelectionZone ({ getWidth(), getHeight() }, e) && ! shiftOnly)
        return;

    m_selecting = true;
    m_pressPosition = e.getPosition();
    const auto visible = m_viewArea.visibleRange.get();
    // The pointer x is rounded to a whole pixel before it is mapped to time.
    auto t = getWidth() >= 1 ? (float) (std::round (e.position.x) * visible.getLength() / getWidth() + visible.getStart()) : 0.0f;

    // A press in the zone snaps to the grid; a Shift press places the edge freely.
    if (! e.mods.isShiftDown())
        if (const auto snapped = m_beats.Snap ((int) SnappingValue::UseSetting, t, 0.0); snapped >= 0.0f)
            t = snapped;

    m_selectionStart = m_selectionEnd = t;
    m_transport.selectedRange = juce::Range<float> (t, t);
    repaint();
}

void WaveformView::applySelectionDrag (const juce::MouseEvent& e)
{
    // Holding Shift turns snapping off for the moving edge.
    const auto t = selectionTime (e, ! e.mods.isShiftDown());

    // The edge the pointer is on moves; the other stays where it last was.
    if (e.x < m_pressPosition.x)
    {
        m_selectionStart = t;
        m_selectionEnd = juce::jmax (m_selectionEnd, t);
    }
    else
    {
        m_selectionEnd = t;
        m_selectionStart = juce::jmin (m_selectionStart, t);
    }

    m_transport.selectedRange = juce::Range<float> (m_selectionStart, m_selectionEnd);
    repaint();
}

void WaveformView::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || ! m_selecting)
        return;

    applySelectionDrag (e);
}

void WaveformView::mouseUp (const juce::MouseEvent& e)
{
    // Also ignores releases after Escape has cancelled the selection.
    if (e.mods.isPopupMenu() || ! m_selecting)
        return;

    m_selecting = false;
    applySelectionDrag (e);

    const auto range = m_transport.selectedRange.get();
    const auto a = range.getStart(), b = range.getEnd();
    const auto visibleLength = m_viewArea.visibleRange.get().getLength();
    const auto width = getWidth();

    // Becomes the loop only if wider than minLoopPixels on screen and longer than minLoopSeconds:
    // 0.5 s in a 10 s view 1000 px wide is 50 px, so it loops.
    if (width >= 1 && visibleLength > 0.0 && (int) ((b - a) * width / visibleLength) > minLoopPixels && b - a > minLoopSeconds)
    {
        m_transport.SetLoopRegion (nullptr, a, b);
        m_transport.SetLoopInnerRegion ({ a, b }, nullptr);
        m_transport.SetLooping (true);
        // The playhead jumps to the loop start, which is also kept as the last start time.
        m_transport.SetPlayheadTime (false, a);
        m_transport.lastPlayheadStartTime = (double) a;

        if (auto* app = TheApp::getApp())
            app->m_commandManager.commandStatusChanged();
    }

    // Whether or not it looped, the selection ends collapsed at its start.
    collapseSelection (a);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

bool WaveformView::keyPressed (const juce::KeyPress& key)
{
    // A bare Escape during a selection drag cancels it; later drag and release events are then
    // ignored. Other keys pass on.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown() && m_selecting)
    {
        m_selecting = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        collapseSelection (m_transport.selectedRange.get().getStart());
        return true;
    }

    return false;
}

//==============================================================================
void WaveformView::paint (juce::Graphics& g)
{
    const auto background = colour (AppLookAndFeel::audioWaveformBgColourId);

    // With neither a song source nor a stems mixer, only background is drawn, plus the drop hint
    // when no document is open.
    if (m_audio.primarySource == nullptr && m_audio.stemsMixer == nullptr)
    {
        g.fillAll (background);
        if (! isSongDocumentOpen())
        {
            // Black or white text, whichever contrasts with the background, drawn partly
            // transparent.
            g.setColour ((background.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) 0x99));
            g.setFont (24.0f);
            g.drawText ("No audio file loaded. Drop an audio file here!", getLocalBounds(), juce::Justification::centred, true);
        }
        return;
    }

    // A source exists but its display is missing or still empty.
    if (m_shownDisplay == nullptr || m_shownDisplay->getData().getDurationSeconds() == 0.0)
    {
        g.fillAll (background);
        g.setColour (juce::Colours::white);
        g.drawText ("Loading audio...", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    if (getHeight() < 2)
        return;

    auto waveArea = getLocalBounds();
    // While stems play, the top strip is cleared and taken out of the area given to the tiles.
    if (m_playsStems)
    {
        g.setColour (background);
        g.fillRect (waveArea.removeFromTop (juce::jmin (getHeight(), stemStripHeight)));
    }

    paintTiles (g, waveArea);

    if (m_barLineDrawer != nullptr)
        m_barLineDrawer->drawBarLines (g);
}

void WaveformView::paintTiles (juce::Graphics& g, juce::Rectangle<int> waveArea)
{
    const auto visible = m_viewArea.visibleRange.get();
    const auto s = visible.getStart(), e = visible.getEnd(), length = visible.getLength();
    const auto width = getWidth(), height = waveArea.getHeight();

    // A stems view no taller than its strip has no room for a waveform.
    if (m_totalRange.isEmpty() || s == e || height <= 0)
        return;

    auto& cache = m_tileCache;
    // Tiles follow the wave area's height, and a new height frees every tile.
    if (height > 0 && height != cache.tileHeight)
        cache.setTileHeight (height);

    // A new view width, or a pending re-render, frees all tiles; the flag is then cleared.
    if (width == cache.viewWidth)
    {
        if (cache.needsRerender)
            cache.resetAll();
    }
    else
    {
        cache.viewWidth = width;
        cache.resetAll();
    }
    cache.needsRerender = false;

    const auto usable = width >= 1 && length > 0.0;
    // Whole-song pixel of a time at the current zoom. The +0.001 stops values like 2499.9999
    // truncating down a pixel.
    const auto pixelOf = [&] (double t) { return usable ? (int) (t * width / length + 0.001) : 0; };
    const auto first = usable ? pixelOf (s) / 1000 : 0;
    // Visible tile indices, end exclusive: width 1000, a 10 s view from 25 s to 35 s gives pixels
    // 2500 to 3500, so tiles 2 and 3.
    const auto end = usable ? juce::jmax (pixelOf (e) / 1000 + 1, first) : 1;
    cache.firstVisibleTile = first;
    cache.endVisibleTile = end;

    // Whole-song pixels are integers; the fraction left over moves the tiles smoothly.
    const auto p = usable ? width * s / length : 0.0;
    // The sub-pixel part of the view start: p 2500.4 shifts every tile 0.4 px left.
    const auto frac = (float) (p - std::trunc (p + 0.001));
    const auto origin = pixelOf (s);

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (-frac, 0.0f));

    for (int index = first; index < end; ++index)
    {
        auto& tile = cache.getTile (index);
        const auto placed = tile.area.withX (tile.area.getX() - origin).withY (waveArea.getY());

        // Tiles outside the clip are neither rendered nor drawn, so rendering stays lazy.
        if (g.isClipEmpty() || ! g.getClipBounds().intersects (placed))
            continue;

        if (! tile.rendered)
            renderTile (tile);

        g.setColour (juce::Colours::black);
        // The image is drawn into a span of lastPixel - firstPixel, tileWidth wide, at the wave
        // area's height.
        g.drawImage (tile.image, pixelOf (tile.startTime) - origin, waveArea.getY(),
                     juce::jmax (tile.lastPixel - tile.firstPixel, 0), height,
                     0, 0, tile.image.getWidth(), tile.image.getHeight());
    }
}

void WaveformView::renderTile (WaveformTileCache::Tile& tile)
{
    juce::Graphics g (tile.image);
    const auto background = colour (AppLookAndFeel::audioWaveformBgColourId);
    g.fillAll (background);
    // Marked rendered up front, so a tile drawn with only the empty-display text is not redrawn
    // until freed.
    tile.rendered = true;

    const auto& data = m_shownDisplay->getData();
    const auto bounds = tile.image.getBounds();

    if (data.getDurationSeconds() <= 0.0)
    {
        g.setColour (juce::Colours::white);
        g.drawText ("No File Loaded", bounds, juce::Justification::centred, true);
        return;
    }

    if (m_playsStems)
    {
        renderStems (g, tile, background);
        return;
    }

    const auto n = data.numChannels;
    if (n <= 0 || m_waveformColours.empty())
        return;

    // The non-stems waveform uses the first colour pair; the tint is the lower colour washed
    // faintly over the background.
    const auto [upper, lower] = m_waveformColours.front();
    const auto tint = over (background, lower, 13);
    // Rows share the height evenly: 101 px over 2 channels gives two 50 px rows, leaving one
    // background row at the bottom.
    const auto perChannel = bounds.getHeight() / n;
    auto remaining = bounds.getHeight();

    for (int ch = 0, y = 0; ch < n; ++ch, y += perChannel)
    {
        const auto rowHeight = juce::jmin (remaining, perChannel);
        drawChannelWithGradient (g, tile, { 0, y, bounds.getWidth(), rowHeight }, ch, tint, upper, lower);
        remaining -= rowHeight;
    }
}

void WaveformView::renderStems (juce::Graphics& g, const WaveformTileCache::Tile& tile, juce::Colour background)
{
    const auto displayChannels = m_shownDisplay->getData().numChannels;
    const auto width = tile.image.getWidth();
    const auto waveform = colour (AppLookAndFeel::audioWaveformColourId);
    auto y = 0;
    auto remaining = tile.image.getHeight();

    for (size_t i = 0; i < m_stemBands.size(); ++i)
    {
        const auto& stem = m_stemBands[i];
        const auto n = stem.numChannels, c = stem.firstChannel;
        // Rows stack by each band's own height, cut to what is left of the image.
        const auto rowHeight = juce::jmin (remaining, stem.height);

        // A band with no channels, no room or a first channel outside the display is skipped but
        // still uses its height.
        if (n > 0 && rowHeight > 0 && c >= 0 && c < displayChannels)
        {
            // A band without its own colour pair falls back to colours from the look-and-feel
            // waveform colour.
            auto upper = i < m_waveformColours.size() ? m_waveformColours[i].first : waveform.darker (0.3f).withRotatedHue (-0.08f);
            auto lower = i < m_waveformColours.size() ? m_waveformColours[i].second : waveform.brighter (0.2f).withRotatedHue (0.08f);
            if (stem.muted)
            {
                upper = juce::Colour (0xff2f4f4f);
                lower = juce::Colour (0xff708090);
            }
            auto tint = over (background, lower, 13);

            // In coloured-background mode the band is filled with the stem's colour, drawn in a
            // contrasting colour, and the upper colour is lightened.
            if (m_stemsColorBg)
            {
                tint = stem.colour;
                lower = stem.colour.contrasting (1.0f);
                upper = upper.brighter (0.4f).withAlpha (upper.getAlpha());
            }

            // Coloured bands are kept 2 pixels apart.
            auto band = m_stemsColorBg ? juce::Rectangle<int> (0, y + 1, width, juce::jmax (rowHeight - 2, 0))
                                       : juce::Rectangle<int> (0, y, width, rowHeight);

            // As mono, both channels of a stereo stem are drawn together in one band; that needs
            // the second channel in the display.
            if (m_stemsAsMono && n == 2)
            {
                if (c + 1 < displayChannels)
                {
                    if (m_showsStemsViewer)
                    {
                        g.setColour (tint);
                        g.fillRect (band);
                    }
                    g.setGradientFill (juce::ColourGradient (upper, 0.0f, (float) band.getY(), lower, 0.0f, (float) band.getBottom(), false));
                    m_shownDisplay->drawChannelPair (g, band, tile.startTime, tile.endTime, c, c + 1, 1.0f);
                }
            }
            else
            {
                // Splits the band into one row per channel, the last taking the rest: a 60 px stem
                // in coloured mode has a 58 px band, split 30 and 28.
                for (int k = 0; k < n && c + k < displayChannels && ! band.isEmpty(); ++k)
                {
                    const auto isLast = k == n - 1;
                    const auto h = isLast ? band.getHeight() : juce::jmin (band.getHeight(), rowHeight / n);
                    drawChannelWithGradient (g, tile, band.removeFromTop (h), c + k, tint, upper, lower);
                }
            }
        }

        y += rowHeight;
        remaining -= rowHeight;
    }
}

void WaveformView::drawChannelWithGradient (juce::Graphics& g, const WaveformTileCache::Tile& tile, juce::Rectangle<int> band,
                                            int channel, juce::Colour tint, juce::Colour upper, juce::Colour lower)
{
    // The tint fill is drawn only in the stems-viewer mode.
    if (m_showsStemsViewer)
    {
        g.setColour (tint);
        g.fillRect (band);
    }

    // A vertical gradient, upper colour at the band's top and lower colour at its bottom.
    g.setGradientFill (juce::ColourGradient (upper, (float) band.getX(), (float) band.getY(), lower, (float) band.getX(),
                                             (float) band.getBottom(), false));
    m_shownDisplay->drawChannel (g, band, tile.startTime, tile.endTime, channel, 1.0f);
}

juce::MouseCursor WaveformView::makeDragCursor()
{
    // A horizontal double arrow, hot spot in the middle.
    juce::Image image (juce::Image::ARGB, 32, 32, true);
    juce::Graphics g (image);
    juce::Path arrow;
    arrow.addArrow ({ 16.0f, 16.0f, 3.0f, 16.0f }, 3.0f, 10.0f, 7.0f);
    arrow.addArrow ({ 16.0f, 16.0f, 29.0f, 16.0f }, 3.0f, 10.0f, 7.0f);
    g.setColour (juce::Colours::black);
    // A black stroke under a white fill keeps the arrows visible on light and dark backgrounds.
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
    g.setColour (juce::Colours::white);
    g.fillPath (arrow);
    // The hot spot (16, 16) is the centre of the 32 px image.
    return juce::MouseCursor (image, 16, 16);
}
