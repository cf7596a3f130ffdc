#pragma once

#include "audio/AudioDataModel.h"
#include "audio/SongAudioPlayer.h"
#include "audio/WaveformDisplay.h"
#include "models/AudioThumbnailDataModel.h"
#include "models/BeatsDataModel.h"
#include "models/TransportModel.h"
#include "models/ViewAreaDataModel.h"
#include "stems/StemsDataModel.h"
#include "ui/workspace/WaveformTileCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BarLineDrawer;

/** The large waveform of the work area: the song, or its stems one band under the other, for the
    visible range, drawn through tiles so that scrolling only blits images, with the bar and beat
    grid over it. It follows the playhead through the view-area model, zooms and scrolls by wheel,
    pinch and the zoom commands, and turns a drag in its lower quarter (or a Shift drag anywhere)
    into a loop. Message thread only.
*/
class WaveformView : public juce::Component,
                     public juce::ChangeListener,
                     public ViewAreaDataModel::Listener,
                     public TransportModel::Listener,
                     public AudioThumbnailDataModel::Listener,
                     public BeatsDataModel::Listener,
                     public AudioDataModel::Listener,
                     public SongAudioPlayer::Listener,
                     public StemsDataModel::Listener
{
public:
    /** One stem's band in stem mode, in display order, as the "Audio" header lays out its stem headers. */
    struct StemBand
    {
        int height = 0;
        int firstChannel = 0; // in the stems display
        int numChannels = 0;
        juce::Colour colour;
        bool muted = false;
    };

    /** The gauge the view shows for a pool task: its title and whether it shows a fraction and an
        abort button (else it runs as a busy bar). */
    struct GaugeChoice
    {
        juce::String text;
        bool showsProgress = false;
        bool operator== (const GaugeChoice&) const = default;
    };

    WaveformView (ViewAreaDataModel& viewArea, TransportModel& transport, AudioThumbnailDataModel& thumbnails,
                  BeatsDataModel& beats, AudioDataModel& audio, StemsDataModel& stems);
    ~WaveformView() override;

    //==============================================================================
    /** The grid drawer made by the work area; the view owns it. */
    void setBarLineDrawer (std::unique_ptr<BarLineDrawer> drawer);
    BarLineDrawer* getBarLineDrawer() const noexcept { return m_barLineDrawer.get(); }

    /** The stem bands, set by the "Audio" header whenever it lays out or recolours its stem headers. */
    void setStemBands (std::vector<StemBand> bands);

    /** Draws a two-channel stem as one merged band; stored as the setting "StemsAsMono". */
    void setStemsAsMono (bool asMono);
    /** Fills each stem band with the stem's colour; stored as the setting "StemsColorBg". */
    void setStemsColorBg (bool colourBackground);
    bool getStemsAsMono() const noexcept { return m_stemsAsMono; }
    bool getStemsColorBg() const noexcept { return m_stemsColorBg; }

    void updateWaveformColours();

    /** Every tile is drawn again at the next paint. */
    void markTilesForRerender() noexcept { m_tileCache.needsRerender = true; }

    /** Shows the fraction (visible length / song length, clamped to 0.001..1) of the song around the
        zoom reference point. */
    void setZoom (double fraction);

    /** Whether the main viewer shows the stems (the work area's mode 1): stem bands are then tinted. */
    void setShowsStemsViewer (bool stemsViewer);

    /** The lower quarter of a view of this size, where a press starts a snapped selection; never
        while the middle button or Shift+Ctrl (scrolling) is held. */
    static bool isInSelectionZone (juce::Point<int> size, const juce::MouseEvent& e);

    /** The gauge for a pool task's name, or none when the view shows no gauge for it. */
    static std::optional<GaugeChoice> chooseGauge (const std::string& taskName);

    /** Shows a task's progress gauge at (1, 2) in its own size. A task that has a gauge already keeps
        it: the new one is dropped unseen. False when dropped. */
    bool showGauge (const std::string& taskName, std::shared_ptr<juce::Component> gauge);
    /** Removes the task's gauge, if it has one. */
    void hideGauge (const std::string& taskName);
    const std::map<std::string, std::shared_ptr<juce::Component>>& getGauges() const noexcept { return m_gauges; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void lookAndFeelChanged() override { updateWaveformColours(); }
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;
    bool keyPressed (const juce::KeyPress& key) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void visibleRangeChanged (juce::Range<double> range) override;
    void zoomRefPointChanged (ViewAreaDataModel::ZoomRefPoint) override { repaint(); }

    void playheadTimeChanged (double time) override;
    void playStateChanged (TransportModel::PlayState state) override;
    void selectedRangeChanged (juce::Range<float>) override { repaint(); }

    void largeThumbnailChanged (std::shared_ptr<WaveformDisplay> display) override;
    void stemsThumbnailChanged (std::shared_ptr<WaveformDisplay> display) override;

    void beatTimingsChanged (std::shared_ptr<const BeatTimings>, bool, bool) override { repaint(); }

    void onPrimaryAudioSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, double lengthSeconds,
                                      bool isStems, AudioFileLoader::CallbackStatus status) override;
    void onAudioLoadProgress (std::shared_ptr<juce::PositionableAudioSource>, int, int) override { markTilesForRerender(); }

    void playbackSourceChanged (std::shared_ptr<juce::PositionableAudioSource> source, bool usesStems) override;

    void onStemMuteChanged (int index, bool muted) override;
    void onStemIgnoreChanged (int index, bool ignored) override;

    //==============================================================================
    // Read by the work area and the tests.
    std::shared_ptr<WaveformDisplay> m_shownDisplay, m_songDisplay, m_stemsDisplay;
    WaveformTileCache m_tileCache;
    juce::Range<double> m_totalRange;
    double m_visibleLength = 0.0;
    std::vector<std::pair<juce::Colour, juce::Colour>> m_waveformColours; // (upper, lower) per band
    double m_zoomFraction = 1.0;
    bool m_selecting = false;
    float m_selectionStart = 0.0f, m_selectionEnd = 0.0f;
    juce::Point<int> m_pressPosition, m_lastMousePosition;
    bool m_playsStems = false;
    /** The application's "AppSettings" tree (invalid without settings): the stem options are stored
        there and "ReverseMouseWheel" is read at every wheel event. */
    juce::ValueTree m_appSettings;

private:
    void setSongLength (double length);
    void showDisplay (std::shared_ptr<WaveformDisplay> display);
    void watchDisplay (std::shared_ptr<WaveformDisplay>& slot, std::shared_ptr<WaveformDisplay> display);
    double timeAtX (float x) const;
    float selectionTime (const juce::MouseEvent& e, bool snap) const;
    void applySelectionDrag (const juce::MouseEvent& e);
    void collapseSelection (float at);
    bool isEnabledWithParents() const;
    void paintTiles (juce::Graphics& g, juce::Rectangle<int> waveArea);
    void renderTile (WaveformTileCache::Tile& tile);
    void renderStems (juce::Graphics& g, const WaveformTileCache::Tile& tile, juce::Colour background);
    void drawChannelWithGradient (juce::Graphics& g, const WaveformTileCache::Tile& tile, juce::Rectangle<int> band,
                                  int channel, juce::Colour tint, juce::Colour upper, juce::Colour lower);
    juce::Colour colour (int id) const { return findColour (id); }
    static juce::MouseCursor makeDragCursor();

    ViewAreaDataModel& m_viewArea;
    TransportModel& m_transport;
    AudioThumbnailDataModel& m_thumbnails;
    BeatsDataModel& m_beats;
    AudioDataModel& m_audio;
    StemsDataModel& m_stems;
    SongAudioPlayer* m_player = nullptr;

    std::unique_ptr<BarLineDrawer> m_barLineDrawer;
    std::vector<StemBand> m_stemBands;
    bool m_stemsAsMono = true;
    bool m_stemsColorBg = false;
    bool m_showsStemsViewer = false;
    juce::MouseCursor m_dragCursor;
    std::map<std::string, std::shared_ptr<juce::Component>> m_gauges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformView)
};
