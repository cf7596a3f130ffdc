#include "audio/MP3ReaderFast.h"

#include <mpg123.h>

#include <algorithm>

namespace
{
constexpr int bufferedStreamBytes = 32768;
constexpr float sampleScale = 1.0f / 32768.0f; // 16-bit decoder output to float, never beyond [-1, 1]
// Frames that must follow each other byte for byte, of the stream's own kind, before their sound is
// believed: frame headers found by chance in damaged data are scattered and of every kind.
constexpr int trustedRunLength = 3;

struct MpegLibrary
{
    MpegLibrary()  { mpg123_init(); }
};

void deinterleaveStereo (const short* __restrict source, float* __restrict left, float* __restrict right, int numFrames) noexcept
{
    for (int i = 0; i < numFrames; ++i)
    {
        left[i] = (float) source[2 * i] * sampleScale;
        right[i] = (float) source[2 * i + 1] * sampleScale;
    }
}
} // namespace

/** The decoder's view of the reader's buffered stream. */
struct MP3StreamCallbacks
{
    static mpg123_ssize_t read (void* handle, void* destination, size_t bytes)
    {
        auto& stream = static_cast<MP3ReaderFast*> (handle)->bufferedStream;
        return (mpg123_ssize_t) stream.read (destination, (size_t) juce::jmin (bytes, (size_t) INT_MAX));
    }

    static off_t seek (void* handle, off_t offset, int origin)
    {
        auto& stream = static_cast<MP3ReaderFast*> (handle)->bufferedStream;
        juce::int64 target = offset;

        if (origin == SEEK_CUR)
            target += stream.getPosition();
        else if (origin == SEEK_END)
            target += stream.getTotalLength();

        if (! stream.setPosition (juce::jmax ((juce::int64) 0, target)))
            return -1;

        return (off_t) stream.getPosition();
    }
};

