/*
 * Compares loading a four-minute stereo song through the app's background loader with plain
 * decoding of the same WAV, FLAC and MP3 files. The plain decoders are the framework's readers,
 * mpg123 and the MP3 reader. The test files live in a temporary folder and are made on first use
 * only: the framework writes the WAV, and external encoders make the other formats, so later runs
 * reuse them. Loader runs pump the message loop until the callback reports the end, and they
 * measure wall time and process CPU time.
 */
#include "app/TheApp.h"
#include "audio/AudioEngine.h"
#include "audio/AudioFileLoader.h"
#include "audio/MP3ReaderFast.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <mpg123.h>

#include <cmath>

// Loading a 4-minute stereo song (WAV, FLAC, MP3) through the background loader, against decoding the
// same file in one plain pass with the library that reads it.
namespace
{
constexpr double songSeconds = 240.0;

juce::File songFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quavero-loader-bench");
}

/** The song in the format of the extension, made once (lame and sox encode it). */
juce::File song (const juce::String& extension)
{
    const auto wav = songFolder().getChildFile ("song.wav");

    if (! wav.existsAsFile())
    {
        songFolder().createDirectory();
        // 240 × 44,100 = 10,584,000 frames per channel; the second channel's sine steps at twice
        // the first one's rate.
        const auto n = (int) (songSeconds * 44100);
        juce::AudioBuffer<float> buffer (2, n);
        juce::Random random (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, 0.3f * (float) std::sin (0.0627 * (ch + 1) * i) + 0.05f * (random.nextFloat() - 0.5f));
        juce::WavAudioFormat format;
        // The writer takes the output stream and completes the file when it is destroyed at the
        // end of this block, before any encoder reads the WAV.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 44100, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
    }

    const auto file = wav.withFileExtension (extension);

    if (! file.existsAsFile())
    {
        juce::ChildProcess encoder;
        if (extension == ".mp3")
            encoder.start (juce::StringArray { "lame", "--quiet", "-b", "192", wav.getFullPathName(), file.getFullPathName() });
        else
            encoder.start (juce::StringArray { "sox", wav.getFullPathName(), file.getFullPathName() });
        // Waits up to 600,000 ms (ten minutes) for the encoder to end.
        encoder.waitForProcessToFinish (600000);
    }

    return file;
}

void loadThroughTheLoader (benchmark::State& state, const juce::String& extension)
{
    const auto file = song (extension);
    TheApp app;
    app.m_audioEngine = std::make_unique<AudioEngine>();

    for (auto _ : state)
    {
        bool done = false;
        AudioFileLoader::OpenAudioResource (file.getFullPathName(),
                                            [&done] (ReferenceCountedBuffer::Ptr, AudioFileLoader::CallbackStatus status, int, int)
                                            { done = done || status >= AudioFileLoader::Finished; },
                                            44100.0, 0, "Load Audio");

        // Runs the message loop in 1 ms slices, which is where the loader's callbacks are
        // delivered, until the end is reported.
        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

void decodeWithTheFramework (benchmark::State& state, const juce::String& extension)
{
    const auto file = song (extension);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto _ : state)
    {
        // The reader is created inside the loop, so opening the file and reading its header are
        // part of the time.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        // Reads in chunks of at most 32,768 samples; a 10,584,000-sample file takes 322 full
        // chunks and one of 32,704.
        for (int done = 0; done < audio.getNumSamples(); done += 32768)
            reader->read (&audio, done, std::min (32768, audio.getNumSamples() - done), done, true, true);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
}

void decodeWithMpg123 (benchmark::State& state)
{
    const auto file = song (".mp3");

    for (auto _ : state)
    {
        auto* handle = mpg123_new (nullptr, nullptr);
        mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
        mpg123_open (handle, file.getFullPathName().toRawUTF8());
        std::vector<short> block (2 * 32768);
        size_t got = 0, total = 0;
        // Keeps reading while mpg123 returns OK or reports a new format; any other result, such as
        // the end of the stream, stops the loop.
        for (int result = MPG123_OK; result == MPG123_OK || result == MPG123_NEW_FORMAT;)
        {
            // Asks for up to 65,536 shorts per call; got receives the number of bytes written,
            // which is summed into total.
            result = mpg123_read (handle, reinterpret_cast<unsigned char*> (block.data()), block.size() * sizeof (short), &got);
            total += got;
        }
        benchmark::DoNotOptimize (total);
        mpg123_close (handle);
        mpg123_delete (handle);
    }
}

void createTheMP3Reader (benchmark::State& state)
{
    const auto file = song (".mp3");

    // Only creating the reader is timed, not decoding.
    for (auto _ : state)
        benchmark::DoNotOptimize (MP3ReaderFast::create (new juce::FileInputStream (file), true));
}
} // namespace

BENCHMARK_CAPTURE (loadThroughTheLoader, wav, juce::String (".wav"))->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (loadThroughTheLoader, flac, juce::String (".flac"))->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (loadThroughTheLoader, mp3, juce::String (".mp3"))->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (decodeWithTheFramework, wav, juce::String (".wav"))->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (decodeWithTheFramework, flac, juce::String (".flac"))->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (decodeWithTheFramework, mp3, juce::String (".mp3"))->Unit (benchmark::kMillisecond);
BENCHMARK (decodeWithMpg123)->Unit (benchmark::kMillisecond);
BENCHMARK (createTheMP3Reader)->Unit (benchmark::kMillisecond);

namespace
{
void readTheMP3Reader (benchmark::State& state)
{
    const auto file = song (".mp3");

    for (auto _ : state)
    {
        // The reader is created and the buffer allocated with the clock paused, so only decoding
        // is timed.
        state.PauseTiming();
        auto reader = MP3ReaderFast::create (new juce::FileInputStream (file), true);
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        state.ResumeTiming();

        for (int done = 0; done < audio.getNumSamples(); done += 32768)
            reader->read (&audio, done, std::min (32768, audio.getNumSamples() - done), done, true, true);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
}
} // namespace

BENCHMARK (readTheMP3Reader)->Unit (benchmark::kMillisecond);
