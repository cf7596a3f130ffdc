/*
 * Tests the reference lanes that a waveform work area shows below its bar lane: bar, chord and
 * section holders that each own a lane and models of their own. The Song fixture gives each test
 * the application with a 100 s song viewing 0..10 s, a layout tree, an undo manager and
 * controllable jobs in the application's pool. Its destructor releases every job and waits for the
 * pool to empty, so Song is built before anything that adds jobs. The tests cover what a new
 * holder starts with, and how the work area lays out, removes and outlives holders and their
 * headers. They also check that destroyed holders are never called again, test string trimming,
 * and check a busy gauge on a bar reference lane drawn in two themes.
 */
#include "jobs/BarReferenceMarkerTrack.h"
#include "jobs/ChordReferenceMarkerTrack.h"
#include "jobs/ExtraSectionMarkerTrack.h"
#include "jobs/ProgressGaugeGuiAttachment.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/workspace/WaveformWorkArea.h"

#include "jobs/ControllableJob.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace
{
// Builds a Chords tree with one Marker child per tuple, in the given order; for example { 0.0,
// 4.0, "Am" } becomes a marker from 0 s to 4 s with the text Am.
juce::ValueTree chordsTree (std::initializer_list<std::tuple<double, double, const char*>> chords)
{
    juce::ValueTree tree (IDs::Chords);
    for (const auto& [start, end, text] : chords)
        tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, text } }), nullptr);
    return tree;
}

// Returns count bar timings spaced seconds apart from 0, bar i at i x seconds; barsEvery (2.0f, 5)
// gives bars at 0, 2, 4, 6 and 8 s.
std::shared_ptr<BeatTimings> barsEvery (float seconds, int count)
{
    auto list = std::make_shared<BeatTimings>();
    for (int i = 0; i < count; ++i)
        list->push_back ({ (float) i * seconds, i, 1, 0 });
    return list;
}

/** A song of 100 s showing 0..10 s, with the application's models, pool and a work area. */
struct Song
{
    // The visible range is set after the total range, so lanes built afterwards see a 10 s window
    // of a 100 s song.
    Song()
    {
        app.m_audioModel.audioLength = 100.0;
        app.m_viewAreaModel.totalRange = juce::Range<double> (0.0, 100.0);
        app.m_viewAreaModel.SetVisibleRange (nullptr, { 0.0, 10.0 });
    }

    // Setting release on each probe lets its job end, then messages are pumped until the pool has
    // no tasks or the 20000 limit passes; members, the app included, are destroyed only after this
    // body, so the pool still exists while it drains.
    ~Song()
    {
        for (auto& probe : probes)
            probe->release = true;
        testsupport::pumpMessagesUntil ([this] { return app.getJobPool().getTasks().empty(); }, 20000);
    }

    // Builds a work area on the song's own models and the shared layout tree; the caller owns it.
    std::unique_ptr<WaveformWorkArea> makeWorkArea()
    {
        return std::make_unique<WaveformWorkArea> (layout, &app.m_viewAreaModel, &app.m_transportModel, &app.m_audioThumbnailModel,
                                                   &app.m_beatsModel, &app.m_audioModel, &app.m_stemsModel);
    }

    // The BarTrack reads the holder's own beats model, not the song's, so it can only be made once
    // the holder exists; edits go to the song's undo manager.
    std::shared_ptr<BarReferenceMarkerTrack> makeBars()
    {
        auto ref = std::make_shared<BarReferenceMarkerTrack>();
        ref->lane = std::make_unique<BarTrack> (app.m_viewAreaModel, app.m_transportModel, ref->beats);
        ref->lane->m_undoManager = &undo;
        return ref;
    }

