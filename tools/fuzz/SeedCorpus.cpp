// Writes the fuzz targets' seed corpus with the tests' own generators:
//   quavero_fuzz_seeds tools/fuzz/corpus
// The seeds are kept in the repository; run again when a parser learns a new kind of input.
#include "audio/AudioTestFiles.h"
#include "audio/MP3ReaderFast.h"
#include "document/AppSettings.h"
#include "models/BeatsDataModel.h"
#include "models/Identifiers.h"
#include "models/TimeSignatureDataModel.h"

#include <BinaryData.h>

#include <cstdlib>
#include <iostream>

namespace
{
// Creates the target folder on each call and replaces any seed of the same name.
void writeSeed (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    folder.createDirectory();
    folder.getChildFile (name).replaceWithData (data, size);
}

void writeSeed (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    // Writes the text's UTF-8 bytes without a terminating zero.
    writeSeed (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** An audio seed for the loader: the byte that picks the extension, then the file. */
void writeAudioSeed (const juce::File& folder, const juce::String& name, juce::uint8 extension, const juce::File& file)
{
    // One leading byte picks the extension. A file that cannot be read leaves just that byte as
    // the seed.
    juce::MemoryBlock data (&extension, 1);
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    data.append (content.getData(), content.getSize());
    writeSeed (folder, name, data.getData(), data.getSize());
}

void writeAudioSeeds (const juce::File& corpus, const juce::File& scratch)
{
    const auto audio = corpus.getChildFile ("AudioFile");
    const auto mp3Seeds = corpus.getChildFile ("MP3Reader");
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    juce::AiffAudioFormat aiff;

    // Index of the extension in the target's list: .wav .mp3 .flac .ogg .aiff .mogg .bin
    writeAudioSeed (audio, "tone.wav", 0, audiotest::writeToneWav (scratch.getChildFile ("t.wav"), 2205, 44100.0, 2, 16));
    writeAudioSeed (audio, "tone48k-mono.wav", 0, audiotest::writeToneWav (scratch.getChildFile ("m.wav"), 2400, 48000.0, 1, 24));
    writeAudioSeed (audio, "tone.flac", 2, audiotest::writeToneAs (flac, scratch.getChildFile ("t.flac"), 4410, 44100.0, 2));
    writeAudioSeed (audio, "tone.ogg", 3, audiotest::writeToneAs (ogg, scratch.getChildFile ("t.ogg"), 4410, 44100.0, 2));
    writeAudioSeed (audio, "tone.aiff", 4, audiotest::writeToneAs (aiff, scratch.getChildFile ("t.aiff"), 2205, 44100.0, 1));
    // A WAV under the .mp3 index, so the loader meets content that does not match the extension.
    writeAudioSeed (audio, "wav-named.mp3", 1, scratch.getChildFile ("t.wav"));
    writeAudioSeed (audio, "1Hz-header.wav", 0, audiotest::writeWavHeader (scratch.getChildFile ("h.wav"), 1, 1, 16, 20, 20));

    const auto mp3 = audiotest::writeToneMp3 (scratch.getChildFile ("t.mp3"), 0.2, 44100.0, 2);
    const auto mono = audiotest::writeToneMp3 (scratch.getChildFile ("m.mp3"), 0.2, 22050.0, 1);
    writeAudioSeed (audio, "tone.mp3", 1, mp3);
    writeAudioSeed (audio, "mono.mp3", 1, mono);

    // The MP3Reader seeds are the bare files, with no extension byte in front.
    for (const auto& file : { mp3, mono })
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        writeSeed (mp3Seeds, file.getFileName(), data.getData(), data.getSize());
    }
}

void writeSettingsSeeds (const juce::File& corpus, const juce::File& scratch)
{
    const auto folder = corpus.getChildFile ("SettingsFile");
    // HOME points into the scratch folder before the settings options are made, so the first-run
    // file is written there rather than in the user's home. The change lasts for the rest of the
    // process.
    setenv ("HOME", scratch.getChildFile ("home").getFullPathName().toRawUTF8(), 1);

    juce::PropertiesFile::Options options;
    makeSettingsFileOptions (options);
    // Saving creates the defaults file, which the next line reads back as the first-run seed.
    AppSettings (options).m_propertiesFile->saveIfNeeded();
    writeSeed (folder, "first-run.xml", options.getDefaultFile().loadFileAsString());

    writeSeed (folder, "version1.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
               "  <VALUE name=\"AppSettings\"><AppSettings SettingsVersion=\"1\"/></VALUE>\n"
               "  <VALUE name=\"AutoScroll\" val=\"2\"/>\n  <VALUE name=\"ZoomRefPt\" val=\"-99999999999999\"/>\n"
               "  <VALUE name=\"UiState\" val=\"&lt;Banana/&gt;\"/>\n</PROPERTIES>\n");
}

void writeSongTreeSeeds (const juce::File& corpus)
{
    const auto folder = corpus.getChildFile ("SongTrees");
    const auto seed = [&folder] (const juce::String& name, juce::uint8 model, const juce::ValueTree& tree)
    {
        // Each seed is the model byte followed by the tree's XML text.
        const auto text = tree.toXmlString();
        juce::MemoryBlock data (&model, 1);
        data.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        writeSeed (folder, name, data.getData(), data.getSize());
    };

    // Model 0: beats, 1: time signatures, 2: chords, 3: markers (the target's first byte).
    BeatsDataModel beats;
    TimeSignatureDataModel signatures;
    signatures.SetBeatsDataModel (&beats);
    beats.SetTimeSignatureDataModel (&signatures);
    beats.SetSampleRate (44100.0f);
    beats.SetAudioLength (12.0);
    auto bars = std::make_shared<BeatTimings>();
    // Six entries at 0, 2, ..., 10 seconds, all inside the 12-second length set above.
    for (int bar = 0; bar < 6; ++bar)
        bars->push_back ({ 2.0f * (float) bar, bar, 1, 0 });
    beats.SetBeatTimings (bars, true, nullptr, true);
    seed ("beats.xml", 0, beats.GetBeatsTree());
    // Unlinked once the tree is written, so beats no longer points at signatures, which as the
    // later local is destroyed first.
    beats.SetTimeSignatureDataModel (nullptr);

    juce::ValueTree timeSigs (IDs::TimeSigs);
    timeSigs.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 0.0 }, { IDs::markerText, "4/4" }, { IDs::barNumber, 0 } }), nullptr);
    timeSigs.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 8.0 }, { IDs::markerText, "3/4" }, { IDs::barNumber, 4 } }), nullptr);
    seed ("timesigs.xml", 1, timeSigs);

    juce::ValueTree tonal (IDs::Tonal);
    juce::ValueTree chords (IDs::Chords);
    // Four two-second chords from 0 to 8 seconds, including slash and extended labels.
    for (auto [start, label] : { std::pair { 0.0, "C" }, { 2.0, "A:min7" }, { 4.0, "F/A" }, { 6.0, "G7sus4" } })
        chords.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, start }, { IDs::endTime, start + 2.0 },
                                                            { IDs::markerText, label } }), nullptr);
    tonal.appendChild (chords, nullptr);
    seed ("chords.xml", 2, tonal);

    juce::ValueTree markers (IDs::Markers);
    markers.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 1.5 }, { IDs::markerText, "Verse" } }), nullptr);
    seed ("markers.xml", 3, markers);
}

