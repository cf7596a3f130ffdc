// Feeds arbitrary bytes to the song file reader: it must refuse or accept them, never crash or hang.
#include "../FuzzSupport.h"

#include "document/SongFileReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (fuzz::silenceLog(), true);
    juce::ignoreUnused (quiet);
    juce::ValueTree tree;
    SongFileReader::parse (data, size, tree);
    return 0;
}
