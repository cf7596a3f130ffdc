/*
 * Tests the General settings page: its rows and help buttons, and the stem-quality row that
 * follows the chosen format. It also checks that Ok writes typed values to the application and
 * UI-state trees, that Cancel leaves them alone, that scale factors compare in single precision,
 * and the layout on a narrow page, plus snapshots. Each test builds GeneralPageApp first, since
 * the page reads that app's settings when constructed. Edits go through page.getValue, and only
 * applySettings writes them back and notifies the models and the view hooks that GeneralPageApp
 * counts. findRow and choiceIndex inspect rows by name.
 */
#include "ui/settings/GeneralSettingsComponent.h"

#include "audio/AudioAppFixture.h"
#include "document/AppSettings.h"
#include "stems/SaveAudioFilesJob.h"
#include "ui/look/LabelPropertyComponent.h"
#include "ui/settings/FilePathPropertyComponent.h"
#include "ui/tracks/LaneScaleFactor.h"

#include <gtest/gtest.h>

namespace
{
/** The application with fresh settings, its models and audio formats, and hooks that count what the
    General page tells the views. */
struct GeneralPageApp
{
    // The hooks stand in for the views and count each notification, so tests can check that one
    // fires only on a real change.
    explicit GeneralPageApp (const juce::String& name) : audioApp (name, false)
    {
        auto& hooks = app().m_settingsViewHooks;
        hooks.laneScaleChanged = [this] { ++laneRelayouts; };
        hooks.bottomPanelScaleChanged = [this] (float s) { bottomScales.push_back (s); };
        hooks.sectionLaneNeedsRepaint = [this] { ++sectionRepaints; };
    }

    // The lane scale factor is global state that one test sets to 1.3, so it is reset for later
    // tests.
    ~GeneralPageApp() { setLaneScaleFactor (1.0f); }

    TheApp& app() { return *audioApp.app; }
    AppSettings& settings() { return *app().m_settings; }

    audiotest::AudioApp audioApp;
    int laneRelayouts = 0, sectionRepaints = 0;
    std::vector<float> bottomScales;
};

// Linear search by row name. Returns nullptr when the row is absent, as the quality row is for
// wav.
juce::PropertyComponent* findRow (GeneralSettingsComponent& page, const juce::String& name)
{
    for (auto* row : page.getGroup().getRows())
        if (row->getName() == name)
            return row;
    return nullptr;
}

// -1 is the combo's own answer when its value matches no item. -100 marks a row that is missing or
// is not a choice row, so the two cases stay apart.
int choiceIndex (GeneralSettingsComponent& page, const juce::String& name)
{
    if (auto* row = dynamic_cast<juce::ChoicePropertyComponent*> (findRow (page, name)))
        for (auto* child : row->getChildren())
            if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
                return combo->getSelectedItemIndex();
    return -100;
}
} // namespace

TEST (GeneralSettingsComponent, ShowsTwentySixRowsInFourGroupsWithTheirHelpButtons)
{
    GeneralPageApp app ("Rows");
    GeneralSettingsComponent page;

    const auto& rows = page.getGroup().getRows();
    // The quality row is present because the default format, flac, has quality options.
    ASSERT_EQ (rows.size(), 30) << "26 rows and 4 headings (flac has quality options)";

    juce::StringArray headings;
    int folders = 0, toggles = 0, choices = 0;
    for (auto* row : rows)
    {
        // Headings carry no help button and are left out of the counts below.
        if (dynamic_cast<LabelPropertyComponent*> (row) != nullptr)
        {
            headings.add (row->getName());
            EXPECT_EQ (page.getGroup().findInfoButton (row), nullptr);
            continue;
        }
        // Every other row is one of the three kinds: 5 + 11 + 10 = 26.
        folders += dynamic_cast<FilePathPropertyComponent*> (row) != nullptr;
        toggles += dynamic_cast<juce::BooleanPropertyComponent*> (row) != nullptr;
        choices += dynamic_cast<juce::ChoicePropertyComponent*> (row) != nullptr;
        EXPECT_NE (page.getGroup().findInfoButton (row), nullptr) << row->getName();
        EXPECT_EQ (row->getPreferredHeight(), 25);
    }
    EXPECT_EQ (headings, juce::StringArray ({ "File Locations", "Waveform View", "Other", "UI Actions" }));
    EXPECT_EQ (folders, 5);
    EXPECT_EQ (toggles, 11);
    EXPECT_EQ (choices, 10);
    EXPECT_EQ (page.getGroup().getInfoButtons().size(), 26);
    // These two indices pin the row order: the quality row at 9 and the playlist row last.
    EXPECT_EQ (rows[9]->getName(), "Stem save Quality");
    EXPECT_EQ (rows[29]->getName(), "On Playlist Loaded");

    // A fresh settings file: every row shows its default.
    EXPECT_EQ (page.getValue (IDs::SongDir).toString(), app.settings().getSongDir());
    // With a fresh file each choice shows its default: flac is first among the formats and its
    // default quality index is 5.
    EXPECT_EQ (choiceIndex (page, "Stem save format"), 0);
    EXPECT_EQ (choiceIndex (page, "Stem save Quality"), 5);
    EXPECT_EQ (choiceIndex (page, "Zoom Reference Point"), 3);
    EXPECT_EQ (choiceIndex (page, "Auto Scroll"), 0) << "\"Jump when near right edge\" is listed first";
    EXPECT_EQ (choiceIndex (page, "Track UI Height"), 0);
    EXPECT_EQ (choiceIndex (page, "On Playlist Loaded"), 1);
}

