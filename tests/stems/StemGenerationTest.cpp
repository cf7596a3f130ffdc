/*
 * Tests stem generation and saving end to end with FractionBackend. That back end splits the song
 * into four stems that are fixed fractions of its two channels and keeps the map it returned, so
 * tests can check that the mixer plays those very buffers. The fixture installs the back end,
 * writes a model file so that generation may start, and collects warnings instead of showing them.
 * Generation and saving finish through the message loop, so tests pump messages until m_generating
 * or m_saving clears. The last two tests drive SaveAudioFilesJob and findLameExecutable directly;
 * runSave gathers per-file reports until the final one.
 */
#include "stems/StemsDataModel.h"

#include "audio/AudioAppFixture.h"
#include "models/Identifiers.h"
#include "stems/SaveAudioFilesJob.h"

#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace
{
using testsupport::LogCapture;

// Frames in each test song; generated and saved stems are expected to keep this length.
constexpr int songLength = 3000;

/** Separates a song into four stems that are fixed fractions of it (they add up to the song), and
    keeps what it handed out. */
class FractionBackend : public SourceSeparation_Backend
{
public:
    std::vector<int> getSupportedStemCounts() const override { return { 4 }; }
    int getStemCountForNames (const std::vector<std::string>&) const override { return 4; }
    std::vector<std::string> getStemNames (int) const override { return { "Drums", "Bass", "the rest", "Vocals" }; }
    std::vector<std::string> getDefaultStemNames() const override { return getStemNames (4); }
    void setModelPath (const std::wstring&) override {}
    void clearModelPath() override {}
    void unloadModel() override { ++unloads; }
    void setQuality (int) override {}
    int reservedQuery() const override { return 0; }
    void abort() override {}

    // Each stem holds both channels planar in one vector, left frames then right, so channel 1
    // starts at data() + frames; the gains 0.5, 0.25, 0.125 and 0.125 add up to 1.
    bool Process (const float** channels, int frames, StemMap& stems, std::shared_ptr<ProgressMonitorTask>, double) override
    {
        ++runs;
        for (auto [name, gain] : { std::pair { "Drums", 0.5f }, { "Bass", 0.25f }, { "the rest", 0.125f }, { "Vocals", 0.125f } })
        {
            auto samples = std::make_shared<std::vector<float>> ((size_t) frames * 2);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                    (*samples)[(size_t) (c * frames + i)] = gain * channels[c][i];
            stems[name] = samples;
        }
        // Kept so tests can compare the mixer's buffer pointers with what was handed out.
        handedOut = stems;
        return true;
    }

    // Atomic since Process and unloadModel are called from the generation job; the tests expect
    // one unload per run.
    std::atomic<int> runs { 0 }, unloads { 0 };
    StemMap handedOut;
};

// Two channels of a 0.5-amplitude sine, the right one a radian ahead, all marked loaded at the
// given rate.
std::shared_ptr<ProgressableMemoryAudioSource> rampSong (double rate = 44100.0, int length = songLength)
{
    ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("song", rate, 2, length));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer->audio.setSample (c, i, 0.5f * std::sin ((float) i * 0.05f + (float) c));
    buffer->numSamplesLoaded = length;
    return std::make_shared<ProgressableMemoryAudioSource> (buffer, rate);
}

class StemGenerationTest : public ::testing::Test
{
protected:
    StemGenerationTest()
    {
        auto backend = std::make_unique<FractionBackend>();
        separator = backend.get();
        stems().m_separationProcessor.setBackend (std::move (backend));
        // The file only has to exist for GenerateStems to start; the failure test points it at a
        // missing file.
        stems().m_modelFile = root.getChildFile ("model.dat");
        stems().m_modelFile.replaceWithText ("model");
        // Warnings go into the list, so tests can count and read them.
        stems().m_showWarning = [this] (const StemsDataModel::Message& m) { warnings.push_back (m); };
    }

    StemsDataModel& stems() { return app.app->m_stemsModel; }
    AudioDataModel& audio() { return app.app->m_audioModel; }

    void openSong (std::shared_ptr<ProgressableMemoryAudioSource> song)
    {
        audio().SetAudioSource (root.getChildFile ("Music/Song.wav").getFullPathName(), std::move (song), false, AudioFileLoader::Finished);
    }

