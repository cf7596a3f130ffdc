/*
 * Checks the binary analysis files written by WriteVector, WriteChroma and WritePitchSpectrum by
 * reading them back field by field. Each test writes into its own folder from folderFor, loads the
 * whole file with readBytes and walks it with Reader, which pulls fixed-size fields in sequence
 * and then the two-dimensional matrix block that ends each chroma and spectrum file. Size
 * assertions come before the field checks, so a short file fails plainly instead of midway through
 * a read. The last tests cover creating missing folders, replacing an existing file, and failed
 * writes that return false, print a message on stderr and leave the old contents in place.
 */
#include "jobs/AnalysisFileWriters.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Loads the whole file as raw bytes; binary mode keeps the stream from translating any line
// endings.
Bytes readBytes (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** Reads the fields of a data file in order. */
struct Reader
{
    // The bytes belong to the caller and must outlive the Reader; at is the offset of the next
    // unread byte, which tests compare with the size to prove nothing trails the last field.
    const Bytes& bytes;
    size_t at = 0;

    // Copies sizeof(T) bytes with memcpy in host byte order, which sidesteps alignment; a read
    // beyond the end throws std::out_of_range instead of running past the buffer.
    template <typename T>
    T next()
    {
        T value {};
        if (at + sizeof (T) > bytes.size())
            throw std::out_of_range ("read past the end");
        std::memcpy (&value, bytes.data() + at, sizeof (T));
        at += sizeof (T);
        return value;
    }

    // Reads the four-character type tag that opens every file checked here.
    std::string tag()
    {
        std::string text (bytes.begin() + (ptrdiff_t) at, bytes.begin() + (ptrdiff_t) at + 4);
        at += 4;
        return text;
    }

    // A matrix block is a marker char, rows, cols and cols again, then rows times cols floats; a
    // mismatch is recorded as a failure, but reading goes on so that later fields are still
    // checked.
    Block2d<float> matrix()
    {
        EXPECT_EQ (next<char>(), '2');
        const auto rows = next<int32_t>();
        const auto cols = next<int32_t>();
        Block2d<float> block (rows, cols);
        EXPECT_EQ (next<int32_t>(), block.cols);
        for (auto& v : block.data)
            v = next<float>();
        return block;
    }
};

// Fills the block with 0, 0.5, 1 and so on in storage order, so each value is distinct and exact,
// and any reordering or loss by a writer shows up in the data comparison.
Block2d<float> counting (int rows, int cols)
{
    Block2d<float> block (rows, cols);
    for (size_t i = 0; i < block.data.size(); ++i)
        block.data[i] = (float) i * 0.5f;
    return block;
}

// Turns the test-support output folder from a JUCE file into a std::filesystem path.
fs::path folderFor (const char* name)
{
    return testsupport::freshOutputFolder (name).getFullPathName().toStdString();
}

// Lists bare names in directory order, which is unsorted; the tests compare the list only when it
// holds a single entry or by its count.
std::vector<std::string> namesIn (const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    return names;
}
} // namespace

TEST (AnalysisFileWriters, VectorFilesAreByteExact)
{
    const auto folder = folderFor ("AnalysisFileWritersVector");

    // Two floats make 19 bytes: an 11-byte header, followed by four bytes for each value.
    ASSERT_TRUE (WriteVector ((folder / "two.vec").string(), { 1.0f, 2.0f }));
    EXPECT_EQ (readBytes (folder / "two.vec"), (Bytes { 'v', 'e', 'c', 't', 0x01, 0x00, 0x32, 0x02, 0x00, 0x00, 0x00,
                                                         0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x40 }));

    // An empty vector still gets the full 11-byte header and no payload.
    ASSERT_TRUE (WriteVector ((folder / "empty.vec").string(), {}));
    EXPECT_EQ (readBytes (folder / "empty.vec"), (Bytes { 'v', 'e', 'c', 't', 0x01, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00 }));
}

TEST (AnalysisFileWriters, BeatChromaHoldsTheTimesAsDoublesThenTheMatrix)
{
    const auto path = folderFor ("AnalysisFileWritersBeatChroma") / "song_0.beatchroma";
    const auto chroma = counting (2, 12);
    const std::vector<double> times { 0.0, 0.5, 1.25 };

    ASSERT_TRUE (WriteChroma (path.string(), chroma, times));
    const auto bytes = readBytes (path);
    // 144 = 11 header bytes + 3 doubles (24) + a 13-byte matrix header + 24 floats (96).
    ASSERT_EQ (bytes.size(), 144u);

    Reader in { bytes };
    EXPECT_EQ (in.tag(), "bchr");
    EXPECT_EQ (in.next<int16_t>(), 1);
    // After the tag and the 16-bit 1 come a marker char and the number of beat times, which must
    // match the doubles that follow.
    EXPECT_EQ (in.next<char>(), '3');
    ASSERT_EQ (in.next<int32_t>(), 3);
    for (auto t : times)
        EXPECT_EQ (in.next<double>(), t);
    const auto back = in.matrix();
    EXPECT_EQ (back.rows, 2);
    EXPECT_EQ (back.data, chroma.data);
    // The reader must end exactly on the last byte, so nothing extra follows the matrix.
    EXPECT_EQ (in.at, bytes.size());
}

