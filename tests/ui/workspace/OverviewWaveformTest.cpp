/*
 * Tests the overview strip, an OverviewWaveformComponent built over the models of a ScopedApp:
 * view area, sections, beats, transport and thumbnail. The Strip fixture gives each test its own
 * settings file and a song of known length, then builds the strip at a chosen size. Tests drive it
 * with synthetic mouse and wheel events and with model changes, and read back the playhead, the
 * visible range, auto-scroll, layout and cache flags and painted pixels. Lens drag arithmetic is
 * checked directly through the static RegionMarker::dragRange. The last test paints the strip in a
 * real window and saves snapshots.
 */
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/workspace/OverViewSectionMarker.h"
#include "ui/workspace/OverviewWaveformComponent.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Range = juce::Range<double>;
using Handle = RegionMarker::Handle;
using PlayState = TransportModel::PlayState;
using AutoScroll = ViewAreaDataModel::AutoScrollType;

// Builds a SectionTimings tree with one Marker child per tuple, holding start, end, text and the
// colour in juce::Colour's string form; for example { 0, 40, "Intro", 0xff3a7bd5 } gives a block
// from 0 s to 40 s.
juce::ValueTree sectionTimings (std::initializer_list<std::tuple<float, float, const char*, juce::uint32>> blocks)
{
    juce::ValueTree timings (IDs::SectionTimings);
    for (auto [start, end, name, colour] : blocks)
        timings.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end },
                                                             { IDs::markerText, name },
                                                             { IDs::markerColor, juce::Colour (colour).toString() } }),
                             nullptr);
    return timings;
}

/** A strip 1020 px wide (1000 px of song) over a song of the given length, with settings of its own. */
struct Strip : ::testing::Test
{
    // Points the app's settings at a folder named after the running test, so layer choices one
    // test remembers are not read by another, then sets up a 100 s song.
    Strip()
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        options.folderName = testsupport::freshOutputFolder ("Overview_" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                 .getChildFile ("settings").getFullPathName();
        app.app->m_settings = std::make_unique<AppSettings> (options);
        songOfLength (100.0);
    }

    // Drops the strip in the destructor body, before any fixture member is destroyed.
    ~Strip() override { strip = nullptr; }

    // Sets the length in both the audio and the beats model, turns snapping off and shows the
    // first tenth of the song; for 100 s the total range is 0..100 and the visible range 0..10.
    void songOfLength (double seconds)
    {
        app.app->m_audioModel.audioLength = seconds;
        app.app->m_beatsModel.SetAudioLength (seconds);
        app.app->m_beatsModel.SetSnapping (SnappingValue::None, nullptr);
        viewArea().totalRange = Range (0.0, seconds);
        viewArea().SetVisibleRange (nullptr, { 0.0, seconds / 10.0 });
    }

    // Each call builds a new strip, and replacing the unique_ptr destroys the previous one. A
    // later make() therefore reads the models and settings as they stand then.
    OverviewWaveformComponent& make (int width = 1020, int height = 40)
    {
        strip = std::make_unique<OverviewWaveformComponent> (viewArea(), app.app->m_sectionsModel, app.app->m_beatsModel,
                                                             transport(), app.app->m_audioThumbnailModel, nullptr);
        strip->setBounds (0, 0, width, height);
        return *strip;
    }

    ViewAreaDataModel& viewArea() { return app.app->m_viewAreaModel; }
    TransportModel& transport() { return app.app->m_transportModel; }
    // Valid only after make(), since it dereferences the strip.
    RegionMarker& region() { return strip->getRegionMarker(); }

    // The event names c as both the event and the originating component, gives x, y as the
    // mouse-down position too, and counts one click without a drag flag.
    juce::MouseEvent event (juce::Component& c, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, juce::Time(), { x, y }, juce::Time(), 1, false };
    }

    /** Presses a lens handle at x (region pixels), drags it to each x in turn and lets go. */
    void dragHandle (BaseMarker& handle, float from, std::initializer_list<float> through, bool release = true)
    {
        // Positions are in the region marker's own coordinates, with y fixed at 5.
        auto& r = region();
        const auto at = [&] (float x) { return event (r, x, 5.0f); };
        r.handleDown (handle, at (from));
        for (auto x : through)
            r.handleDrag (handle, at (x));
        // Releases at the last x passed, or where the press began when no x was given; with
        // release false the drag stays open for the caller.
        if (release)
            r.handleUp (handle, at (through.size() > 0 ? *(through.end() - 1) : from));
    }

    testsupport::ScopedApp app;
    std::unique_ptr<OverviewWaveformComponent> strip;
};
} // namespace