    std::shared_ptr<ChordReferenceMarkerTrack> makeChords()
    {
        // The chord lane shows the holder's own chords tree and is initialised before it is
        // returned.
        auto ref = std::make_shared<ChordReferenceMarkerTrack>();
        ref->lane = std::make_unique<ChordMarkerTrack> (ref->chords.GetChordsTree(), "Chords", &app.m_viewAreaModel, &app.m_beatsModel,
                                                        ChordMarkerTrack::createChordMarker, "Chord");
        ref->lane->initialise();
        return ref;
    }

    // Keeps the job's probe so that a test or the destructor can set release on it, and returns
    // the pool's task so tests can change its mode.
    std::shared_ptr<ProgressMonitorTask> addJob (const std::string& name)
    {
        auto& probe = probes.emplace_back (std::make_shared<ControllableJob::Probe>());
        return app.getJobPool().AddJob (std::make_unique<ControllableJob> (juce::String (name), probe));
    }

    // Declared first, so it is destroyed after every other member.
    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    juce::ValueTree layout { "Layout" };
    juce::UndoManager undo;
    std::vector<std::shared_ptr<ControllableJob::Probe>> probes;
};
} // namespace

// A new bar reference has one 4/4 time signature marker at 0 s, bar 0 and not an added bar, empty
// beats, and beats and time signature models that point at each other.
TEST (ReferenceLanes, ABarReferenceStartsWithOneFourFourAtZero)
{
    Song song;
    song.app.m_beatsModel.SetBeatTimings (barsEvery (2.0f, 5), true, nullptr, true);
    auto ref = song.makeBars();

    const auto& sigs = ref->timeSignatures.GetTree();
    EXPECT_TRUE (sigs.hasType (IDs::TimeSigs));
    ASSERT_EQ (sigs.getNumChildren(), 1);
    const auto marker = sigs.getChild (0);
    EXPECT_TRUE (marker.hasType (IDs::Marker));
    EXPECT_EQ (marker[IDs::markerText].toString(), "4");
    EXPECT_EQ ((double) marker[IDs::startTime], 0.0);
    EXPECT_EQ ((double) marker[IDs::endTime], 0.0);
    EXPECT_EQ ((int) marker[IDs::barNumber], 0);
    EXPECT_FALSE ((bool) marker[IDs::addedBar]);

    const auto signature = ref->timeSignatures.GetTimeSignatureAt (0.0);
    EXPECT_EQ (signature.numerator, 4);
    EXPECT_EQ (signature.denominator, 4);

    EXPECT_TRUE (ref->beatsTree.hasType (IDs::Beats));
    EXPECT_TRUE (ref->beats.GetBeatTimings()->empty());
    EXPECT_EQ (ref->beats.GetTimeSignatureDataModel(), &ref->timeSignatures);
    EXPECT_EQ (ref->timeSignatures.GetBeatsDataModel(), &ref->beats);
    EXPECT_EQ (ref->getTrack(), ref->lane.get());
    // Building the holder leaves the song's own five bars in the song's beats model.
    EXPECT_EQ (song.app.m_beatsModel.GetBeatTimings()->size(), 5u); // the song's bars stay
}

// A chord reference starts with no markers and a tonal tree of its own with no parent; markers set
// on its lane land there, and the song's single C chord stays as it was.
TEST (ReferenceLanes, AChordReferenceShowsItsResultAndLeavesTheSongsChords)
{
    Song song;
    song.app.m_chordsModel.SetChords (chordsTree ({ { 0.0, 100.0, "C" } }), nullptr);
    auto ref = song.makeChords();

    EXPECT_TRUE (ref->tonalTree.hasType (IDs::Tonal));
    EXPECT_FALSE (ref->tonalTree.getParent().isValid());
    EXPECT_EQ (ref->lane->getNumMarkers(), 0);
    // The lane's task name filter begins with "Chord "; a job whose name matches it shows a gauge
    // on this lane, as the later tests rely on.
    EXPECT_EQ (ref->lane->getTaskNameFilter().rfind ("Chord ", 0), 0u);
    EXPECT_EQ (ref->lane->m_gaugeText, "Analyzing Chords:");

    const auto result = chordsTree ({ { 0.0, 4.0, "Am" }, { 4.0, 8.0, "F" }, { 8.0, 12.0, "G" } });
    ref->lane->setMarkerTree (result, &song.undo);
    ASSERT_EQ (ref->lane->getNumMarkers(), 3);
    EXPECT_EQ (ref->lane->getMarker (1).state[IDs::markerText].toString(), "F");

    const auto songChords = song.app.m_chordsModel.GetChordsTree();
    ASSERT_EQ (songChords.getNumChildren(), 1);
    EXPECT_EQ (songChords.getChild (0)[IDs::markerText].toString(), "C");
}

