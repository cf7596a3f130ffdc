#pragma once

#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>

/** Audio fixtures made by the tests: files with known content and readers that misbehave on cue. */
namespace audiotest
{
/** Sample i of channel ch of the test signal: a different tone on every channel. */
inline float toneSample (int ch, juce::int64 i, double sampleRate)
{
    return 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * (440.0 + 330.0 * ch) * (double) i / sampleRate);
}

/** A 32-bit float WAV file of the buffer's samples. */
inline juce::File writeBufferWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        new juce::FileOutputStream (file), sampleRate, (unsigned) buffer.getNumChannels(), 32, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

/** A WAV file of silence. */
inline juce::File writeSilentWav (const juce::File& file, int numSamples, int channels, double sampleRate = 44100.0)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    buffer.clear();
    return writeBufferWav (file, buffer, sampleRate);
}

/** A WAV file of the test signal (32-bit float unless bits says otherwise). */
inline juce::File writeToneWav (const juce::File& file, int numSamples, double sampleRate, int channels, int bits = 32)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, toneSample (ch, i, sampleRate));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned) channels, bits, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    return file;
}

/** A file of the test signal in the format given (16 bits where the format takes bits). */
inline juce::File writeToneAs (juce::AudioFormat& format, const juce::File& file, int numSamples, double sampleRate,
                               int channels)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, toneSample (ch, i, sampleRate));

    file.deleteFile();
    const auto bits = format.getPossibleBitDepths().isEmpty() ? 16 : format.getPossibleBitDepths()[0];
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::FileOutputStream (file), sampleRate, (unsigned) channels, juce::jmax (16, bits), {}, 5));
    writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    return file;
}

/** A copy of the file holding only its first bytes. */
inline juce::File writeCutCopy (const juce::File& file, const juce::File& copy, juce::int64 bytes)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    copy.replaceWithData (data.getData(), (size_t) juce::jmin ((juce::int64) data.getSize(), bytes));
    return copy;
}

/** An MP3 of the test signal, encoded by lame from a 16-bit WAV; an invalid file when lame fails. */
inline juce::File writeToneMp3 (const juce::File& file, double seconds, double sampleRate, int channels)
{
    const auto wav = writeToneWav (file.withFileExtension (".source.wav"), (int) (seconds * sampleRate), sampleRate, channels, 16);
    file.deleteFile();
    testsupport::runProgram ({ "lame", "--quiet", "-b", "128", wav.getFullPathName(), file.getFullPathName() });
    return file;
}

/** The first bytes of a PCM WAV file whose header says what the test wants, followed by dataBytes
    real bytes of silence. */
inline juce::File writeWavHeader (const juce::File& file, int channels, int sampleRate, int bits,
                                  juce::uint32 announcedDataBytes, int dataBytes)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = channels * bits / 8;
    out.write ("RIFF", 4);
    out.writeInt ((int) (juce::uint32) std::min<juce::uint64> (36 + (juce::uint64) announcedDataBytes, 0xffffffffu));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) announcedDataBytes);
    out.writeRepeatedByte (bits == 8 ? 128 : 0, (size_t) dataBytes);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

/** A reader of made-up float samples (sample i of channel ch = toneSample) with whatever header the
    test gives it; onRead runs before each read with the read's first sample. */
class SyntheticReader : public juce::AudioFormatReader
{
public:
    SyntheticReader (double rate, int channels, juce::int64 length)
        : juce::AudioFormatReader (nullptr, "Synthetic")
    {
        sampleRate = rate;
        numChannels = (unsigned int) channels;
        lengthInSamples = length;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int num) override
    {
        if (onRead)
            onRead (start);

        for (int ch = 0; ch < numDest; ++ch)
            if (auto* d = reinterpret_cast<float*> (dest[ch]))
                for (int i = 0; i < num; ++i)
                    d[offset + i] = start + i < lengthInSamples ? toneSample (ch, start + i, sampleRate) : 0.0f;
        return true;
    }

    std::function<void (juce::int64)> onRead;
};
} // namespace audiotest
