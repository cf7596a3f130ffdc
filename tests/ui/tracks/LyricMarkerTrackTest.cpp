/*
 * Tests the lyric lane, where each Marker child is one line and the text "..." marks a gap. Adding
 * a line gives a gap when the lane is empty and text among other lines. Labels recolour lines and
 * can empty them. Clicking a line moves the lyric model's current line only while stopped. Gaps
 * are drawn as outlines, and an emptied line becomes a gap again when an edit ends. A search shows
 * a busy gauge, and a snapshot is saved. The Fixture puts one Lyric tree and one UndoManager into
 * both the app's lyric model and the lane, so edits made through the lane show in the model and
 * can be undone.
 */
#include "jobs/ProgressGaugeGuiAttachment.h"
#include "jobs/ProgressMonitorTask.h"
#include "lyrics/LyricDataModel.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/look/AppTheme.h"
#include "ui/tracks/LyricMarker.h"
#include "ui/tracks/LyricMarkerEditor.h"
#include "ui/tracks/LyricMarkerTrack.h"
#include "ui/tracks/MarkerEditControl.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Lines = std::initializer_list<std::tuple<double, double, const char*>>;

// Four lines over 0..20 s, with gaps at both ends.
const Lines song { { 0.0, 4.0, "..." }, { 4.0, 8.0, "Hello darkness" }, { 8.0, 12.0, "my old friend" }, { 12.0, 20.0, "..." } };

// Counts current-line notifications, so tests can check that reselecting the current line sends
// none.
struct CurrentLineCounter : LyricDataModel::Listener
{
    void currentLyricChanged (int) override { ++changes; }
    int changes = 0;
};

/** A lyric lane 1000 px wide showing 0..10 s of a 100 s song (100 px a second), over the
    application's lyric model; snapping off. */
struct Fixture
{
    explicit Fixture (Lines lines)
    {
        app.m_beatsModel.SetAudioLength (100.0);
        app.m_beatsModel.SetSnapping (SnappingValue::None, nullptr);
        view.totalRange = juce::Range<double> (0.0, 100.0);
        view.SetVisibleRange (nullptr, { 0.0, 10.0 });

        // Every line gets the same colour, ffd9ead3, which later tests check after undo and fill.
        for (const auto& [start, end, text] : lines)
            tree.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, end }, { IDs::markerText, text },
                                                              { IDs::markerColor, "ffd9ead3" } }),
                              nullptr);
        // The model and the lane share this tree and undo manager, so a lane edit is a model edit
        // and one undo covers both.
        app.m_lyricModel.SetTree (tree, &undo);
        app.m_lyricModel.addListener (&counter);

        lane = std::make_unique<LyricMarkerTrack> (juce::ValueTree (IDs::Lyric), "Lyrics", &view, &app.m_beatsModel);
        lane->initialise();
        lane->setBounds (0, 0, 1000, 30);
        lane->setMarkerTree (tree, &undo);
        // Bounds are laid out here so clickLine can read each line's x and width.
        lane->layoutMarkers (true, true);
    }

    // Runs before any member is destroyed, so the model and the counter are both still alive.
    ~Fixture() { app.m_lyricModel.removeListener (&counter); }

    juce::StringArray texts() const
    {
        juce::StringArray result;
        // Reads the tree, not the lane's objects, so checks see the stored data.
        for (const auto& child : tree)
            result.add (child[IDs::markerText].toString());
        return result;
    }

    /** A left click in the middle of the line. */
    void clickLine (int index)
    {
        auto& line = lane->getMarker (index);
        // The middle of the line at y 15, halfway down the 30 px lane.
        const juce::Point<float> p (line.x + line.width / 2.0f, 15.0f);
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, lane.get(), lane.get(), juce::Time(), p, juce::Time(), 1, false);
        lane->mouseDown (e);
        lane->mouseUp (e.withNewPosition (p).withNewPosition (p));
    }

    testsupport::ScopedApp scoped;
    TheApp& app = *scoped.app;
    ViewAreaDataModel view;
    juce::UndoManager undo;
    juce::ValueTree tree { IDs::Lyric };
    CurrentLineCounter counter;
    std::unique_ptr<LyricMarkerTrack> lane;
};
} // namespace