// Lays out a 600 x 200 work area with only the bar lane above the reference lanes, and checks that
// the lanes stack in the order they were added.
TEST (ReferenceLanes, TheWorkAreaShowsAndRemovesThem)
{
    Song song;
    auto area = song.makeWorkArea();
    area->setSize (600, 200);
    // Only the bar lane above the reference lanes.
    area->setTrackVisible (WaveformWorkArea::sectionTrack, false);
    area->setTrackVisible (WaveformWorkArea::chordTrack, false);

    auto bars = song.makeBars();
    auto chords = song.makeChords();
    std::weak_ptr<BarReferenceMarkerTrack> barsLeft = bars;
    area->addReferenceTrack (bars, "bars");
    area->addReferenceTrack (chords, "chords");

    ASSERT_EQ (area->getReferenceTracks().size(), 2u);
    ASSERT_EQ (area->getReferenceHeaders().size(), 2u);
    EXPECT_EQ (bars->lane->getParentComponent(), area.get());
    EXPECT_TRUE (bars->lane->isVisible());
    // Worked bounds: a 1 px border and a 100 px header column put lanes at x 101 and make them 600
    // - 102 = 498 wide; the bar lane is 35 tall from y 1, the bars reference 30 tall from y 36,
    // and the chords reference follows at y 66.
    EXPECT_EQ (area->getBarTrack()->getBounds(), juce::Rectangle<int> (101, 1, 498, 35));
    EXPECT_EQ (bars->lane->getBounds(), juce::Rectangle<int> (101, 36, 498, 30));
    EXPECT_EQ (chords->lane->getBounds(), juce::Rectangle<int> (101, 66, 498, 30));

    auto* header = area->getReferenceHeaders()[0].get();
    EXPECT_EQ (header->getHeaderName(), "bars");
    EXPECT_EQ (header->getLane(), bars->lane.get());
    EXPECT_EQ (header->getParentComponent(), area.get());
    // Each header fills the left column on its lane's row.
    EXPECT_EQ (header->getBounds(), juce::Rectangle<int> (1, 36, 100, 30));

    // A holder the work area does not hold changes nothing.
    const auto numChildren = area->getNumChildComponents();
    auto stranger = song.makeChords();
    // Neither a holder that was never added nor nullptr removes anything, changes the child count
    // or moves the chords lane.
    area->removeReferenceTrack (stranger.get());
    area->removeReferenceTrack (nullptr);
    EXPECT_EQ (area->getReferenceTracks().size(), 2u);
    EXPECT_EQ (area->getNumChildComponents(), numChildren);
    EXPECT_EQ (chords->lane->getBounds().getY(), 66);

    // The work area held the last reference: the holder goes, with its lane and header.
    bars.reset();
    // Removing it frees the holder with its lane and header, so two child components go and the
    // chords lane moves up to y 36.
    area->removeReferenceTrack (area->getReferenceTracks()[0].get());
    EXPECT_TRUE (barsLeft.expired());
    EXPECT_EQ (area->getNumChildComponents(), numChildren - 2);
    ASSERT_EQ (area->getReferenceHeaders().size(), 1u);
    EXPECT_EQ (area->getReferenceHeaders()[0]->getHeaderName(), "chords");
    EXPECT_EQ (chords->lane->getBounds().getY(), 36);

    // A holder kept elsewhere outlives the work area and leaves it.
    area.reset();
    // Destroying the work area detaches the chords lane, but its holder, still owned here,
    // survives.
    EXPECT_EQ (chords->lane->getParentComponent(), nullptr);
    chords->lane->createComponentSnapshot (chords->lane->getLocalBounds()); // no bar lines from the gone bars lane
}

