#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** An input stream that passes everything through to the one it owns and notices when a decoder asks
    for bytes the file no longer has, or asks whether it is at the end and is.

    For a format whose header announces the sample count, a decoder that meets the end while samples
    within that count are still wanted reads a file cut short: the framework's FLAC reader then fills
    the rest with silence and still reports success. The count is kept for the one thread that reads.
*/
class TruncationWatchingStream : public juce::InputStream
{
public:
    explicit TruncationWatchingStream (juce::InputStream* streamToOwn) : source (streamToOwn) {}

    /** How many times a read asked for bytes and got none, or the end was asked about and reached. */
    int getEndsMet() const noexcept { return endsMet; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destination, int maxBytes) override;

private:
    std::unique_ptr<juce::InputStream> source;
    int endsMet = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TruncationWatchingStream)
};
