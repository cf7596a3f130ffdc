#include "audio/CheckedReaderSource.h"

#include "audio/TruncationWatchingStream.h"

CheckedReaderSource::CheckedReaderSource (std::unique_ptr<juce::AudioFormatReader> fileReader)
    : reader (std::move (fileReader)),
      watcher (dynamic_cast<TruncationWatchingStream*> (reader->input))
{
}

void CheckedReaderSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Only samples the header announces are asked of the reader, so that any read past the file's
    // last byte means the file was cut short.
    const auto inFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) info.numSamples,
                                            reader->lengthInSamples - position);

    if (inFile > 0 && ! reader->read (info.buffer, info.startSample, inFile, position, true, true))
        failed = true;

    if (watcher != nullptr && watcher->getEndsMet() > 0)
        failed = true;

    if (failed)
        info.clearActiveBufferRegion();
    else if (inFile < info.numSamples)
        for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
            info.buffer->clear (ch, info.startSample + inFile, info.numSamples - inFile);

    position += info.numSamples;
}
