/*
 * Tests AudioFileLoader: opening audio by path or from a reader, choosing a reader for a file, and
 * the LoadAudioJob that fills one ReferenceCountedBuffer on the app's job pool. The fixture
 * installs an AudioEngine in TheApp and hands each load a recorder callback. The callback appends
 * every report (status, count, tag, buffer, and whether it ran on the message thread) to a shared
 * Reports list. waitForEnd pumps messages until a status other than Allocated or Progress arrives.
 * Statuses are compared as ints: 0 for Allocated, 2 for Finished, 3 for the end of a cancelled
 * load, 4 for ReaderFailed, with progress reports in between.
 */
#include "audio/AudioFileLoader.h"

#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "audio/AudioTestFiles.h"
#include "audio/LoadAudioJob.h"
#include "audio/MP3ReaderFast.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <thread>

namespace
{
using Status = AudioFileLoader::CallbackStatus;
using audiotest::toneSample;

// One callback call as the test saw it; buffer is the reference-counted pointer that was passed,
// so the buffer stays alive for as long as the report does.
struct Report
{
    Status status;
    int count;
    int tag;
    ReferenceCountedBuffer::Ptr buffer;
    bool onMessageThread;
};

/** Every report of one load, as it arrives; shared, as a report may outlive its test. */
struct Reports
{
    std::vector<Report> list;

    // An empty list is not ended; a list ends once its latest report is a final status, whichever
    // one that is.
    bool ended() const
    {
        return ! list.empty() && list.back().status != AudioFileLoader::Allocated
               && list.back().status != AudioFileLoader::Progress;
    }

    // Plain ints, so that a whole sequence can be compared with one vector literal.
    std::vector<int> statuses() const
    {
        std::vector<int> s;
        for (auto& r : list)
            s.push_back ((int) r.status);
        return s;
    }
};

class AudioFileLoaderTest : public testing::Test
{
protected:
    AudioFileLoaderTest()
    {
        // The engine gives tests a format manager to register formats with, which CreateReaderFor
        // then uses.
        app.m_audioEngine = std::make_unique<AudioEngine>();
    }

    juce::File folder() const
    {
        // Named after the running test, so tests never share or overwrite each other's files.
        return testsupport::freshOutputFolder (testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    AudioFileLoader::Callback recorder()
    {
        // Copies the shared_ptr held at the moment recorder() is called: a later load that
        // replaces reports gets a new list, while callbacks from earlier loads keep writing to the
        // list they started with.
        return [reports = reports] (ReferenceCountedBuffer::Ptr buffer, Status status, int count, int tag)
        {
            reports->list.push_back ({ status, count, tag, buffer,
                                       juce::MessageManager::getInstance()->isThisTheMessageThread() });
        };
    }

    /** Waits for the load's last report, then a little more so that a stray extra report would show. */
    const Reports& waitForEnd()
    {
        // Waits up to 30 s; on a timeout the expectation fails but the list, whatever it holds, is
        // still returned.
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return reports->ended(); }, 30000));
        testsupport::pumpMessagesFor (50);
        return *reports;
    }

    std::shared_ptr<ProgressMonitorTask> load (const juce::File& file, int tag = 0)
    {
        // Loads for a song at 44.1 kHz; the result is the queued task, or nullptr when the loader
        // refuses before any job starts.
        return AudioFileLoader::OpenAudioResource (file.getFullPathName(), recorder(), 44100.0, tag, "Load Audio");
    }

    TheApp app;
    // Loop tests replace this with a fresh list before each load, so each case's reports are
    // counted alone.
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

/** Counts 0, block, 2 × block ... total, as the progress reports must carry them. */
std::vector<int> expectedCounts (int total, int block)
{
    // Each block adds its size, capped at the total, and the total is then repeated for Finished:
    // total 100 with block 32 gives 0, 32, 64, 96, 100, 100, and total 0 gives 0, 0.
    std::vector<int> counts { 0 };
    for (int loaded = 0; loaded < total;)
        counts.push_back (loaded = std::min (loaded + block, total));
    counts.push_back (total);
    return counts;
}

std::vector<int> countsOf (const Reports& r)
{
    std::vector<int> counts;
    for (auto& report : r.list)
        counts.push_back (report.count);
    return counts;
}
} // namespace

