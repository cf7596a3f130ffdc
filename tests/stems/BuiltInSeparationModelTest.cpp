/*
 * Checks that the separation model shipped in the source tree really separates music. Four
 * ground-truth stems are read from FLAC excerpts and summed into a mix, and the mix is passed to
 * Corvane_Backend::Process. Each returned stem's signal-to-distortion ratio against its truth must
 * beat the ratio the unseparated mix scores against the same truth by more than 1 dB, so a model
 * that only passes the mix through fails.
 */
#include "stems/Corvane_Backend.h"

#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** The model the program ships, from the source tree. */
juce::File shippedModel()
{
    // The path climbs out of the test data folder into the resources folder, so the test stops at
    // its first assertion if the shipped file is not in the tree.
    return testsupport::testDataFile ("../../resources/separation").getChildFile (Corvane_Backend::fourStemModelName);
}

/** One stem of a four-second excerpt of a test-split song of the evaluation kit, as planar stereo. */
std::vector<double> readStem (const char* name)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (testsupport::testDataFile (juce::String ("separation/") + name + ".flac")));
    // An unreadable or missing file gives an empty vector, which the caller turns into a failed
    // assertion rather than reading past the end.
    if (reader == nullptr)
        return {};
    const auto frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (2, frames);
    reader->read (&buffer, 0, frames, 0, true, true);
    // Samples are laid out planar, all left frames and then all right frames, the layout the
    // backend's output stems use, so sdr can compare them index by index.
    std::vector<double> planar;
    for (int ch = 0; ch < 2; ++ch)
        planar.insert (planar.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + frames);
    return planar;
}

/** 10 log10 (sum s^2 / sum (s - estimate)^2), in dB. */
template <typename Estimate>
double sdr (const std::vector<double>& truth, const Estimate& estimate)
{
    double signal = 0.0, error = 0.0;
    for (size_t i = 0; i < truth.size(); ++i)
    {
        signal += truth[i] * truth[i];
        error += (truth[i] - (double) estimate[i]) * (truth[i] - (double) estimate[i]);
    }
    // The error is floored at 1e-12 so a perfect estimate gives a large finite value instead of
    // dividing by zero; for example, signal energy 100 and error energy 1 give 10 × log10 (100) =
    // 20 dB.
    return 10.0 * std::log10 (signal / std::max (error, 1e-12));
}
} // namespace

TEST (BuiltInSeparationModel, SeparatesASongIntoStemsCloserThanTheMix)
{
    ASSERT_TRUE (shippedModel().existsAsFile()) << shippedModel().getFullPathName();

    // Pairs the file name on disk with the stem name the backend returns; "other" maps to the
    // backend's own name for its remainder stem.
    const std::pair<const char*, const char*> stems[] {
        { "bass", "Bass" }, { "drums", "Drums" }, { "vocal", "Vocals" }, { "other", Corvane_Backend::restStemName }
    };
    std::map<std::string, std::vector<double>> truth;
    for (const auto& [file, name] : stems)
    {
        truth[name] = readStem (file);
        ASSERT_FALSE (truth[name].empty()) << file;
    }
    // Summing the four truths sample by sample makes each truth exactly the part of the mix that
    // belongs to that stem.
    std::vector<double> mix (truth["Bass"].size(), 0.0);
    for (const auto& [name, samples] : truth)
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] += samples[i];

    const auto frames = (int) mix.size() / 2;
    std::vector<float> song (mix.begin(), mix.end());
    // Because the song is planar, the right channel starts frames samples into the same buffer.
    const float* channels[] { song.data(), song.data() + frames };

    Corvane_Backend backend;
    backend.setModelPath (shippedModel().getFullPathName().toWideCharPointer());
    StemMap separated;
    ASSERT_TRUE (backend.Process (channels, frames, separated, nullptr));
    EXPECT_EQ (backend.getModelStemCount(), 4);

    for (const auto& [file, name] : stems)
    {
        ASSERT_TRUE (separated.count (name)) << name;
        ASSERT_EQ (separated[name]->size(), mix.size()) << name;
        const auto model = sdr (truth[name], *separated[name]);
        const auto baseline = sdr (truth[name], mix);
        EXPECT_GT (model, baseline + 1.0) << name << ": " << model << " dB, the mix " << baseline << " dB";
    }
}
