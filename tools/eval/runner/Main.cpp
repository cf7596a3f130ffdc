/*
 * Command-line entry of the evaluation runner. It parses a mode, an audio path, an output path
 * and, for analyse, option pairs, then loads the audio once and hands it to an AnalysisRunner. The
 * load's CPU time is recorded as the "analysis copy" step before any analysis runs. Exit code 2
 * means bad usage, 1 a failed load or analysis, and 0 success.
 */
#include "runner/AnalysisAudio.h"
#include "runner/AnalysisRunner.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr const char* usage =
    "usage: quavero_eval_runner analyse AUDIO_FILE OUT_FOLDER [--beat-model MODEL.onnx] [--chord-models FILE.bin]\n"
    "       quavero_eval_runner features AUDIO_FILE OUT_FILE.f32\n"
    "       quavero_eval_runner chroma AUDIO_FILE OUT_FILE.f32\n";

int fail (const juce::String& message)
{
    std::cerr << "quavero_eval_runner: " << message << "\n";
    return 1;
}
} // namespace

// Analyses one audio file with the project's own code, for the evaluation kit.
int main (int argc, char** argv)
{
    // File names are UTF-8 on Linux; the framework's plain char constructor takes ASCII only.
    const auto arg = [argc, argv] (int i) { return i < argc ? juce::String::fromUTF8 (argv[i]) : juce::String(); };
    const auto mode = arg (1);
    // analyse takes its options in pairs after the two paths
    juce::String beatModel, chordModels;
    // Exactly four arguments means no options. More are allowed only for analyse and only in
    // pairs: "analyse a.wav out --beat-model m.onnx" gives argc 6. So model options only ever
    // reach analyse.
    bool optionsOk = argc >= 4 && (argc == 4 || (mode == "analyse" && argc % 2 == 0));
    for (int i = 4; optionsOk && i + 1 < argc; i += 2)
    {
        const auto option = arg (i);
        if (option == "--beat-model")
            beatModel = arg (i + 1);
        else if (option == "--chord-models")
            chordModels = arg (i + 1);
        else
            optionsOk = false;
    }
    if ((mode != "analyse" && mode != "features" && mode != "chroma") || ! optionsOk)
    {
        std::cerr << usage;
        return 2;
    }
    // The framework starts only after the arguments are checked, and it stays up until main
    // returns.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Relative paths are taken from the working directory.
    const auto input = cwd.getChildFile (arg (2));
    const auto output = cwd.getChildFile (arg (3));

    AnalysisAudio audio;
    juce::String error;
    bool loaded = false;
    const auto loadSeconds = AnalysisRunner::cpuSecondsOf ([&] { loaded = audio.load (input, error); });
    if (! loaded)
        return fail (error);

    AnalysisRunner runner (audio);
    runner.addTiming ("analysis copy", loadSeconds);
    if (beatModel.isNotEmpty() && ! runner.setBeatModel (cwd.getChildFile (beatModel), error))
        return fail (error);
    if (chordModels.isNotEmpty() && ! runner.setChordModels (cwd.getChildFile (chordModels), error))
        return fail (error);
    const bool done = mode == "analyse"    ? runner.analyse (output, error)
                      : mode == "features" ? runner.dumpBeatFeatures (output, error)
                                           : runner.dumpChroma (output, error);
    return done ? 0 : fail (error);
}