// With a width of 1020 the inner width is 1000, and x = 10 + t / length · 1000; for 50 s that is
// 10 + 500 = 510.
TEST_F (Strip, TimesMapToTheInnerWidthAndNarrowOrEmptyStripsMapNothing)
{
    auto& s = make();
    EXPECT_DOUBLE_EQ (s.timeToX (0.0), 10.0);
    EXPECT_DOUBLE_EQ (s.timeToX (50.0), 510.0);
    EXPECT_DOUBLE_EQ (s.timeToX (100.0), 1010.0);
    EXPECT_DOUBLE_EQ (s.xToTime (510), 50.0);
    EXPECT_TRUE (s.canMapX());

    // A strip of 20 px or less puts every time at x = 10 and maps no x to a time.
    for (int width : { 20, 16, 0 })
    {
        s.setSize (width, 40);
        EXPECT_DOUBLE_EQ (s.timeToX (73.0), 10.0) << width;
        EXPECT_FALSE (s.canMapX()) << width;
        EXPECT_TRUE (std::isfinite (s.xToTime (5))) << width;
    }

    // Heights for larger text scales: 1.0 gives 40, 1.5 gives 47 and 2.0 gives 53.
    EXPECT_EQ (OverviewWaveformComponent::heightFor (1.0f), 40);
    EXPECT_EQ (OverviewWaveformComponent::heightFor (1.5f), 47);
    EXPECT_EQ (OverviewWaveformComponent::heightFor (2.0f), 53);

    // No song length: every time at 10, the playhead at 9.25.
    s.setSize (1020, 40);
    viewArea().totalRange = Range (0.0, 0.0);
    EXPECT_DOUBLE_EQ (s.timeToX (12.0), 10.0);
    EXPECT_FALSE (s.canMapX());
    // The playhead is drawn 0.75 px left of its time's x, so x 10 puts it at 9.25.
    EXPECT_DOUBLE_EQ (s.playheadExactX, 9.25);
}

TEST_F (Strip, ClicksMoveThePlayheadOnlyWithASongAndAWidth)
{
    auto& s = make();
    // Without a source a click does not move the playhead.
    transport().playState = PlayState::NoSource;
    s.mouseDown (event (s, 510.0f, 30.0f));
    EXPECT_DOUBLE_EQ (transport().playheadTime.get(), 0.0);

    transport().playState = PlayState::Stopped;
    s.mouseDown (event (s, 510.0f, 30.0f));
    // x 510 maps back to 50 s, and the playhead's drawn x is 510 − 0.75.
    EXPECT_NEAR (transport().playheadTime.get(), 50.0, 1e-4);
    EXPECT_DOUBLE_EQ (s.playheadExactX, 510.0 - 0.75);

    // Left of the song: never a negative time.
    s.mouseDrag (event (s, 2.0f, 30.0f));
    // x 2 is left of the song's start at x 10, and the time is clamped to 0.
    EXPECT_DOUBLE_EQ (transport().playheadTime.get(), 0.0);

    // A strip too narrow to map, or a song without length: the click is ignored, nothing turns into NaN.
    s.setSize (16, 40);
    s.mouseDown (event (s, 12.0f, 30.0f));
    EXPECT_DOUBLE_EQ (transport().playheadTime.get(), 0.0);
    s.setSize (1020, 40);
    transport().SetPlayheadTime (false, 20.0);
    viewArea().totalRange = Range (0.0, 0.0);
    s.mouseDown (event (s, 700.0f, 30.0f));
    s.mouseDrag (event (s, 800.0f, 30.0f));
    EXPECT_DOUBLE_EQ (transport().playheadTime.get(), 20.0);
}