    // On a timeout the ASSERT fails the test but returns only from this helper, not from the test.
    void generate (const std::vector<std::string>& names)
    {
        stems().GenerateStems (names);
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! stems().m_generating; }, 20000));
    }

    juce::StringArray trackNames()
    {
        juce::StringArray names;
        for (int i = 0; i < stems().m_mixer->getNumTracks(); ++i)
            names.add (stems().m_mixer->getTrackName (i));
        return names;
    }

    audiotest::AudioApp app { "StemGeneration" };
    juce::File root { testsupport::freshOutputFolder ("StemGeneration") };
    FractionBackend* separator = nullptr;
    std::vector<StemsDataModel::Message> warnings;
};

std::shared_ptr<ProgressableMemoryAudioSource> trackOf (MultiMixer& mixer, int i)
{
    // Null when a track is not a memory source, which the tests would then dereference.
    return std::dynamic_pointer_cast<ProgressableMemoryAudioSource> (mixer.getTrackSource (i));
}
} // namespace

TEST_F (StemGenerationTest, TheChosenStemsPlayInTheBackEndsOrderWithTheOthersFoldedIntoTheRest)
{
    const auto song = rampSong();
    openSong (song);
    const auto& x = song->getBuffer()->audio;

    struct Case { std::vector<std::string> chosen; juce::StringArray tracks; };
    // Tracks come out in the back end's order, whatever order the stems were chosen in.
    for (const auto& c : { Case { { "Vocals", "the rest", "Bass", "Drums" }, { "Drums", "Bass", "the rest", "Vocals" } },
                           Case { { "Vocals", "the rest" }, { "the rest", "Vocals" } },
                           Case { { "Vocals", "Drums" }, { "Drums", "Vocals" } } })
    {
        const auto label = juce::StringArray (c.tracks).joinIntoString (",");
        generate (c.chosen);
        ASSERT_NE (stems().m_mixer, nullptr) << label;
        EXPECT_EQ (stems().m_mixer, audio().stemsMixer);
        EXPECT_EQ (trackNames(), c.tracks);
        EXPECT_FALSE (stems().m_stemsSaved) << "generated stems exist only in memory";
        EXPECT_TRUE (stems().m_stemsEnabled.get());
        // Each generation unloads the model once after running.
        EXPECT_EQ (separator->unloads.load(), separator->runs.load());

        for (int i = 0; i < c.tracks.size(); ++i)
        {
            const auto buffer = trackOf (*stems().m_mixer, i)->getBuffer();
            const auto& samples = separator->handedOut.at (c.tracks[i].toStdString());
            EXPECT_EQ (buffer->audio.getReadPointer (0), samples->data()) << "played in place, not copied";
            EXPECT_EQ (buffer->audio.getReadPointer (1), samples->data() + songLength);
            EXPECT_EQ (buffer->audio.getNumSamples(), songLength);
        }
    }

    // The last case kept Drums and Vocals only; with "the rest" chosen it holds everything else.
    generate ({ "Vocals", "the rest" });
    const auto& rest = trackOf (*stems().m_mixer, 0)->getBuffer()->audio;
    for (int i : { 0, 7, 1000, songLength - 1 })
        EXPECT_NEAR (rest.getSample (1, i), 0.875f * x.getSample (1, i), 1e-6f) << i;
    EXPECT_TRUE (warnings.empty());
}

TEST_F (StemGenerationTest, OneGenerationRunsAtATime)
{
    openSong (rampSong());
    // The second request arrives while the first runs and is expected to be dropped: one run, and
    // the tracks of the first.
    stems().GenerateStems ({ "Drums", "Vocals" });
    stems().GenerateStems ({ "Bass" });
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! stems().m_generating; }, 20000));
    // Extra time so that a queued second run, if any, would have shown up.
    testsupport::pumpMessagesFor (200);

    EXPECT_EQ (separator->runs.load(), 1);
    EXPECT_EQ (trackNames(), juce::StringArray ({ "Drums", "Vocals" }));
}

