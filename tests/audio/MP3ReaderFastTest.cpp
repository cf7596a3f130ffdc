#include "audio/MP3ReaderFast.h"

#include "audio/AudioTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<MP3ReaderFast> openMp3 (const juce::File& file)
{
    return MP3ReaderFast::create (new juce::FileInputStream (file), true);
}

/** Reads numSamples more frames into a fresh buffer, in pieces of at most `piece`. */
juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader, int numChannels, int numSamples, int piece)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    for (int done = 0; done < numSamples; done += piece)
        reader.read (&buffer, done, std::min (piece, numSamples - done), done, true, true);
    return buffer;
}

/** An input stream that tells when it is deleted. */
struct WatchedStream : juce::MemoryInputStream
{
    WatchedStream (const juce::MemoryBlock& bytes, bool& deletedFlag)
        : juce::MemoryInputStream (bytes, true), deleted (deletedFlag) {}
    ~WatchedStream() override { deleted = true; }
    bool& deleted;
};

class MP3ReaderFastTest : public testing::Test
{
protected:
    // Each test makes its own files: the tests run in parallel processes.
    void SetUp() override
    {
        const auto dir = testsupport::freshOutputFolder (juce::String ("MP3ReaderFast") + testing::UnitTest::GetInstance()->current_test_info()->name());
        stereoFile = audiotest::writeToneMp3 (dir.getChildFile ("stereo.mp3"), 3.0, 44100.0, 2);
        monoFile = audiotest::writeToneMp3 (dir.getChildFile ("mono.mp3"), 1.5, 44100.0, 1);
    }

    juce::File stereoFile, monoFile;
    const juce::File* stereo = &stereoFile;
    const juce::File* mono = &monoFile;
};

/** How closely a decoded tone follows the tone lame was given (128 kbit/s). */
double worstToneError (const juce::AudioBuffer<float>& audio, int ch, int from, int to)
{
    double worst = 0;
    for (int i = from; i < to; ++i)
        worst = std::max (worst, (double) std::abs (audio.getSample (ch, i) - audiotest::toneSample (ch, i, 44100.0)));
    return worst;
}
} // namespace

TEST_F (MP3ReaderFastTest, DescribesTheFileWithItsGaplessLength)
{
    for (auto [file, channels, length] : { std::tuple { stereo, 2, 132300 }, std::tuple { mono, 1, 66150 } })
    {
        const auto reader = openMp3 (*file);
        ASSERT_NE (reader, nullptr) << file->getFileName();
        EXPECT_EQ (reader->getFormatName(), "MP3 file");
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, (unsigned) channels);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->lengthInSamples, length); // encoder delay and padding removed
    }
}

TEST_F (MP3ReaderFastTest, DecodesTheTonesOfEveryChannelInPlace)
{
    for (auto* file : { stereo, mono })
    {
        const auto reader = openMp3 (*file);
        const auto channels = (int) reader->numChannels;
        const auto audio = readAll (*reader, channels, (int) reader->lengthInSamples, 32768);

        // No delay: the decoded tone matches the original sample for sample, within the codec's error.
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_LT (worstToneError (audio, ch, 2000, audio.getNumSamples() - 2000), 0.05) << file->getFileName() << " " << ch;
    }
}

TEST_F (MP3ReaderFastTest, ReadsInBlocksEqualOneWholeRead)
{
    const auto whole = openMp3 (*stereo);
    const auto length = (int) whole->lengthInSamples;
    const auto one = readAll (*whole, 2, length, length);
    const auto blocks = readAll (*openMp3 (*stereo), 2, length, 32768);
    const auto odd = readAll (*openMp3 (*stereo), 2, length, 1000);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (blocks.getSample (ch, i), one.getSample (ch, i)) << ch << ", " << i;
            ASSERT_EQ (odd.getSample (ch, i), one.getSample (ch, i)) << ch << ", " << i;
        }
}

TEST_F (MP3ReaderFastTest, TheLengthIsWhatAForwardReadDeliversAndTheRestIsSilence)
{
    const auto reader = openMp3 (*stereo);
    const auto length = (int) reader->lengthInSamples;

    // Read straight through readSamples, past the end: the last real frames carry the tone, the rest is 0.
    juce::AudioBuffer<float> audio (2, length + 5000);
    audio.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 9.0f, audio.getNumSamples());
    EXPECT_TRUE (reader->readSamples (reinterpret_cast<int* const*> (audio.getArrayOfWritePointers()), 2, 0, 0, length + 5000));

    EXPECT_GT (audio.getMagnitude (0, length - 200, 200), 0.2f);
    EXPECT_EQ (audio.getMagnitude (length, 5000), 0.0f);

    // A later read after the end gives silence too.
    audio.clear();
    juce::FloatVectorOperations::fill (audio.getWritePointer (1), 9.0f, 100);
    EXPECT_TRUE (reader->readSamples (reinterpret_cast<int* const*> (audio.getArrayOfWritePointers()), 2, 0, 0, 100));
    EXPECT_EQ (audio.getMagnitude (1, 0, 100), 0.0f);
}