// The beats come every 2 s, and bar snapping moves a click to the nearest of them.
TEST_F (Strip, ClicksSnapExceptWhileDraggingDuringPlayback)
{
    auto beats = std::make_shared<BeatTimings>();
    for (int i = 0; i < 50; ++i)
        beats->push_back ({ (float) i * 2.0f, i + 1, 1, 0 });
    app.app->m_beatsModel.SetBeatTimings (beats, true, nullptr, true);
    app.app->m_beatsModel.SetSnapping (SnappingValue::Bar, nullptr);
    auto& s = make();

    transport().playState = PlayState::Stopped;
    // x 519 is 50.9 s, which snaps down to the beat at 50 s; x 529 is 51.9 s, which snaps up to 52
    // s.
    s.mouseDown (event (s, 519.0f, 30.0f)); // 50.9 s
    EXPECT_NEAR (transport().playheadTime.get(), 50.0, 1e-4);
    s.mouseDrag (event (s, 529.0f, 30.0f)); // 51.9 s
    EXPECT_NEAR (transport().playheadTime.get(), 52.0, 1e-4);

    // While playing, a drag sets the exact time 50.9 s with no snapping.
    transport().playState = PlayState::Playing;
    s.mouseDrag (event (s, 519.0f, 30.0f));
    EXPECT_NEAR (transport().playheadTime.get(), 50.9, 1e-4);
}

TEST_F (Strip, WheelEventsGoToTheWorkAreasViewUnlessItIsDisabled)
{
    // Records the position and vertical delta of each wheel event it receives.
    struct Target : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override { seen.push_back ({ e.position, w.deltaY }); }
        std::vector<std::pair<juce::Point<float>, float>> seen;
    };

    juce::Component parent;
    Target target;
    auto& s = make();
    parent.addAndMakeVisible (s);
    parent.addAndMakeVisible (target);
    target.setBounds (0, 100, 1020, 200);
    s.setWheelTarget (&target);

    s.mouseWheelMove (event (s, 300.0f, 20.0f), { 0.0f, 0.5f, false, false, false });
    ASSERT_EQ (target.seen.size(), 1u);
    // The target sits 100 px below the strip, so the strip's (300, 20) arrives as (300, −80) in
    // the target's coordinates.
    EXPECT_EQ (target.seen[0].first, juce::Point<float> (300.0f, -80.0f));
    EXPECT_EQ (target.seen[0].second, 0.5f);

    // Over the lens the wheel reaches the strip too.
    region().lens.centre.mouseWheelMove (event (region().lens.centre, 1.0f, 1.0f), { 0.0f, 0.5f, false, false, false });
    EXPECT_EQ (target.seen.size(), 2u);

    target.setEnabled (false);
    s.mouseWheelMove (event (s, 300.0f, 20.0f), { 0.0f, 0.5f, false, false, false });
    EXPECT_EQ (target.seen.size(), 2u);
    // Detaches the strip and the target from parent before the locals are destroyed.
    parent.removeAllChildren();
}

TEST_F (Strip, LensDragRules)
{
    const Range total (0.0, 100.0);
    // W is the inner width. The drag x values include the 8 px offset, so 25 s is at x 258 and 20
    // s at x 208.
    const int W = 1000; // 10 px per second, the song starting at x = 8
    struct Case
    {
        const char* what;
        Handle handle;
        Range atDown;
        float downX, mouseX;
        int autoScroll;
        Range expected;
    };

    // Cases with autoScroll 2 are the ones named continuous. One pixel is 0.1 s, so a collapsed
    // edge keeps a range 0.1 s wide. A continuous left-edge move of −50 px (−5 s) moves both ends
    // about the centre at 25 s: 20..30 becomes 15..35. A crossing move collapses to 24.95..25.05.
    const Case cases[] = {
        { "centre moves by the mouse", Handle::centre, { 20, 30 }, 258, 358, 0, { 30, 40 } },
        { "centre stops at the song's end, length kept", Handle::centre, { 20, 30 }, 258, 1200, 0, { 90, 100 } },
        { "centre stops at the start", Handle::centre, { 20, 30 }, 258, 0, 0, { 0, 10 } },
        { "left edge moves the start", Handle::leftEdge, { 20, 30 }, 208, 108, 0, { 10, 30 } },
        { "left edge onto the right edge leaves one pixel", Handle::leftEdge, { 20, 30 }, 208, 400, 0, { 29.9, 30 } },
        { "right edge moves the end", Handle::rightEdge, { 20, 30 }, 308, 508, 0, { 20, 50 } },
        { "right edge onto the left edge leaves one pixel", Handle::rightEdge, { 20, 30 }, 308, 100, 0, { 20, 20.1 } },
        { "continuous: left edge zooms about the centre", Handle::leftEdge, { 20, 30 }, 208, 158, 2, { 15, 35 } },
        { "continuous: right edge zooms about the centre", Handle::rightEdge, { 20, 30 }, 308, 328, 2, { 18, 32 } },
        { "continuous: crossing collapses around the centre", Handle::leftEdge, { 20, 30 }, 208, 300, 2, { 24.95, 25.05 } },
        { "other handles keep the range", Handle::other, { 20, 30 }, 208, 600, 0, { 20, 30 } },
    };

    for (const auto& c : cases)
    {
        const auto range = RegionMarker::dragRange (c.handle, total, W, c.atDown, c.downX, c.mouseX, c.autoScroll);
        ASSERT_TRUE (range.has_value()) << c.what;
        EXPECT_NEAR (range->getStart(), c.expected.getStart(), 1e-9) << c.what;
        EXPECT_NEAR (range->getEnd(), c.expected.getEnd(), 1e-9) << c.what;
    }

    // Nothing to map: no range rather than an infinite one.
    EXPECT_FALSE (RegionMarker::dragRange (Handle::centre, total, 0, { 20, 30 }, 258, 358, 0).has_value());
    // A zero-length song also yields no range.
    EXPECT_FALSE (RegionMarker::dragRange (Handle::leftEdge, { 0, 0 }, W, { 0, 0 }, 8, 358, 0).has_value());
}