//==============================================================================
TEST_F (AudioFileLoaderTest, WavAtTheSongRateLoadsSampleExactInBlocksOf32768)
{
    // Three full blocks plus 1234 samples, so the last progress report covers a partial block:
    // counts 0, 32768, 65536, 98304, 99538, 99538.
    const int length = 3 * 32768 + 1234;
    const auto file = audiotest::writeToneWav (folder().getChildFile ("tone.wav"), length, 44100.0, 2);

    const auto task = load (file, 7);
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->name, "Load Audio");

    const auto& r = waitForEnd();
    // Allocated, four progress reports (three full blocks and the partial one), then Finished.
    std::vector<int> statuses { 0, 1, 1, 1, 1, 2 };
    EXPECT_EQ (r.statuses(), statuses);
    EXPECT_EQ (countsOf (r), expectedCounts (length, 32768));

    for (auto& report : r.list)
    {
        EXPECT_EQ (report.tag, 7);
        EXPECT_TRUE (report.onMessageThread);
        // Every report carries the same buffer: the job fills one buffer in place rather than
        // handing over copies.
        EXPECT_EQ (report.buffer, r.list.front().buffer);
    }

    const auto& buffer = *r.list.back().buffer;
    EXPECT_EQ (buffer.name, "allAudio");
    EXPECT_EQ (buffer.sampleRate, 44100.0);
    EXPECT_EQ (buffer.getNumSamplesLoaded(), length);
    ASSERT_EQ (buffer.audio.getNumChannels(), 2);
    ASSERT_EQ (buffer.audio.getNumSamples(), length);

    // Exact equality holds because no rate conversion happens when the file is already at 44.1
    // kHz.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (buffer.audio.getSample (ch, i), toneSample (ch, i, 44100.0)) << ch << ", " << i;

    EXPECT_EQ (task->progress.load(), 1.0);
}

TEST_F (AudioFileLoaderTest, WavAt48kHzIsConvertedInBlocksOf35665)
{
    const int length = 96000 + 77;
    const auto file = audiotest::writeToneWav (folder().getChildFile ("tone48.wav"), length, 48000.0, 1);
    // 96,077 samples at 48 kHz become floor(44100 × 96077 / 48000) = 88,270 samples at 44.1 kHz.
    const int total = (int) (44100.0 * length / 48000.0);

    load (file);
    const auto& r = waitForEnd();

    EXPECT_EQ (LoadAudioJob::blockSizeFor (48000.0, 44100.0), 35665);
    // Counts rise by the block size from blockSizeFor, capped at the converted total.
    EXPECT_EQ (countsOf (r), expectedCounts (total, 35665));
    ASSERT_EQ (r.list.back().status, AudioFileLoader::Finished);

    // The converted tone lines up with the same tone made at 44.1 kHz: no delay, no missing start.
    const auto& audio = r.list.back().buffer->audio;
    ASSERT_EQ (audio.getNumSamples(), total);
    ASSERT_EQ (audio.getNumChannels(), 1);
    // Leaves out 100 samples at each end and allows 0.002 of difference, since conversion is not
    // sample-exact.
    for (int i = 100; i < total - 100; ++i)
        ASSERT_NEAR (audio.getSample (0, i), toneSample (0, i, 44100.0), 2.0e-3) << i;
}

TEST_F (AudioFileLoaderTest, EmptyFileReportsAllocatedThenFinishedWithNothing)
{
    const auto file = audiotest::writeToneWav (folder().getChildFile ("empty.wav"), 0, 44100.0, 2);

    load (file, 3);
    const auto& r = waitForEnd();

    // An empty file still gets a buffer and an Allocated report, but no progress report, before
    // Finished.
    EXPECT_EQ (r.statuses(), (std::vector<int> { 0, 2 }));
    EXPECT_EQ (countsOf (r), (std::vector<int> { 0, 0 }));
    EXPECT_EQ (r.list.back().buffer->audio.getNumSamples(), 0);
}