//==============================================================================
MP3ReaderFast::MP3ReaderFast (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "MP3 file"),
      bufferedStream (stream, (int) juce::jlimit ((juce::int64) 32, (juce::int64) bufferedStreamBytes,
                                                 stream->getTotalLength() < 0 ? (juce::int64) bufferedStreamBytes
                                                                              : stream->getTotalLength()),
                      false)
{
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

MP3ReaderFast::~MP3ReaderFast()
{
    if (decoder != nullptr)
    {
        mpg123_close (decoder);
        mpg123_delete (decoder);
    }
}

std::unique_ptr<MP3ReaderFast> MP3ReaderFast::create (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return {};

    std::unique_ptr<MP3ReaderFast> reader (new MP3ReaderFast (stream));

    if (reader->open())
        return reader;

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return {};
}

bool MP3ReaderFast::open()
{
    static MpegLibrary library;

    int error = MPG123_OK;
    decoder = mpg123_new (nullptr, &error);

    if (decoder == nullptr)
        return false;

    mpg123_param (decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);

    // 16-bit output at whatever rate and channel count the stream starts with.
    const long* rates = nullptr;
    size_t numRates = 0;
    mpg123_rates (&rates, &numRates);
    mpg123_format_none (decoder);

    for (size_t i = 0; i < numRates; ++i)
        mpg123_format (decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_replace_reader_handle (decoder, MP3StreamCallbacks::read, MP3StreamCallbacks::seek, nullptr) != MPG123_OK
        || mpg123_open_handle (decoder, this) != MPG123_OK)
        return false;

    long rate = 0;
    int channels = 0, encoding = 0;

    if (mpg123_getformat (decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 || channels > 2)
        return false;

    // The first frame fixes the output format; later frames that differ are converted to it.
    mpg123_format_none (decoder);
    mpg123_format (decoder, rate, channels, MPG123_ENC_SIGNED_16);

    // Once the stream is known to be MPEG audio, a damaged stretch is skipped however long it is; the
    // frame headers that the search finds in the damage are kept out by isTrustedFrame.
    mpg123_param (decoder, MPG123_RESYNC_LIMIT, -1, 0.0);

    mpg123_frameinfo info {};
    mpg123_info (decoder, &info);
    streamLayer = info.layer;

    sampleRate = (double) rate;
    numChannels = (unsigned int) channels;
    channelPointers.resize ((size_t) channels);

    restartFrameChecks();
    lengthInSamples = countFrames();
    return lengthInSamples > 0;
}

juce::int64 MP3ReaderFast::countFrames()
{
    // The frame headers alone give the length: a scan reads the stream once without decoding it, and
    // the gapless length leaves out the encoder's delay and padding, as the read pass does.
    if (mpg123_scan (decoder) != MPG123_OK)
        return 0;

    const auto frames = (juce::int64) mpg123_length (decoder);

    // The read pass starts again from the first frame; a stream that cannot rewind has nothing to give.
    if (frames <= 0 || mpg123_seek (decoder, 0, SEEK_SET) != 0)
        return 0;

    restartFrameChecks();

    return frames;
}

bool MP3ReaderFast::decodeNextFrame()
{
    for (;;)
    {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const auto result = mpg123_decode_frame (decoder, &frameNumber, &audio, &bytes);

        if (result == MPG123_NEW_FORMAT)
            continue;

        if (result != MPG123_OK)
        {
            // The end of the stream, or data that no longer decodes.
            endsAtDamage = result != MPG123_DONE;
            return false;
        }

        // The decoder's own buffer stays valid until its next call, so reads convert straight from it.
        if (isTrustedFrame() && audio != nullptr && bytes >= sizeof (short) * numChannels)
        {
            pending = reinterpret_cast<const short*> (audio);
            pendingFrames = bytes / (sizeof (short) * numChannels);
            return true;
        }
    }
}

bool MP3ReaderFast::isTrustedFrame()
{
    mpg123_frameinfo info {};
    mpg123_info (decoder, &info);
    const auto position = (juce::int64) mpg123_framepos (decoder);
    const auto sameKind = info.layer == streamLayer && (double) info.rate == sampleRate
                          && (info.mode == MPG123_M_MONO) == (numChannels == 1);
    const auto follows = lastFramePosition < 0 || position == lastFramePosition + lastFrameBytes;

    runLength = ! sameKind ? 0 : (follows ? runLength + 1 : 1);
    lastFramePosition = position;
    lastFrameBytes = info.framesize;
    return runLength >= trustedRunLength;
}

void MP3ReaderFast::restartFrameChecks() noexcept
{
    // The stream's start was checked by the decoder itself when it opened.
    runLength = trustedRunLength;
    lastFramePosition = -1;
    pending = nullptr;
    pendingFrames = 0;
}

bool MP3ReaderFast::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64, int numSamples)
{
    const auto fileChannels = (int) numChannels;

    for (int ch = 0; ch < fileChannels; ++ch)
        channelPointers[(size_t) ch] = ch < numDestChannels && destChannels[ch] != nullptr
                                           ? reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer
                                           : nullptr;

    // Both channels of a stereo file in one pass with a fixed stride, which the compiler vectorises.
    const auto stereoPass = fileChannels == 2 && channelPointers[0] != nullptr && channelPointers[1] != nullptr;
    int done = 0;

    while (done < numSamples && (pendingFrames > 0 || (decoder != nullptr && decodeNextFrame())))
    {
        const auto n = (int) std::min (pendingFrames, (size_t) (numSamples - done));

        if (stereoPass)
        {
            deinterleaveStereo (pending, channelPointers[0] + done, channelPointers[1] + done, n);
        }
        else
        {
            // The decoder's frames are interleaved by the file's channel count, whatever the destination has.
            for (int ch = 0; ch < fileChannels; ++ch)
                if (auto* dest = channelPointers[(size_t) ch])
                    for (int i = 0; i < n; ++i)
                        dest[done + i] = (float) pending[i * fileChannels + ch] * sampleScale;
        }

        pending += (size_t) n * (size_t) fileChannels;
        pendingFrames -= (size_t) n;
        done += n;
    }

    for (auto* dest : channelPointers)
        if (dest != nullptr)
            std::fill (dest + done, dest + numSamples, 0.0f);

    return true;
}

//==============================================================================
MP3ReaderFast::Format::Format()
    : juce::AudioFormat ("MP3 file", ".mp3")
{
}

juce::Array<int> MP3ReaderFast::Format::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::AudioFormatReader* MP3ReaderFast::Format::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    return MP3ReaderFast::create (stream, deleteStreamIfOpeningFails).release();
}
