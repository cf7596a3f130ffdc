/*
 * Tests that binding a SongDocument to a song tree gives it an id, its child tables in a fixed
 * order and default values, and that a loaded tree keeps what it already has. It also tests that
 * edits mark the song changed except for view state, and checks model callbacks, undo of a
 * replaced table, deactivation, deferred calls, the closing question, metadata updates and a full
 * sections analysis. Each test starts from the Document fixture. TearDown requires every scripted
 * prompt answer to have been used, so a test must queue exactly the answers the code will ask for.
 * Tests whose results arrive later pump the message loop until a condition holds or a time limit
 * passes.
 */
#include "document/SongDocument.h"

#include "models/Identifiers.h"
#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Gives the type names of a tree's direct children in order, so a whole layout can be compared
// with one StringArray; a tree with no children gives an empty array.
juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}

// The child tables an empty song has after binding, in this order. "Markers" sits at index 2,
// which the notes-callback test relies on when it reads getChild (2).
const juce::StringArray tableOrder { "Sections", "Tonal", "Markers", "Lyric", "ControllerData", "TimeSigs", "Beats", "DspData",
                                     "Transport", "Metronome", "Keyboard", "Stems", "Trainers", "KeyTrainer", "Workspace",
                                     "PitchViewer", "Analyzers" };

/** An analysis run that has started: its first job waits on the pool, and the run stays in progress
    until the test lets the message loop deliver that job's result. */
std::unique_ptr<AlgoController> runningController (SongDocument& document)
{
    // Start is what makes isRunning true. EXPECT_TRUE only records a failure and goes on, so the
    // caller still gets the controller to hand to the document.
    auto controller = std::make_unique<AlgoController> (&document, &document.m_undoManager, false);
    controller->Start();
    EXPECT_TRUE (controller->isRunning());
    return controller;
}

/** A document of the application's models, bound to an empty song and unchanged. */
class Document : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = std::make_shared<SongDocument> (app.app->m_audioModel, juce::File(), 0);
        document->SetPromptService (&prompts);
        // Binding adds tables and defaults to the tree, so the flag is cleared afterwards; tests
        // that check hasChangedSinceSaved rely on starting from an unchanged song.
        document->bindSongTree();
        document->setChangedFlag (false);
    }

    // Fails the test if it queued an answer that no prompt consumed.
    void TearDown() override { EXPECT_TRUE (prompts.allAnswersUsed()); }

    testsupport::ScopedApp app;
    ScriptedPromptService prompts;
    std::shared_ptr<SongDocument> document;
};
} // namespace

TEST_F (Document, BindingAnEmptyTreeGivesTheIdTheChildrenAndTheDefaults)
{
    const auto& tree = document->m_songTree;

    // An empty tree gains exactly one property, its uuid; everything else goes into child tables.
    ASSERT_EQ (tree.getNumProperties(), 1);
    EXPECT_EQ (tree.getPropertyName (0), IDs::uuid);
    EXPECT_EQ (childTypes (tree), tableOrder);
    EXPECT_EQ (childTypes (document->m_workspace), juce::StringArray ("WaveView"));
    EXPECT_EQ (document->m_dspData.getNumProperties(), 1);
    EXPECT_TRUE (document->m_dspData.hasProperty (IDs::masterVolume));
    ASSERT_EQ (document->m_timeSigs.getNumChildren(), 1);
    // The default time signature is one marker with text "4" at bar 0, with zero start and end
    // times.
    EXPECT_TRUE (document->m_timeSigs.getChild (0).isEquivalentTo (
        juce::ValueTree (IDs::Marker, { { IDs::markerText, "4" }, { IDs::startTime, 0.0 }, { IDs::endTime, 0.0 },
                                        { IDs::addedBar, false }, { IDs::barNumber, 0 } })));
    EXPECT_EQ (document->m_analyzers.getNumProperties(), 0);
    EXPECT_TRUE ((bool) document->computeBeats.get());
    EXPECT_EQ (document->version.get().toString(), "5.0.03");

    // Ids are random, so 200 draws check the form many times: six characters, a letter first, and
    // only ASCII letters and digits.
    for (int i = 0; i < 200; ++i)
    {
        const auto id = SongDocument::makeSongId();
        ASSERT_EQ (id.length(), 6);
        ASSERT_TRUE (juce::CharacterFunctions::isLetter (id[0])) << id;
        ASSERT_TRUE (id.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) << id;
    }
}