TEST_F (AudioFileLoaderTest, MissingOrUnreadableFilesGiveOneReportAndNoJob)
{
    const auto dir = folder();
    const auto text = dir.getChildFile ("notes.wav");
    text.replaceWithText ("This is not audio at all, only some words about a song.\n");
    const auto garbageMp3 = dir.getChildFile ("noise.mp3");
    garbageMp3.replaceWithText (juce::String::repeatedString ("not an mpeg stream ", 500));
    const auto unknown = dir.getChildFile ("song.xyz");
    unknown.replaceWithText ("?");

    struct Case { juce::String path; Status expected; };
    // An empty path, a path with no file and a folder are FileMissing; files that exist but that
    // no reader accepts are ReaderFailed.
    for (auto c : { Case { "", AudioFileLoader::FileMissing },
                    Case { dir.getChildFile ("nowhere.wav").getFullPathName(), AudioFileLoader::FileMissing },
                    Case { dir.getFullPathName(), AudioFileLoader::FileMissing },
                    Case { text.getFullPathName(), AudioFileLoader::ReaderFailed },
                    Case { garbageMp3.getFullPathName(), AudioFileLoader::ReaderFailed },
                    Case { unknown.getFullPathName(), AudioFileLoader::ReaderFailed } })
    {
        reports = std::make_shared<Reports>();
        const auto task = AudioFileLoader::OpenAudioResource (c.path, recorder(), 44100.0, 42, "Load Audio");

        // The refusal happens before any job is queued, and the one report has count 0, no buffer
        // and the caller's tag.
        EXPECT_EQ (task, nullptr) << c.path;
        EXPECT_EQ (app.getJobPool().getNumJobs(), 0) << c.path;

        const auto& r = waitForEnd();
        ASSERT_EQ (r.list.size(), 1u) << c.path;
        EXPECT_EQ (r.list[0].status, c.expected) << c.path;
        EXPECT_EQ (r.list[0].tag, 42) << c.path;
        EXPECT_EQ (r.list[0].count, 0) << c.path;
        EXPECT_EQ (r.list[0].buffer, nullptr) << c.path;
    }
}

TEST_F (AudioFileLoaderTest, CancellingAfterTheThirdBlockKeepsThreeBlocks)
{
    std::atomic<bool> inThirdBlock { false };
    juce::WaitableEvent aborted;

    // Ten blocks of 32768 samples, so a cancel in the third block leaves seven unread.
    auto synthetic = std::make_unique<audiotest::SyntheticReader> (44100.0, 2, 10 * 32768);
    // onRead is called with the first sample of each read; blocking the read that starts at 2 ×
    // 32768 holds the job inside the third block.
    synthetic->onRead = [&] (juce::int64 start)
    {
        // Holds the job inside the third block until the test has cancelled.
        if (start == 2 * 32768)
        {
            inThirdBlock = true;
            // Waits at most 10 s, so a test that never signals still ends.
            aborted.wait (10000);
        }
    };

    std::unique_ptr<juce::AudioFormatReader> reader = std::move (synthetic);
    // readAudioFile takes the reader out of the unique_ptr it is given, which is why reader is
    // null afterwards.
    const auto task = AudioFileLoader::readAudioFile (reader, recorder(), 44100.0, 5, "Load Audio");
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (reader, nullptr);

    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return inThirdBlock.load(); }));
    // The abort is requested while the job is still inside the third read, and only then is the
    // read released.
    task->requestAbort();
    aborted.signal();

    const auto& r = waitForEnd();
    // The third block still finishes and is reported, then the load ends with the cancelled status
    // 3 instead of Finished.
    EXPECT_EQ (r.statuses(), (std::vector<int> { 0, 1, 1, 1, 3 }));
    EXPECT_EQ (r.list.back().count, 3 * 32768);
    EXPECT_EQ (r.list.back().buffer->getNumSamplesLoaded(), 3 * 32768);
    // The last sample of the third block is filled, so the kept part is complete up to the count.
    EXPECT_EQ (r.list.back().buffer->audio.getSample (1, 3 * 32768 - 1), toneSample (1, 3 * 32768 - 1, 44100.0));
    // Progress reads 1.0 even though the load was cancelled.
    EXPECT_EQ (task->progress.load(), 1.0);
}

TEST_F (AudioFileLoaderTest, UnbelievableHeadersGiveReaderFailedInsteadOfAHugeBuffer)
{
    // Straight from a reader: 0 Hz, no channels, lengths that overflow the count or the memory.
    struct Case { const char* what; double rate; int channels; juce::int64 length; };
    for (auto c : { Case { "0 Hz", 0.0, 2, 1000 },
                    Case { "negative rate", -44100.0, 2, 1000 },
                    Case { "no channels", 44100.0, 0, 1000 },
                    Case { "too many channels", 44100.0, 100000, 1000 },
                    Case { "negative length", 44100.0, 2, -5 },
                    Case { "count beyond 32 bits", 44100.0, 1, (juce::int64) 1 << 31 },
                    Case { "absurd length", 44100.0, 2, (juce::int64) 1 << 50 },
                    Case { "more than the memory", 44100.0, 256, 2000000000 } })
    {
        reports = std::make_shared<Reports>();
        std::unique_ptr<juce::AudioFormatReader> reader
            = std::make_unique<audiotest::SyntheticReader> (c.rate, c.channels, c.length);

        // Each unbelievable header is refused with nullptr and a single ReaderFailed report,
        // without allocating a buffer for it.
        EXPECT_EQ (AudioFileLoader::readAudioFile (reader, recorder(), 44100.0, 9, "Load Audio"), nullptr) << c.what;

        const auto& r = waitForEnd();
        ASSERT_EQ (r.statuses(), std::vector<int> { 4 }) << c.what;
        EXPECT_EQ (r.list[0].tag, 9);
    }

    // From files: a header announcing 4 GB of samples in a few bytes, and a file cut short.
    const auto dir = folder();
    const auto absurd = audiotest::writeWavHeader (dir.getChildFile ("absurd.wav"), 1, 44100, 8, 0xfffffff0u, 64);
    const auto truncated = audiotest::writeWavHeader (dir.getChildFile ("truncated.wav"), 2, 44100, 16, 400000, 40000);

    for (auto& file : { absurd, truncated })
    {
        reports = std::make_shared<Reports>();
        EXPECT_EQ (load (file, 11), nullptr) << file.getFileName();
        const auto& r = waitForEnd();
        EXPECT_EQ (r.statuses(), std::vector<int> { 4 }) << file.getFileName();
    }
}

