// quavero_sep_runner MODEL SONG.wav OUT_DIR
// Separates a 44,100 Hz stereo file with the program's back end and writes each stem as raw
// little-endian float32, all left samples then all right (OUT_DIR/<stem>.f32), and the time taken
// as OUT_DIR/timing.json.
#include "stems/Corvane_Backend.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <ctime>
#include <iostream>

int main (int argc, char** argv)
{
    // A wrong argument count exits with 2; read, separation and write failures exit with 1.
    if (argc != 4)
    {
        std::cerr << "usage: quavero_sep_runner MODEL SONG.wav OUT_DIR\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    // Relative paths are resolved against the current working directory.
    const juce::File model (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File song (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (song));
    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples <= 0)
    {
        std::cerr << "cannot read " << song.getFullPathName() << "\n";
        return 1;
    }
    const auto frames = (int) reader->lengthInSamples;
    // The buffer always has two channels: the reader fills as many as it and the file share, and a
    // mono file is copied into the right channel next.
    juce::AudioBuffer<float> audio (2, frames);
    reader->read (&audio, 0, frames, 0, true, true);
    if (reader->numChannels == 1)
        audio.copyFrom (1, 0, audio, 0, 0, frames);

    Corvane_Backend backend;
    backend.setModelPath (model.getFullPathName().toWideCharPointer());
    StemMap stems;
    const float* channels[] = { audio.getReadPointer (0), audio.getReadPointer (1) };
    // Only the Process call is timed; reading the song and writing the stems are outside both
    // clocks.
    const auto wallStart = std::chrono::steady_clock::now();
    const auto cpuStart = std::clock();
    if (! backend.Process (channels, frames, stems, nullptr, reader->sampleRate))
    {
        std::cerr << "separation failed\n";
        return 1;
    }
    // std::clock measures processor time, which can exceed wall time when the back end uses
    // several threads.
    const double cpu = double (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();

    if (! out.createDirectory())
        return 1;
    for (const auto& [name, data] : stems)
    {
        juce::FileOutputStream stream (out.getChildFile (juce::String (name) + ".f32"));
        // Positioning at 0 and truncating drops any longer file left from an earlier run, so each
        // stem file holds exactly the new samples.
        if (! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate().wasOk()
            || ! stream.write (data->data(), data->size() * sizeof (float)))
        {
            std::cerr << "cannot write " << name << "\n";
            return 1;
        }
    }
    // "seconds" is the song's length, not a time taken: 441,000 frames at 44,100 Hz give 10.
    out.getChildFile ("timing.json").replaceWithText ("{\"seconds\": " + juce::String (frames / reader->sampleRate)
                                                      + ", \"wall\": " + juce::String (wall)
                                                      + ", \"cpu\": " + juce::String (cpu) + "}\n");
    return 0;
}
