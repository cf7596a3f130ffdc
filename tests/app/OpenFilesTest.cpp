/*
 * Tests how files handed to the application are routed. DroppedFileRules::classify maps each path
 * to an action by extension, folder name and bundle contents, and findLaunchFile picks the first
 * existing file from a launch command line. AppLog::pruneLogFolder keeps only the newest logs. The
 * last two tests run the whole app with ScriptedPromptService answering its alerts, checking which
 * messages refused paths raise and when a song document may replace the open one.
 */
#include "app/AppLog.h"
#include "app/DroppedFileRules.h"
#include "app/TheApp.h"
#include "document/SongDocument.h"
#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Creates the parent folder and writes a one-character file, so the path exists before it is
// classified.
juce::File touch (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
    return file;
}

const juce::String songXml = "<SongData/>";
} // namespace

TEST (OpenFiles, EachKindOfPathGoesToItsRule)
{
    using Action = DroppedFileRules::Action;
    const auto folder = testsupport::freshOutputFolder ("Rules");
    // Any .wav or .mogg file counts as audio for these cases.
    const auto isAudio = [] (const juce::File& f) { return f.hasFileExtension ("wav;mogg"); };

    const auto bundle = folder.getChildFile ("Take Five.qvsong");
    touch (bundle.getChildFile ("Take Five.song"));
    const auto emptyBundle = folder.getChildFile ("Empty.qvsong");
    emptyBundle.createDirectory();
    EXPECT_EQ (resolveSongFile (bundle), bundle.getChildFile ("Take Five.song"));
    // A bundle folder resolves to the .song file inside it; an empty bundle resolves to a default
    // juce::File.
    EXPECT_EQ (resolveSongFile (emptyBundle), juce::File());

    // Extension case matters differently per rule: ".LRC" still counts as lyrics, but ".MID" is
    // unrecognised while ".mid" is ignored. A .csv counts as section labels only inside "my
    // segments", not inside "Segments".
    const struct { juce::String name; Action action; } cases[] = {
        { "a.wav", Action::audio },       { "a.song", Action::song },         { "a.qvpl", Action::playlist },
        { "a.LRC", Action::lyrics },      { "a.lab", Action::sectionLabels }, { "a.sec", Action::sectionLabels },
        { "a.section", Action::sectionLabels }, { "my segments/a.csv", Action::sectionLabels },
        { "Segments/a.csv", Action::unrecognised }, { "a.txt", Action::beats }, { "a.beats", Action::beats },
        { "a.mid", Action::ignore },      { "a.midi", Action::ignore },       { "a.MID", Action::unrecognised },
        { "a.pdf", Action::unrecognised },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DroppedFileRules::classify (touch (folder.getChildFile (c.name)), isAudio), c.action) << c.name;

    EXPECT_EQ (DroppedFileRules::classify (bundle, isAudio), Action::song);
    // An empty bundle, a plain folder and a path that does not exist all fall back to a stem
    // folder.
    EXPECT_EQ (DroppedFileRules::classify (emptyBundle, isAudio), Action::stemFolder);
    EXPECT_EQ (DroppedFileRules::classify (folder, isAudio), Action::stemFolder);
    EXPECT_EQ (DroppedFileRules::classify (folder.getChildFile ("missing.wav"), isAudio), Action::stemFolder);
}

TEST (OpenFiles, ALaunchCommandLineNamesTheFirstExistingFile)
{
    const auto folder = testsupport::freshOutputFolder ("Launch");
    const auto song = touch (folder.getChildFile ("My Song.song"));
    touch (folder.getChildFile ("other.wav"));
    folder.getChildFile ("sub").createDirectory();

    // The quotes keep the name with its blank as a single argument, resolved against the given
    // folder.
    EXPECT_EQ (DroppedFileRules::findLaunchFile ("\"My Song.song\"", folder), song) << "quoted blanks stay one argument";
    EXPECT_EQ (DroppedFileRules::findLaunchFile ("sub missing \"My Song.song\" other.wav", folder), song)
        << "folders and missing names are skipped";
    EXPECT_EQ (DroppedFileRules::findLaunchFile ("  -psn_0_123 other.wav", folder), juce::File());
    // An absolute path resolves to the file whatever base folder is given.
    EXPECT_EQ (DroppedFileRules::findLaunchFile (song.getFullPathName().quoted(), juce::File ("/")), song);
    EXPECT_EQ (DroppedFileRules::findLaunchFile ("sub \t\r\n", folder), juce::File());
}