TEST_F (StemGenerationTest, FailuresAreExplainedByWhatWentWrong)
{
    struct Case { int status, memory; const char* title; const char* ending; };
    // Status 3 with 4096 MB is explained as too little memory, with 16384 MB as a general problem;
    // status 99 means there was no song audio.
    for (auto c : { Case { 3, 4096, "Insufficient Memory", "[Error=3]\n\nYou have 4.1GBs---the required amount is 8GBs" },
                    Case { 3, 16384, "Problem generating stems", "to see if that makes the issue go away." },
                    Case { 99, 4096, "No Song Audio", "[Error=99]" } })
    {
        const auto message = StemsDataModel::describeGenerationFailure (c.status, c.memory);
        EXPECT_EQ (message.title, c.title) << c.status << " " << c.memory;
        EXPECT_TRUE (message.text.endsWith (c.ending)) << message.text;
    }

    // No song audio: the job says so, and so does the message.
    LogCapture log;
    // No song is open in this test, so the job reports 99 and a single warning follows.
    generate ({ "Vocals" });
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].title, "No Song Audio");
    EXPECT_TRUE (log.contains ("Stem Generation failed: err=99"));

    warnings.clear();
    // Status 1 is a cancel and brings no message.
    stems().onStemsGenerated (1, nullptr);
    EXPECT_TRUE (warnings.empty()) << "a cancel needs no message";

    // Without the model nothing starts.
    openSong (rampSong());
    // Points at a missing model file: nothing starts, the back end never runs, and a warning names
    // the problem.
    stems().m_modelFile = root.getChildFile ("absent.dat");
    stems().GenerateStems ({ "Vocals" });
    EXPECT_FALSE (stems().m_generating);
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].title, "Stem Model Missing");
    EXPECT_EQ (separator->runs.load(), 0);
}

//==============================================================================
TEST_F (StemGenerationTest, SavedStemsAreTaggedCdQualityFilesAndOldOnesGoToTheTrash)
{
    openSong (rampSong());
    generate ({ "Drums", "Bass", "the rest", "Vocals" });

    // The song's stem folder, as an older cache folder already holding stems.
    const auto folder = juce::File (app.app->m_settings->getStemCacheDir()).getChildFile ("Music/Song");
    folder.createDirectory();
    // Old stems in four formats; saving as FLAC must send the FLAC, OGG and WAV ones to the trash
    // and leave the MP3 untouched.
    for (auto* name : { "Drums.flac", "Drums.ogg", "Drums.wav", "Drums.mp3" })
        folder.getChildFile (name).replaceWithText ("old " + juce::String (name));
    ASSERT_EQ (juce::File (StemsDataModel::getStemFolder (false)), folder);

    stems().saveCurrentStems();
    EXPECT_TRUE (stems().m_saving);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! stems().m_saving; }, 30000));
    EXPECT_TRUE (stems().m_stemsSaved);

    // The trash under the fixture's home folder, in the freedesktop layout.
    const auto trash = app.home.getChildFile (".local/share/Trash/files");
    for (auto* name : { "Drums.flac", "Drums.ogg", "Drums.wav" })
        EXPECT_TRUE (trash.getChildFile (name).existsAsFile()) << name;
    EXPECT_EQ (folder.getChildFile ("Drums.mp3").loadFileAsString(), "old Drums.mp3");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (auto* name : { "Drums.flac", "Bass.flac", "the rest.flac", "Vocals.flac" })
    {
        // Each new file is read back: 44.1 kHz, 16 bits, stereo and the full song length.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile (name)));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, songLength);
    }
    // The pattern matches only names starting with a dot, where temporary files would be.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary file is left";

    // Saved stems are not written again.
    const auto written = folder.getChildFile ("Drums.flac").getLastModificationTime();
    // m_stemsSaved is already set, so a second save starts nothing and leaves the file's time as
    // it was.
    stems().saveCurrentStems();
    EXPECT_FALSE (stems().m_saving);
    EXPECT_EQ (folder.getChildFile ("Drums.flac").getLastModificationTime(), written);
}

