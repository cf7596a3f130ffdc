/*
 * Checks the section marker lane working alongside a chord lane. The Lanes fixture builds a
 * section tree and a chord tree, and one lane for each. Both lanes share one view and one undo
 * manager, and each can find the other through its work-area lane list. The tests cover copying
 * chords into sections, finding the section at a time and placing the bar-count badge. They also
 * cover the lane's build settings, tidying to bars, how gauges disable lanes, and a themed
 * snapshot of both lanes.
 */
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/tracks/ChordMarkerTrack.h"
#include "ui/tracks/SectionMarker.h"
#include "ui/tracks/SectionMarkerTrack.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Markers = std::initializer_list<std::tuple<double, double, const char*>>;

// Returns a tree of the given type with one Marker child per tuple, in the given order, each with
// the same colour. No undo manager is passed, so building the fixture leaves nothing to undo.
juce::ValueTree makeTree (const juce::Identifier& type, Markers markers)
{
    juce::ValueTree tree (type);
    for (const auto& [start, end, text] : markers)
        tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, text },
                                                          { IDs::markerColor, "ff6fa8dc" } }),
                          nullptr);
    return tree;
}

/** A section lane and a chord lane 1000 px wide showing 0..20 s of a 100 s song (50 px a second). */
struct Lanes
{
    // The song is 100 s long and snapping is off, so marker times stay where the test puts them.
    // The view shows 0..20 s across 1000 px, which is 50 px a second: x 60 is 1.2 s and x 450 is 9
    // s.
    Lanes (Markers sectionMarkers, Markers chordMarkers)
    {
        app.m_beatsModel.SetAudioLength (100.0);
        app.m_beatsModel.SetSnapping (SnappingValue::None, nullptr);
        view.totalRange = juce::Range<double> (0.0, 100.0);
        view.SetVisibleRange (nullptr, { 0.0, 20.0 });

        sectionsTree = makeTree (IDs::SectionTimings, sectionMarkers);
        chordsTree = makeTree (IDs::Chords, chordMarkers);
        // Each lane starts with an empty tree of its type. It is handed the filled tree later
        // through setMarkerTree, together with the shared undo manager, so the tests' edits become
        // undoable steps.
        sections = std::make_unique<SectionMarkerTrack> (juce::ValueTree (IDs::SectionTimings), "Structure", &view, &app.m_beatsModel,
                                                         &app.m_transportModel, SectionMarkerTrack::createSectionMarker, "Section");
        chords = std::make_unique<ChordMarkerTrack> (juce::ValueTree (IDs::Chords), "Chords", &view, &app.m_beatsModel,
                                                     ChordMarkerTrack::createChordMarker, "Chord");
        // Each lane is initialised and sized before any trees are attached. Both lanes get the
        // same four-slot list, with the chord lane first, the section lane last and the middle
        // slots empty; the chord lane's menu reaches sections through this list.
        for (auto* lane : { (MarkerTrack*) sections.get(), (MarkerTrack*) chords.get() })
        {
            lane->initialise();
            lane->setBounds (0, 0, 1000, 40);
            lane->setWorkAreaLanes ({ chords.get(), nullptr, nullptr, sections.get() });
        }
        sections->setMarkerTree (sectionsTree, &undo);
        chords->setMarkerTree (chordsTree, &undo);
    }

    // Reads the chord tree itself rather than the lane's markers. Each start time is truncated to
    // whole seconds, so a chord at 10.0 s labelled G reads "10 G".
    juce::StringArray chordTexts() const
    {
        juce::StringArray result;
        for (const auto& child : chordsTree)
            result.add (juce::String ((int) (double) child[IDs::startTime]) + " " + child[IDs::markerText].toString());
        return result;
    }