TEST_F (MP3ReaderFastTest, ReadsContinueInFileOrderWhateverStartIsGiven)
{
    const auto reference = readAll (*openMp3 (*stereo), 2, 3000, 3000);
    const auto reader = openMp3 (*stereo);

    juce::AudioBuffer<float> audio (2, 3000);
    auto* const* dest = reinterpret_cast<int* const*> (audio.getArrayOfWritePointers());
    reader->readSamples (dest, 2, 0, 50000, 1000);
    reader->readSamples (dest, 2, 1000, 0, 2000);

    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (audio.getSample (1, i), reference.getSample (1, i)) << i;
}

TEST_F (MP3ReaderFastTest, FewerDestinationChannelsGetTheirOwnChannelsOnly)
{
    const auto both = readAll (*openMp3 (*stereo), 2, 20000, 20000);

    // One destination channel for a stereo file: the left channel, not interleaved left and right.
    const auto reader = openMp3 (*stereo);
    juce::AudioBuffer<float> left (1, 20000);
    EXPECT_TRUE (reader->readSamples (reinterpret_cast<int* const*> (left.getArrayOfWritePointers()), 1, 0, 0, 20000));

    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ (left.getSample (0, i), both.getSample (0, i)) << i;

    // A null destination channel is skipped, the other one still gets its samples.
    const auto again = openMp3 (*stereo);
    juce::AudioBuffer<float> right (1, 20000);
    int* dest[] = { nullptr, reinterpret_cast<int*> (right.getWritePointer (0)) };
    EXPECT_TRUE (again->readSamples (dest, 2, 0, 0, 20000));

    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ (right.getSample (0, i), both.getSample (1, i)) << i;
}

TEST_F (MP3ReaderFastTest, DataThatIsNotMpegAudioIsRejectedAndTheStreamKeptWhenAsked)
{
    // Made in one go: a block appended to itself reads its own freed memory once it grows.
    const auto words = juce::String::repeatedString ("Words, not audio. ", 1024);
    juce::MemoryBlock text (words.toRawUTF8(), words.getNumBytesAsUTF8());

    juce::MemoryBlock wav;
    audiotest::writeToneWav (stereo->getSiblingFile ("tone.wav"), 4410, 44100.0, 2)
        .loadFileAsData (wav);

    for (auto* data : { &text, &wav })
        for (bool deleteStream : { false, true })
        {
            bool deleted = false;
            auto* stream = new WatchedStream (*data, deleted);
            EXPECT_EQ (MP3ReaderFast::create (stream, deleteStream), nullptr);
            EXPECT_EQ (deleted, deleteStream);

            if (! deleted)
                delete stream;
        }

    bool deleted = false;
    EXPECT_EQ (MP3ReaderFast::create (new WatchedStream ({}, deleted), true), nullptr);
    EXPECT_TRUE (deleted);
}

TEST_F (MP3ReaderFastTest, ATruncatedFileGivesWhatItHolds)
{
    juce::MemoryBlock data;
    stereo->loadFileAsData (data);
    data.setSize (data.getSize() / 2);

    bool deleted = false;
    const auto reader = MP3ReaderFast::create (new WatchedStream (data, deleted), true);
    ASSERT_NE (reader, nullptr);
    EXPECT_GT (reader->lengthInSamples, 50000);
    EXPECT_LT (reader->lengthInSamples, 90000);

    const auto length = (int) reader->lengthInSamples;
    const auto audio = readAll (*reader, 2, length, 32768);
    EXPECT_GT (audio.getMagnitude (0, length - 1000, 1000), 0.2f);
}

TEST_F (MP3ReaderFastTest, ADamagedStretchIsSkippedAndTheRestKept)
{
    juce::MemoryBlock data;
    stereo->loadFileAsData (data);
    juce::Random random (1);
    for (auto i = data.getSize() / 3; i < data.getSize() / 3 + 3000; ++i)
        data[i] = (char) random.nextInt (256);

    bool deleted = false;
    const auto reader = MP3ReaderFast::create (new WatchedStream (data, deleted), true);
    ASSERT_NE (reader, nullptr);
    // Only the damaged frames are lost, and the two that must follow before the stream is believed again.
    EXPECT_GT (reader->lengthInSamples, 132300 - 10 * 1152);

    // The length comes from the frame headers, so the skipped frames end the file as silence; the
    // song's own end comes just before them.
    const auto length = (int) reader->lengthInSamples;
    const auto audio = readAll (*reader, 2, length, 32768);
    EXPECT_GT (audio.getMagnitude (1, length - 1000 - 10 * 1152, 1000), 0.2f);
}
