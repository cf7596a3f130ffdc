/*
 * Tests that activating a song document, read from XML, reshapes its song tree and feeds the
 * application's song models. The reshaping covers adding the section hierarchy, adding beat
 * timings, setting the analysis flags, resetting the transport, registering listeners once and
 * setting up stems. The fixture gives each document a scripted prompt service and keeps every
 * loaded document until teardown. Before each activation it deactivates the previously activated
 * one and queues "Cancel" for the missing-audio question. Teardown deactivates all documents, then
 * fails the test if a scripted answer was left unused or a question arrived with no answer queued.
 */
#include "audio/AudioAppFixture.h"
#include "document/SongDocument.h"
#include "models/Identifiers.h"
#include "support/ScriptedPromptService.h"

#include <gtest/gtest.h>

namespace
{
/** Songs of a fresh application, read from their XML and activated as the main window does, with the
    audio left missing (its question is answered "Cancel") so that no load or analysis runs. */
class SongActivation : public ::testing::Test
{
protected:
    // Every document in the list is deactivated here, including ones that activate already
    // deactivated, before the prompt service is checked for leftover answers and unexpected
    // questions.
    void TearDown() override
    {
        for (auto& document : documents)
            document->Deactivate();
        EXPECT_TRUE (prompts.allAnswersUsed());
        EXPECT_EQ (prompts.unexpectedQuestions(), 0);
    }

    // Builds a document on the app's audio model with no file, then replaces its song tree with
    // the parsed XML before bindSongTree runs. It then clears the changed flag and the undo
    // history, so a test starts from an unchanged, non-undoable document. The returned pointer is
    // also kept in documents, so the document lives until TearDown.
    std::shared_ptr<SongDocument> load (const juce::String& xml, int startPlayingMode = 0)
    {
        auto document = std::make_shared<SongDocument> (app.app->m_audioModel, juce::File(), startPlayingMode);
        document->SetPromptService (&prompts);
        document->m_songTree = juce::ValueTree::fromXml (xml);
        EXPECT_TRUE (document->m_songTree.isValid()) << xml;
        document->bindSongTree();
        document->setChangedFlag (false);
        document->m_undoManager.clearUndoHistory();
        documents.push_back (document);
        return document;
    }

    std::shared_ptr<SongDocument> activate (const juce::String& xml, int startPlayingMode = 0)
    {
        auto document = load (xml, startPlayingMode);
        // Only the document activated just before this one is deactivated, so at most one of the
        // fixture's documents is active when Activate runs.
        if (documents.size() > 1)
            documents[documents.size() - 2]->Deactivate();

        // The answer is queued before Activate because the question about the missing
        // "missing/none.wav" is asked during activation; the next check reads the title of the
        // last question asked.
        prompts.answerWith ("Cancel");
        document->Activate();
        EXPECT_EQ (prompts.questions().back().title, "Audio file not found");
        return document;
    }

    // Packs the four analysis flags into bits: beats 1, sections 2, chords 4, key 8. For example,
    // only chords and key set gives 4 | 8 = 12, and all four set gives 15.
    static int flags (SongDocument& document)
    {
        return ((bool) document.computeBeats.get() ? 1 : 0) | ((bool) document.computeSections.get() ? 2 : 0)
             | ((bool) document.computeChords.get() ? 4 : 0) | ((bool) document.computeKey.get() ? 8 : 0);
    }

    TheApp& theApp() { return *app.app; }

    audiotest::AudioApp app { "SongActivation" };
    ScriptedPromptService prompts;
    std::vector<std::shared_ptr<SongDocument>> documents;
};

// Two adjacent section markers covering 0–10 and 10–20; joined by "|", their texts give the level
// labels "Intro|Verse" checked below.
const char* const twoSections = R"(<SectionTimings>
    <Marker startTime="0" endTime="10" markerText="Intro" markerColor="ff112233"/>
    <Marker startTime="10" endTime="20" markerText="Verse" markerColor="ff445566"/></SectionTimings>)";

// Wraps the given children in a SongData whose audio file is never found. The default Analyzers
// element stores all four compute flags as 0, so any flag seen set after activation was set by
// activation, unless a test overrides the stored value.
juce::String song (const juce::String& children, const juce::String& analyzers = R"(<Analyzers computeBeats="0" computeSections="0" computeChords="0" computeKey="0"/>)")
{
    return "<SongData audioFilename=\"missing/none.wav\">" + children + analyzers + "</SongData>";
}
} // namespace