TEST (GeneralSettingsComponent, StemFormatBringsItsQualityRowAndDefaultQuality)
{
    GeneralPageApp app ("Quality");
    GeneralSettingsComponent page;
    page.setSize (500, 600);
    // These are references to the page's values. The page reacts to a format change through the
    // message loop, hence the pumps below.
    auto& format = page.getValue (IDs::StemAudioFormat);
    auto& quality = page.getValue (IDs::StemFormatQ);

    const auto hasQualityRow = [&] { return findRow (page, "Stem save Quality") != nullptr; };

    // wav has no quality options, so the row goes, quality drops to 0 and 29 rows remain.
    format = "wav";
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! hasQualityRow(); }));
    EXPECT_EQ ((int) quality.getValue(), 0);
    EXPECT_EQ (page.getGroup().getRows().size(), 29);

    struct Case { const char* format; int index; };
    // Switching to wav first means each format adds the row afresh and sets its own default
    // quality: 5 for flac, 9 for ogg.
    for (const auto& c : { Case { "flac", 5 }, Case { "ogg", 9 } })
    {
        format = "wav";
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! hasQualityRow(); }));
        format = c.format;
        ASSERT_TRUE (testsupport::pumpMessagesUntil (hasQualityRow)) << c.format;
        EXPECT_EQ ((int) quality.getValue(), c.index) << c.format;
        EXPECT_EQ (choiceIndex (page, "Stem save Quality"), c.index) << c.format;
        EXPECT_GT (findRow (page, "Stem save Quality")->getY(), findRow (page, "Stem save format")->getY()) << "laid out again";
    }

    // This part runs only when the LAME encoder is available. MP3 is not a listed choice, so the
    // format combo shows -1, yet its quality row still appears with quality 0.
    if (getLameEncoderFormat() != nullptr)
    {
        format = "wav";
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! hasQualityRow(); }));
        format = "MP3";
        ASSERT_TRUE (testsupport::pumpMessagesUntil (hasQualityRow)) << "the MP3 encoder's options";
        EXPECT_EQ (choiceIndex (page, "Stem save format"), -1) << "not among the choices";
        EXPECT_EQ ((int) quality.getValue(), 0);
    }
}