// Each holder is built by placement new into a local buffer and handed to the work area through a
// shared pointer whose deleter only runs the destructor; after removal the bytes are zeroed and
// the song's models, view, transport and pool are exercised.
TEST (ReferenceLanes, HoldersGoCleanlyWithTheirLastOwner)
{
    Song song;
    auto area = song.makeWorkArea();
    area->setSize (600, 200);

    // Each holder's memory is wiped once it is gone: a model, pool or lane that still called it would crash.
    const auto destroyAndPoke = [&song, &area] (auto* holder, auto& storage, const std::string& jobName)
    {
        // The deleter must not free memory, because the storage is a local array; once both shared
        // pointers are gone, the destructor has run before the wipe.
        std::shared_ptr<ExtraMarkerTrack> shared (holder, [] (ExtraMarkerTrack* h) { h->~ExtraMarkerTrack(); });
        area->addReferenceTrack (shared, "lane");
        area->removeReferenceTrack (shared.get());
        shared.reset();
        // storage is a reference to the array, so sizeof covers the whole buffer, not a pointer.
        std::memset (storage, 0, sizeof (storage));

        // Each of these calls notifies the song's beats, view or transport listeners, any of which
        // would reach a holder that failed to unregister.
        song.app.m_beatsModel.SetBeatTimings (barsEvery (2.0f, 5), true, nullptr, true);
        song.app.m_beatsModel.NotifyBeatsChanged();
        song.app.m_viewAreaModel.SetVisibleRange (nullptr, { 1.0, 9.0 });
        song.app.m_transportModel.SetLooping (true);
        song.app.m_transportModel.SetLooping (false);
        // A job named like the gone lane's filter would otherwise feed that lane's gauge.
        song.addJob (jobName);
    };

    {
        // Raw aligned storage lets the test wipe the holder's bytes once its destructor has run.
        alignas (ExtraSectionMarkerTrack) unsigned char storage[sizeof (ExtraSectionMarkerTrack)];
        auto* ref = new (storage) ExtraSectionMarkerTrack();
        ref->sections.SetBeatsDataModel (&song.app.m_beatsModel);
        ref->lane = std::make_unique<SectionMarkerTrack> (ref->sections.m_sectionTimings, "Sections", &song.app.m_viewAreaModel,
                                                          &song.app.m_beatsModel, &song.app.m_transportModel,
                                                          SectionMarkerTrack::createSectionMarker, "Section");
        ref->lane->initialise();
        const auto name = ref->lane->getTaskNameFilter();
        song.addJob (name); // a gauge shows while the holder goes
        EXPECT_NE (ref->lane->getGauge(), nullptr);
        destroyAndPoke (ref, storage, name);
    }
    {
        alignas (ChordReferenceMarkerTrack) unsigned char storage[sizeof (ChordReferenceMarkerTrack)];
        auto* ref = new (storage) ChordReferenceMarkerTrack();
        ref->lane = std::make_unique<ChordMarkerTrack> (ref->chords.GetChordsTree(), "Chords", &song.app.m_viewAreaModel,
                                                        &song.app.m_beatsModel, ChordMarkerTrack::createChordMarker, "Chord");
        ref->lane->initialise();
        destroyAndPoke (ref, storage, ref->lane->getTaskNameFilter());
    }
    {
        alignas (BarReferenceMarkerTrack) unsigned char storage[sizeof (BarReferenceMarkerTrack)];
        auto* ref = new (storage) BarReferenceMarkerTrack();
        ref->lane = std::make_unique<BarTrack> (song.app.m_viewAreaModel, song.app.m_transportModel, ref->beats);
        // The holder's own beats get four bars one second apart, so the bar lane has content when
        // it is destroyed.
        ref->beats.SetBeatTimings (barsEvery (1.0f, 4), true, nullptr, true);
        const auto name = ref->lane->getTaskNameFilter();
        song.addJob (name);
        destroyAndPoke (ref, storage, name);
    }
}

