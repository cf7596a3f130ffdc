/*
 * Drives the waveform view through its public and member state with a synthetic song played from
 * memory. The tests cover zoom, the mouse wheel and pinch, press-and-drag selections that may
 * become loops, progress gauges, playhead following, switching between song and stem displays,
 * tile painting and the scrollbar. Each test builds a View fixture that wires a WaveformView to
 * the application's models, makes the song 0..100 s with 20..30 s visible, and lays the view out
 * at 1000 × 200, so 10 s fill 1000 px. Nothing is drawn as a waveform until load() publishes a
 * display and reports the player's source. Two tests paint into a window and save snapshots under
 * the application theme.
 */
#include "audio/ProgressableMemoryAudioSource.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/tracks/BarLineDrawer.h"
#include "ui/tracks/BarTrack.h"
#include "ui/workspace/WaveformView.h"
#include "ui/workspace/WaveformViewScrollbar.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Mods = juce::ModifierKeys;
using Range = juce::Range<double>;

// Builds a beat list with entries at 0, seconds, 2 × seconds and so on, for tests that need a grid
// to snap to.
std::shared_ptr<BeatTimings> barsEvery (float seconds, int count)
{
    auto list = std::make_shared<BeatTimings>();
    for (int i = 0; i < count; ++i)
        list->push_back ({ (float) i * seconds, i + 1, 1, 0 });
    return list;
}

/** A song of the given length playing from memory (a plucked 220 Hz note every half second, the
    right channel at half the level of the left) in a 1000 × 200 view. */
struct View
{
    // The default 100 s stereo song at 44.1 kHz is 4,410,000 samples per channel. Every sample is
    // written and marked as loaded before the source wraps the buffer.
    explicit View (double seconds = 100.0, int channels = 2)
    {
        const auto n = (int) (seconds * 44100.0);
        buffer = new ReferenceCountedBuffer ("song", 44100.0, channels, n);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const auto t = i / 44100.0;
                // The envelope restarts every half second. At t = 0.25 s the left gain is 0.8 ×
                // e^-1.5 ≈ 0.18, and the right channel is always half of the left.
                const auto gain = (ch == 0 ? 0.8 : 0.4) * std::exp (-6.0 * std::fmod (t, 0.5));
                buffer->audio.setSample (ch, i, (float) (gain * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)));
            }
        buffer->numSamplesLoaded = n;
        source = std::make_shared<ProgressableMemoryAudioSource> (buffer, 0.0);

        // The length goes into the audio, beats and view models alike. Snapping is switched off so
        // presses land where the pointer is, unless a test turns it back on.
        app.m_audioModel.audioLength = seconds;
        app.m_beatsModel.SetAudioLength (seconds);
        app.m_beatsModel.SetSnapping (SnappingValue::None, nullptr);
        view().totalRange = Range (0.0, seconds);
        // With 1000 px for 10 s, one pixel is 10 ms.
        view().SetVisibleRange (nullptr, { 20.0, 30.0 });

        waveform = std::make_unique<WaveformView> (app.m_viewAreaModel, app.m_transportModel, app.m_audioThumbnailModel,
                                                   app.m_beatsModel, app.m_audioModel, app.m_stemsModel);
        // The view reads its stored options, such as the reversed wheel and the stem display
        // choices, from this tree, so tests set and read them here.
        waveform->m_appSettings = settings;
        waveform->setBounds (0, 0, 1000, 200);
    }

    ~View()
    {
        // The view is destroyed first, while the models it listens to still exist. The audio model
        // then drops its share of this fixture's source.
        waveform = nullptr;
        app.m_audioModel.primarySource = nullptr;
    }

    /** Makes the song's display, publishes it and lets the player report the song as its source. */
    std::shared_ptr<WaveformDisplay> load()
    {
        // Builds a display from the whole buffer and lets it draw from the source. The display is
        // published in the thumbnail model before playbackSourceChanged, so the report finds it.
        auto display = std::make_shared<WaveformDisplay> (1024, buffer->audio.getNumSamples(), 44100, buffer->audio.getNumChannels(), false);
        display->addAudio (buffer->audio, 0, buffer->audio.getNumSamples());
        display->setMinMaxSupplier (source.get());
        app.m_audioModel.primarySource = source;
        app.m_audioThumbnailModel.m_largeThumbnail = display;
        waveform->playbackSourceChanged (source, false);
        return display;
    }

    juce::MouseEvent event (float x, float y, Mods mods = Mods::leftButtonModifier)
    {
        // The position and the press position are the same point, and both the event and
        // originating components are the view. The click count is 1 and there is no long press.
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 waveform.get(), waveform.get(), juce::Time(), { x, y }, juce::Time(), 1, false };
    }

    void drag (float from, std::initializer_list<float> through, float y = 180.0f, Mods mods = {})
    {
        // Every press and drag gets the left-button flag added, whatever modifiers were given.
        waveform->mouseDown (event (from, y, mods.withFlags (Mods::leftButtonModifier)));
        for (auto x : through)
            waveform->mouseDrag (event (x, y, mods.withFlags (Mods::leftButtonModifier)));
    }

    void gesture (float from, float to, float y = 180.0f, Mods mods = {})
    {
        drag (from, { to }, y, mods);
        // The release carries the given modifiers without the left-button flag.
        waveform->mouseUp (event (to, y, mods));
    }

    void wheel (float dx, float dy, Mods mods = {})
    {
        juce::MouseWheelDetails details { dx, dy, false, false, false };
        // Wheel events arrive at the middle of the view, (500, 100), with details that are not
        // reversed, not smooth and not inertial.
        waveform->mouseWheelMove (event (500.0f, 100.0f, mods), details);
    }

    ViewAreaDataModel& view() { return app.m_viewAreaModel; }
    TransportModel& transport() { return app.m_transportModel; }
    Range visible() { return view().visibleRange.get(); }

    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    juce::ValueTree settings { IDs::AppSettings };
    ReferenceCountedBuffer::Ptr buffer;
    std::shared_ptr<ProgressableMemoryAudioSource> source;
    std::unique_ptr<WaveformView> waveform;
};