TEST_F (Strip, LensFollowsTheVisibleRangeAndShadesTheRest)
{
    // A width of 1016 gives an inner width of 1000 with 8 px each side, so 20 s maps to 8 + 200 =
    // 208 and 30 s to 308.
    auto& s = make (1016);
    s.setVisible (true);
    auto& r = region();
    EXPECT_EQ (r.innerWidth, 1000);
    viewArea().SetVisibleRange (nullptr, { 20.0, 30.0 });
    EXPECT_FLOAT_EQ (r.lensStartX, 208.0f);
    EXPECT_FLOAT_EQ (r.lensEndX, 308.0f);
    // The lens sits at 201 in its parent, and its centre starts 6 px inside it and is 101 px wide.
    EXPECT_EQ (r.lens.centre.getBounds(), juce::Rectangle<int> (6, 0, 101, 39));
    EXPECT_EQ (r.lens.rightEdge.getX(), 106);
    EXPECT_EQ (r.lens.getBoundsInParent().getX(), 201);

    // The upper half of the lens centre takes the mouse; the lower half leaves the click to the strip.
    EXPECT_EQ (s.getComponentAt (258, 5), &r.lens.centre);
    EXPECT_EQ (s.getComponentAt (258, 30), &s);
    EXPECT_EQ (s.getComponentAt (600, 5), &s);
}

// Jump auto-scroll is saved and switched to None while a lens drag runs. It is restored once the
// playhead is in view or the play state changes.
TEST_F (Strip, LensDragSuspendsAutoScrollUntilThePlayheadIsInView)
{
    make (1016);
    auto& r = region();
    viewArea().autoScrollType = AutoScroll::Jump;
    viewArea().SetVisibleRange (nullptr, { 20.0, 30.0 });
    transport().SetPlayheadTime (false, 25.0);

    // While dragging the view does not follow the playhead; the playhead still in view at release.
    dragHandle (r.lens.centre, 258, { 300 }, false);
    EXPECT_EQ (viewArea().autoScrollType.get(), AutoScroll::None);
    EXPECT_TRUE (r.dragging);
    transport().SetPlayheadTime (false, 25.0); // in view, but a drag is under way
    EXPECT_EQ (viewArea().autoScrollType.get(), AutoScroll::None);
    r.handleUp (r.lens.centre, event (r, 300, 5));
    EXPECT_EQ (viewArea().autoScrollType.get(), AutoScroll::Jump);

    // Dragged away from the playhead: following stays off until the playhead enters the view.
    dragHandle (r.lens.centre, 258, { 758 });
    // A drag from 258 to 758 is +500 px, or +50 s, so the view moves from 24.2..34.2 to 74.2..84.2
    // and the playhead at 25 s falls outside it.
    EXPECT_NEAR (viewArea().visibleRange.get().getStart(), 74.2, 1e-9);
    EXPECT_EQ (viewArea().autoScrollType.get(), AutoScroll::None);
    transport().SetPlayheadTime (false, 40.0);
    EXPECT_EQ (viewArea().autoScrollType.get(), AutoScroll::None);
    // 75 s lies within 74.2..84.2, so Jump comes back.
    transport().SetPlayheadTime (false, 75.0);
    EXPECT_EQ (viewArea().autoScrollType.get(), AutoScroll::Jump);

    // ... or until the play state changes; a type chosen meanwhile is the one restored.
    dragHandle (r.lens.centre, 758, { 258 });
    viewArea().autoScrollType = AutoScroll::Continuous;
    transport().playState = PlayState::Stopped;
    // The play state change clears the saved type without overwriting the Continuous chosen during
    // the suspension.
    EXPECT_FALSE (r.autoScrollSaved);
    EXPECT_EQ (viewArea().autoScrollType.get(), AutoScroll::Continuous);
}

