/*
 * Builds chord model container bytes for tests, along with the reference data the models are built
 * around. writeChordModelContainer writes a header, then for each block a magic, a version and a
 * model count, and appendModel writes each Gaussian mixture through the fixed-width helpers append
 * and appendText. The quality table is read once from a tab-separated file that the training data
 * generator also reads. qualityChroma turns one row of it into a target vector, and
 * builtInShapeContainer combines these vectors with a seeded jitter into one large container,
 * cached for the whole process.
 */
#include "support/ChordModelFixtures.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace testsupport
{
namespace
{
// Writes the value's bytes as they lie in memory, so integers and doubles come out in the host's
// byte order with no padding between fields.
template <typename T>
void append (std::string& bytes, T value)
{
    char raw[sizeof (T)];
    std::memcpy (raw, &value, sizeof (T));
    bytes.append (raw, sizeof (T));
}

// Cuts the text to fieldSize bytes, then pads it with zero bytes, so every field has exactly that
// width: "GMM" in 4 bytes gets one zero, and a 20-byte label loses its last 5. Embedded zero bytes
// are copied like any others.
void appendText (std::string& bytes, const std::string& text, size_t fieldSize)
{
    auto field = text.substr (0, fieldSize);
    field.resize (fieldSize, '\0');
    bytes += field;
}

void appendModel (std::string& bytes, const TestGmm& model)
{
    appendText (bytes, "GMM", 4);
    appendText (bytes, model.labelField, 15);
    // A non-negative componentCount is written in place of the weight count, so a test can write a
    // header that disagrees with the data that follows it.
    append<int16_t> (bytes, model.componentCount >= 0 ? model.componentCount : (int16_t) model.weights.size());
    append<int16_t> (bytes, 1);

    for (auto w : model.weights)
        append (bytes, w);

    // Each component writes its own dimension, taken from its mean, then the means, then the
    // variances; the variances are written whatever their length, so a mismatch reaches the reader
    // as it is.
    for (size_t k = 0; k < model.means.size(); ++k)
    {
        append<int16_t> (bytes, (int16_t) model.means[k].size());
        for (auto v : model.means[k])
            append (bytes, v);
        for (auto v : model.variances[k])
            append (bytes, v);
    }
}

} // namespace

std::string writeChordModelContainer (const ChromaParameters& record, const std::vector<TestModelBlock>& blocks,
                                      int16_t version, int16_t recordLength, int16_t versionOneSetCount)
{
    std::string bytes;
    appendText (bytes, "ChordModels", 12);
    append<int16_t> (bytes, version);

    // Version 2 carries the record's raw bytes, cut or zero-padded to recordLength; a negative
    // length writes no bytes while the length field keeps the negative value. Versions other than
    // 1 and 2 go straight from the version to the blocks.
    if (version == 2)
    {
        append<int16_t> (bytes, recordLength);
        std::string image (sizeof (ChromaParameters), '\0');
        std::memcpy (image.data(), &record, sizeof (ChromaParameters));
        image.resize ((size_t) std::max<int16_t> (recordLength, 0), '\0');
        bytes += image;
    }
    else if (version == 1)
    {
        append<int16_t> (bytes, versionOneSetCount);
    }

    for (const auto& block : blocks)
    {
        appendText (bytes, block.magic, 11);
        append<int16_t> (bytes, block.version);
        append<int16_t> (bytes, (int16_t) block.models.size());

        for (const auto& model : block.models)
            appendModel (bytes, model);
    }

    return bytes;
}

TestGmm singleGaussian (const std::string& label, std::vector<double> mean, double variance)
{
    TestGmm model;
    model.labelField = label;
    model.weights = { 1.0 };
    model.variances = { std::vector<double> (mean.size(), variance) };
    model.means = { std::move (mean) };
    return model;
}

const std::vector<std::string>& builtInChordQualities()
{
    static const std::vector<std::string> qualities {
        "7", "maj/3", "min/5", "dim", "maj/5", "min", "min/b3", "maj", "sus4", "5", "sus2", "maj6",
        "1", "aug", "maj/7", "min7", "maj/2", "min/b7", "min11", "maj7", "maj/b7", "#9", "maj9", "13",
        "11", "min9", "minmaj7", "dim7", "#11", "9", "hdim7", "b9", "maj13", "min13"
    };
    return qualities;
}

const std::vector<QualityNotes>& chordQualityNotes()
{
    static const std::vector<QualityNotes> table = []
    {
        // The path is relative to the test data folder fixed at build time. If reading throws, the
        // static stays uninitialised and the next call reads the file again.
        const std::string path = QUAVERO_TEST_DATA_DIR "/../../tools/chordmodel/qualities.tsv";
        std::ifstream file (path);
        if (! file.is_open())
            throw std::runtime_error ("cannot read " + path);

        std::vector<QualityNotes> rows;
        std::string line;
        while (std::getline (file, line))
        {
            // Blank lines and lines starting with "# " are skipped; each other row holds the
            // quality, space-separated intervals and the standard label, split at tabs.
            if (line.empty() || line.starts_with ("# "))
                continue;
            std::istringstream fields (line);
            std::string intervals;
            QualityNotes row;
            std::getline (fields, row.quality, '\t');
            std::getline (fields, intervals, '\t');
            std::getline (fields, row.standardLabel, '\t');
            std::istringstream steps (intervals);
            for (int step = 0; steps >> step;)
                row.intervals.push_back (step);
            if (row.intervals.empty())
                throw std::runtime_error ("no notes for " + row.quality + " in " + path);
            rows.push_back (std::move (row));
        }
        return rows;
    }();
    return table;
}

const QualityNotes& chordQualityNotes (const std::string& quality)
{
    // Linear search over the table; an unknown quality throws rather than returning a default row.
    for (const auto& row : chordQualityNotes())
        if (row.quality == quality)
            return row;
    throw std::out_of_range ("no chord quality " + quality);
}

std::vector<double> qualityChroma (const std::string& quality)
{
    const auto& notes = chordQualityNotes (quality);
    std::vector<double> chroma (12, 0.0);

    // Each interval marks its pitch class, the first (the bass) gets an extra 0.5, and the vector
    // is scaled to unit length. For intervals 0 4 7 the squares sum to 2.25 + 1 + 1 = 4.25, so the
    // bass becomes 1.5 / 2.06 ≈ 0.73 and the other notes ≈ 0.49.
    for (auto t : notes.intervals)
        chroma[(size_t) (t % 12)] = 1.0;
    chroma[(size_t) (notes.intervals.front() % 12)] += 0.5;

    double squares = 0.0;
    for (auto v : chroma)
        squares += v * v;
    for (auto& v : chroma)
        v /= std::sqrt (squares);

    return chroma;
}

ChromaParameters builtInContainerRecord()
{
    auto record = ChromaParameters::builtInChordModels();
    record.writeDiagnostics = 1;
    return record;
}

const std::string& builtInShapeContainer()
{
    static const std::string container = []
    {
        // A fixed seed makes the container identical on every run. Each call takes one 32-bit
        // linear congruential step; the top 24 bits divided by 2^24 give a value in [0, 1), which
        // is shifted and scaled to [-0.02, 0.02).
        uint32_t seed = 12345;
        auto jitter = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return ((double) (seed >> 8) / (double) (1u << 24) - 0.5) * 0.04;
        };

        // All five blocks draw from the same running sequence, so their means differ from block to
        // block.
        std::vector<TestModelBlock> blocks (5);

        for (auto& block : blocks)
        {
            for (const auto& quality : builtInChordQualities())
            {
                const auto componentCount = quality == "#11" ? 127 : 140;
                const auto centre = qualityChroma (quality);

                TestGmm model;
                model.labelField = quality;
                model.labelField.push_back ('\0');
                model.labelField += "left"; // leftovers after the terminator, as the shipped data has
                // Equal weights of 1/140 (or 1/127) sum to one; every component has variance 0.01
                // in all 12 dimensions.
                model.weights.assign ((size_t) componentCount, 1.0 / componentCount);

                for (int k = 0; k < componentCount; ++k)
                {
                    auto mean = centre;
                    for (auto& v : mean)
                        v += jitter();
                    model.means.push_back (mean);
                    model.variances.emplace_back (12, 0.01);
                }

                block.models.push_back (std::move (model));
            }
        }

        return writeChordModelContainer (builtInContainerRecord(), blocks);
    }();

    return container;
}
} // namespace testsupport
