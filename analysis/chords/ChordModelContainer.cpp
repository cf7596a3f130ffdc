/*
 * Reads the binary chord-model container and decides which container bytes analyses read. A
 * container is a 12-byte magic and a version, then a parameter record whose band count gives the
 * set count (version 2) or a plain set count (version 1), then that many blocks. Each block is an
 * 11-byte magic, version 1, a model count and that many models. Each model has a 4-byte magic, a
 * fixed-length label, counts, weights and per-component means and variances. A container handed in
 * through useContainerData, held atomically, takes precedence over the built-in resource until
 * useBuiltInContainer clears it.
 */
#include "analysis/chords/ChordModelContainer.h"

#include <BinaryData.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

namespace
{
/** Reads exactly `size` bytes; false when the stream ends first. */
bool readBytes (std::istream& stream, void* target, size_t size)
{
    // Comparing gcount with the request catches a short read at the end of the stream; once the
    // stream has failed, every later read also comes up short.
    stream.read (static_cast<char*> (target), (std::streamsize) size);
    return stream.gcount() == (std::streamsize) size;
}

bool readInt16 (std::istream& stream, int16_t& value)
{
    // Bytes are taken in the machine's own order, as readDoubles does; nothing is swapped.
    return readBytes (stream, &value, sizeof (value));
}

bool readDoubles (std::istream& stream, std::vector<double>& values, size_t count)
{
    // Sizing first gives the vector exactly `count` elements; on a short read the unread tail
    // stays 0.0.
    values.assign (count, 0.0);
    return readBytes (stream, values.data(), count * sizeof (double));
}

/** Reads `size` bytes and compares them with the text and its terminator. */
bool readMagic (std::istream& stream, const char* expected, size_t size, bool& matches)
{
    // The buffer holds 16 bytes, so `size` must not exceed 16; the callers pass 12, 11 and 4.
    char bytes[16] {};
    if (! readBytes (stream, bytes, size))
        return false;

    matches = std::memcmp (bytes, expected, size) == 0;
    return true;
}

void report (const char* text)
{
    std::cout << text << std::endl;
}

// ok: the model is complete; invalid: its content breaks a rule and the whole load stops; ended:
// the stream ran out.
enum class ModelRead { ok, invalid, ended };

/** One model record, after its magic. */
ModelRead readModelBody (std::istream& stream, GaussianMixtureDiagonal& model)
{
    // The extra zero byte terminates the label even when every byte of the field is non-zero.
    char labelField[ChordModelContainer::labelFieldLength + 1] {};
    int16_t componentCount = 0, reserved = 0;

    if (! readBytes (stream, labelField, ChordModelContainer::labelFieldLength)
        || ! readInt16 (stream, componentCount) || ! readInt16 (stream, reserved))
        return ModelRead::ended;

    model.label = labelField; // text up to the first zero; later bytes are leftovers
    // A field whose first byte is zero gets the label "N".
    if (model.label.empty())
        model.label.assign (1, 'N');

    // Being an int16, a negative count is rejected here as well.
    if (componentCount < 1 || componentCount > GaussianMixtureDiagonal::maxComponents)
    {
        std::cout << "ERROR: Chord model \"" << model.label << "\" has " << componentCount
                  << " components; 1 to " << GaussianMixtureDiagonal::maxComponents << " are allowed" << std::endl;
        return ModelRead::invalid;
    }

    model.componentCount = componentCount;
    if (! readDoubles (stream, model.weights, (size_t) componentCount))
        return ModelRead::ended;

    model.components.resize ((size_t) componentCount);

    for (auto& c : model.components)
    {
        int16_t dimension = 0;
        if (! readInt16 (stream, dimension))
            return ModelRead::ended;

        if (dimension < 1)
        {
            std::cout << "ERROR: Chord model \"" << model.label << "\" has a component without dimensions" << std::endl;
            return ModelRead::invalid;
        }

        c.dimension = dimension;
        if (! readDoubles (stream, c.mean, (size_t) dimension) || ! readDoubles (stream, c.variance, (size_t) dimension))
            return ModelRead::ended;

        for (auto v : c.variance)
        {
            // `! (v > 0.0)` also rejects NaN, which compares false, and isfinite rejects
            // infinities.
            if (! (v > 0.0) || ! std::isfinite (v))
            {
                std::cout << "ERROR: Chord model \"" << model.label << "\" has a variance that is not positive" << std::endl;
                return ModelRead::invalid;
            }
        }
    }

    // Coefficients are computed only after every component has passed the checks.
    model.computeCoefficients();
    return ModelRead::ok;
}

enum class BlockRead { ok, failedBlock, invalid, ended };

BlockRead readModelSet (std::istream& stream, std::shared_ptr<ModelSet>& set)
{
    bool matches = false;
    // Running out before a block's magic counts as ended, which LoadBinaryModels reports as an
    // early end.
    if (! readMagic (stream, ChordModelContainer::blockMagic, 11, matches))
        return BlockRead::ended;

    // A wrong block magic or version gives failedBlock with `set` still null. The caller keeps
    // that null entry and goes on reading from wherever the stream now stands.
    if (! matches)
    {
        report ("ERROR: File is not a GMM file");
        return BlockRead::failedBlock;
    }

    int16_t version = 0, modelCount = 0;
    if (! readInt16 (stream, version))
        return BlockRead::ended;

    if (version != 1)
    {
        report ("ERROR: GMM Model file has unrecognized file format");
        return BlockRead::failedBlock;
    }

    if (! readInt16 (stream, modelCount))
        return BlockRead::ended;

    set = std::make_shared<ModelSet>();
    std::set<std::string> labels;

    // A model count of 0 or less returns an empty set as ok.
    for (int m = 0; m < modelCount; ++m)
    {
        if (! readMagic (stream, ChordModelContainer::modelMagic, 4, matches))
            return BlockRead::ended;

        if (! matches)
        {
            report ("ERROR: File is not a GMM file");
            report ("");
            report ("ERROR: LoadBinaryModels reading Gmm");
            report ("");
            set.reset();
            return BlockRead::failedBlock;
        }

        auto model = std::make_unique<GaussianMixtureDiagonal>();
        switch (readModelBody (stream, *model))
        {
            case ModelRead::ok:         break;
            case ModelRead::ended:      return BlockRead::ended;
            case ModelRead::invalid:    return BlockRead::invalid;
        }

        // the vocabulary numbers one label per quality: a second model of a quality has no place
        if (! labels.insert (model->label).second)
        {
            std::cout << "ERROR: Chord model set holds the label \"" << model->label << "\" twice" << std::endl;
            return BlockRead::invalid;
        }

        // Models stay in the order of the file.
        set->push_back (std::move (model));
    }

    return BlockRead::ok;
}
} // namespace