    // Members are built in declaration order, so the app exists before the reference to it and
    // before the lanes. They are destroyed in reverse, so the lanes go before the undo manager,
    // the view and the app.
    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    ViewAreaDataModel view;
    juce::UndoManager undo;
    juce::ValueTree sectionsTree, chordsTree;
    std::unique_ptr<SectionMarkerTrack> sections;
    std::unique_ptr<ChordMarkerTrack> chords;
};

// Five sections of 4 s that fill the visible 0..20 s. Three are named "Verse" exactly, and the one
// at 12..16 differs only in case.
const Markers song { { 0.0, 4.0, "Verse" }, { 4.0, 8.0, "Chorus" }, { 8.0, 12.0, "Verse" }, { 12.0, 16.0, "verse" }, { 16.0, 20.0, "Verse" } };
} // namespace

// The first verse holds C at 0 and G at 2, and A:min runs from 4 to 20. Copies land only in the
// exactly named verses at 8 and 16. The A:min is expected to remain at 4 and at 12, in the gaps
// between the copies.
TEST (SectionLane, CopyingChordsToAllNamedSectionsIsOneUndoStep)
{
    Lanes f (song, { { 0.0, 2.0, "C" }, { 2.0, 4.0, "G" }, { 4.0, 20.0, "A:min" } });
    const auto before = f.chordTexts();

    // From the section lane's menu, at a click inside the first verse.
    f.sections->setSize (1000, 40);
    // x 60 is 1.2 s, inside the first verse. The mouseDown/mouseUp pair records the clicked point
    // before the menu result acts on it.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 60.0f, 10.0f }, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f,
                              0.0f, 0.0f, f.sections.get(), f.sections.get(), juce::Time(), { 60.0f, 10.0f }, juce::Time(), 1, false);
    f.sections->mouseDown (e);
    f.sections->mouseUp (e);
    f.sections->popupMenuResult (0x301403);

    EXPECT_EQ (f.chordTexts(), juce::StringArray ({ "0 C", "2 G", "4 A:min", "8 C", "10 G", "12 A:min", "16 C", "18 G" }))
        << "the lower-case verse is another name";
    EXPECT_EQ (f.undo.getUndoDescription(), "Copy chords to all named sections");
    EXPECT_TRUE (f.chords->getSelection().isEmpty());

    // A single undo brings back every chord the copy touched, which shows the whole copy was one
    // step.
    f.undo.undo();
    EXPECT_EQ (f.chordTexts(), before);

    // The chord lane reaches the same through the main section lane, at its own clicked time.
    f.chords->popupMenuResult (0x301402);
    EXPECT_EQ (f.chords->getClipboard().getNumChildren(), 2);
    // x 450 is 9 s, inside the section from 8 to 12. The expectation adds chords only there: C at
    // 8, G at 10 and the A:min cut to start at 12.
    const juce::MouseEvent atThirdVerse (juce::Desktop::getInstance().getMainMouseSource(), { 450.0f, 10.0f }, juce::ModifierKeys(), 0.0f,
                                         0.0f, 0.0f, 0.0f, 0.0f, f.chords.get(), f.chords.get(), juce::Time(), { 450.0f, 10.0f },
                                         juce::Time(), 1, false);
    f.chords->mouseDown (atThirdVerse);
    f.chords->mouseUp (atThirdVerse);
    f.chords->popupMenuResult (0x301404);
    EXPECT_EQ (f.chordTexts(), juce::StringArray ({ "0 C", "2 G", "4 A:min", "8 C", "10 G", "12 A:min" }));
}