TEST (AnalysisFileWriters, SpectraAndFrameChromaCarryTheirHeaders)
{
    const auto folder = folderFor ("AnalysisFileWritersSpectra");
    const auto spectrum = counting (3, 5);

    // Tag, 16-bit 1, three floats and an int make 22 bytes, and the matrix header adds 13 for the
    // 35 fixed bytes; the 15 floats add 60 bytes more.
    ASSERT_TRUE (WritePitchSpectrum ((folder / "song.pspec").string(), spectrum, 0.0928798f, 32.703197f, 4186.0093f, 60));
    auto bytes = readBytes (folder / "song.pspec");
    ASSERT_EQ (bytes.size(), 35u + 4u * 15u);
    {
        Reader in { bytes };
        EXPECT_EQ (in.tag(), "pspc");
        EXPECT_EQ (in.next<int16_t>(), 1);
        // Exact float equality is intended: the writer must store the given bits unchanged.
        EXPECT_EQ (in.next<float>(), 0.0928798f);
        EXPECT_EQ (in.next<float>(), 32.703197f);
        EXPECT_EQ (in.next<float>(), 4186.0093f);
        EXPECT_EQ (in.next<int32_t>(), 60);
        const auto back = in.matrix();
        EXPECT_EQ (back.rows, 3);
        EXPECT_EQ (back.cols, 5);
        EXPECT_EQ (back.data, spectrum.data);
    }

    const auto chroma = counting (4, 12);
    // This overload takes one float instead of beat times and writes the same pspc tag, so its 23
    // fixed bytes are the tag, the 16-bit 1, one float and the matrix header.
    ASSERT_TRUE (WriteChroma ((folder / "song_1.chroma").string(), chroma, 0.25f));
    bytes = readBytes (folder / "song_1.chroma");
    ASSERT_EQ (bytes.size(), 23u + 4u * 48u);
    {
        Reader in { bytes };
        EXPECT_EQ (in.tag(), "pspc");
        EXPECT_EQ (in.next<int16_t>(), 1);
        EXPECT_EQ (in.next<float>(), 0.25f);
        EXPECT_EQ (in.matrix().data, chroma.data);
    }
}

TEST (AnalysisFileWriters, MakesMissingFoldersAndReplacesAnOldFile)
{
    const auto folder = folderFor ("AnalysisFileWritersFolders");
    const auto path = folder / "dump" / "deeper" / "beats.vec";

    // The first write has to create both missing folders; the second, shorter one must replace the
    // file rather than append to it, giving 11 + 4 = 15 bytes.
    ASSERT_TRUE (WriteVector (path.string(), { 1.0f, 2.0f, 3.0f }));
    ASSERT_TRUE (WriteVector (path.string(), { 4.0f }));
    EXPECT_EQ (fs::file_size (path), 15u);
    // Only the target remains, so a successful write leaves no temporary file behind.
    EXPECT_EQ (namesIn (path.parent_path()), std::vector<std::string> { "beats.vec" });
}

TEST (AnalysisFileWriters, AParentFolderTakenByAFileRaisesTheFilesystemError)
{
    const auto folder = folderFor ("AnalysisFileWritersBlockedFolder");
    // A plain file sits where a folder is needed.
    std::ofstream (folder / "taken") << "not a folder";

    // This failure does not become a false return: the std::filesystem error reaches the caller.
    EXPECT_THROW (WriteVector ((folder / "taken" / "beats.vec").string(), { 1.0f }), fs::filesystem_error);
}

TEST (AnalysisFileWriters, AFailedWriteIsReportedAndKeepsTheGoodFile)
{
    const auto folder = folderFor ("AnalysisFileWritersFailures");

    // A name so long that no temporary file can sit beside it.
    const auto good = folder / (std::string (250, 'a') + ".vec");
    std::ofstream (good, std::ios::binary) << "good";

    testing::internal::CaptureStderr();
    // The write returns false and prints exactly one line, and the old contents stay, which shows
    // the new bytes never go straight into the target.
    EXPECT_FALSE (WriteVector (good.string(), { 1.0f, 2.0f }));
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "ERROR: WriteVector failed to write file: " + good.string() + "\n");
    EXPECT_EQ (readBytes (good), (Bytes { 'g', 'o', 'o', 'd' }));

    // A folder in the way of the file: the rename fails, the folder stays and no temporary file is left.
    const auto blocked = folder / "song_0.beatchroma";
    fs::create_directory (blocked);
    testing::internal::CaptureStderr();
    // Here the temporary file can be made, but renaming it onto a folder fails.
    EXPECT_FALSE (WriteChroma (blocked.string(), counting (1, 12), std::vector<double> { 0.0 }));
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "ERROR: WriteChroma failed to write file: " + blocked.string() + "\n");
    EXPECT_TRUE (fs::is_directory (blocked));
    // The two entries are the long-named file and the folder, so the temporary file was removed.
    EXPECT_EQ (namesIn (folder).size(), 2u);

    testing::internal::CaptureStderr();
    EXPECT_FALSE (WritePitchSpectrum (blocked.string(), counting (2, 2), 0.1f, 30.0f, 5000.0f, 12));
    // For this writer only the start of the message is checked.
    EXPECT_NE (testing::internal::GetCapturedStderr().find ("ERROR: WritePitchSpectrum failed to write file: "), std::string::npos);
}
