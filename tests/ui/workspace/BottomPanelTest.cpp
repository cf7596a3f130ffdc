/*
 * Tests the bottom panel's tab container and its analyzers page against a running application
 * whose settings live in a fresh folder for each test. The fixture installs its own AppSettings
 * before any panel is built, so the tests can read and write tab state, level fields, the
 * auto-tidy toggle and developer-mode values directly. The level-field test binds the sections
 * model to an empty tree first, then swaps hierarchies and checks that the fields' range and
 * enabled state follow. Snapshot tests attach a look-and-feel only while saving and detach it
 * before it goes out of scope.
 */
#include "document/AppSettings.h"
#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/workspace/BottomPanelContent.h"

#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Builds a Hierarchy tree with `levels` Level children, ids 0 to levels-1, each with times "0" and
// label "L<id>". With 0 it returns an empty Hierarchy node, which the level test uses for the
// smallest range.
juce::ValueTree hierarchyOf (int levels)
{
    juce::ValueTree hierarchy (IDs::Hierarchy);
    for (int id = 0; id < levels; ++id)
        hierarchy.appendChild (juce::ValueTree (IDs::Level, { { IDs::Id, id }, { IDs::Times, "0" }, { IDs::Labels, "L" + juce::String (id) } }),
                               nullptr);
    return hierarchy;
}

/** The application with settings of the test's own, in a folder of its own. */
struct BottomPanelFixture : ::testing::Test
{
    // Gives each test its own settings file, so a tab index or property stored by one test cannot
    // leak into the next.
    BottomPanelFixture()
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        // The folder is named after the running test, for example "BottomPanel_Snapshots", and the
        // settings go in its "settings" child.
        options.folderName = testsupport::freshOutputFolder ("BottomPanel_" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                 .getChildFile ("settings").getFullPathName();
        // Replaced before any panel exists, so every panel built in a test reads and writes this
        // object.
        app.app->m_settings = std::make_unique<AppSettings> (options);
    }

    // Dereferences the model registered as "Sections" without a null check, so the test
    // application must register it.
    SectionsDataModel& sections() { return *app.app->m_models.Get<SectionsDataModel> ("Sections"); }

    testsupport::ScopedApp app;
};
} // namespace

// The inner scope destroys the first panel before the setting is read, so the check covers
// whatever that panel had stored by then, and a new panel must open on tab 2.
TEST_F (BottomPanelFixture, ThreeTabsInOrderAndTheLastActiveTabComesBack)
{
    {
        BottomPanelContent panel (app.app->m_dspModel);
        ASSERT_EQ (panel.getNumTabs(), 3);
        EXPECT_EQ (panel.getTabNames(), juce::StringArray ({ "Tools", "Mixer/Stems", "Analyzers" }));
        EXPECT_EQ (panel.getCurrentTabIndex(), 0);
        // Index 2 is the analyzers page, the same index as analyzersTab used on the next line.
        EXPECT_EQ (panel.getTabContentComponent (2), &panel.analyzers);
        panel.setCurrentTabIndex (BottomPanelContent::analyzersTab);
    }

    EXPECT_EQ ((int) app.app->m_settings->m_uiState.getProperty ("BP.ActiveTab"), 2);
    BottomPanelContent reopened (app.app->m_dspModel);
    EXPECT_EQ (reopened.getCurrentTabIndex(), 2);
}

// Setting the same index twice must not report again: the calls 1, 1, 2 give exactly two records.
TEST_F (BottomPanelFixture, TabChangesAreReportedOncePerChange)
{
    BottomPanelContent panel (app.app->m_dspModel);
    std::vector<std::pair<int, juce::String>> calls;
    panel.onTabChanged = [&calls] (int index, const juce::String& name) { calls.emplace_back (index, name); };

    panel.setCurrentTabIndex (1);
    panel.setCurrentTabIndex (1);
    panel.setCurrentTabIndex (2);

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], std::make_pair (1, juce::String ("Mixer/Stems")));
    EXPECT_EQ (calls[1], std::make_pair (2, juce::String ("Analyzers")));
}