TEST (GeneralSettingsComponent, OkWritesEveryKeyWithItsTypeAndTellsModelsAndViews)
{
    GeneralPageApp app ("Apply");
    auto& appTree = app.settings().m_appSettings;
    auto& uiTree = app.settings().m_uiState;
    auto* chords = app.app().m_models.Get<ChordsDataModel> ("Chords");
    auto* viewArea = app.app().m_models.Get<ViewAreaDataModel> ("ViewArea");

    // These are stored before the page reads them. The int 1 must be written back as a bool, and
    // CacheStems, which no edit touches, must come back unchanged.
    appTree.setProperty (IDs::SpacebarPlaysFromLast, 1, nullptr);
    appTree.setProperty (IDs::CacheStems, true, nullptr);

    GeneralSettingsComponent page;
    const auto folder = testsupport::freshOutputFolder ("Folders");

    struct Edit { const juce::Identifier& key; juce::var value; };
    // One value for each row the page writes. The folders point into a fresh folder.
    const Edit edits[] = {
        { IDs::SongDir, folder.getChildFile ("songs").getFullPathName() },
        { IDs::AudioDir, folder.getChildFile ("audio").getFullPathName() },
        { IDs::OtherDir, folder.getChildFile ("other").getFullPathName() },
        { IDs::PlaylistDir, folder.getChildFile ("playlists").getFullPathName() },
        { IDs::StemCacheDir, folder.getChildFile ("stems").getFullPathName() },
        { IDs::SaveStemsToSongFolder, true }, { IDs::CopyAudioToSongFolder, true },
        { IDs::StemFormatQ, 7 }, { IDs::MirrorAudioDirForSongs, false },
        { IDs::ZoomRefPt, 1 }, { IDs::MouseWheelAction, 0 }, { IDs::ReverseMouseWheel, true },
        { IDs::AutoScroll, 2 }, { IDs::UseOpenGL, true }, { IDs::PromptToSave, false },
        { IDs::LoadLastSong, false }, { IDs::AutoPitchNewSongs, false }, { IDs::DownloadLyrics, true },
        { IDs::ChordNotationFormat, 2 }, { IDs::ShowNumBarsInSection, false },
        { IDs::OnAudioSongLoadedShowTab, 0 }, { IDs::OnAudioSongLoadedStartPlaying, false },
        { IDs::OnPlaylistLoadedShowTab, 1 },
    };
    for (const auto& e : edits)
        page.getValue (e.key) = e.value;

    // Only this call writes the trees and notifies the chord model, the view-area model and the
    // hooks.
    page.applySettings (app.settings());

    enum Type { text, boolean, integer };
    struct Written { const juce::Identifier& key; bool ui; Type type; juce::var expected; };
    // Each key is listed with its tree (ui true means the UI-state tree) and the var type it must
    // be stored as. The tab indices 0 and 1 are stored as booleans, and StemAudioFormat keeps its
    // default, flac.
    const Written written[] = {
        { IDs::SongDir, false, text, edits[0].value }, { IDs::AudioDir, false, text, edits[1].value },
        { IDs::OtherDir, false, text, edits[2].value }, { IDs::PlaylistDir, false, text, edits[3].value },
        { IDs::StemCacheDir, false, text, edits[4].value }, { IDs::StemAudioFormat, false, text, "flac" },
        { IDs::SaveStemsToSongFolder, false, boolean, true }, { IDs::CopyAudioToSongFolder, false, boolean, true },
        { IDs::CacheStems, false, boolean, true }, { IDs::SpacebarPlaysFromLast, false, boolean, true },
        { IDs::StemFormatQ, false, integer, 7 }, { IDs::UseOpenGL, false, boolean, true },
        { IDs::PromptToSave, false, boolean, false }, { IDs::LoadLastSong, false, boolean, false },
        { IDs::AutoPitchNewSongs, false, boolean, false }, { IDs::DownloadLyrics, false, boolean, true },
        { IDs::ChordNotationFormat, false, integer, 2 }, { IDs::ShowNumBarsInSection, false, boolean, false },
        { IDs::ReverseMouseWheel, false, boolean, true }, { IDs::OnAudioSongLoadedShowTab, false, boolean, false },
        { IDs::OnAudioSongLoadedStartPlaying, false, boolean, false }, { IDs::OnPlaylistLoadedShowTab, false, boolean, true },
        { IDs::MirrorAudioDirForSongs, true, boolean, false }, { IDs::AutoScroll, true, integer, 2 },
        { IDs::ZoomRefPt, true, integer, 1 }, { IDs::MouseWheelAction, true, integer, 0 },
    };
    for (const auto& w : written)
    {
        const auto& stored = (w.ui ? uiTree : appTree)[w.key];
        EXPECT_EQ (stored, w.expected) << w.key.toString();
        // EXPECT_EQ above compares values only, so this line pins the stored type as well.
        EXPECT_TRUE (w.type == text ? stored.isString() : w.type == boolean ? stored.isBool() : stored.isInt())
            << w.key.toString() << " has the wrong type";
    }

    // The notation reaches the open song's chord model. The UI choices become view-area enums:
    // AutoScroll 2 is Continuous, ZoomRefPt 1 is ViewStart and MouseWheelAction 0 is Zoom. The
    // section lane repaints exactly once.
    EXPECT_EQ (chords->GetChordNotationFormat(), 2) << "the open song's notation too";
    EXPECT_EQ (viewArea->autoScrollType.get(), ViewAreaDataModel::AutoScrollType::Continuous);
    EXPECT_EQ (viewArea->zoomRefPoint.get(), ViewAreaDataModel::ZoomRefPoint::ViewStart);
    EXPECT_EQ (viewArea->mouseWheelAction.get(), ViewAreaDataModel::MouseWheelAction::Zoom);
    EXPECT_EQ (app.sectionRepaints, 1);
}