namespace
{
// An atomic shared_ptr lets current() and the two setters run on different threads without a data
// race; each load hands its caller its own owner.
std::atomic<std::shared_ptr<const std::vector<char>>> givenContainer;
} // namespace

ChordModelContainer::Bytes ChordModelContainer::current()
{
    // A given container wins and the returned Bytes shares its ownership; built-in bytes come with
    // no owner.
    if (auto given = givenContainer.load(); given != nullptr)
        return { given, given->data(), given->size() };

    const auto [data, size] = builtInBytes();
    return { nullptr, data, size };
}

void ChordModelContainer::useContainerData (std::vector<char> bytes)
{
    givenContainer.store (std::make_shared<const std::vector<char>> (std::move (bytes)));
}

void ChordModelContainer::useBuiltInContainer()
{
    givenContainer.store (nullptr);
}

std::pair<const void*, size_t> ChordModelContainer::builtInBytes()
{
    int size = 0;
    // A missing or empty resource gives null bytes, which computeChords reports as a program
    // without chord models.
    if (const auto* bytes = BinaryData::getNamedResource (builtInResourceName, size); bytes != nullptr && size > 0)
        return { bytes, (size_t) size };

    return { nullptr, 0 };
}

bool ChordModelContainer::usableModelSets (const std::vector<std::shared_ptr<ModelSet>>& sets)
{
    // False for no sets or for any null entry, the mark of a block that failed.
    if (sets.empty())
        return false;

    for (const auto& set : sets)
        if (set == nullptr)
            return false;

    return true;
}

bool LoadBinaryModels (std::istream& stream, ChordRecognitionModelData& data, std::vector<std::shared_ptr<ModelSet>>& sets)
{
    bool matches = false;
    // A short read and a wrong magic are reported the same way.
    if (! readMagic (stream, ChordModelContainer::magic, 12, matches) || ! matches)
    {
        report ("ERROR: File is not a Chord Model file");
        return false;
    }

    int16_t version = 0;
    if (! readInt16 (stream, version))
        return false;

    // Versions 1 and 2 find the set count differently; versions 0 and below return true with no
    // sets.
    if (version > 2)
    {
        report ("ERROR: Chord Model file has unrecognized file format");
        return false;
    }

    int setCount = 0;

    if (version == 2)
    {
        int16_t recordLength = 0;
        if (! readInt16 (stream, recordLength))
            return false;

        // A negative or too-long length is rejected before any byte goes into the record.
        if (recordLength < 0 || recordLength > ChordModelContainer::maxRecordLength)
        {
            std::cout << "ERROR: Chord Model file has a parameter record of " << recordLength << " bytes; at most "
                      << ChordModelContainer::maxRecordLength << " are allowed" << std::endl;
            return false;
        }

        // read into a copy so that a truncated record leaves the caller's untouched
        auto record = data.parameters;
        // Only the first recordLength bytes of the copy are overwritten; later fields keep the
        // caller's values.
        if (! readBytes (stream, &record, (size_t) recordLength))
        {
            report ("ERROR: Chord Model file ends inside its parameter record");
            return false;
        }

        data.parameters = record;
        // Only the low 16 bits, taken as signed: a band count of 3 gives 3, 0x10002 gives 2, and
        // 0xFFFF gives -1, which is rejected below.
        setCount = (int16_t) (data.parameters.bandCount & 0xffff);
    }
    else if (version == 1)
    {
        int16_t count = 0;
        if (! readInt16 (stream, count))
            return false;

        setCount = count;
    }
    else
    {
        return true; // no sets: the caller decides whether that is usable
    }

    if (setCount < 1 || setCount > ChordModelContainer::maxModelSets)
    {
        std::cout << "ERROR: Chord Model file declares " << setCount << " model sets; 1 to "
                  << ChordModelContainer::maxModelSets << " are allowed" << std::endl;
        return false;
    }

    for (int i = 0; i < setCount; ++i)
    {
        std::shared_ptr<ModelSet> set;

        switch (readModelSet (stream, set))
        {
            case BlockRead::ok:
            case BlockRead::failedBlock:
                // ok and failedBlock both append, so a successful load has exactly setCount
                // entries, null where a block failed.
                sets.push_back (std::move (set));
                break;

            // On invalid or ended, `sets` keeps the sets already appended, yet the whole load
            // reports failure.
            case BlockRead::invalid:
                return false;

            case BlockRead::ended:
                report ("ERROR: Chord Model file ends early");
                return false;
        }
    }

    return true;
}