// Compares both ends to within 1e-9 s and labels any failure with the case text.
void expectRange (Range actual, Range expected, const char* what)
{
    EXPECT_NEAR (actual.getStart(), expected.getStart(), 1e-9) << what;
    EXPECT_NEAR (actual.getEnd(), expected.getEnd(), 1e-9) << what;
}
} // namespace

TEST (WaveformView, ZoomIsClampedAndKeepsItsReferencePoint)
{
    using Ref = ViewAreaDataModel::ZoomRefPoint;
    struct Case { const char* what; Ref ref; double fraction; Range expected; double zoom; };
    // Each case starts from 20..30 s with the playhead at 25 s and the pointer at x = 200 of 1000.
    // A fraction of 0.05 is 5 s. The playhead sits at the middle of the old view and stays at the
    // middle (22.5..27.5). The pointer's time, 22 s at 20 % across, stays at 20 % (21..26). A
    // fraction of 0.2 around the centre at 25 s gives 15..35.
    for (auto c : { Case { "above 1 shows the whole song", Ref::ViewStart, 5.0, { 0.0, 100.0 }, 1.0 },
                    Case { "0 acts as 0.001", Ref::ViewStart, 0.0, { 20.0, 20.1 }, 0.001 },
                    Case { "the playhead keeps its place", Ref::Playhead, 0.05, { 22.5, 27.5 }, 0.05 },
                    Case { "the centre stays", Ref::ViewCentre, 0.2, { 15.0, 35.0 }, 0.2 },
                    Case { "the pointer's time stays", Ref::Mouse, 0.05, { 21.0, 26.0 }, 0.05 } })
    {
        View f;
        f.transport().playheadTime = 25.0;
        f.view().SetVisibleRange (nullptr, { 20.0, 30.0 });
        f.view().zoomRefPoint = c.ref;
        // The mouse reference point uses this stored position rather than an event.
        f.waveform->m_lastMousePosition = { 200, 50 };
        f.waveform->setZoom (c.fraction);
        expectRange (f.visible(), c.expected, c.what);
        EXPECT_NEAR (f.waveform->m_zoomFraction, c.zoom, 1e-12) << c.what;
    }

    {
        // On a 5 s song a fraction of 0.001 would show 5 ms, so the 10 ms minimum takes over.
        View shortSong (5.0);
        shortSong.waveform->setZoom (0.001);
        EXPECT_NEAR (shortSong.visible().getLength(), 0.01, 1e-9) << "never shorter than 10 ms";
    }
    {
        // With no song length there is nothing to scale against, and the fraction stays at 1.
        View noSong (0.0);
        noSong.waveform->setZoom (0.5);
        EXPECT_DOUBLE_EQ (noSong.waveform->m_zoomFraction, 1.0);
    }
}