// The toggle sits 42 pixels in from the bar's right edge, 40 by 24 at y 2, so at a bar width of
// 900 its x is 858. It shows only while more than 43 pixels remain right of the third tab.
TEST_F (BottomPanelFixture, PianoToggleShowsOnlyWithMoreThan43PixelsRightOfTheTabs)
{
    BottomPanelContent panel (app.app->m_dspModel);
    panel.setSize (900, 300);
    auto& bar = panel.getTabbedButtonBar();
    const int lastTabRight = bar.getTabButton (2)->getRight();
    ASSERT_TRUE (panel.pianoToggle->isVisible());
    EXPECT_EQ (panel.pianoToggle->getBounds(), juce::Rectangle<int> (bar.getWidth() - 42, 2, 40, 24));

    // Find the widths around the threshold: the tabs keep their width while there is room.
    bool sawHidden = false;
    // Narrows one pixel at a time from 900 and stops at the first hidden toggle or at width 200.
    // Each step compares visibility with room > 43, so a room of exactly 43 must already hide it.
    for (int width = 900; width > 200 && ! sawHidden; --width)
    {
        panel.setSize (width, 300);
        const int room = bar.getWidth() - bar.getTabButton (2)->getRight();
        EXPECT_EQ (panel.pianoToggle->isVisible(), room > 43) << "width " << width;
        sawHidden = ! panel.pianoToggle->isVisible();
    }
    EXPECT_TRUE (sawHidden);
    EXPECT_GT (lastTabRight, 0);

    // Widening again must bring the toggle back.
    panel.setSize (900, 300);
    EXPECT_TRUE (panel.pianoToggle->isVisible());
}

TEST_F (BottomPanelFixture, LevelFieldsFollowTheSectionsModelAndTheAnalyzeButton)
{
    sections().BindToSong (juce::ValueTree (IDs::Sections));
    AnalyzersPanel panel;
    // Four levels give a highest index of 3 for both fields.
    sections().SetHierarchy (hierarchyOf (4), nullptr);

    EXPECT_EQ (panel.mainLevel.getMaximum(), 3.0);
    EXPECT_EQ (panel.subLevel.getMaximum(), 3.0);
    // A new hierarchy has no level chosen: the fields stay disabled rather than show -1.
    EXPECT_FALSE (panel.mainLevel.isEnabled());

    // Turning the analyze button off and on enables the fields even though no level is chosen yet,
    // so the button's enabled state drives the fields from here on.
    panel.analyzeSections.setEnabled (false);
    panel.analyzeSections.setEnabled (true);
    ASSERT_TRUE (panel.mainLevel.isEnabled());

    // Model changes flow into the fields: main index 2 and sub index 3 show up as the field
    // values.
    sections().SetMainIndex (2, nullptr);
    EXPECT_EQ ((int) panel.mainLevel.getValue(), 2);
    sections().SetSubIndex (3, nullptr);
    EXPECT_EQ ((int) panel.subLevel.getValue(), 3);

    // A user edit reaches the model while the analyze button is enabled, and not while it is disabled.
    panel.mainLevel.setValue (1, juce::sendNotificationSync);
    EXPECT_EQ (sections().m_mainIndex.get(), 1);

    panel.analyzeSections.setEnabled (false);
    EXPECT_FALSE (panel.mainLevel.isEnabled());
    EXPECT_FALSE (panel.subLevel.isEnabled());
    // While the fields are disabled, this edit to 0 leaves the model's main index at 1.
    panel.mainLevel.setValue (0, juce::sendNotificationSync);
    EXPECT_EQ (sections().m_mainIndex.get(), 1);

    panel.analyzeSections.setEnabled (true);
    EXPECT_TRUE (panel.mainLevel.isEnabled());
    EXPECT_TRUE (panel.subLevel.isEnabled());

    // An empty hierarchy still offers the two levels 0 and 1.
    sections().SetHierarchy (hierarchyOf (0), nullptr);
    // With zero levels the range still ends at 1, so the fields offer 0 and 1.
    EXPECT_EQ (panel.mainLevel.getMaximum(), 1.0);
}

TEST_F (BottomPanelFixture, AutoTidyToggleWritesTheSetting)
{
    // A juce::ValueTree copy shares its data, so the property set here is the one the panel reads
    // and the toggle later writes.
    auto settings = app.app->m_settings->m_appSettings;
    settings.setProperty (IDs::AutoTidyChords, false, nullptr);
    AnalyzersPanel panel;
    EXPECT_FALSE (panel.autoTidy.getToggleState());

    panel.autoTidy.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (panel.autoTidy.getToggleState());
    EXPECT_TRUE ((bool) settings.getProperty (IDs::AutoTidyChords));
}

