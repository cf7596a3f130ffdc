// Feeds arbitrary bytes to the song file reader: it must refuse or accept them, never crash or hang.
#include "document/SongFileReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::ValueTree tree;
    SongFileReader::parse (data, size, tree);
    return 0;
}
