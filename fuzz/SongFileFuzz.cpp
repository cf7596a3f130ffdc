// Feeds arbitrary bytes to the song file reader: it must refuse or accept them, never crash or hang.
#include "document/SongFileReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
    juce::ValueTree tree;
    SongFileReader::parse (text, tree);
    return 0;
}