void writeLabelSeeds (const juce::File& corpus)
{
    const auto chords = corpus.getChildFile ("ChordLabels");
    // Each text is one leading byte followed by the label. "\x00" "C" is split so that C is not
    // read as part of the hex escape.
    for (auto [name, text] : { std::pair { "c-major", "\x00" "C" }, { "minor-seventh-up", "\x02" "A:min7" },
                               { "slash-down", "\xfe" "F#:maj7/A#" }, { "sus-flat", "\x05" "Bb7sus4(b9)" },
                               { "long-number", "\x01" "C4611686018427387908" } })
        writeSeed (chords, name, text, 1 + std::strlen (text + 1));

    // The app's built-in marker label sets, taken from BinaryData.
    writeSeed (corpus.getChildFile ("MarkerLabelSets"), "default.xml", BinaryData::DefaultMarkerLabelSets_xml,
               (size_t) BinaryData::DefaultMarkerLabelSets_xmlSize);
}
} // namespace

int main (int argc, char** argv)
{
    // Exactly one argument, the corpus folder, is accepted; anything else exits with code 2.
    if (argc != 2)
    {
        std::cerr << "usage: quavero_fuzz_seeds CORPUS_FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    // The scratch path comes from TemporaryFile; the folder is made here and deleted at the end of
    // main.
    const juce::TemporaryFile scratchFile ("quavero-seeds");
    const auto scratch = scratchFile.getFile();
    scratch.createDirectory();

    writeAudioSeeds (corpus, scratch);
    // Runs after the audio seeds, and from here on HOME points into the scratch folder.
    writeSettingsSeeds (corpus, scratch);
    writeSongTreeSeeds (corpus);
    writeLabelSeeds (corpus);

    scratch.deleteRecursively();
    std::cout << "seeds written to " << corpus.getFullPathName() << "\n";
    return 0;
}