TEST (WaveformView, WheelZoomsOrScrollsByTheTable)
{
    using Action = ViewAreaDataModel::MouseWheelAction;
    struct Case { const char* what; Action action; bool reverse; float dx, dy; Mods mods; Range expected; };
    // All cases start from 20..30 s. Zooming with dy 0.2 multiplies the length by 1 - 0.1 = 0.9
    // and keeps the start (20..29). A dx of 0.5 scrolls 0.5 / 5 = 0.1 of the 10 s length, 1 s
    // earlier. In scroll mode, dy 0.4 moves 0.4 / 8 × 10 = 0.5 s earlier, or 0.5 s later when
    // reversed. A dx of -0.8 outweighs a dy of 0.4 and moves 1 s later. Huge deltas stop at either
    // end of the song.
    for (auto c : { Case { "vertical wheel zooms by 1 - dy / 2", Action::Zoom, false, 0.0f, 0.2f, {}, { 20.0, 29.0 } },
                    Case { "horizontal wheel scrolls a fifth of dx", Action::Zoom, false, 0.5f, 0.0f, {}, { 19.0, 29.0 } },
                    Case { "reversing does not touch zooming", Action::Zoom, true, 0.5f, 0.0f, {}, { 19.0, 29.0 } },
                    Case { "scroll by an eighth of dy", Action::Scroll, false, 0.0f, 0.4f, {}, { 19.5, 29.5 } },
                    Case { "reversed scrolling", Action::Scroll, true, 0.0f, 0.4f, {}, { 20.5, 30.5 } },
                    Case { "the larger delta scrolls", Action::Scroll, false, -0.8f, 0.4f, {}, { 21.0, 31.0 } },
                    Case { "Shift turns zooming into scrolling", Action::Zoom, false, 0.0f, 0.4f, Mods::shiftModifier, { 19.5, 29.5 } },
                    Case { "never before the start", Action::Scroll, false, 0.0f, 100.0f, {}, { 0.0, 10.0 } },
                    Case { "never past the end", Action::Scroll, false, 0.0f, -100.0f, {}, { 90.0, 100.0 } } })
    {
        View f;
        f.view().mouseWheelAction = c.action;
        // Reversing is a stored option read through the settings tree, not a model field.
        f.settings.setProperty (IDs::ReverseMouseWheel, c.reverse, nullptr);
        f.wheel (c.dx, c.dy, c.mods);
        expectRange (f.visible(), c.expected, c.what);
    }

    // Continuous scrolling while playing keeps scroll wheels away; zooming still works.
    {
    // While following is continuous and the transport plays, scroll events leave 20..30 alone, yet
    // a zoom still shortens the range to 9 s.
    View f;
    f.view().autoScrollType = ViewAreaDataModel::AutoScrollType::Continuous;
    f.transport().playState = TransportModel::PlayState::Playing;
    f.view().SetVisibleRange (nullptr, { 20.0, 30.0 });
    f.view().mouseWheelAction = Action::Scroll;
    f.wheel (0.0f, 0.4f);
    expectRange (f.visible(), { 20.0, 30.0 }, "scrolling while following");
    f.view().mouseWheelAction = Action::Zoom;
    f.wheel (0.0f, 0.2f);
    expectRange (f.visible(), { 20.0, 29.0 }, "zooming while following");
    }

    // The whole song in view stays at 0.
    View whole;
    // With 0..100 s visible there is no room to scroll either way, so the range stays put.
    whole.view().SetVisibleRange (nullptr, { 0.0, 100.0 });
    whole.view().mouseWheelAction = Action::Scroll;
    whole.wheel (0.0f, -0.5f);
    expectRange (whole.visible(), { 0.0, 100.0 }, "whole song");
}

