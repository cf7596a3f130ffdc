/*
 * Writes analysis data files (vectors, pitch spectra, chroma) in one binary layout: a four-byte
 * tag, a 16-bit version of 1, then each kind's fields as raw bytes. Each writer function builds a
 * DataFileWriter, writes its fields in a fixed order and calls commit. commit renames the
 * temporary file onto the target only if every write succeeded. The destructor then removes
 * whatever temporary file is left, so a failed or abandoned write never touches the target.
 */
#include "jobs/AnalysisFileWriters.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <type_traits>

// Values are written as raw native bytes, so the layout holds only on little-endian machines.
static_assert (std::endian::native == std::endian::little, "the data files are little-endian");

namespace
{
namespace fs = std::filesystem;

// Type codes written before a vector's or matrix's data: '2' for 32-bit floats, '3' for 64-bit.
constexpr char float32Type = '2';
constexpr char float64Type = '3';

/** Writes one data file through a temporary file beside it; commit() renames it into place. */
class DataFileWriter
{
public:
    DataFileWriter (const char* writerName, const std::string& path)
        : m_writerName (writerName), m_target (path), m_temporary (temporaryPathFor (m_target))
    {
        // This create_directories overload throws on failure, so a path that cannot be made fails
        // here rather than in commit.
        if (m_target.has_parent_path())
            fs::create_directories (m_target.parent_path());

        // A failed open leaves the stream failed; later writes do nothing and commit reports the
        // failure.
        m_stream.open (m_temporary, std::ios::binary | std::ios::trunc);
    }

    ~DataFileWriter()
    {
        if (m_stream.is_open())
            m_stream.close();

        std::error_code ignored;
        // After a successful rename the temporary name no longer exists and the error is ignored;
        // otherwise this removes the partial file.
        fs::remove (m_temporary, ignored);
    }

    void header (const char (&tag)[5])
    {
        m_stream.write (tag, 4);
        value<int16_t> (1);
    }

    template <typename T>
    void value (T v)
    {
        m_stream.write (reinterpret_cast<const char*> (&v), sizeof (T));
    }

    template <typename T>
    void vector (const std::vector<T>& values)
    {
        value (elementType<T>());
        // The element count is stored as a signed 32-bit integer before the raw values.
        value ((int32_t) values.size());
        m_stream.write (reinterpret_cast<const char*> (values.data()), (std::streamsize) (values.size() * sizeof (T)));
    }

    void matrix (const Block2d<float>& block)
    {
        // A 3 by 4 block must hold exactly 12 values. A negative size or a mismatch throws before
        // any of the matrix is written, and the destructor then removes the temporary file.
        const auto count = (size_t) std::max (block.rows, 0) * (size_t) std::max (block.cols, 0);
        if (block.rows < 0 || block.cols < 0 || block.data.size() != count)
            throw std::invalid_argument ("data file: the matrix's sizes do not match its data");

        value (float32Type);
        value (block.rows);
        value (block.cols);
        value (block.cols);
        m_stream.write (reinterpret_cast<const char*> (block.data.data()), (std::streamsize) (count * sizeof (float)));
    }

    /** Moves the finished file into place; reports and gives false when any step failed. */
    bool commit()
    {
        if (m_stream.is_open())
            m_stream.close();

        // fail() after close covers a failed open, any failed write and the final flush.
        if (! m_stream.fail())
        {
            std::error_code error;
            // std::filesystem::rename replaces an existing target file.
            fs::rename (m_temporary, m_target, error);
            if (! error)
                return true;
        }

        std::cerr << "ERROR: " << m_writerName << " failed to write file: " << m_target.string() << '\n' << std::flush;
        return false;
    }

private:
    template <typename T>
    static constexpr char elementType()
    {
        static_assert (std::is_same_v<T, float> || std::is_same_v<T, double>);
        return std::is_same_v<T, float> ? float32Type : float64Type;
    }

    static fs::path temporaryPathFor (const fs::path& target)
    {
        // Unique, so that a crash leaves a stray file rather than a damaged target or a clash.
        std::random_device random;
        const auto suffix = ((uint64_t) random() << 32) | (uint64_t) random();
        auto name = target.filename().string() + ".tmp-" + std::to_string (suffix);
        return target.has_parent_path() ? target.parent_path() / name : fs::path (name);
    }

    const char* m_writerName;
    fs::path m_target, m_temporary;
    std::ofstream m_stream;
};
} // namespace

bool WriteVector (const std::string& path, const std::vector<float>& values)
{
    DataFileWriter file ("WriteVector", path);
    file.header ("vect");
    file.vector (values);
    return file.commit();
}

bool WritePitchSpectrum (const std::string& path, const Block2d<float>& spectrum, float framePeriod,
                         float lowestFrequency, float highestFrequency, int frequencyResolution)
{
    DataFileWriter file ("WritePitchSpectrum", path);
    file.header ("pspc");
    file.value (framePeriod);
    file.value (lowestFrequency);
    file.value (highestFrequency);
    file.value ((int32_t) frequencyResolution);
    file.matrix (spectrum);
    return file.commit();
}

bool WriteChroma (const std::string& path, const Block2d<float>& chroma, const std::vector<double>& beatTimes)
{
    DataFileWriter file ("WriteChroma", path);
    file.header ("bchr");
    // Beat-synchronous chroma keeps its beat times as doubles ('3') before the matrix.
    file.vector (beatTimes);
    file.matrix (chroma);
    return file.commit();
}

bool WriteChroma (const std::string& path, const Block2d<float>& chroma, float framePeriod)
{
    DataFileWriter file ("WriteChroma", path);
    // Frame chroma shares the "pspc" tag with the pitch spectrum but holds only the frame period
    // before the matrix, without the frequency fields.
    file.header ("pspc");
    file.value (framePeriod);
    file.matrix (chroma);
    return file.commit();
}