TEST_F (Strip, MenuTogglesLayersAndRemembersThem)
{
    auto& uiState = app.app->m_settings->m_uiState;
    {
        auto& s = make();
        EXPECT_TRUE (s.showWaveform && s.showSections && s.largeSectionText);

        // A separator follows the two layer toggles, and ticked items are marked with " *".
        const auto menu = s.getMenu();
        juce::PopupMenu::MenuItemIterator items (menu);
        juce::StringArray texts;
        while (items.next())
            texts.add (items.getItem().isSeparator ? "-" : items.getItem().text + (items.getItem().isTicked ? " *" : ""));
        EXPECT_EQ (texts, juce::StringArray ({ "Show Waveform *", "Show Sections *", "-", "Large Section Text *" }));

        // Item 0 means the menu was dismissed; nothing is stored.
        s.menuItemChosen (0);
        EXPECT_FALSE (uiState.hasProperty ("OVR.ShowWaveform"));

        s.menuItemChosen (OverviewWaveformComponent::showWaveformItem);
        s.menuItemChosen (OverviewWaveformComponent::largeSectionTextItem);
        EXPECT_FALSE (s.showWaveform);
        // Each toggle is written to the settings' UI state as an int under its "OVR." key.
        EXPECT_EQ ((int) uiState["OVR.ShowWaveform"], 0);
        EXPECT_EQ ((int) uiState["OVR.LargeText"], 0);
        EXPECT_TRUE (uiState["OVR.LargeText"].isInt());
    }

    // A fresh strip reads the stored layers back: the waveform and large text off, sections still
    // on.
    auto& again = make();
    EXPECT_FALSE (again.showWaveform);
    EXPECT_TRUE (again.showSections);
    EXPECT_FALSE (again.largeSectionText);
}

TEST_F (Strip, SectionBlocksFollowTheModelAndShowingThemLaysThemOutAtOnce)
{
    auto& sections = app.app->m_sectionsModel;
    // Binds the sections model to an empty Sections tree before the strip is built.
    sections.BindToSong (juce::ValueTree (IDs::Sections));
    auto& s = make();
    auto timings = sectionTimings ({ { 0.0f, 40.0f, "Intro", 0xff3a7bd5 }, { 40.0f, 100.0f, "Verse", 0xffe0a030 } });
    sections.SetSectionTimings (timings, nullptr);
    ASSERT_EQ (s.objects.size(), 2);
    // New blocks are created at once but laid out later, so the layout stays dirty.
    EXPECT_TRUE (s.layoutDirty);

    // Hiding and then showing sections lays the blocks out at once. Verse, from 40 s to 100 s,
    // lands at x 10 + 400 = 410 and is 600 px wide, inset 2 px top and bottom in the 40 px strip.
    s.menuItemChosen (OverviewWaveformComponent::showSectionsItem);
    s.menuItemChosen (OverviewWaveformComponent::showSectionsItem);
    EXPECT_FALSE (s.layoutDirty);
    EXPECT_EQ (s.objects[1]->getBounds(), juce::Rectangle<float> (410.0f, 2.0f, 600.0f, 36.0f));

    // An edit of a block lays it out again; a new block is added in place.
    sections.m_sectionTimings.getChild (1).setProperty (IDs::startTime, 50.0, nullptr);
    EXPECT_TRUE (s.layoutDirty);
    sections.m_sectionTimings.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 90.0 }, { IDs::endTime, 100.0 } }), nullptr);
    EXPECT_EQ (s.objects.size(), 3);
}