TEST_F (Document, ALoadedTreeKeepsItsIdAndOrderAndGainsWhatItLacks)
{
    // The model's volume is set before binding, and the loaded 0.25 is expected to read 0.75
    // afterwards, so binding takes master volume from the DSP model and not from the file.
    app.app->m_dspModel.masterVolume = 0.75f;
    auto loaded = juce::ValueTree::fromXml (R"(<SongData uuid="Keep12"><Beats/><TimeSigs><Marker barNumber="3"/></TimeSigs>)"
                                            R"(<DspData masterVolume="0.25"/><Sections/></SongData>)");
    // The document listens to its song tree, so it is detached from the bound tree before that
    // tree is replaced by the loaded one and bound again.
    document->m_songTree.removeListener (document.get());
    document->m_songTree = loaded;
    document->bindSongTree();

    EXPECT_EQ (loaded["uuid"].toString(), "Keep12");
    // The four tables already in the file keep their places and the uuid "Keep12" is kept. Only
    // the missing tables are appended, in their tableOrder order.
    EXPECT_EQ (childTypes (loaded), juce::StringArray ({ "Beats", "TimeSigs", "DspData", "Sections", "Tonal", "Markers", "Lyric",
                                                         "ControllerData", "Transport", "Metronome", "Keyboard", "Stems", "Trainers",
                                                         "KeyTrainer", "Workspace", "PitchViewer", "Analyzers" }));
    // The file's marker at bar 3 is kept, and the default bar-0 marker is put in front of it,
    // which makes two children.
    ASSERT_EQ (document->m_timeSigs.getNumChildren(), 2);
    EXPECT_EQ ((int) document->m_timeSigs.getChild (0)[IDs::barNumber], 0);
    EXPECT_EQ ((int) document->m_timeSigs.getChild (1)[IDs::barNumber], 3);
    EXPECT_DOUBLE_EQ ((double) document->m_dspData[IDs::masterVolume], 0.75);
}

TEST_F (Document, EditsMarkTheSongChangedExceptViewState)
{
    // Collapsing the sections lane and switching the main viewer count as view state and leave the
    // song unchanged. Changing MainIndex or adding a lyric marker does mark it changed.
    document->m_sections.setProperty (IDs::collapsed, true, nullptr);
    document->m_songTree.setProperty (IDs::MainViewerDisplaying, 1, nullptr);
    EXPECT_FALSE (document->hasChangedSinceSaved());

    document->m_sections.setProperty (IDs::MainIndex, 2, nullptr);
    EXPECT_TRUE (document->hasChangedSinceSaved());

    document->setChangedFlag (false);
    document->m_lyric.appendChild (juce::ValueTree (IDs::Marker), nullptr);
    EXPECT_TRUE (document->hasChangedSinceSaved());
}

TEST_F (Document, ModelCallbacksUpdateTheAnalysisFlags)
{
    // An empty SectionTimings tree leaves computeSections set, since there are still no sections.
    juce::ValueTree emptyTimings (IDs::SectionTimings);
    document->sectionTimingsChanged (emptyTimings, nullptr);
    EXPECT_TRUE ((bool) document->computeSections.get());

    // With no analysis running, the key callback leaves computeKey true. Once an automatic run has
    // begun, the same callback clears it.
    document->keyChanged ("C", 0, "C");
    EXPECT_TRUE ((bool) document->computeKey.get()); // no analysis runs

    document->beginAutomaticAnalysis (runningController (*document));
    document->keyChanged ("C", 0, "C");
    EXPECT_FALSE ((bool) document->computeKey.get());

    // Empty beat timings keep computeBeats set and do not mark the song changed. A single beat
    // clears the flag and does mark it changed.
    document->setChangedFlag (false);
    document->beatTimingsChanged (std::make_shared<BeatTimings>(), false, false);
    EXPECT_TRUE ((bool) document->computeBeats.get());
    EXPECT_FALSE (document->hasChangedSinceSaved());

    document->beatTimingsChanged (std::make_shared<BeatTimings> (BeatTimings { { 0.0f, 0, 1, 0 } }), false, false);
    EXPECT_FALSE ((bool) document->computeBeats.get());
    EXPECT_TRUE (document->hasChangedSinceSaved());
}

TEST_F (Document, ANotesCallbackReplacesTheMarkersInPlaceAndUndoPutsThemBack)
{
    // Holds the current Markers tree so that undo can be checked to restore this exact object.
    const auto old = document->m_markers;
    juce::ValueTree replacement (IDs::Markers, { { IDs::name, "new" } });

    // No undo manager is passed in, yet the replacement can be undone through m_undoManager. The
    // new tree takes index 2, so the table order is unchanged.
    document->notesChanged (replacement, nullptr);
    EXPECT_EQ (childTypes (document->m_songTree), tableOrder);
    EXPECT_EQ (document->m_songTree.getChild (2), replacement);
    EXPECT_EQ (document->m_markers, replacement);

    document->m_undoManager.undo();
    EXPECT_EQ (document->m_songTree.getChild (2), old);
}