TEST (LyricLane, ANewLineReadsAGapWhenAloneAndTextAmongOthers)
{
    Fixture empty ({});
    // At 3 s in an empty lane the new line reads "...", a gap.
    auto* first = empty.lane->addMarker (-1, -1, nullptr, 3.0f);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (empty.texts(), juce::StringArray ({ "..." }));

    Fixture f (song);
    // Among other lines the new line reads "text" and goes right after the line it splits; the
    // undo text carries the lane name.
    f.lane->addMarker (-1, -1, nullptr, 6.0f); // splits "Hello darkness"
    EXPECT_EQ (f.texts(), juce::StringArray ({ "...", "Hello darkness", "text", "my old friend", "..." }));
    EXPECT_EQ (f.undo.getUndoDescription(), "add Lyrics marker");
    f.undo.undo();
    EXPECT_EQ (f.texts(), juce::StringArray ({ "...", "Hello darkness", "my old friend", "..." }));

    // A copy of an existing line keeps its words.
    f.lane->addMarker (-1, -1, &f.lane->getMarker (2), 6.0f);
    EXPECT_EQ (f.texts()[2], "my old friend");
}

TEST (LyricLane, LabelsRecolourLinesAndKeepTheirWords)
{
    Fixture f (song);
    juce::ValueTree scheme ("LabelSet");
    for (const auto* name : { "Chorus", "..." })
        scheme.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, name }, { IDs::color, "ff445566" } }), nullptr);
    // Both labels use ff445566; the first is Chorus and the second is the gap name "...".
    f.lane->setLabelSet (std::make_shared<MarkerLabelSet> (scheme));

    f.lane->selectMarker (&f.lane->getMarker (1));
    // The colour changes but the words stay, and the step is undoable under the description
    // "Replace text".
    f.lane->popupMenuResult (200); // "Replace color with" > "Chorus"
    EXPECT_EQ (f.texts(), juce::StringArray ({ "...", "Hello darkness", "my old friend", "..." }));
    EXPECT_EQ (f.lane->getMarker (1).markerColor.get(), juce::Colour (0xff445566));
    EXPECT_EQ (f.undo.getUndoDescription(), "Replace text");

    f.lane->clearSelection();
    f.lane->selectMarker (&f.lane->getMarker (2));
    f.lane->popupMenuResult (201); // the gap label empties the line
    EXPECT_EQ (f.texts(), juce::StringArray ({ "...", "Hello darkness", "...", "..." }));

    // One undo restores both the words and the original colour.
    f.undo.undo();
    EXPECT_EQ (f.texts()[2], "my old friend");
    EXPECT_EQ (f.lane->getMarker (2).markerColor.get(), juce::Colour (0xffd9ead3));

    // A new line takes the first label's colour.
    f.lane->addMarker (-1, -1, nullptr, 6.0f);
    EXPECT_EQ (f.lane->getMarker (2).markerColor.get(), juce::Colour (0xff445566));
}