TEST_F (StemGenerationTest, AFolderEmptiedOfOldStemsIsMadeAgainForTheNewOnes)
{
    openSong (rampSong());
    generate ({ "Drums", "Vocals" });
    const auto folder = juce::File (app.app->m_settings->getStemCacheDir()).getChildFile ("Music/Song");
    folder.createDirectory();
    // A single old stem, so moving it to the trash can leave the folder empty before the new files
    // are written.
    folder.getChildFile ("Drums.wav").replaceWithText ("old");

    stems().saveCurrentStems();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! stems().m_saving; }, 30000));
    EXPECT_TRUE (stems().m_stemsSaved);
    EXPECT_TRUE (folder.getChildFile ("Drums.flac").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Vocals.flac").existsAsFile());
}

TEST_F (StemGenerationTest, WithoutASongStemsAreNotSavedAnywhere)
{
    openSong (rampSong());
    generate ({ "Drums", "Vocals" });

    LogCapture log;
    // Expected to write nothing and log why, leaving the whole cache folder without files.
    stems().saveCurrentStems();
    EXPECT_FALSE (stems().m_saving);
    EXPECT_FALSE (stems().m_stemsSaved);
    EXPECT_TRUE (log.contains ("Stems not saved: there is no song to keep them with"));
    EXPECT_EQ (juce::File (app.app->m_settings->getStemCacheDir()).findChildFiles (juce::File::findFiles, true).size(), 0);
}

TEST_F (StemGenerationTest, AStemThatCannotBeWrittenLeavesTheStemsUnsaved)
{
    openSong (rampSong());
    generate ({ "Drums", "Vocals" });
    const auto folder = root.getChildFile ("Out");
    // Creating a file inside "Vocals.flac" makes that path a folder, so writing Vocals.flac fails
    // while Drums.flac succeeds.
    folder.getChildFile ("Vocals.flac/inside").create(); // a folder in the way: no file can take its place

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // m_stemsSaved must stay false while the files are written and after any of them fails.
    stems().SaveStems (stems().m_mixer.get(), folder.getFullPathName().toStdString(), ".flac", &formats, 5, {});
    EXPECT_FALSE (stems().m_stemsSaved) << "not saved until the files are";
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! stems().m_saving; }, 30000));

    EXPECT_FALSE (stems().m_stemsSaved);
    EXPECT_TRUE (folder.getChildFile ("Drums.flac").existsAsFile());
}

TEST_F (StemGenerationTest, TracksWithoutNamesAreSavedAsFilesOfTheirOwn)
{
    openSong (rampSong());
    generate ({ "Drums", "Bass", "Vocals" });
    // An empty name and a blank one both fall back to "Stem N" with a 1-based index, and no file
    // named only by its extension is written.
    stems().m_mixer->setTrackName (0, {});
    stems().m_mixer->setTrackName (2, " ");
    const auto folder = root.getChildFile ("Unnamed");

    // No format manager, and quality option 0, for plain WAV files.
    stems().SaveStems (stems().m_mixer.get(), folder.getFullPathName().toStdString(), ".wav", nullptr, 0, {});
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! stems().m_saving; }, 30000));

    EXPECT_TRUE (stems().m_stemsSaved);
    for (auto* name : { "Stem 1.wav", "Bass.wav", "Stem 3.wav" })
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
    EXPECT_FALSE (folder.getChildFile (".wav").existsAsFile());
}

//==============================================================================
namespace
{
struct SaveRun
{
    std::vector<std::pair<std::string, int>> reports;
    // A run ends at the first report that is not FileDone; per-file reports use FileDone, and the
    // last report carries the job's overall status.
    bool done() const { return ! reports.empty() && reports.back().second != SaveAudioFilesJob::FileDone; }
};

std::vector<std::pair<std::string, int>> runSave (std::vector<std::shared_ptr<juce::PositionableAudioSource>> sources,
                                                  std::vector<std::string> paths, const juce::String& extension,
                                                  juce::StringPairArray tags = {}, bool withLame = true)
{
    auto run = std::make_shared<SaveRun>();
    // The run is shared with the callback so reports land there even while this function waits.
    SaveAudioFilesJob job ("Saving Stems", std::move (sources), std::move (paths), 44100,
                           [run] (std::string path, int status) { run->reports.emplace_back (path, status); },
                           nullptr, tags, getDefaultQualityOptionIndex (extension));
    if (! withLame)
        job.mp3Format = [] () -> juce::AudioFormat* { return nullptr; };

    // Runs the job on this thread; reports arrive through the message loop, hence the pump after
    // it.
    job.runJob();
    // The wait's result is ignored; after a timeout the reports gathered so far are returned.
    testsupport::pumpMessagesUntil ([run] { return run->done(); }, 60000);
    return run->reports;
}
} // namespace

