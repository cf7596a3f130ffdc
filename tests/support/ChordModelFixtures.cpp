#include "support/ChordModelFixtures.h"

#include <cmath>
#include <cstring>
#include <map>

namespace testsupport
{
namespace
{
template <typename T>
void append (std::string& bytes, T value)
{
    char raw[sizeof (T)];
    std::memcpy (raw, &value, sizeof (T));
    bytes.append (raw, sizeof (T));
}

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
    append<int16_t> (bytes, model.componentCount >= 0 ? model.componentCount : (int16_t) model.weights.size());
    append<int16_t> (bytes, 1);

    for (auto w : model.weights)
        append (bytes, w);

    for (size_t k = 0; k < model.means.size(); ++k)
    {
        append<int16_t> (bytes, (int16_t) model.means[k].size());
        for (auto v : model.means[k])
            append (bytes, v);
        for (auto v : model.variances[k])
            append (bytes, v);
    }
}

struct QualityShape
{
    std::vector<int> tones;
    int bass = 0;
};

const std::map<std::string, QualityShape>& qualityShapes()
{
    static const std::map<std::string, QualityShape> shapes {
        { "7", { { 0, 4, 7, 10 } } },        { "maj/3", { { 0, 4, 7 }, 4 } },    { "min/5", { { 0, 3, 7 }, 7 } },
        { "dim", { { 0, 3, 6 } } },          { "maj/5", { { 0, 4, 7 }, 7 } },    { "min", { { 0, 3, 7 } } },
        { "min/b3", { { 0, 3, 7 }, 3 } },    { "maj", { { 0, 4, 7 } } },         { "sus4", { { 0, 5, 7 } } },
        { "5", { { 0, 7 } } },               { "sus2", { { 0, 2, 7 } } },        { "maj6", { { 0, 4, 7, 9 } } },
        { "1", { { 0 } } },                  { "aug", { { 0, 4, 8 } } },         { "maj/7", { { 0, 4, 7, 11 }, 11 } },
        { "min7", { { 0, 3, 7, 10 } } },     { "maj/2", { { 0, 2, 4, 7 }, 2 } }, { "min/b7", { { 0, 3, 7, 10 }, 10 } },
        { "min11", { { 0, 2, 3, 5, 7, 10 } } }, { "maj7", { { 0, 4, 7, 11 } } }, { "maj/b7", { { 0, 4, 7, 10 }, 10 } },
        { "#9", { { 0, 3, 4, 7, 10 } } },    { "maj9", { { 0, 2, 4, 7, 11 } } }, { "13", { { 0, 2, 4, 7, 9, 10 } } },
        { "11", { { 0, 2, 4, 5, 7, 10 } } }, { "min9", { { 0, 2, 3, 7, 10 } } }, { "minmaj7", { { 0, 3, 7, 11 } } },
        { "dim7", { { 0, 3, 6, 9 } } },      { "#11", { { 0, 2, 4, 6, 7, 10 } } }, { "9", { { 0, 2, 4, 7, 10 } } },
        { "hdim7", { { 0, 3, 6, 10 } } },    { "b9", { { 0, 1, 4, 7, 10 } } },   { "maj13", { { 0, 2, 4, 7, 9, 11 } } },
        { "min13", { { 0, 2, 3, 7, 9, 10 } } },
    };
    return shapes;
}
} // namespace

std::string writeChordModelContainer (const ChromaParameters& record, const std::vector<TestModelBlock>& blocks,
                                      int16_t version, int16_t recordLength, int16_t versionOneSetCount)
{
    std::string bytes;
    appendText (bytes, "ChordModels", 12);
    append<int16_t> (bytes, version);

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

std::vector<double> qualityChroma (const std::string& quality)
{
    const auto& shape = qualityShapes().at (quality);
    std::vector<double> chroma (12, 0.0);

    for (auto t : shape.tones)
        chroma[(size_t) t] = 1.0;
    chroma[(size_t) shape.bass] += 0.5;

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
        uint32_t seed = 12345;
        auto jitter = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return ((double) (seed >> 8) / (double) (1u << 24) - 0.5) * 0.04;
        };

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