// With no Hierarchy, activation builds three levels, each labelled from the section timings. The
// sections model gets main index 0 and sub index 1 and uses the document's own hierarchy tree. Its
// sub-section timings are the two markers, whose parent is the document's Sections tree.
TEST_F (SongActivation, SongsWithoutAHierarchyGetThreeLevelsMadeOfTheirSections)
{
    auto& sections = theApp().m_sectionsModel;

    auto document = activate (song (juce::String ("<Sections>") + twoSections + "</Sections>"));
    const auto hierarchy = document->m_sections.getChildWithName (IDs::Hierarchy);
    ASSERT_EQ (hierarchy.getNumChildren(), 3);
    for (const auto& level : hierarchy)
        EXPECT_EQ (level[IDs::Labels].toString(), "Intro|Verse");
    EXPECT_EQ (sections.m_mainIndex.get(), 0);
    EXPECT_EQ (sections.m_subIndex.get(), 1);
    EXPECT_EQ (sections.m_hierarchy, hierarchy);
    ASSERT_EQ (sections.m_subSectionTimings.getNumChildren(), 2);
    EXPECT_EQ (sections.m_subSectionTimings.getParent(), document->m_sections);
    EXPECT_EQ (sections.m_subSectionTimings.getChild (1)[IDs::markerText].toString(), "Verse");

    // One level of its own: levels 1 and 2 are added, level 0 stays.
    document = activate (song (juce::String ("<Sections><Hierarchy><Level Id=\"7\" Times=\"0\" Labels=\"Whole\"/></Hierarchy>")
                               + twoSections + "</Sections>"));
    const auto grown = document->m_sections.getChildWithName (IDs::Hierarchy);
    ASSERT_EQ (grown.getNumChildren(), 3);
    EXPECT_EQ (grown.getChild (0)[IDs::Labels].toString(), "Whole");
    EXPECT_EQ (grown.getChild (2)[IDs::Labels].toString(), "Intro|Verse");

    // Two levels: left alone; and MainIndex equal to SubIndex shares one tree.
    const auto twoLevels = juce::String ("<Sections MainIndex=\"1\" SubIndex=\"1\"><Hierarchy><Level Times=\"0\" Labels=\"A\"/>"
                                         "<Level Times=\"0\" Labels=\"B\"/></Hierarchy>")
                           + twoSections + "</Sections>";
    // With MainIndex and SubIndex both 1, the section timings and sub-section timings are the same
    // tree, the document's SectionTimings child.
    document = activate (song (twoLevels));
    EXPECT_EQ (document->m_sections.getChildWithName (IDs::Hierarchy).getNumChildren(), 2);
    EXPECT_EQ (sections.m_subSectionTimings, sections.m_sectionTimings);
    EXPECT_EQ (sections.m_sectionTimings, document->m_sections.getChildWithName (IDs::SectionTimings));
}

// A Beats element without BeatTimings gets one inserted at index 0, ahead of the existing Other
// child, and it is the same tree the beats model hands out. With no sections, chords or key
// present, all four flags are set: 1 | 2 | 4 | 8 = 15.
TEST_F (SongActivation, MissingBeatsAreCreatedAndEveryAnalysisIsAskedFor)
{
    auto document = activate (song ("<Beats Bpm=\"99\"><Other/></Beats>"));
    const auto beats = document->m_beats;
    EXPECT_EQ (beats.getChild (0).getType(), IDs::BeatTimings);
    EXPECT_EQ (beats.getChild (0), theApp().m_beatsModel.GetBeatTimingsTree());
    EXPECT_EQ (flags (*document), 15);

    // A song with beats, sections, chords and a key needs nothing.
    const auto complete = song (juce::String ("<Beats><BeatTimings><BarBeat time=\"0\" bar=\"1\" beat=\"1\"/>"
                                              "<BarBeat time=\"2\" bar=\"2\" beat=\"1\"/><BarBeat time=\"4\" bar=\"3\" beat=\"1\"/>"
                                              "</BeatTimings></Beats><Sections>")
                                + twoSections
                                + "</Sections><Tonal RealKey=\"Am\" Key=\"Am\"><Chords><Marker startTime=\"0\" endTime=\"2\" "
                                  "markerText=\"Am\"/><Marker startTime=\"2\" endTime=\"4\" markerText=\"F\"/></Chords></Tonal>");
    // The complete song has three bars of beats, two sections, two chords and the key "Am", so no
    // analysis flag is raised.
    document = activate (complete);
    EXPECT_EQ (flags (*document), 0);

    // Only the key is missing; the stored flags that are set stay set.
    document = activate (complete.replace ("RealKey=\"Am\" Key=\"Am\"", "RealKey=\"-\" Key=\"-\""));
    // A key of "-" counts as missing, so only the key bit, 8, is set.
    EXPECT_EQ (flags (*document), 8);
    // An empty key also counts as missing, and the stored computeChords="1" is kept rather than
    // cleared, giving 4 | 8 = 12.
    document = activate (complete.replace ("RealKey=\"Am\" Key=\"Am\"", "RealKey=\"\" Key=\"\"").replace ("computeChords=\"0\"", "computeChords=\"1\""));
    EXPECT_EQ (flags (*document), 4 | 8);
}