TEST (GeneralSettingsComponent, CancelLeavesEverySettingAsItWas)
{
    GeneralPageApp app ("Cancel");
    // Deep copies are taken before the page exists, to compare with after it is destroyed without
    // Ok.
    const auto appBefore = app.settings().m_appSettings.createCopy();
    const auto uiBefore = app.settings().m_uiState.createCopy();
    {
        GeneralSettingsComponent page;
        page.getValue (IDs::SongDir) = "/elsewhere";
        page.getValue (IDs::UseOpenGL) = true;
        page.getValue (IDs::AutoScroll) = 0;
        page.getValue (IDs::StemAudioFormat) = "ogg";
        // Lets any reactions to the edits, such as the ogg quality row, run before the page goes.
        testsupport::pumpMessagesFor (50);
    }
    EXPECT_TRUE (app.settings().m_appSettings.isEquivalentTo (appBefore));
    EXPECT_TRUE (app.settings().m_uiState.isEquivalentTo (uiBefore));
    // No hook may have fired either.
    EXPECT_EQ (app.laneRelayouts + app.sectionRepaints + (int) app.bottomScales.size(), 0);
}

TEST (GeneralSettingsComponent, ScaleFactorsCompareInSinglePrecisionAndRelayoutOnlyOnChange)
{
    GeneralPageApp app ("Scales");
    auto& appTree = app.settings().m_appSettings;
    // A fresh file has no bottom-panel factor at all.
    ASSERT_FALSE (appTree.hasProperty (IDs::BottomPanelScaleFactor));

    // The first Ok after a fresh file writes the absent bottom-panel factor and applies it.
    {
        GeneralSettingsComponent page;
        page.applySettings (app.settings());
    }
    // The absent factor is written and applied as 1.0. The marker-track factor equals its current
    // value, so there is no relayout, but it is still stored as a double.
    EXPECT_EQ (app.bottomScales, std::vector<float> { 1.0f });
    EXPECT_EQ (app.laneRelayouts, 0) << "the lane scale is unchanged";
    EXPECT_TRUE (appTree[IDs::MarkerTracksScaleFactor].isDouble());

    {
        GeneralSettingsComponent page;
        // The choices hold single-precision values widened to double, so the test sets exactly
        // those.
        page.getValue (IDs::MarkerTracksScaleFactor) = (double) 1.3f;
        page.getValue (IDs::BottomPanelScaleFactor) = (double) 1.2f;
        page.applySettings (app.settings());
    }
    // The result is one relayout, a global lane factor of 1.3f, and the bottom hook called with
    // 1.2f.
    EXPECT_EQ (app.laneRelayouts, 1);
    EXPECT_EQ (getLaneScaleFactor(), 1.3f);
    EXPECT_EQ ((double) appTree[IDs::MarkerTracksScaleFactor], (double) 1.3f);
    EXPECT_EQ (app.bottomScales, (std::vector<float> { 1.0f, 1.2f }));
    EXPECT_EQ ((double) appTree[IDs::BottomPanelScaleFactor], (double) 1.2f);

    // Read back as text, as after a restart, the factors still match their choices and change nothing.
    appTree.setProperty (IDs::MarkerTracksScaleFactor, juce::String ((double) 1.3f, 17), nullptr);
    // Both factors are now text, and 17 significant digits reproduce the widened floats exactly.
    appTree.setProperty (IDs::BottomPanelScaleFactor, juce::String ((double) 1.2f, 17), nullptr);
    {
        GeneralSettingsComponent page;
        // The text still matches choice index 1, and Ok changes nothing, so neither counter moves.
        EXPECT_EQ (choiceIndex (page, "Track UI Height"), 1);
        EXPECT_EQ (choiceIndex (page, "Bottom Panel UI Height"), 1);
        page.applySettings (app.settings());
    }
    EXPECT_EQ (app.laneRelayouts, 1);
    EXPECT_EQ (app.bottomScales.size(), 2u);

    // A decimal 1.2 written by hand is no choice, but it is the same single-precision factor.
    appTree.setProperty (IDs::BottomPanelScaleFactor, 1.2, nullptr);
    {
        GeneralSettingsComponent page;
        // 1.2 as a double differs from (double) 1.2f, so no choice matches. As a float it equals
        // 1.2f, so Ok neither calls the hook nor rewrites the value.
        EXPECT_EQ (choiceIndex (page, "Bottom Panel UI Height"), -1);
        page.applySettings (app.settings());
    }
    EXPECT_EQ (app.bottomScales.size(), 2u);
    EXPECT_EQ ((double) appTree[IDs::BottomPanelScaleFactor], 1.2) << "left as it was";
}