TEST_F (Document, DeactivationLeavesTheModelsOnceAndIsHarmlessTwice)
{
    // Activating a song without audio asks a question, and Cancel answers it.
    prompts.answerWith ("Cancel"); // the song has no audio
    document->Activate();
    document->Deactivate();
    // A second Deactivate must do nothing more.
    document->Deactivate();

    juce::ValueTree timings (IDs::SectionTimings);
    timings.appendChild (juce::ValueTree (IDs::Marker), nullptr);
    // A section change made through the model after deactivation leaves computeSections set, which
    // shows the document no longer hears the sections model.
    app.app->m_sectionsModel.SetSectionTimings (timings, nullptr);
    EXPECT_TRUE ((bool) document->computeSections.get()); // no longer listening
    EXPECT_FALSE (document->m_isActive);
}

TEST_F (Document, DeferredCallsSkipADocumentThatIsGone)
{
    int calls = 0;
    prompts.answerWith ("Cancel"); // the song has no audio
    document->Activate();
    // While the document is active, a deferred call runs exactly once.
    document->callAsyncWhileActive ([&calls] (SongDocument&) { ++calls; });
    testsupport::pumpMessagesUntil ([&calls] { return calls > 0; }, 2000);
    EXPECT_EQ (calls, 1);

    document->callAsyncWhileActive ([&calls] (SongDocument&) { ++calls; });
    // A call is queued and then the fixture's pointer is dropped. The 50 ms pump gives the call a
    // chance to run, and the count stays at 1.
    document.reset();
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (calls, 1);
}

TEST_F (Document, ClosingWithoutPromptToSaveDropsTheChangesWithoutWriting)
{
    const auto file = testsupport::freshOutputFolder ("closing").getChildFile ("song.song");
    document->setFile (file);
    document->setChangedFlag (true);
    // With PromptToSave false, closing asks nothing, returns 0, clears the changed flag and writes
    // no file.
    document->m_appSettingsTree = juce::ValueTree (IDs::AppSettings, { { IDs::PromptToSave, false } });

    EXPECT_EQ (document->askToSaveChanges(), 0);
    EXPECT_FALSE (document->hasChangedSinceSaved());
    EXPECT_FALSE (file.exists());
}

TEST_F (Document, TheClosingQuestionCancelsSavesOrReportsAFailedSave)
{
    const auto folder = testsupport::freshOutputFolder ("closing");
    document->setChangedFlag (true);

    prompts.answerWith ("Cancel");
    // Cancel returns 1. With no file set, the question names the song "Untitled".
    EXPECT_EQ (document->askToSaveChanges(), 1);
    EXPECT_EQ (prompts.questions().back().message, "Do you want to save the changes to \"Untitled\"?");

    // A dismissed "Save Song" chooser is a cancel: the song stays changed.
    document->m_chooseSaveFile = [] { return juce::File(); };
    prompts.answerWith ("Save");
    EXPECT_EQ (document->askToSaveChanges(), 1);
    EXPECT_TRUE (document->hasChangedSinceSaved());

    // So is "Cancel" in the question about overwriting.
    const auto existing = folder.getChildFile ("existing.song");
    existing.replaceWithText ("keep");
    document->m_chooseSaveFile = [existing] { return existing; };
    // The first answer goes to the save question and the second to the overwrite question.
    // Cancelling the overwrite leaves the existing file's text "keep" in place.
    prompts.answerWith ("Save");
    prompts.answerWith ("Cancel");
    EXPECT_EQ (document->askToSaveChanges(), 1);
    EXPECT_EQ (existing.loadFileAsString(), "keep");

    // A file under a plain file cannot be written.
    const auto blocker = folder.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    document->setFile (blocker.getChildFile ("song.song"));
    prompts.answerWith ("Save");
    prompts.answerWith ("Ok");
    EXPECT_EQ (document->askToSaveChanges(), 2);
    EXPECT_TRUE (document->hasChangedSinceSaved());

    document->setFile (folder.getChildFile ("song.song"));
    prompts.answerWith ("Save");
    // A successful save returns 0 and clears the changed flag.
    EXPECT_EQ (document->askToSaveChanges(), 0);
    EXPECT_FALSE (document->hasChangedSinceSaved());
    const auto saved = juce::parseXML (folder.getChildFile ("song.qvsong/song.song")); // a bare song moves into a bundle
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->hasTagName ("SongData"));
}