// The Sections migration marks the document changed right after Activate. The flag clears only
// once queued messages run, and the assertion fails if it never clears while messages are pumped.
// After that nothing is undoable and the saved playState of 3 reads back as 0.
TEST_F (SongActivation, WhatBindingWroteIsNeitherAChangeNorUndoable)
{
    auto document = activate (song (juce::String ("<Sections>") + twoSections + "</Sections><Transport playState=\"3\"/>"));
    EXPECT_TRUE (document->hasChangedSinceSaved()); // the migration wrote into the song

    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! document->hasChangedSinceSaved(); }));
    EXPECT_FALSE (document->m_undoManager.canUndo());
    EXPECT_EQ ((int) document->m_transport[IDs::playState], 0);

    // The continuation holds no document: one closed before it runs is skipped.
    auto closed = activate (song (""));
    closed->Deactivate();
    documents.pop_back();
    closed.reset();
    // Pumping after the last reference is released lets the queued continuation run with its
    // document gone; there is nothing further to assert.
    testsupport::pumpMessagesFor (20);
}

// With startPlayingMode 0, the saved start time and loop are kept. With mode 2, the playhead and
// its last start time go to 0 and looping is switched off.
TEST_F (SongActivation, PlayingFromTheTopRewindsAndEndsTheLoop)
{
    auto& transport = theApp().m_transportModel;
    const auto saved = song (R"(<Transport playheadTime="42.5" lastPlayheadStartTime="40" isLooping="1" loopRegion="30|50" loopInnerRegion="32|48"/>)");

    activate (saved, 0);
    EXPECT_DOUBLE_EQ (transport.lastPlayheadStartTime.get(), 40.0);
    EXPECT_TRUE (transport.isLooping.get());

    activate (saved, 2);
    EXPECT_DOUBLE_EQ (transport.playheadTime.get(), 0.0);
    EXPECT_FALSE (transport.isLooping.get());
    EXPECT_DOUBLE_EQ (transport.lastPlayheadStartTime.get(), 0.0);
}

TEST_F (SongActivation, ASecondActivationRegistersNothingTwice)
{
    auto& chords = theApp().m_chordsModel;
    auto& dsp = theApp().m_dspModel;

    // As before the first song of a run: the chords model still waits for the sound settings.
    dsp.removeListener (&chords);
    // Removing the chords model from the DSP listeners and raising its flag recreates the state
    // that the first activation is expected to register from.
    chords.m_needsDspRegistration = true;

    activate (song (""));
    activate (song (""));
    // After two activations the flag is cleared and the transport is registered with the audio
    // engine.
    EXPECT_FALSE (chords.m_needsDspRegistration);
    EXPECT_TRUE (theApp().m_transportModel.m_registeredWithAudioEngine);

    // The chords follow a pitch change once, not twice.
    int transposes = 0;
    // Counts transposeChanged calls through a reference to a local int, so the count can be read
    // after the listener is removed.
    struct Counter : ChordsDataModel::Listener
    {
        int& count;
        explicit Counter (int& c) : count (c) {}
        void transposeChanged (int, int, int, bool) override { ++count; }
    } counter (transposes);
    chords.addListener (&counter);
    // If activation had added the chords model as a DSP listener twice, this one tuning change
    // would reach it twice and the count would be 2.
    dsp.SetTuning (0, 2, 0);
    chords.removeListener (&counter);
    EXPECT_EQ (chords.GetPitchTranspose(), 2);
    EXPECT_EQ (transposes, 1);
}

// While the document is active, giving the chords model a chord clears computeChords, which
// activation had set because the song had no chords. After Deactivate, a flag set by hand survives
// a second SetChords.
TEST_F (SongActivation, TheDocumentHearsTheSixSongModelsOnlyWhileActive)
{
    auto document = activate (song (""));
    theApp().m_chordsModel.SetChords (juce::ValueTree (IDs::Chords, {}, { juce::ValueTree (IDs::Marker, { { IDs::markerText, "C" } }) }),
                                      nullptr);
    EXPECT_FALSE ((bool) document->computeChords.get()); // heard as a listener

    document->Deactivate();
    document->computeChords = true;
    theApp().m_chordsModel.SetChords (juce::ValueTree (IDs::Chords, {}, { juce::ValueTree (IDs::Marker, { { IDs::markerText, "D" } }) }),
                                      nullptr);
    EXPECT_TRUE ((bool) document->computeChords.get());
}

TEST_F (SongActivation, StemsLoadOnlyWhenTheSongHasThemSwitchedOn)
{
    // With stems switched off, nothing loads, yet the stems model still learns the two stem tracks
    // and that stems are disabled.
    auto document = activate (song (R"(<Stems StemsEnabled="0"><StemTrack StemName="Drums"/><StemTrack StemName="Bass"/></Stems>)"));
    EXPECT_FALSE (document->m_stemsLoading);
    EXPECT_EQ (theApp().m_stemsModel.m_numStems, 2);
    EXPECT_FALSE (theApp().m_stemsModel.m_stemsEnabled.get());

    // Switched on, but no stem files anywhere: nothing to wait for.
    document = activate (song (R"(<Stems StemsEnabled="1"><StemTrack StemName="Drums"/></Stems>)"));
    EXPECT_FALSE (document->m_stemsLoading);
}
