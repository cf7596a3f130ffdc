/*
 * Counts each time the owned stream reports its end, by an empty read of a non-zero request or by
 * isExhausted.
 */
#include "audio/TruncationWatchingStream.h"

int TruncationWatchingStream::read (void* destination, int maxBytes)
{
    const auto got = source->read (destination, maxBytes);

    if (maxBytes > 0 && got <= 0)
        ++endsMet;

    return got;
}

bool TruncationWatchingStream::isExhausted()
{
    const auto exhausted = source->isExhausted();

    if (exhausted)
        ++endsMet;

    return exhausted;
}