TEST (OpenFiles, PruningKeepsTheNewestTenLogs)
{
    const auto folder = testsupport::freshOutputFolder ("Prune");
    const auto now = juce::Time::getCurrentTime();
    // File i is modified 12 - i hours ago, so log0 is the oldest at 12 hours and log11 the newest
    // at 1 hour; pruning 12 files removes log0 and log1.
    for (int i = 0; i < 12; ++i)
        touch (folder.getChildFile ("log" + juce::String (i) + ".txt")).setLastModificationTime (now - juce::RelativeTime::hours (12 - i));
    folder.getChildFile ("folder").createDirectory();

    AppLog::pruneLogFolder (folder);
    EXPECT_FALSE (folder.getChildFile ("log0.txt").exists());
    EXPECT_FALSE (folder.getChildFile ("log1.txt").exists());
    EXPECT_TRUE (folder.getChildFile ("log2.txt").exists());
    EXPECT_TRUE (folder.getChildFile ("folder").isDirectory()) << "folders are not log files";

    AppLog::pruneLogFolder (folder);
    // With exactly ten files left, a second prune deletes nothing.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 10) << "ten files stay as they are";
}

TEST (OpenFiles, RefusedPathsGetTheirMessageAndMidiNothing)
{
    testsupport::ScopedApp scoped;
    auto& app = *scoped.app;
    ScriptedPromptService alerts;
    app.m_alerts = &alerts;
    const auto folder = testsupport::freshOutputFolder ("Refused");

    const auto emptyBundle = folder.getChildFile ("Empty.qvsong");
    emptyBundle.createDirectory();
    // One queued answer for each alert expected: the empty bundle and the upper-case .MID file.
    alerts.answerWith ("OK");
    app.openFiles (emptyBundle);
    alerts.answerWith ("OK");
    app.openFiles (touch (folder.getChildFile ("notes.MID")));
    // A lower-case .mid file is ignored silently; unexpectedQuestions staying 0 confirms it raised
    // no alert.
    app.openFiles (touch (folder.getChildFile ("notes.mid")));

    ASSERT_EQ (alerts.questions().size(), 2u);
    EXPECT_EQ (alerts.questions()[0].title, "Inadequate Files");
    EXPECT_EQ (alerts.questions()[0].message, "Either Too many or no files were dropped.");
    EXPECT_EQ (alerts.questions()[1].title, "Invalid File Dropped.");
    EXPECT_EQ (alerts.questions()[1].message,
               "The file dropped is not a recognized file:\n\n'" + folder.getChildFile ("notes.MID").getFullPathName());
    EXPECT_EQ (alerts.unexpectedQuestions(), 0);
}

TEST (OpenFiles, ASongOpensOnlyWhenTheCurrentOneLetsGoAndNoCountInRuns)
{
    testsupport::ScopedApp scoped;
    auto& app = *scoped.app;
    ScriptedPromptService prompts, alerts;
    app.m_alerts = &alerts;
    alerts.answerWith ("Cancel"); // each song opened misses its audio
    alerts.answerWith ("Cancel");
    const auto folder = testsupport::freshOutputFolder ("OpenSong");
    const auto bundle = folder.getChildFile ("Tune.qvsong");
    bundle.getChildFile ("Tune.song").getParentDirectory().createDirectory();
    bundle.getChildFile ("Tune.song").replaceWithText (songXml);

    // While a count-in runs, opening a song is refused and returns null.
    app.m_metronomeModel.m_countInRunning = true;
    EXPECT_EQ (app.openSongDocument (bundle, 3), nullptr);
    app.m_metronomeModel.m_countInRunning = false;

    const auto first = app.openSongDocument (bundle, 3);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (app.m_songDocument, first);
    EXPECT_EQ (first->getFile(), bundle.getChildFile ("Tune.song"));
    // A missing file opens nothing and replaces nothing.
    EXPECT_EQ (app.openSongDocument (folder.getChildFile ("missing.song"), 3), nullptr);

    // The user keeps the changed song: nothing opens, the pending tab stays unset.
    first->SetPromptService (&prompts);
    first->setChangedFlag (true);
    prompts.answerWith ("Cancel");
    app.openFiles (bundle);
    EXPECT_EQ (app.m_songDocument, first);
    EXPECT_EQ (app.m_pendingSidePanelTab, 0);

    first->setChangedFlag (false);
    // With no unsaved changes, the document is replaced and the pending side panel tab is set to
    // 1.
    app.openFiles (bundle);
    EXPECT_NE (app.m_songDocument, first);
    EXPECT_EQ (app.m_pendingSidePanelTab, 1);
    // Each of the two songs that did open raised one missing-audio alert, which used up the two
    // queued answers.
    EXPECT_TRUE (alerts.allAnswersUsed());
    // prompts and alerts are destroyed before scoped, so the document that refers to them is
    // released here while they still exist.
    app.m_songDocument.reset();
}
