// libFuzzer entry for the LRC reader: any bytes, as the reader gets them from a file or a download.
#include "../FuzzSupport.h"

#include "lyrics/LrcFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) size);
    const auto parsed = LrcFormat::parse (text);

    for (const auto& line : parsed.lines)
        if (line.time < 0.0f)
            __builtin_trap();

    return 0;
}