TEST_F (AudioFileLoaderTest, LongFilesAreReadThroughACompleteMemoryMap)
{
    // 10,000 channel-seconds at 8 kHz, 8 bits: 80 MB of header-announced samples, stored sparsely.
    const auto makeWav = [this] (const char* name, juce::uint32 samples)
    {
        const auto file = audiotest::writeWavHeader (folder().getChildFile (name), 1, 8000, 8, samples, 0);
        // Extends the file to 44 header bytes plus one byte per 8-bit mono sample, so the file
        // really is as long as its header claims.
        std::filesystem::resize_file (file.getFullPathName().toStdString(), 44 + (std::uintmax_t) samples);
        return file;
    };

    // 80,000,000 samples at 8 kHz is 10,000 s: such a reader is swapped for a memory-mapped one
    // covering every sample.
    const auto reader = AudioFileLoader::CreateReaderFor (makeWav ("long.wav", 80000000), 8000.0);
    ASSERT_NE (reader, nullptr);

    auto* mapped = dynamic_cast<juce::MemoryMappedAudioFormatReader*> (reader.get());
    ASSERT_NE (mapped, nullptr);
    EXPECT_EQ (mapped->getMappedSection(), juce::Range<juce::int64> (0, 80000000));

    // Just under the limit the stream reader stays.
    const auto streamReader = AudioFileLoader::CreateReaderFor (makeWav ("short.wav", 76800000), 8000.0);
    ASSERT_NE (streamReader, nullptr);
    EXPECT_EQ (dynamic_cast<juce::MemoryMappedAudioFormatReader*> (streamReader.get()), nullptr);
}

namespace
{
/** A format whose long files cannot be mapped: its memory-mapped reader always fails to map. */
struct UnmappableFormat : juce::AudioFormat
{
    // mapSectionOfFile always returns false, so any attempt to map this reader fails.
    struct FailingMap : juce::MemoryMappedAudioFormatReader
    {
        FailingMap (const juce::File& mappedFile, const juce::AudioFormatReader& details)
            : juce::MemoryMappedAudioFormatReader (mappedFile, details, 0, details.lengthInSamples * 2, 2) {}

        bool mapSectionOfFile (juce::Range<juce::int64>) override { return false; }
        bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
        void getSample (juce::int64, float*) const noexcept override {}
    };

    UnmappableFormat() : juce::AudioFormat ("Unmappable file", ".unmappable") {}