// A section runs from its start up to the next start, so 3.99 s belongs to the first and 4.0 s to
// the second. A time a few millionths below a start, such as 3.999995, already counts as the later
// section. A time past the last end, such as 25 s, still finds the last section.
TEST (SectionLane, SectionAtATime)
{
    Lanes f (song, {});
    struct Case { double t; int index; };
    for (auto c : { Case { 0.0, 0 }, Case { 3.99, 0 }, Case { 4.0, 1 }, Case { 3.999995, 1 }, Case { 19.0, 4 }, Case { 25.0, 4 } })
    {
        auto* found = f.sections->findSectionAt (c.t);
        ASSERT_NE (found, nullptr) << c.t;
        EXPECT_EQ (f.sections->indexOf (found), c.index) << c.t;
    }

    // Before the first section's start no section is found. The menu action is then expected to do
    // nothing, and the test only checks that it runs.
    Lanes late ({ { 2.0, 4.0, "Intro" } }, {});
    EXPECT_EQ (late.sections->findSectionAt (1.0), nullptr);
    late.sections->popupMenuResult (0x301403); // no section at the click: nothing happens
}

TEST (SectionLane, BarCountBadge)
{
    // The 0..8 s verse is 400 px wide, which leaves room beside its label. The 0.4 s chorus only
    // makes sure the verse has a neighbour.
    Lanes f ({ { 0.0, 8.0, "Verse" }, { 8.0, 8.4, "Chorus" } }, {});
    auto& marker = dynamic_cast<SectionMarker&> (f.sections->getMarker (0));
    marker.state.setProperty (IDs::numBars, 4, nullptr);
    // Lays the markers out again so that width and textWidth reflect the new bar count before any
    // badge is placed.
    f.sections->layoutMarkers (true, true);
    ASSERT_LT (marker.textWidth, (int) marker.width);

    // Sets the marker height and places the badge with the given scroll offset and show flag. The
    // first argument is always 1000.
    const auto place = [&] (float height, bool show = true)
    {
        marker.height = height;
        return marker.placeBadge (1000, 0.0f, show);
    };

    // With 4 bars the badge needs a height of at least 30: 29 gives none, and 30 puts it at x 4. A
    // false show flag hides it whatever the height.
    EXPECT_FALSE (place (29.0f).badge.has_value());
    ASSERT_TRUE (place (30.0f).badge.has_value());
    EXPECT_EQ (place (30.0f).badge->getX(), 4.0f);
    EXPECT_FALSE (place (40.0f, false).badge.has_value());

    // Scrolled: the badge keeps to the visible left edge.
    marker.height = 40.0f;
    // With a scroll offset of 100 the badge moves from x 4 to x 101.
    EXPECT_EQ (marker.placeBadge (1000, 100.0f, true).badge->getX(), 101.0f);

    // Setting the bar count to zero, or removing it, gives no badge.
    marker.state.setProperty (IDs::numBars, 0, nullptr);
    EXPECT_FALSE (place (40.0f).badge.has_value());
    marker.state.removeProperty (IDs::numBars, nullptr);
    EXPECT_FALSE (place (40.0f).badge.has_value());

    // A label as wide as the section shows no badge.
    marker.state.setProperty (IDs::numBars, 4, nullptr);
    // When the label is as wide as the marker, no badge is shown even with 4 bars.
    marker.textWidth = (int) marker.width;
    EXPECT_FALSE (place (40.0f).badge.has_value());
}