TEST_F (Document, ClosingDuringTheAutomaticRunAsksOnlyWhenTheUserChangedSomething)
{
    // Starts an automatic run so that analysis results are treated as the run's own.
    document->beginAutomaticAnalysis (runningController (*document));

    // A change applied as an analysis result marks the song changed, but closing returns 0 without
    // asking, since no answer is queued.
    document->applyAnalysisResult ([this] { document->m_beats.setProperty (IDs::Bpm, 120.0, nullptr); });
    EXPECT_TRUE (document->hasChangedSinceSaved());
    EXPECT_EQ (document->askToSaveChanges(), 0); // nothing of the user's to lose

    document->applyAnalysisResult ([this] { document->m_beats.setProperty (IDs::Bpm, 121.0, nullptr); });
    // One edit outside an analysis result is enough to bring the save question back.
    document->m_sections.setProperty (IDs::MainIndex, 1, nullptr); // the user's edit
    prompts.answerWith ("Cancel");
    EXPECT_EQ (document->askToSaveChanges(), 1);
    EXPECT_TRUE (document->hasChangedSinceSaved());
}

TEST_F (Document, MetadataOnlyWhereEmptyKeepsAFileNamedSongButUpdatesTheRecord)
{
    document->setFile (testsupport::freshOutputFolder ("metadata").getChildFile ("From File.song"));
    app.app->m_songInfoModel.m_trackInfo = std::make_shared<MusicTrackInfo>();

    // The final true fills only empty fields. The song name stays empty, so getSongName falls back
    // to the file name without its extension. The empty album is filled in, and the track record's
    // title is updated all the same.
    document->updateSongMetadata ("Looked Up", "An Album", "An Artist", true);

    EXPECT_EQ (document->songName.get().toString(), "");
    EXPECT_EQ (document->getSongName(), "From File");
    EXPECT_EQ (document->albumNameMeta.get().toString(), "An Album");
    EXPECT_EQ (app.app->m_songInfoModel.m_trackInfo->tags.title, "Looked Up");

    // With false, the given name replaces the field.
    document->updateSongMetadata ("Typed", "", "", false);
    EXPECT_EQ (document->songName.get().toString(), "Typed");
}

TEST_F (Document, TheAnalysisRunsSectionsIntoTheSectionsModelAndItsLanes)
{
    // A minute of two alternating chords, four seconds each, with a beat every half second.
    const auto seconds = 48.0;
    // 48 seconds at 11025 samples per second is 529200 samples. The chord set changes every four
    // seconds, as (int) (t / 4) % 2 switches between 0 and 1.
    auto audio = std::make_shared<std::vector<double>> ((size_t) (seconds * 11025));
    for (size_t i = 0; i < audio->size(); ++i)
    {
        const auto t = (double) i / 11025.0;
        // The accent is 1.0 at each half-second and decays toward 0.5 + 0.5 * exp (-4), about
        // 0.509, just before the next one, which puts an audible beat every 0.5 s.
        const auto accent = 0.5 + 0.5 * std::exp (-std::fmod (t, 0.5) * 8.0);
        double v = 0;
        for (auto hz : (int) (t / 4.0) % 2 == 0 ? std::vector<double> { 110, 138.6, 164.8 }
                                               : std::vector<double> { 587.3, 740, 880, 1174.7 })
            v += std::sin (2 * juce::MathConstants<double>::pi * hz * t);
        (*audio)[i] = 0.1 * v * accent;
    }
    auto beats = std::make_shared<std::vector<double>>();
    // Gives beats at 0.5, 1.0, … 47.5, which is 95 beats; 48.0 fails t < 47.75.
    for (auto t = 0.5; t < seconds - 0.25; t += 0.5)
        beats->push_back (t);

    const auto hooks = SongDocument::analysisHooks();
    ASSERT_TRUE (hooks.startSections != nullptr);

    // Status 0 means "not delivered yet", so the wait ends at the first callback. It allows up to
    // 60 s for the analysis.
    int status = 0;
    juce::ValueTree delivered;
    hooks.startSections ({ audio, beats, 120.0f, 440.0, 0.0f, nullptr },
                         [&] (juce::ValueTree sectionsInfo, int s) { delivered = sectionsInfo; status = s; });
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return status != 0; }, 60000));

    EXPECT_EQ (status, 1);
    auto& sections = app.app->m_sectionsModel;
    // ValueTree == compares shared object identity, so the delivered tree must be the sections
    // model's own tree, not a copy of it.
    EXPECT_EQ (delivered, sections.m_sectionsTree);
    EXPECT_GT (sections.m_hierarchy.getNumChildren(), 0);

    // The default level becomes the section lane: without it the song asks for sections at every load.
    EXPECT_EQ (sections.m_mainIndex.get(), sections.GetDefaultHierarchyIndex());
    EXPECT_GT (sections.m_sectionTimings.getNumChildren(), 0);
}