TEST (WaveformView, PinchZoomsByTheScale)
{
    View f;
    // The starting fraction is 10 / 100 = 0.1. A pinch scale of 2 halves it to 0.05, and the new 5
    // s view keeps its start at 20 s.
    f.waveform->mouseMagnify (f.event (0, 0), 2.0f);
    EXPECT_DOUBLE_EQ (f.waveform->m_zoomFraction, 0.05);
    expectRange (f.visible(), { 20.0, 25.0 }, "pinch");
}

TEST (WaveformView, SelectionBecomesALoopOnlyWhenWideAndLongEnough)
{
    View f;
    f.view().SetVisibleRange (nullptr, { 0.0, 10.0 }); // 100 px a second

    // At 100 px a second a 29 px drag spans 0.29 s. It stays a plain selection, which collapses to
    // its press point at 1 s on release.
    f.gesture (100.0f, 129.0f);
    EXPECT_FALSE (f.transport().isLooping.get()) << "29 px";
    EXPECT_EQ (f.transport().selectedRange.get(), juce::Range<float> (1.0f, 1.0f));

    // 31 px is wide enough. The loop and its inner region become 1..1.31 s, the playhead and its
    // restart time move to the loop start, and the selection collapses.
    f.gesture (100.0f, 131.0f);
    EXPECT_TRUE (f.transport().isLooping.get());
    EXPECT_NEAR (f.transport().loopRegion.get().getStart(), 1.0f, 1e-5);
    EXPECT_NEAR (f.transport().loopRegion.get().getEnd(), 1.31f, 1e-5);
    EXPECT_EQ (f.transport().loopInnerRegion.get(), f.transport().loopRegion.get());
    EXPECT_NEAR (f.transport().playheadTime.get(), 1.0, 1e-5);
    EXPECT_NEAR (f.transport().lastPlayheadStartTime.get(), 1.0, 1e-5);
    EXPECT_EQ (f.transport().selectedRange.get(), juce::Range<float> (1.0f, 1.0f)) << "collapsed after the loop";
    EXPECT_FALSE (f.waveform->m_selecting);

    // Wide on screen but not 10 ms long.
    View close;
    // 0.2 s over 1000 px is 5000 px a second, so the 40 px drag spans only 8 ms, under the 10 ms
    // minimum.
    close.view().SetVisibleRange (nullptr, { 0.0, 0.2 });
    close.gesture (100.0f, 140.0f);
    EXPECT_FALSE (close.transport().isLooping.get()) << "8 ms";
}