    juce::Array<int> getPossibleSampleRates() override { return { 8000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }

    // 10,000 seconds at 8 kHz: long enough to be mapped.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool) override
    {
        // The synthetic reader never reads the stream, so the format deletes it here itself.
        delete stream;
        return new audiotest::SyntheticReader (8000.0, 1, 80000000);
    }

    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (const juce::File& file) override
    {
        // Counts the mapping attempts, so a test can see that mapping was tried.
        ++mapsMade;
        // The temporary SyntheticReader only supplies the rate, channels and length that the
        // mapped reader copies.
        return new FailingMap (file, audiotest::SyntheticReader (8000.0, 1, 80000000));
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override { return nullptr; }
    using juce::AudioFormat::createWriterFor;

    int mapsMade = 0;
};
} // namespace

TEST_F (AudioFileLoaderTest, ALongFileThatCannotBeMappedKeepsItsStreamReader)
{
    auto* format = new UnmappableFormat();
    // The format manager owns the format from here on; the test keeps only the raw pointer, to
    // read mapsMade.
    app.m_audioEngine->getFormatManager().registerFormat (format, false);
    const auto file = folder().getChildFile ("long.unmappable");
    file.replaceWithText ("samples");

    const auto reader = AudioFileLoader::CreateReaderFor (file, 8000.0);
    // Exactly one mapping is tried and, as it fails, the stream reader from createReaderFor is
    // returned in its place.
    EXPECT_EQ (format->mapsMade, 1);
    EXPECT_NE (dynamic_cast<audiotest::SyntheticReader*> (reader.get()), nullptr);
}

TEST_F (AudioFileLoaderTest, MP3FilesGoToTheFastReaderWhateverTheCase)
{
    const auto dir = folder();
    const auto mp3 = audiotest::writeToneMp3 (dir.getChildFile ("tone.mp3"), 2.0, 44100.0, 2);
    const auto capitals = dir.getChildFile ("TONE.MP3");
    ASSERT_TRUE (mp3.copyFileTo (capitals));

    for (auto& file : { mp3, capitals })
    {
        const auto reader = AudioFileLoader::CreateReaderFor (file, 44100.0);
        EXPECT_NE (dynamic_cast<MP3ReaderFast*> (reader.get()), nullptr) << file.getFileName();
    }

    load (capitals, 1);
    const auto& r = waitForEnd();
    ASSERT_EQ (r.list.back().status, AudioFileLoader::Finished);
    // 2 s at 44.1 kHz is 88,200 samples.
    EXPECT_EQ (r.list.back().count, 88200); // gapless: exactly the encoded samples
}

TEST_F (AudioFileLoaderTest, MonoMP3At48kHzLoadsAsOneConvertedChannel)
{
    const auto file = audiotest::writeToneMp3 (folder().getChildFile ("mono48.mp3"), 2.0, 48000.0, 1);
    const auto reader = AudioFileLoader::CreateReaderFor (file, 44100.0);
    ASSERT_NE (dynamic_cast<MP3ReaderFast*> (reader.get()), nullptr);
    // The reader reports the file's own length, 2 s at 48 kHz; the loaded count is that length
    // converted to 44.1 kHz.
    EXPECT_EQ (reader->lengthInSamples, 96000);

    load (file);
    const auto& r = waitForEnd();
    ASSERT_EQ (r.list.back().status, AudioFileLoader::Finished);
    EXPECT_EQ (r.list.back().count, 88200);

    const auto& audio = r.list.back().buffer->audio;
    ASSERT_EQ (audio.getNumChannels(), 1);
    // Leaves out the first and last 2000 samples and allows 0.05 of difference, since decoding and
    // conversion both change the signal.
    for (int i = 2000; i < 86000; ++i)
        ASSERT_NEAR (audio.getSample (0, i), toneSample (0, i, 44100.0), 0.05) << i;
}

//==============================================================================
// Damaged and hostile files, as a user's disk may hold them.

namespace
{
/** The file's bytes with some replaced by pseudo-random ones (the same for every run). */
juce::File writeWithGarbage (const juce::File& from, const juce::File& to, size_t at, size_t count)
{
    // Copies the first at bytes (all of them if at is past the end), then inserts count random
    // bytes, then copies the rest, so the file grows by count bytes.
    juce::MemoryBlock data;
    from.loadFileAsData (data);
    // A fixed seed gives the same garbage on every run, so a failure can be repeated.
    juce::Random random (26);
    juce::MemoryOutputStream out;
    out.write (data.getData(), juce::jmin (at, data.getSize()));
    for (size_t i = 0; i < count; ++i)
        out.writeByte ((char) random.nextInt (256));
    if (at < data.getSize())
        out.write (static_cast<const char*> (data.getData()) + at, data.getSize() - at);
    to.replaceWithData (out.getData(), out.getDataSize());
    return to;
}

juce::Range<float> peakRange (const juce::AudioBuffer<float>& audio, int numSamples)
{
    // A default range is 0 to 0, so the result always includes 0; only the first numSamples of
    // each channel are scanned.
    juce::Range<float> range;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        range = range.getUnionWith (juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (ch), numSamples));
    return range;
}
} // namespace

TEST_F (AudioFileLoaderTest, DamagedAndHostileFilesAreRefusedQuicklyWithAReason)
{
    const auto dir = folder();
    juce::MemoryBlock noise;
    noise.setSize (90000);
    // 90,000 random bytes under an .mp3 name; seed 7 keeps them the same on every run.
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    const auto randomMp3 = dir.getChildFile ("random.mp3");
    randomMp3.replaceWithData (noise.getData(), noise.getSize());
    const auto folderMp3 = dir.getChildFile ("folder.mp3");
    folderMp3.createDirectory();
    // Found by the fuzzer: a tiny WAV whose cue list claims 1.8 GB, which the framework's reader would
    // allocate and walk for minutes.
    juce::MemoryOutputStream cues;
    cues.write ("RIFF", 4);
    cues.writeInt (56);
    cues.write ("WAVEcue ", 8);
    cues.writeInt (0x6dff2a66);
    cues.writeRepeatedByte (1, 40);
    const auto hugeCues = dir.getChildFile ("cues.wav");
    hugeCues.replaceWithData (cues.getData(), cues.getDataSize());
    const auto pipe = dir.getChildFile ("pipe.wav");
    // A named pipe: opening it for reading would wait for a writer, so the loader must refuse it
    // before any read.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case { juce::File file; Status expected; const char* reason; };
    // 1 Hz and 7999 Hz are below the accepted rates, 3.9 MHz is above them, and 41 channels is one
    // more than the allowed 40.
    for (auto c : { Case { audiotest::writeWavHeader (dir.getChildFile ("1Hz.wav"), 1, 1, 16, 20, 20),
                           AudioFileLoader::ReaderFailed, "8,000 to 768,000 Hz" },
                    Case { audiotest::writeWavHeader (dir.getChildFile ("7999Hz.wav"), 1, 7999, 16, 20, 20),
                           AudioFileLoader::ReaderFailed, "8,000 to 768,000 Hz" },
                    Case { audiotest::writeWavHeader (dir.getChildFile ("3.9MHz.wav"), 256, 3900000, 8, 2048, 2048),
                           AudioFileLoader::ReaderFailed, "Hz" },
                    Case { audiotest::writeWavHeader (dir.getChildFile ("41ch.wav"), 41, 44100, 8, 41 * 100, 41 * 100),
                           AudioFileLoader::ReaderFailed, "1 to 40 can be loaded" },
                    Case { randomMp3, AudioFileLoader::ReaderFailed, "no run of valid MPEG audio frames" },
                    Case { hugeCues, AudioFileLoader::ReaderFailed, "claims more bytes than the file has" },
                    Case { pipe, AudioFileLoader::ReaderFailed, "not a regular, readable file" },
                    Case { folderMp3, AudioFileLoader::FileMissing, "" } })
    {
        // A fresh log for each case, so the reason checked below comes from that case alone.
        testsupport::LogCapture log;
        reports = std::make_shared<Reports>();
        EXPECT_EQ (load (c.file, 4), nullptr) << c.file.getFileName();

        const auto& r = waitForEnd();
        EXPECT_EQ (r.statuses(), std::vector<int> { (int) c.expected }) << c.file.getFileName();
        EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains (c.reason)) << c.file.getFileName() << ": "
                                                                               << log.getLines().joinIntoString ("\n");
    }