TEST (SectionLane, BuildsAsASectionLaneAndTidiesToBars)
{
    Lanes f ({ { 0.0, 4.3, "Verse" }, { 4.3, 8.9, "Chorus" }, { 8.9, 20.0, "Verse" } }, {});
    Lanes next ({}, {});
    // Parses the digits after the eight-character prefix "Section ", or returns -1 when there are
    // none. The lane built later is expected to carry the next number.
    const auto number = [] (const SectionMarkerTrack& lane) { return lane.getTaskNameFilter().substr (8).empty() ? -1 : std::stoi (lane.getTaskNameFilter().substr (8)); };
    EXPECT_EQ (f.sections->getTaskNameFilter().rfind ("Section ", 0), 0u);
    EXPECT_EQ (number (*next.sections), number (*f.sections) + 1);
    EXPECT_EQ (f.sections->m_gaugeText, "Analyzing Sections:");
    EXPECT_EQ (f.sections->getDefaultSnapMode(), 2);
    EXPECT_TRUE (f.sections->isContiguous());
    EXPECT_FALSE (f.sections->getMarker (0).rounded);

    // Beats every 2 s from 0 to 18 give the tidy-up a grid to snap to.
    auto list = std::make_shared<BeatTimings>();
    for (int i = 0; i < 10; ++i)
        list->push_back ({ 2.0f * (float) i, i, 1, 0 });
    f.app.m_beatsModel.SetBeatTimings (list, true, nullptr, true);

    // The section starting at 4.3 is pulled to 4 and the one at 8.9 to 8. These are the nearer of
    // the neighbouring grid points: 0.9 s back against 1.1 s forward for 8.9.
    f.sections->tidyUpTimings (7, true); // asked for beats, snapped to bars
    EXPECT_EQ ((double) f.sectionsTree.getChild (1)[IDs::startTime], 4.0);
    EXPECT_EQ ((double) f.sectionsTree.getChild (2)[IDs::startTime], 8.0);
}

// The sub-section lane sits in the third slot of both lanes' work-area lists, which is how the
// main lane reaches it.
TEST (SectionLane, TheMainLanesGaugeDisablesTheSubSectionLaneToo)
{
    Lanes f (song, {});
    auto subTree = makeTree (IDs::SubSectionTimings, { { 0.0, 20.0, "a" } });
    SectionMarkerTrack sub (subTree, "Sub-structure", &f.view, &f.app.m_beatsModel, &f.app.m_transportModel,
                            SectionMarkerTrack::createSectionMarker, "Sub-section");
    sub.initialise();
    for (auto* lane : { f.sections.get(), &sub })
        lane->setWorkAreaLanes ({ f.chords.get(), nullptr, &sub, f.sections.get() });

    // The same attachment is used both times. Each hideGauge is paired with the showGauge on the
    // same lane.
    const auto gauge = std::make_shared<GuiAttachment>();
    f.sections->showGauge (gauge);
    EXPECT_FALSE (f.sections->isEnabled());
    EXPECT_FALSE (sub.isEnabled());
    f.sections->hideGauge (gauge);
    EXPECT_TRUE (f.sections->isEnabled());
    EXPECT_TRUE (sub.isEnabled());

    sub.showGauge (gauge); // the sub-section lane's own gauge leaves the main lane alone
    EXPECT_TRUE (f.sections->isEnabled());
    EXPECT_FALSE (sub.isEnabled());
    sub.hideGauge (gauge);
}

TEST (SectionLane, SectionLaneSnapshot)
{
    // The theme folder is fresh for each run. The default look and feel is set before the lanes
    // exist and cleared only after the inner scope has destroyed them, so they never outlive it.
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("SectionLane").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    {
        Lanes f (song, { { 0.0, 2.0, "C" }, { 2.0, 4.0, "G:7" }, { 4.0, 8.0, "A:min" }, { 8.0, 20.0, "F:maj7" } });
        // The last section gets 0 bars, which the badge test shows draws no badge.
        const int bars[] { 2, 2, 2, 2, 0 };
        for (int i = 0; i < 5; ++i)
            f.sectionsTree.getChild (i).setProperty (IDs::numBars, bars[i], nullptr);

        juce::Component area;
        area.setSize (1000, 80);
        area.addAndMakeVisible (*f.sections);
        area.addAndMakeVisible (*f.chords);
        f.sections->setBounds (0, 0, 1000, 40);
        f.chords->setBounds (0, 40, 1000, 40);
        f.sections->selectMarker (&f.sections->getMarker (1));
        area.addToDesktop (0);
        area.setVisible (true);
        // Gives the desktop window time to paint before the snapshot is taken. The window is then
        // taken down while the fixture is still alive.
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (area, "SectionLane_OrangeGlow").existsAsFile());
        area.removeFromDesktop();
        area.removeAllChildren();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