TEST (WaveformView, SelectionEdgesFollowThePointerAndEscapeCancels)
{
    View f;
    f.view().SetVisibleRange (nullptr, { 0.0, 10.0 });

    // Right of the press, then back left of it: the right end stays where it last was.
    f.drag (500.0f, { 700.0f, 300.0f });
    EXPECT_EQ (f.transport().selectedRange.get(), juce::Range<float> (3.0f, 7.0f));
    // Escape ends the selection, collapses the range to its start and reports the key as used. The
    // later release then makes no loop, and a second Escape is not taken.
    EXPECT_TRUE (f.waveform->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (f.waveform->m_selecting);
    EXPECT_EQ (f.transport().selectedRange.get(), juce::Range<float> (3.0f, 3.0f));
    f.waveform->mouseUp (f.event (300.0f, 180.0f));
    EXPECT_FALSE (f.transport().isLooping.get()) << "cancelled";
    EXPECT_FALSE (f.waveform->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "nothing to cancel";

    // Only the lower quarter starts a selection, unless Shift is held; the right button never does.
    f.waveform->mouseDown (f.event (500.0f, 100.0f));
    EXPECT_FALSE (f.waveform->m_selecting);
    f.waveform->mouseDown (f.event (500.0f, 180.0f, Mods::rightButtonModifier));
    EXPECT_FALSE (f.waveform->m_selecting);

    // A zone press snaps to the grid; a Shift press anywhere does not.
    f.app.m_beatsModel.SetBeatTimings (barsEvery (1.0f, 101), true, nullptr, true);
    f.app.m_beatsModel.SetSnapping (SnappingValue::Bar, nullptr);
    f.waveform->mouseDown (f.event (140.0f, 180.0f));
    EXPECT_FLOAT_EQ (f.waveform->m_selectionStart, 1.0f);
    f.waveform->mouseUp (f.event (140.0f, 180.0f));
    // Shift with the left button starts a selection even at y = 20, and the start stays at the
    // unsnapped 1.4 s.
    f.waveform->mouseDown (f.event (140.0f, 20.0f, Mods (Mods::shiftModifier | Mods::leftButtonModifier)));
    EXPECT_TRUE (f.waveform->m_selecting);
    EXPECT_FLOAT_EQ (f.waveform->m_selectionStart, 1.4f);
}

TEST (WaveformView, SelectionZoneIsTheLowerQuarter)
{
    struct Case { int width, height; float x, y; Mods mods; bool inside; };
    // In a 100 × 100 area, y = 75 and y = 99.5 are in the zone while y = 74.9 and y = 100 are not.
    // x = -0.5 still counts but x = 100 does not. The middle button or Shift+Ctrl keep a press
    // out, while Shift+Ctrl+Alt counts. At a height of 3 px, row 2 is inside and row 1 is not.
    for (auto c : { Case { 100, 100, 10, 75, {}, true }, Case { 100, 100, 10, 74.9f, {}, false },
                    Case { 100, 100, 99.5f, 99.5f, {}, true }, Case { 100, 100, 100, 80, {}, false },
                    Case { 100, 100, -0.5f, 80, {}, true }, Case { 100, 100, 10, 100, {}, false },
                    Case { 100, 100, 10, 80, Mods::middleButtonModifier, false },
                    Case { 100, 100, 10, 80, Mods (Mods::shiftModifier | Mods::ctrlModifier), false },
                    Case { 100, 100, 10, 80, Mods (Mods::shiftModifier | Mods::ctrlModifier | Mods::altModifier), true },
                    Case { 100, 3, 10, 2, {}, true }, Case { 100, 3, 10, 1, {}, false } })
    {
        View f;
        EXPECT_EQ (WaveformView::isInSelectionZone ({ c.width, c.height }, f.event (c.x, c.y, c.mods)), c.inside)
            << c.width << "x" << c.height << " at " << c.x << "," << c.y;
    }
}

TEST (WaveformView, GaugesOnlyForTasksStartingWithTheirNames)
{
    using Choice = WaveformView::GaugeChoice;
    struct Case { const char* task; std::optional<Choice> gauge; };
    // A task gets a gauge only when its name starts with that gauge's prefix. "Loading Stem 3 of
    // 4…" gives the stems-loading gauge. "Separate Tracks…" gives the separating gauge, the only
    // case whose second field is true. "Song: Load Audio" matches nothing because the prefix is
    // not at its start.
    for (const auto& c : { Case { "Load Audio", Choice { "Load Audio", false } },
                           Case { "Loading Stem 3 of 4: bass.flac", Choice { "Loading Stems", false } },
                           Case { "Saving Stems", Choice { "Saving Stems", false } },
                           Case { "Separate Tracks (4 stems)", Choice { "Separating Tracks", true } },
                           Case { "Computing Spectrogram", Choice { "Computing Spectrogram", false } },
                           Case { "Song: Load Audio", std::nullopt }, Case { "Bars", std::nullopt } })
        EXPECT_EQ (WaveformView::chooseGauge (c.task), c.gauge) << c.task;

    // One gauge per task name: a second one for the same task never appears.
    View f;
    auto first = std::make_shared<juce::Component>();
    first->setSize (250, 25);
    auto second = std::make_shared<juce::Component>();
    // The first gauge for a task name becomes a child at (1, 2) and keeps its own 250 × 25 size. A
    // second gauge for the same name is refused and never gets a parent.
    EXPECT_TRUE (f.waveform->showGauge ("Load Audio", first));
    EXPECT_FALSE (f.waveform->showGauge ("Load Audio", second));
    EXPECT_EQ (first->getParentComponent(), f.waveform.get());
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (1, 2, 250, 25));
    EXPECT_EQ (second->getParentComponent(), nullptr);

    // Hiding removes the gauge from the view and empties the list. Hiding a name that was never
    // shown does nothing.
    f.waveform->hideGauge ("Load Audio");
    f.waveform->hideGauge ("Never shown");
    EXPECT_EQ (first->getParentComponent(), nullptr);
    EXPECT_TRUE (f.waveform->getGauges().empty());
}

TEST (WaveformView, FollowsThePlayheadUnlessAPressIsInProgress)
{
    View f;
    f.view().autoScrollType = ViewAreaDataModel::AutoScrollType::Continuous;
    f.view().SetVisibleRange (nullptr, { 20.0, 30.0 });

    // A positive suspend count, as held during a press, keeps the view still even though the
    // playhead jumps to 60 s.
    f.view().m_followSuspendCount = 1;
    f.transport().playheadTime = 60.0;
    expectRange (f.visible(), { 20.0, 30.0 }, "pressed");

    // With the count back at 0, the next playhead move puts the 10 s view around 61 s, giving
    // 56..66.
    f.view().m_followSuspendCount = 0;
    f.transport().playheadTime = 61.0;
    expectRange (f.visible(), { 56.0, 66.0 }, "following");

    // A new visible length re-renders the tiles and sets the zoom.
    f.waveform->m_tileCache.needsRerender = false;
    // Changing the visible length from 10 s to 25 s of a 100 s song sets the zoom fraction to 0.25
    // and marks the tiles for re-rendering, since their pixel scale changed. Moving the start at
    // the same length keeps the tiles.
    f.view().SetVisibleRange (nullptr, { 0.0, 25.0 });
    EXPECT_TRUE (f.waveform->m_tileCache.needsRerender);
    EXPECT_DOUBLE_EQ (f.waveform->m_zoomFraction, 0.25);
    f.waveform->m_tileCache.needsRerender = false;
    f.view().SetVisibleStart (10.0);
    EXPECT_FALSE (f.waveform->m_tileCache.needsRerender) << "scrolling keeps the tiles";
}

TEST (WaveformView, StemOptionsAreStoredAndShownDisplayFollowsThePlayer)
{
    View f;
    // Both stem options are written straight into the settings tree.
    f.waveform->setStemsAsMono (false);
    f.waveform->setStemsColorBg (true);
    EXPECT_FALSE ((bool) f.settings[IDs::StemsAsMono]);
    EXPECT_TRUE ((bool) f.settings[IDs::StemsColorBg]);

    const auto song = f.load();
    EXPECT_EQ (f.waveform->m_shownDisplay, song);

    // Publishing a stems display is not enough. The view switches only when the player reports
    // that it plays stems.
    auto stems = std::make_shared<WaveformDisplay> (1024, 44100, 44100, 4, false);
    f.app.m_audioThumbnailModel.m_stemsThumbnail = stems;
    EXPECT_EQ (f.waveform->m_shownDisplay, song) << "the song still plays";
    f.waveform->playbackSourceChanged (f.source, true);
    EXPECT_EQ (f.waveform->m_shownDisplay, stems);

    // A new song display waits for the player.
    f.waveform->playbackSourceChanged (f.source, false);
    f.app.m_audioThumbnailModel.m_largeThumbnail = std::make_shared<WaveformDisplay> (1024, 100, 44100, 1, false);
    EXPECT_EQ (f.waveform->m_shownDisplay, nullptr);
}

TEST (WaveformView, TilesCoverTheVisibleRangeWhenPainted)
{
    View f;
    f.load();
    // Tiles are one view width, 1000 px, wide. Tile 2 covers 2000..3001 and tile 3 starts at 3000,
    // so the tile span is 2..4 and two records are made.
    f.view().SetVisibleRange (nullptr, { 20.0, 30.0 }); // 100 px a second: whole-song pixels 2000..3000

    juce::Image image (juce::Image::RGB, 1000, 200, true);
    {
        juce::Graphics g (image);
        // The paint goes into an offscreen image, so no window is needed.
        f.waveform->paintEntireComponent (g, false);
    }
    EXPECT_EQ (f.waveform->m_tileCache.firstVisibleTile, 2);
    EXPECT_EQ (f.waveform->m_tileCache.endVisibleTile, 4);
    EXPECT_EQ (f.waveform->m_tileCache.getNumTiles(), 2);
    // The second tile only starts where the view ends: it is not drawn.
    for (auto* tile : f.waveform->m_tileCache.getRecency())
        EXPECT_EQ (tile->rendered, tile->index == 2) << tile->index;

    // Left channel louder than the right: more waveform colour in the upper half.
    const auto background = f.waveform->findColour (AppLookAndFeel::audioWaveformBgColourId);
    // Column 500 is scanned from top to bottom. The louder left channel in the upper half should
    // colour over 60 of its 100 rows.
    int upper = 0, lower = 0;
    for (int y = 0; y < 200; ++y)
        (y < 100 ? upper : lower) += image.getPixelAt (500, y) != background ? 1 : 0;
    EXPECT_GT (upper, 60);
    EXPECT_GT (upper, lower);

    // Painting again without a change only blits: nothing is rendered again.
    for (auto* tile : f.waveform->m_tileCache.getRecency())
        tile->rendered = true;
    const auto before = f.waveform->m_tileCache.getRecency();
    {
        juce::Graphics g (image);
        f.waveform->paintEntireComponent (g, false);
    }
    EXPECT_EQ (f.waveform->m_tileCache.getRecency().size(), before.size());
}

TEST (WaveformView, WithoutAudioItInvitesADropOrWaitsForTheSource)
{
    View f;
    const auto background = f.waveform->findColour (AppLookAndFeel::audioWaveformBgColourId);
    // Counts every pixel of a fresh 1000 × 200 paint that differs from the waveform background
    // colour.
    const auto differingPixels = [&]
    {
        juce::Image image (juce::Image::RGB, 1000, 200, true);
        {
            juce::Graphics g (image);
            f.waveform->paintEntireComponent (g, false);
        }
        int count = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 1000; ++x)
                count += image.getPixelAt (x, y) != background ? 1 : 0;
        return count;
    };

    EXPECT_GT (differingPixels(), 100) << "the drop hint";

    // Audio present but the player has not reported its source: "Loading audio...".
    f.app.m_audioModel.primarySource = f.source;
    // With a source in the model but no playbackSourceChanged call, the view paints a loading
    // message and makes no tiles.
    EXPECT_GT (differingPixels(), 50);
    EXPECT_EQ (f.waveform->m_tileCache.getNumTiles(), 0);
}