    // The stem loader's way in meets the same checks: a folder never reaches a decoder.
    EXPECT_EQ (AudioFileLoader::CreateReaderFor (folderMp3, 44100.0), nullptr);
}

TEST_F (AudioFileLoaderTest, ExtremeButRealRatesLoadWithBoundedProgress)
{
    // 2 s at the lowest and the highest accepted rate, with the most channels at the highest.
    struct Case { int rate, channels; };
    for (auto c : { Case { 8000, 1 }, Case { 768000, 40 } })
    {
        const auto file = audiotest::writeToneWav (folder().getChildFile (juce::String (c.rate) + ".wav"), 2 * c.rate,
                                                   c.rate, c.channels, 16);
        reports = std::make_shared<Reports>();
        ASSERT_NE (load (file), nullptr) << c.rate;

        const auto& r = waitForEnd();
        ASSERT_EQ (r.list.back().status, AudioFileLoader::Finished) << c.rate;
        // 88,200 is 2 s at the song's 44.1 kHz whatever the file's rate; the bound below allows
        // Allocated, Finished and 2 + 1 block reports, 5 in all.
        EXPECT_EQ (r.list.back().count, 88200) << c.rate;
        // Each report stands for at least 32768 samples of the song, whatever the file's rate.
        EXPECT_LE (r.list.size(), 2u + 88200u / 32768u + 1u) << c.rate;
        EXPECT_NEAR (r.list.back().buffer->audio.getSample (0, 44100), toneSample (0, 44100, 44100.0), 0.02) << c.rate;
    }
}

