#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

class TruncationWatchingStream;

/** Reads a file forwards into the blocks asked of it and remembers whether the reader ever failed or the
    file ran out before its announced length: the framework's own reader source fills such gaps with
    silence and says nothing. Past the announced length it gives silence. One thread at a time. */
class CheckedReaderSource : public juce::AudioSource
{
public:
    explicit CheckedReaderSource (std::unique_ptr<juce::AudioFormatReader> reader);

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** True once a read failed, or the decoder met the end of a file whose header promised more. */
    bool hasFailed() const noexcept { return failed; }

    const juce::AudioFormatReader& getReader() const noexcept { return *reader; }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    TruncationWatchingStream* watcher;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedReaderSource)
};