TEST (WaveformViewScrollbar, ThumbMirrorsTheVisibleRangeAndMovesIt)
{
    testsupport::ScopedApp scoped;
    auto& view = scoped.app->m_viewAreaModel;
    view.totalRange = Range (0.0, 100.0);
    view.SetVisibleRange (nullptr, { 20.0, 30.0 });

    // The scrollbar takes its limits and thumb from the view model and follows later changes.
    // Moving the thumb to 70 s keeps the 15 s length, so the view becomes 70..85.
    WaveformViewScrollbar bar (view);
    EXPECT_EQ (bar.getRangeLimit(), Range (0.0, 100.0));
    EXPECT_EQ (bar.getCurrentRange(), Range (20.0, 30.0));

    view.SetVisibleRange (nullptr, { 40.0, 55.0 });
    EXPECT_EQ (bar.getCurrentRange(), Range (40.0, 55.0));

    bar.setCurrentRangeStart (70.0, juce::sendNotificationSync);
    EXPECT_EQ (view.visibleRange.get(), Range (70.0, 85.0));

    // Limits shorter than the thumb: the thumb covers the whole bar.
    view.totalRange = Range (0.0, 5.0);
    EXPECT_EQ (bar.getCurrentRange(), Range (0.0, 5.0));
}

TEST (WaveformView, DrawsASongAndStemBandsInAWindow)
{
    AppTheme theme;
    // Themes are written into a fresh output folder before the "Orange Glow" theme is loaded. The
    // default look and feel is reset at the end so later tests draw without it.
    theme.setThemesFolder (testsupport::freshOutputFolder ("WaveformView").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

    {
        View f (20.0);
        f.load();
        f.view().SetVisibleRange (nullptr, { 0.0, 2.5 });
        f.app.m_beatsModel.SetBeatTimings (barsEvery (0.5f, 41), true, nullptr, true);
        BarTrack lane (f.app.m_viewAreaModel, f.app.m_transportModel, f.app.m_beatsModel);
        // The drawer is given the view and the bar lane, and it is removed again before the lane
        // goes out of scope at the end of the block.
        f.waveform->setBarLineDrawer (std::make_unique<BarLineDrawer> (*f.waveform, &lane, f.app.m_viewAreaModel,
                                                                       f.app.m_transportModel, f.app.m_beatsModel));

        juce::Component holder;
        holder.setSize (1000, 235);
        holder.addAndMakeVisible (lane);
        lane.setBounds (0, 0, 1000, 35);
        holder.addAndMakeVisible (*f.waveform);
        f.waveform->setBounds (0, 35, 1000, 200);
        holder.addToDesktop (juce::ComponentPeer::windowIsTemporary); // takes no focus from other tests' windows
        holder.setVisible (true);
        // Messages are pumped so the window can paint before each snapshot is saved.
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (holder, "WaveformView_Song").existsAsFile());

        // The same song as two stems: the stereo pair merged into one band, then the left channel alone.
        auto stems = std::make_shared<WaveformDisplay> (1024, f.buffer->audio.getNumSamples(), 44100, 3, false);
        // With ch % 2, channels 0 and 2 copy the left channel and channel 1 copies the right.
        juce::AudioBuffer<float> three (3, f.buffer->audio.getNumSamples());
        for (int ch = 0; ch < 3; ++ch)
            three.copyFrom (ch, 0, f.buffer->audio, ch % 2, 0, three.getNumSamples());
        stems->addAudio (three, 0, three.getNumSamples());
        f.app.m_audioThumbnailModel.m_stemsThumbnail = stems;
        f.waveform->playbackSourceChanged (f.source, true);
        f.waveform->setStemsColorBg (true);
        f.waveform->setShowsStemsViewer (true);
        f.waveform->setStemBands ({ { 90, 0, 2, juce::Colour (0xff3a7bd5), false },
                                    { 95, 2, 1, juce::Colour (0xffe0a030), false } });
        // Each of the two bands yields one entry in the view's colour list.
        EXPECT_EQ (f.waveform->m_waveformColours.size(), (size_t) 2);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (holder, "WaveformView_Stems").existsAsFile());

        holder.removeFromDesktop();
        f.waveform->setBarLineDrawer (nullptr);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