TEST_F (AudioFileLoaderTest, ContentDecidesTheFormatAndDecodedSoundStaysInRange)
{
    const auto dir = folder();
    const auto wav = audiotest::writeToneWav (dir.getChildFile ("tone.wav"), 44100, 44100.0, 2);
    // A WAV file under an .mp3 name: the exact equality below shows that it was still read as WAV.
    const auto wavNamedMp3 = dir.getChildFile ("wav.mp3");
    ASSERT_TRUE (wav.copyFileTo (wavNamedMp3));

    load (wavNamedMp3);
    const auto& asWav = waitForEnd();
    ASSERT_EQ (asWav.list.back().status, AudioFileLoader::Finished);
    EXPECT_EQ (asWav.list.back().count, 44100);
    EXPECT_EQ (asWav.list.back().buffer->audio.getSample (1, 1000), toneSample (1, 1000, 44100.0));

    // 50 kB of garbage in the middle of a song: skipped, never decoded into a loud burst.
    const auto mp3 = audiotest::writeToneMp3 (dir.getChildFile ("tone.mp3"), 4.0, 44100.0, 2);
    // 50,000 random bytes are inserted halfway through the file, so valid frames come both before
    // and after the damage.
    const auto damaged = writeWithGarbage (mp3, dir.getChildFile ("damaged.mp3"), (size_t) mp3.getSize() / 2, 50000);

    reports = std::make_shared<Reports>();
    load (damaged);
    const auto& r = waitForEnd();
    ASSERT_EQ (r.list.back().status, AudioFileLoader::Finished);
    const auto count = r.list.back().count;
    // Frame headers found by chance in the damage may count towards the length; they end the song as
    // silence, never as sound.
    EXPECT_LE (count, 4 * 44100 + 8 * 1152);
    EXPECT_GE (count, 4 * 44100 - 4 * 1152);

    const auto range = peakRange (r.list.back().buffer->audio, count);
    // Peaks within ±0.5 over the decoded length show that the damage was not turned into loud
    // noise.
    EXPECT_GE (range.getStart(), -0.5f);
    EXPECT_LE (range.getEnd(), 0.5f);
}

TEST_F (AudioFileLoaderTest, AFileCutShortIsNeverLoadedWithSilenceForItsTail)
{
    const auto dir = folder();
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    MP3ReaderFast::Format mp3;

    // Formats that announce their sample count fail; the others load the part that is there.
    struct Case { juce::AudioFormat* format; const char* extension; bool announcesLength; };
    for (auto c : { Case { &flac, ".flac", true }, Case { &wav, ".wav", true }, Case { &aiff, ".aiff", true },
                    Case { &ogg, ".ogg", false }, Case { &mp3, ".mp3", false } })
    {
        const auto name = dir.getChildFile (juce::String ("whole") + c.extension);
        // The MP3 format here only reads, so the MP3 is made by writeToneMp3; every other format
        // writes its own file.
        const auto whole = c.format == &mp3 ? audiotest::writeToneMp3 (name, 5.0, 44100.0, 2)
                                            : audiotest::writeToneAs (*c.format, name, 5 * 44100, 44100.0, 2);
        reports = std::make_shared<Reports>();
        load (whole);
        EXPECT_EQ (waitForEnd().list.back().status, AudioFileLoader::Finished) << c.extension;

        testsupport::LogCapture log;
        // Keeps the first three fifths of the file's bytes.
        const auto cut = audiotest::writeCutCopy (whole, dir.getChildFile (juce::String ("cut") + c.extension),
                                                  whole.getSize() * 3 / 5);
        reports = std::make_shared<Reports>();
        load (cut);
        const auto& r = waitForEnd();

        // A format that announces its length fails rather than padding with silence, leaves no
        // buffer and logs why.
        if (c.announcesLength)
        {
            EXPECT_EQ (r.list.back().status, AudioFileLoader::ReaderFailed) << c.extension;
            EXPECT_EQ (r.list.back().buffer, nullptr) << c.extension;
            EXPECT_FALSE (log.getLines().isEmpty()) << c.extension;
        }
        else
        {
            ASSERT_EQ (r.list.back().status, AudioFileLoader::Finished) << c.extension;
            // Between 1 s and 4 s of the 5 s song are kept.
            EXPECT_GT (r.list.back().count, 44100) << c.extension;
            EXPECT_LT (r.list.back().count, 4 * 44100) << c.extension;
            const auto& audio = r.list.back().buffer->audio;
            // The 1000 samples ending 1000 before the count still have sound in them, so the kept
            // part ends with real audio, not silence.
            EXPECT_GT (audio.getMagnitude (r.list.back().count - 2000, 1000), 0.1f) << c.extension;
        }
    }
}