TEST (GeneralSettingsComponent, LongLabelsOnANarrowPageMakeTallerRowsWithOneLineControls)
{
    GeneralPageApp app ("Layout");
    GeneralSettingsComponent page;
    // At 260 wide the group gets 250, and rows start at x 40, which leaves 200 for each row.
    page.setSize (260, 400);

    auto* row = findRow (page, "On Audio/Song Loaded Start Playing");
    ASSERT_NE (row, nullptr);
    // On the first layout every row is 25 high, and the first row starts below a margin of 10, the
    // title's rounded-up height and another 10.
    EXPECT_EQ (row->getHeight(), 25) << "the first layout has no width to measure against";
    EXPECT_EQ (page.getGroup().getRows()[0]->getBounds(), juce::Rectangle<int> (40, 10 + (int) std::ceil (page.getGroup().titleLayout.getHeight()) + 10, 200, 25));

    // A second pass measures labels against the now-known width, so this long label wraps and its
    // row grows in whole steps of 25.
    page.resized();
    EXPECT_GT (row->getHeight(), 25);
    EXPECT_EQ (row->getHeight() % 25, 0);
    for (auto* child : row->getChildren())
    {
        EXPECT_EQ (child->getHeight(), 25);
        // Controls stay one row high and are centred within a pixel of the taller row's middle.
        EXPECT_LE (std::abs (child->getBounds().getCentreY() - row->getHeight() / 2), 1) << "centred in the taller row";
    }
    auto* button = page.getGroup().findInfoButton (row);
    // The 16-pixel help button sits at x 8, centred on its row.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (8, row->getY() + row->getHeight() / 2 - 8, 16, 16));

    auto* folderRow = dynamic_cast<FilePathPropertyComponent*> (findRow (page, "Other Audio Path"));
    ASSERT_NE (folderRow, nullptr);
    EXPECT_EQ (folderRow->getBrowseButton().getHeight(), folderRow->getHeight()) << "folder rows lay themselves out";

    const auto last = page.getGroup().getRows().getLast()->getBottom();
    // The group is as tall as its rows plus a bottom margin of 10, and the viewport fills the
    // page.
    EXPECT_EQ (page.getGroup().getBounds(), juce::Rectangle<int> (0, 0, 250, last + 10));
    EXPECT_EQ (page.getViewport().getBounds(), page.getLocalBounds());
}

TEST (GeneralSettingsComponent, PageSnapshot)
{
    GeneralPageApp app ("Snapshot");
    // The app's theme and look and feel are made the default for the snapshots and cleared after
    // the page is destroyed.
    app.app().loadTheme();
    juce::LookAndFeel::setDefaultLookAndFeel (&app.app().m_lookAndFeel);
    {
        GeneralSettingsComponent page;
        page.setSize (500, 1200);
        page.resized();
        page.addToDesktop (0);
        page.setVisible (true);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (page, "GeneralSettingsPage").existsAsFile());

        auto* folderRow = dynamic_cast<FilePathPropertyComponent*> (findRow (page, "Song Path"));
        // A drag entering a folder row puts that row in its drop state for the narrow snapshot.
        folderRow->fileDragEnter ({ "/tmp" }, 5, 5);
        page.setSize (400, 420);
        page.resized();
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (page, "GeneralSettingsPageNarrowWithDrop").existsAsFile());

        // The eleventh help text is shown in a call-out box anchored at the page's corner. help is
        // detached from the box before the scope ends.
        InfoButton::InfoWindow help (page.getGroup().getInfoButtons()[10]->info);
        help.setBounds (InfoButton::getInfoWindowSize (help.getText()));
        juce::CallOutBox box (help, page.getScreenBounds().withSize (16, 16), nullptr);
        box.setVisible (true);
        testsupport::pumpMessagesFor (50);
        EXPECT_TRUE (testsupport::saveSnapshot (box, "GeneralSettingsHelpPopup").existsAsFile());
        box.removeChildComponent (&help);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