TEST (LyricLane, SelectingALineMovesTheKaraokeLineOnlyWhenStopped)
{
    Fixture f (song);
    ASSERT_EQ (f.app.m_lyricModel.getCurrentLyricIndex(), 0);

    f.clickLine (2);
    EXPECT_EQ (f.app.m_lyricModel.getCurrentLyricIndex(), 2);
    EXPECT_EQ (f.counter.changes, 1);

    f.app.m_transportModel.playState = TransportModel::PlayState::Playing;
    // While playing, the lane's current marker changes but the model's index stays at 2.
    f.clickLine (1);
    EXPECT_EQ (f.lane->getCurrentMarker(), &f.lane->getMarker (1));
    EXPECT_EQ (f.app.m_lyricModel.getCurrentLyricIndex(), 2) << "the playhead leads while playing";

    f.app.m_transportModel.playState = TransportModel::PlayState::Stopped;
    f.clickLine (2); // already the current line
    EXPECT_EQ (f.counter.changes, 1);

    // A current index that names no line counts as no range.
    f.app.m_lyricModel.setCurrentLyricIndex (-1);
    f.counter.changes = 0;
    f.clickLine (0);
    EXPECT_EQ (f.app.m_lyricModel.getCurrentLyricIndex(), 0);

    f.app.m_lyricModel.setCurrentLyricIndex (17);
    f.clickLine (3);
    EXPECT_EQ (f.app.m_lyricModel.getCurrentLyricIndex(), 3);

    // Clearing the lane's current marker leaves the model's index alone.
    f.lane->setCurrentMarker (nullptr);
    EXPECT_EQ (f.app.m_lyricModel.getCurrentLyricIndex(), 3);
}

TEST (LyricLane, FontHeightFollowsTheLineHeight)
{
    Fixture f (song);
    auto& line = f.lane->getMarker (1);
    struct Case { float height; float font; };
    // Font height tracks line height between a floor of 8 and a ceiling of 80; for example 20 px
    // gives 14.4, and 11.1 px is already at the floor.
    for (auto c : { Case { 9.0f, 8.0f }, Case { 11.1f, 8.0f }, Case { 20.0f, 14.4f }, Case { 120.0f, 80.0f }, Case { 200.0f, 80.0f } })
    {
        line.height = c.height;
        EXPECT_NEAR (line.getFontHeight(), c.font, 1e-4) << c.height;
    }
}

TEST (LyricLane, AGapIsAnOutlineThickerWhenSelected)
{
    Fixture f (song);
    f.tree.getChild (1).setProperty (IDs::markerText, "...", nullptr); // 4..8 s: x 400..800
    // The outline uses the colour at id + 2, or the one at id + 3 when selected, over the white
    // background at id, as the pixel checks show.
    const auto id = AppLookAndFeel::chordLaneColourId;
    juce::LookAndFeel_V4 lnf;
    lnf.setColour (id, juce::Colours::white);
    lnf.setColour (id + 2, juce::Colours::red);
    lnf.setColour (id + 3, juce::Colours::blue);
    f.lane->setLookAndFeel (&lnf);

    // Samples the gap's left edge at 400, 401 and 402, and its middle at 600.
    const auto pixels = [&f]
    {
        auto image = f.lane->createComponentSnapshot (f.lane->getLocalBounds(), true, 1.0f);
        return std::array { image.getPixelAt (400, 15), image.getPixelAt (401, 15), image.getPixelAt (600, 15), image.getPixelAt (402, 15) };
    };

    auto p = pixels();
    EXPECT_EQ (p[0], juce::Colours::red);
    EXPECT_EQ (p[1], juce::Colours::white) << "one pixel thick";
    EXPECT_EQ (p[2], juce::Colours::white) << "no fill and no text";

    f.lane->selectMarker (&f.lane->getMarker (1));
    p = pixels();
    EXPECT_EQ (p[0], juce::Colours::blue);
    EXPECT_EQ (p[1], juce::Colours::blue) << "twice as thick";
    EXPECT_EQ (p[3], juce::Colours::white);
    EXPECT_EQ (p[2], juce::Colours::white);

    // A line with words is filled.
    f.tree.getChild (1).setProperty (IDs::markerText, "words", nullptr);
    // A line with words is filled with its own marker colour.
    EXPECT_EQ (pixels()[2], juce::Colour (0xffd9ead3));
    f.lane->setLookAndFeel (nullptr);
}