TEST_F (Strip, EveryLoopChangeRedrawsTheImage)
{
    auto& s = make();
    juce::Image image (juce::Image::ARGB, 1020, 40, true);
    // Paints the strip into the image, which also clears cacheDirty.
    const auto redraw = [&]
    {
        juce::Graphics g (image);
        s.paint (g);
    };

    redraw();
    ASSERT_FALSE (s.cacheDirty);
    transport().isLooping = true;
    EXPECT_TRUE (s.cacheDirty);
    redraw();

    // A loop of 10..20 s covers x 110..210, so x 150 differs from the background at x 500.
    transport().loopRegion = juce::Range<float> (10.0f, 20.0f);
    EXPECT_TRUE (s.cacheDirty);
    redraw();
    const auto background = image.getPixelAt (500, 20);
    EXPECT_NE (image.getPixelAt (150, 20), background);

    // Moved without a change of the inner loop or of looping: the old place is cleared.
    transport().loopRegion = juce::Range<float> (60.0f, 70.0f);
    redraw();
    EXPECT_EQ (image.getPixelAt (150, 20), background);
    EXPECT_NE (image.getPixelAt (650, 20), background);

    // The playhead never dirties the image.
    transport().SetPlayheadTime (false, 40.0);
    EXPECT_FALSE (s.cacheDirty);
}

TEST_F (Strip, DrawsTheSongSectionsLoopAndLensInAWindow)
{
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("OverviewStrip").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    // The theme is loaded before the look-and-feel becomes the default, so the strip is drawn with
    // it.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

    {
        const int seconds = 30, rate = 11025;
        juce::AudioBuffer<float> audio (1, seconds * rate);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto t = i / (double) rate;
            // A 110 Hz sine whose level restarts every 0.5 s and decays with exp(−4·t'), scaled by
            // a swell of 0.3 + 0.6·|sin(t/3)|, gives the thumbnail visible shape.
            audio.setSample (0, i, (float) (2.2 * (0.3 + 0.6 * std::abs (std::sin (t / 3.0))) * std::exp (-4.0 * std::fmod (t, 0.5))
                                             * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)));
        }
        auto display = std::make_shared<WaveformDisplay> (256, audio.getNumSamples(), rate, 1, true);
        display->addAudio (audio, 0, audio.getNumSamples());

        songOfLength (seconds);
        auto& sections = app.app->m_sectionsModel;
        sections.BindToSong (juce::ValueTree (IDs::Sections));
        auto& s = make (900, OverviewWaveformComponent::heightFor (1.0f));
        auto timings = sectionTimings ({ { 0.0f, 6.0f, "Intro", 0xff3a7bd5 }, { 6.0f, 16.0f, "Verse", 0xffe0a030 },
                                         { 16.0f, 24.0f, "Chorus", 0xffd04060 }, { 24.0f, 30.0f, "Outro", 0xff60b060 } });
        sections.SetSectionTimings (timings, nullptr);
        app.app->m_audioThumbnailModel.m_smallThumbnail = display;
        EXPECT_EQ (s.getThumbnail(), display);
        transport().loopRegion = juce::Range<float> (8.0f, 12.0f);
        transport().isLooping = true;
        transport().SetPlayheadTime (false, 9.0);
        viewArea().SetVisibleRange (nullptr, { 6.0, 14.0 });

        // Shows the strip in a temporary window and pumps messages so it paints before the
        // snapshot.
        s.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        s.setVisible (true);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (s, "OverviewStrip").existsAsFile());

        // Sections only, with small names; then an empty song.
        s.menuItemChosen (OverviewWaveformComponent::showWaveformItem);
        s.menuItemChosen (OverviewWaveformComponent::largeSectionTextItem);
        EXPECT_TRUE (testsupport::saveSnapshot (s, "OverviewStrip_SectionsOnly").existsAsFile());
        s.menuItemChosen (OverviewWaveformComponent::showWaveformItem);
        s.menuItemChosen (OverviewWaveformComponent::showSectionsItem);
        app.app->m_audioThumbnailModel.m_smallThumbnail = nullptr;
        transport().isLooping = false;
        EXPECT_TRUE (testsupport::saveSnapshot (s, "OverviewStrip_Empty").existsAsFile());
        s.removeFromDesktop();
        // Releases the strip inside the block, before the default look-and-feel is reset and lnf
        // and theme are destroyed, so no component drawn with them outlives them.
        strip = nullptr;
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