// Leading and trailing spaces, tabs, newlines, vertical tabs, form feeds and carriage returns are
// removed, while inner whitespace stays; an empty or all-whitespace string becomes empty.
TEST (ReferenceLanes, TrimInPlace)
{
    struct Case { const char* text; const char* trimmed; };
    for (auto c : { Case { " \t\n\v\f\r", "" }, Case { "", "" }, Case { "  a b\t", "a b" }, Case { "x", "x" },
                    Case { "\r\nIntro  Verse\n", "Intro  Verse" }, Case { "a\tb", "a\tb" } })
    {
        std::string text (c.text);
        trimInPlace (text);
        EXPECT_EQ (text, c.trimmed) << c.text;
    }
}

// Runs once per theme, each with its own themes folder and look-and-feel as the default, which is
// reset to nullptr before lnf and theme go out of scope.
TEST (ReferenceLanes, ABarsReferenceLaneShowsItsBusyGaugeSnapshot)
{
    for (const auto* themeName : { "Orange Glow", "Ivory" })
    {
        AppTheme theme;
        theme.setThemesFolder (testsupport::freshOutputFolder (juce::String ("RefLane_") + themeName).getChildFile ("themes"));
        AppLookAndFeel lnf;
        lnf.SetTheme (&theme);
        theme.loadThemeFile (themeName);
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

        {
            // The song and work area live in an inner block, so they are destroyed while lnf is
            // still the default.
            Song song;
            song.app.m_beatsModel.SetAudioLength (100.0);
            // 51 bars two seconds apart, from 0 to 100 s, cover the whole song.
            song.app.m_beatsModel.SetBeatTimings (barsEvery (2.0f, 51), true, nullptr, true);
            auto area = song.makeWorkArea();
            area->setSize (700, 70);
            auto bars = song.makeBars();
            area->addReferenceTrack (bars, "bars");

            auto task = song.addJob (bars->lane->getTaskNameFilter());
            // A busy task reports no fraction, so the gauge's shown progress is -1, and the lane
            // stays disabled while the task runs.
            task->mode = ProgressMonitorTask::modeBusy;
            auto* gauge = dynamic_cast<ProgressGaugeGuiAttachment*> (bars->lane->getGauge().get());
            ASSERT_NE (gauge, nullptr);
            gauge->UpdateProgress();
            EXPECT_EQ (gauge->m_shownProgress, -1.0);
            EXPECT_EQ (gauge->m_label.getText(), "Analyzing Beats:");
            EXPECT_EQ (gauge->getParentComponent(), bars->lane.get());
            EXPECT_FALSE (bars->lane->isEnabled());
            EXPECT_EQ (area->getBarTrack()->getGauge(), nullptr); // the song's own lane has another name

            area->addToDesktop (0);
            area->setVisible (true);
            testsupport::pumpMessagesFor (100);
            EXPECT_TRUE (testsupport::saveSnapshot (*area, juce::String ("RefLane_") + juce::String (themeName).removeCharacters (" ")).existsAsFile());
            area->removeFromDesktop();

            // Releasing the job lets it end; once messages are pumped, the gauge is removed and
            // the lane is enabled again.
            song.probes.back()->release = true;
            ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return bars->lane->getGauge() == nullptr; }, 20000));
            EXPECT_TRUE (bars->lane->isEnabled());
        }

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