TEST (LyricLane, AnEmptiedLineBecomesAGapWhenTheEditEnds)
{
    Fixture f (song);
    auto control = f.lane->CreateMarkerEditor (*f.lane);
    auto& editor = control->getEditor();
    // The editor asks for 500 by 26 and starts with one line.
    EXPECT_EQ (editor.GetPreferredSize(), std::make_pair (500, 26));
    EXPECT_EQ (editor.getNumLines(), 1);

    // Each case ends a single-line edit in a different way: accept, cancel, or move to the next
    // line.
    struct Case { const char* how; std::function<void (MarkerEditControl&)> end; };
    const Case cases[] {
        { "accepted", [] (MarkerEditControl& c) { c.finish (false); } },
        { "cancelled", [] (MarkerEditControl& c) { c.finish (true); } },
        { "next", [] (MarkerEditControl& c) { c.editNext(); } },
    };
    for (const auto& c : cases)
    {
        auto& line = f.lane->getMarker (1);
        control->editMarkers ({ &line }, 0);
        // The text is emptied with undo, then a new transaction starts before the edit ends.
        line.setText ({}, &f.undo);
        f.undo.beginNewTransaction();
        c.end (*control);
        EXPECT_EQ (f.texts()[1], "...") << c.how;
        // The repair is no step of its own: one undo goes back past it to the words.
        f.undo.undo();
        EXPECT_EQ (f.texts()[1], "Hello darkness") << c.how;
    }

    // Several lines at once are left as they are.
    f.lane->getMarker (1).setText ({}, nullptr);
    f.lane->getMarker (2).setText ({}, nullptr);
    control->editMarkers ({ &f.lane->getMarker (1), &f.lane->getMarker (2) }, 0);
    control->finish (false);
    EXPECT_EQ (f.texts()[1], "");
    EXPECT_EQ (f.texts()[2], "");
}

TEST (LyricLane, ASearchShowsABusyGaugeAndDisablesTheLane)
{
    Fixture f (song);
    auto task = std::make_shared<ProgressMonitorTask> ("Lyric download");
    auto gauge = std::make_shared<ProgressGaugeGuiAttachment> ("Searching...", task, true);
    task->progress = 0.5;

    // The lane is disabled while the gauge shows; the gauge is forced busy and shows progress -1
    // although the task reports 0.5.
    f.lane->showGauge (gauge);
    EXPECT_FALSE (f.lane->isEnabled());
    EXPECT_TRUE (gauge->m_forceBusy);
    EXPECT_EQ (gauge->m_shownProgress, -1.0);

    // Hiding the gauge enables the lane again.
    f.lane->hideGauge (gauge);
    EXPECT_TRUE (f.lane->isEnabled());
}

TEST (LyricLane, LyricLaneSnapshot)
{
    AppTheme theme;
    theme.setThemesFolder (testsupport::freshOutputFolder ("LyricLane").getChildFile ("themes"));
    AppLookAndFeel lnf;
    lnf.SetTheme (&theme);
    theme.loadThemeFile ("Orange Glow");
    // The default look and feel is set so the lane made inside the block uses the theme; the block
    // ends before the default is reset and lnf is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    {
        Fixture f ({ { 0.0, 1.5, "..." }, { 1.5, 4.0, "Hello darkness my old friend" }, { 4.0, 5.0, "..." },
                     { 5.0, 8.0, "I've come to talk with you again" }, { 8.0, 20.0, "..." } });
        f.tree.getChild (3).setProperty (IDs::markerColor, "ff3d85c6", nullptr);

        juce::Component area;
        area.setSize (1000, 30);
        area.addAndMakeVisible (*f.lane);
        f.lane->setBounds (area.getLocalBounds());
        f.lane->selectMarker (&f.lane->getMarker (2));
        area.addToDesktop (0);
        area.setVisible (true);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (area, "LyricLane_OrangeGlow").existsAsFile());
        area.removeFromDesktop();
        area.removeAllChildren();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