TEST_F (AudioFileLoaderTest, ASongLargerThanTheAvailableMemoryIsRefused)
{
    // The free memory must be positive and at most the machine's whole memory.
    const auto available = AudioFileLoader::availableMemoryBytes();
    const auto total = (juce::int64) juce::SystemStats::getMemorySizeInMegabytes() * 1024 * 1024;
    EXPECT_GT (available, 0);
    EXPECT_LE (available, total);

    // Twice what is free, in 40 channels so that the count stays within a buffer's reach.
    const auto length = 2 * available / (40 * (juce::int64) sizeof (float));
    // A buffer's sample count is an int, so a machine with that much free memory cannot make such
    // a song.
    if (length > std::numeric_limits<int>::max())
        GTEST_SKIP() << "too much memory free to make such a song";

    testsupport::LogCapture log;
    std::unique_ptr<juce::AudioFormatReader> reader = std::make_unique<audiotest::SyntheticReader> (44100.0, 40, length);
    EXPECT_EQ (AudioFileLoader::readAudioFile (reader, recorder(), 44100.0, 9, "Load Audio"), nullptr);
    EXPECT_EQ (waitForEnd().statuses(), std::vector<int> { 4 });
    // The refusal is logged with a message that mentions the available memory.
    EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("available")) << log.getLines().joinIntoString ("\n");
}

TEST_F (AudioFileLoaderTest, RunningOutOfMemoryInTheJobIsAFailedLoad)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators abort instead of failing";
#else
    // Straight to the job, past the loader's checks: 2^31 samples in 40 channels is 343 GB.
    auto job = std::make_unique<LoadAudioJob> ("Load Audio", std::make_unique<audiotest::SyntheticReader> (
                                                                 44100.0, 40, std::numeric_limits<int>::max()),
                                               recorder(), 44100.0, 3);
    // The job pool takes the job, and its allocation runs on the pool's thread.
    app.getJobPool().AddJob (std::move (job));
    // A failed allocation ends the load as a single ReaderFailed report, not as a crash or an
    // Allocated report.
    EXPECT_EQ (waitForEnd().statuses(), std::vector<int> { 4 });
#endif
}

TEST_F (AudioFileLoaderTest, PlayingWhileAConvertedFileLoadsReadsOnlyFinishedSamples)
{
    // Meant for the ThreadSanitizer build as much as for this one: the player's thread reads while the
    // loading thread writes and converts.
    const int length = 10 * 48000;
    const auto file = audiotest::writeToneWav (folder().getChildFile ("tone48.wav"), length, 48000.0, 2);

    // Set to the buffer when the Allocated report arrives; the buffer stays alive because the
    // recorded report holds its pointer.
    std::atomic<ReferenceCountedBuffer*> shared { nullptr };
    std::atomic<bool> done { false };
    std::atomic<int> badSamples { 0 }, samplesHeard { 0 };

    std::thread player ([&]
    {
        // Reads in blocks of 512 samples, as a player's callback would.
        juce::AudioBuffer<float> block (2, 512);
        int position = 0;

        while (! done.load())
        {
            auto* buffer = shared.load();
            if (buffer == nullptr)
            {
                std::this_thread::yield();
                continue;
            }

            // readLoaded copies at most 512 samples from position and returns how many were
            // already loaded there.
            const auto read = buffer->readLoaded (juce::AudioSourceChannelInfo (&block, 0, 512), position);
            for (int i = 100; i < read; ++i)
                if (std::abs (block.getSample (0, i) - toneSample (0, position + i, 44100.0)) > 2.0e-3f && position > 0)
                    ++badSamples;

            samplesHeard += read;
            // Stays at the same position when nothing was ready, so no samples are skipped while
            // the loader catches up.
            position = read > 0 ? position + read : position;
        }
    });

    reports = std::make_shared<Reports>();
    // Wraps the recorder so that the player is handed the buffer as soon as it is allocated,
    // before any samples are loaded.
    auto callback = [this, &shared, inner = recorder()] (ReferenceCountedBuffer::Ptr buffer, Status status, int count, int tag)
    {
        if (status == AudioFileLoader::Allocated)
            shared = buffer.get();
        inner (buffer, status, count, tag);
    };

    AudioFileLoader::OpenAudioResource (file.getFullPathName(), callback, 44100.0, 0, "Load Audio");
    const auto& r = waitForEnd();
    // 441,000 samples is 10 s at 44.1 kHz; one block short of that is allowed.
    testsupport::pumpMessagesUntil ([&] { return samplesHeard.load() >= 441000 - 512; }, 10000);
    done = true;
    // The player is stopped and joined before the checks, so the counters no longer change.
    player.join();

    ASSERT_EQ (r.list.back().status, AudioFileLoader::Finished);
    EXPECT_GT (samplesHeard.load(), 0);
    EXPECT_EQ (badSamples.load(), 0);
}