TEST (SaveAudioFilesJobTest, FilesAreWrittenAt44100WithTagsOrAsWaveWithoutAnEncoder)
{
    const auto folder = testsupport::freshOutputFolder ("SaveAudioFilesJob");
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // A 48 kHz track comes out at 44.1 kHz, as long as before.
    const auto drums = folder.getChildFile ("Drums.flac").getFullPathName().toStdString();
    juce::StringPairArray tags;
    tags.set ("id3title", "Tune");
    tags.set ("id3artist", "Band");
    tags.set ("id3album", "Record");
    // 48000 frames at 48 kHz is one second, expected back as about 44100 frames at 44.1 kHz.
    auto reports = runSave ({ rampSong (48000.0, 48000) }, { drums }, ".flac", tags);
    // A FileDone report (1) for the file, then a final report with an empty path and status 0.
    EXPECT_EQ (reports, (std::vector<std::pair<std::string, int>> { { drums, 1 }, { "", 0 } }));
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (drums)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_NEAR ((double) reader->lengthInSamples, 44100.0, 2.0);
        TagLib::FileRef ref (drums.c_str());
        ASSERT_FALSE (ref.isNull());
        EXPECT_EQ (ref.tag()->title().to8Bit (true), "Tune");
        EXPECT_EQ (ref.tag()->artist().to8Bit (true), "Band");
        EXPECT_EQ (ref.tag()->album().to8Bit (true), "Record");
    }

    // MP3 without an encoder: a WAV file under the same name, reported under the asked-for name.
    const auto bass = folder.getChildFile ("Bass.MP3").getFullPathName().toStdString();
    // Asked for "Bass.MP3"; the WAV is written as "Bass.wav" but reported under the MP3 path.
    reports = runSave ({ rampSong() }, { bass }, ".mp3", {}, false);
    EXPECT_EQ (reports, (std::vector<std::pair<std::string, int>> { { bass, 1 }, { "", 0 } }));
    EXPECT_TRUE (folder.getChildFile ("Bass.wav").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Bass.MP3").existsAsFile());

    // An existing file survives a write that fails.
    const auto vocals = folder.getChildFile ("Vocals.wav");
    vocals.replaceWithText ("keep me");
    // An empty MultiMixer as the only source makes the write fail, and the old file must keep its
    // text.
    reports = runSave ({ std::make_shared<MultiMixer> (44100.0) }, { vocals.getFullPathName().toStdString() }, ".wav");
    EXPECT_EQ (reports.back().second, SaveAudioFilesJob::Failed);
    EXPECT_EQ (vocals.loadFileAsString(), "keep me");
}

TEST (SaveAudioFilesJobTest, TheEncoderIsOnlyTakenFromAbsoluteSearchFolders)
{
    const auto folder = testsupport::freshOutputFolder ("LameSearch");
    folder.getChildFile ("bin").createDirectory();
    folder.getChildFile ("bin/lame").replaceWithText ("#!/bin/sh\n");

    // A colon-separated search path, searched in order; the missing "none" folder is skipped and
    // bin/lame is found.
    EXPECT_EQ (findLameExecutable (folder.getChildFile ("none").getFullPathName() + ":" + folder.getChildFile ("bin").getFullPathName()),
               folder.getChildFile ("bin/lame"));
    EXPECT_EQ (findLameExecutable (folder.getChildFile ("none").getFullPathName()), juce::File());

    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.getChildFile ("bin").setAsCurrentWorkingDirectory();
    // From inside bin, ".", "bin" and empty entries could all lead to the script, yet none of them
    // is searched.
    EXPECT_EQ (findLameExecutable (".:bin::"), juce::File()) << "relative entries are never searched";
    previous.setAsCurrentWorkingDirectory();
}