TEST_F (BottomPanelFixture, DeveloperModeAddsAlgorithmChoicesAndChordSwitches)
{
    {
        // Without DevMode there is no developer section, autoTidy stays at y 150 and the chords
        // group holds 5 children.
        AnalyzersPanel plain;
        EXPECT_EQ (plain.developer, nullptr);
        EXPECT_EQ (plain.autoTidy.getY(), 150);
        EXPECT_EQ (plain.chordsGroup.getNumChildComponents(), 5);
    }

    auto& chords = app.app->m_chordsModel;
    // DevMode and the stored section algorithm 2 are set before the panel is built, so the panel
    // starts from them.
    app.app->m_settings->m_appSettings.setProperty ("DevMode", 1, nullptr);
    app.app->sectionAlgorithm = 2;
    chords.SetBeatSync (true);
    AnalyzersPanel panel;
    ASSERT_NE (panel.developer, nullptr);
    auto& d = *panel.developer;
    // The developer controls push autoTidy down from 150 to 232, 82 pixels lower.
    EXPECT_EQ (panel.autoTidy.getY(), 232);
    EXPECT_FALSE (d.analyzeBass.isVisible());
    EXPECT_TRUE (d.beatSync.getToggleState());
    EXPECT_EQ (d.sectionAlgorithm.getText(), "Quavero orig");
    EXPECT_EQ (d.keyAlgorithm.getText(), "Quavero");
    EXPECT_EQ (d.knobs[4].getBounds(), juce::Rectangle<int> (170, 154, 40, 40));

    // The choice is stored when its Analyze button is clicked, not when it is picked.
    d.sectionAlgorithm.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (app.app->sectionAlgorithm, 2);
    panel.buttonClicked (&panel.analyzeSections);
    EXPECT_EQ (app.app->sectionAlgorithm, 1);
    d.keyAlgorithm.setSelectedId (2, juce::sendNotificationSync);
    panel.buttonClicked (&panel.analyzeKey);
    EXPECT_EQ (app.app->keyAlgorithm, 1);

    d.beatSync.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (chords.GetBeatSync());
    d.chordsNewTrack.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (chords.GetAnalyzeIntoNewTrack());
    d.sectionsNewTrack.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (sections().analyzeIntoNewTrack);

    // Each knob writes into chordTuningValues at its own index: knob 5 sets entry 5 to 0.42.
    d.knobs[5].setValue (0.42, juce::sendNotificationSync);
    d.knobs[0].setValue (1.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (chords.chordTuningValues[5], 0.42);
    EXPECT_DOUBLE_EQ (chords.chordTuningValues[0], 1.0);

    // Analyze Beats always withdraws the beats model's new-lane request.
    app.app->m_beatsModel.analyzeIntoNewTrack = true;
    panel.buttonClicked (&panel.analyzeBeats);
    EXPECT_FALSE (app.app->m_beatsModel.analyzeIntoNewTrack);

    // The look-and-feel is attached only for the snapshot and detached before lnf is destroyed at
    // the end of the test.
    AppLookAndFeel lnf;
    panel.setLookAndFeel (&lnf);
    panel.setSize (1100, 260);
    testsupport::saveSnapshot (panel, "AnalyzersPanel_Developer");
    panel.setLookAndFeel (nullptr);
}

TEST_F (BottomPanelFixture, Snapshots)
{
    AppLookAndFeel lnf;
    BottomPanelContent panel (app.app->m_dspModel);
    panel.setLookAndFeel (&lnf);
    panel.setCurrentTabIndex (BottomPanelContent::analyzersTab);
    panel.setSize (1100, 260);
    testsupport::saveSnapshot (panel, "BottomPanel_Analyzers");

    // The narrow 560-pixel snapshot records the layout with less room right of the tabs.
    panel.setSize (560, 260);
    testsupport::saveSnapshot (panel, "BottomPanel_Narrow");
    panel.setLookAndFeel (nullptr);
}
