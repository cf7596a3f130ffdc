#pragma once

#include "analysis/chords/ChordRecognitionModelData.h"

#include <cstddef>
#include <istream>
#include <memory>
#include <vector>

/**
    Reading the chord model container: a magic "ChordModels", a version, the chroma parameter
    record, then one block of chord-quality models per chroma band.

    A block that cannot be read still takes its place in `sets`, as a null entry, so that the bands
    keep their order; callers that classify treat that as a failed load (see `usableModelSets`).
    Problems are written to standard output as lines beginning "ERROR: ".
*/
struct ChordModelContainer
{
    static constexpr const char* magic = "ChordModels";
    static constexpr const char* blockMagic = "GMM Models";
    static constexpr const char* modelMagic = "GMM";
    static constexpr int maxRecordLength = (int) ChromaParameters::storedSize;
    static constexpr int maxModelSets = 10;   // the record holds ten band weights
    static constexpr int labelFieldLength = 15;

    /** The resource name of the container built into the program, when one is. */
    static constexpr const char* builtInResourceName = "chord_models_bin";

    /** The built-in container's bytes, or {nullptr, 0} when the program carries none. */
    static std::pair<const void*, size_t> builtInBytes();

    /** The bytes chord analyses read, kept alive by `owner` when they are not built in. */
    struct Bytes
    {
        std::shared_ptr<const std::vector<char>> owner;
        const void* data = nullptr;
        size_t size = 0;
    };

    /** The container that chord analyses read: the one given to useContainerData, else the built-in
        one; no bytes when neither exists. Any thread. */
    static Bytes current();

    /** Analyses read these bytes instead of the built-in container (tools and tests). Any thread. */
    static void useContainerData (std::vector<char> bytes);

    /** Analyses read the built-in container again (the default). Any thread. */
    static void useBuiltInContainer();

    /** True when the sets can be classified: at least one, none of them null. */
    static bool usableModelSets (const std::vector<std::shared_ptr<ModelSet>>& sets);

    ChordModelContainer() = delete;
};

/** Reads one container from the stream: version 2 overwrites data's parameter record and takes the
    set count from its band count; version 1 keeps the record and reads the set count after the
    version; version 0 or below reads no sets. Appends one entry per set to `sets` (a null entry for
    a block that is not a model block).

    Returns false, and the caller ignores `sets`, for a wrong magic, a version above 2, a record
    longer than the record, a set count outside 1..10, a model with a component count outside 1..200,
    a component with no dimension or a variance that is not positive, two models of one set with the
    same label, or a stream that ends early. */
bool LoadBinaryModels (std::istream& stream, ChordRecognitionModelData& data, std::vector<std::shared_ptr<ModelSet>>& sets);
