#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

struct mpg123_handle_struct;

/** A one-pass MPEG audio reader: decodes the whole file forwards with libmpg123 (gapless) into 32-bit
    float samples.

    It is made for the audio loader, which reads every file once from the first sample to the last.
    It never seeks: each read continues where the previous one stopped, whatever start position it is
    given, and reads past the end give silence. Its length is the number of frames that such a pass
    delivers, taken from a scan of the frame headers when the reader is made (nothing is decoded
    for it); should a damaged stream decode to fewer, the missing end reads as silence. A damaged
    stretch is skipped, and with it any frame that does not follow its neighbours byte for byte with
    the stream's own layer, rate and channels, so that frame headers found by chance in damaged data
    never play as noise.
    A read allocates nothing and takes no lock; one thread at a time may use a reader.
*/
class MP3ReaderFast : public juce::AudioFormatReader
{
public:
    /** A reader over the stream, or null when it holds no decodable MPEG audio frame. On failure the
        stream is deleted only when deleteStreamIfOpeningFails is true; on success the reader owns it. */
    static std::unique_ptr<MP3ReaderFast> create (juce::InputStream* stream, bool deleteStreamIfOpeningFails);

    ~MP3ReaderFast() override;

    /** Delivers the next numSamples frames of the file as floats; startSampleInFile is ignored. */
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** True when the counting pass stopped at data that no longer decodes rather than at the end of the
        file: the length is what came before the damage. */
    bool endsAtDamage = false;

    /** A read size that suits the reader: reads of any size cost the same per frame. */
    static constexpr int framesPerStep = 32768;

    //==============================================================================
    /** The format that makes these readers: "MP3 file", extension ".mp3"; it reads, never writes. */
    class Format : public juce::AudioFormat
    {
    public:
        Format();

        juce::Array<int> getPossibleSampleRates() override;
        juce::Array<int> getPossibleBitDepths() override     { return {}; }
        bool canDoStereo() override                           { return true; }
        bool canDoMono() override                             { return true; }

        juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override { return nullptr; }
        using juce::AudioFormat::createWriterFor;
    };

private:
    explicit MP3ReaderFast (juce::InputStream* stream);

    bool open();
    juce::int64 countFrames();
    /** Decodes up to the next trusted frame and makes it pending; false at the end or at damage. */
    bool decodeNextFrame();
    bool isTrustedFrame();
    void restartFrameChecks() noexcept;

    friend struct MP3StreamCallbacks;

    juce::BufferedInputStream bufferedStream;
    mpg123_handle_struct* decoder = nullptr;
    std::vector<float*> channelPointers;
    const short* pending = nullptr; // decoded frames not yet delivered, in the decoder's buffer
    size_t pendingFrames = 0;
    int streamLayer = 0, runLength = 0, lastFrameBytes = 0;
    juce::int64 lastFramePosition = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MP3ReaderFast)
};
