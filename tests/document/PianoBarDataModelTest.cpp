/*
 * Tests the piano bar model: its built-in sampled piano, pan and mute in its audio callback, the
 * external controller and visibility, note highlight groups, and chords played from labels, from a
 * chord lane and on transport or tuning changes. The PianoBar fixture wires the model with a
 * settings tree, transport and DSP models, a device manager on a fake device that renders only
 * when asked, and a QvSynth. With a device present, setShown(true) activates the bar and loads its
 * sounds. Notes then go through the keyboard state to the sampler and out through the device
 * callback. NoteLog listens on that keyboard state to record which notes the bar starts and stops.
 */
#include "audio/BvntSamplerVoice.h"
#include "audio/FakeAudioDeviceType.h"
#include "document/PianoBarDataModel.h"
#include "models/Identifiers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** Counts the notices of the piano bar. */
struct Notices : PianoBarDataModel::Listener
{
    void pianoBarShownChanged (bool) override { ++shown; }
    void pianoBarPanChanged (float) override { ++pan; }
    int shown = 0, pan = 0;
};

/** A piano bar wired as start-up wires it, on a fake device that only runs when rendered. */
struct PianoBar
{
    explicit PianoBar (bool withDevice = true)
    {
        formats.registerBasicFormats();
        if (withDevice)
        {
            // The raw pointer is taken before the type moves into the device manager, which then
            // owns it, so fake lives as long as devices.
            auto type = std::make_unique<FakeAudioDeviceType>();
            fake = type.get();
            devices.addAudioDeviceType (std::move (type));
            // Asks for no inputs and two outputs, with no saved state.
            devices.initialise (0, 2, nullptr, false);
        }

        model.BindToSettings (settings);
        model.SetModels (&transport, &dsp);
        model.SetDeviceManager (&devices);
        model.SetSynth (std::make_unique<QvSynth> (formats));
        model.addListener (&notices);
    }

    // The listener is removed here in the body because notices, declared after model, is destroyed
    // before it.
    ~PianoBar()
    {
        model.removeListener (&notices);
        model.Shutdown();
    }

    FakeAudioDeviceType::Device* device() { return dynamic_cast<FakeAudioDeviceType::Device*> (devices.getCurrentAudioDevice()); }

    /** The voice that a note would start, and the sound it would play. */
    std::pair<BvntSamplerVoice*, BvntSamplerSound*> play (int note)
    {
        // Starts the note at full velocity on channel 1, then searches the voices for the one now
        // playing it; returns nulls if none took it.
        auto& synth = model.getSynth()->getSynth();
        synth.noteOn (1, note, 1.0f);
        for (int v = 0; v < synth.getNumVoices(); ++v)
            if (auto* voice = dynamic_cast<BvntSamplerVoice*> (synth.getVoice (v)); voice->getCurrentlyPlayingNote() == note)
                return { voice, dynamic_cast<BvntSamplerSound*> (voice->getCurrentlyPlayingSound().get()) };
        return { nullptr, nullptr };
    }

    juce::AudioFormatManager formats;
    juce::AudioDeviceManager devices;
    FakeAudioDeviceType* fake = nullptr;
    juce::ValueTree settings { IDs::PianoBar };
    TransportModel transport;
    DspDataModel dsp;
    PianoBarDataModel model;
    Notices notices;
};

/** A WAV file in memory. */
juce::MemoryBlock makeWav (double seconds, double sampleRate = 44100.0)
{
    juce::MemoryBlock block;
    {
        juce::WavAudioFormat wav;
        // MemoryOutputStream (block, false) writes into block from its start. The writer lives in
        // an inner scope, so it is destroyed and the WAV data is finished before block is
        // returned.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate, 2, 16, {}, 0));
        // Silent stereo frames, seconds times the rate: 11 s at 44100 Hz is 485100 frames, and 0 s
        // gives none.
        juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    return block;
}
} // namespace

TEST (PianoBarDataModel, ShowingLoadsTheBuiltInPianoOncePerRun)
{
    PianoBar bar;
    ASSERT_NE (bar.devices.getCurrentAudioDevice(), nullptr);

    bar.model.setShown (true);
    ASSERT_TRUE (bar.model.isActive());

    auto& synth = bar.model.getSynth()->getSynth();
    // Four sounds from high to low, each covering the listed note range in stereo at 44100 Hz;
    // notes 122 and 20 fall outside them all.
    ASSERT_EQ (synth.getNumSounds(), 4);
    struct Range { int lowest, highest; };
    const Range ranges[] = { { 67, 121 }, { 55, 66 }, { 43, 54 }, { 21, 42 } };
    for (int i = 0; i < 4; ++i)
    {
        auto* sound = dynamic_cast<BvntSamplerSound*> (synth.getSound (i).get());
        EXPECT_EQ (sound->midiNotes.findNextSetBit (0), ranges[i].lowest);
        EXPECT_EQ (sound->midiNotes.getHighestBit(), ranges[i].highest);
        EXPECT_EQ (sound->data->getNumChannels(), 2);
        EXPECT_EQ (sound->sourceSampleRate, 44100.0);
    }
    EXPECT_FALSE (synth.getSound (0)->appliesToNote (122));
    EXPECT_FALSE (synth.getSound (3)->appliesToNote (20));

    struct Case { int note; const char* sound; double semitones; };
    // Each note uses the sound that covers it, pitched by its distance from that sound. Note 60 is
    // six semitones under F#4, giving 2^(-6/12) ≈ 0.707, and note 100 is 22 above F#5.
    for (auto c : { Case { 60, "F#4", -6.0 }, Case { 100, "F#5", 22.0 } })
    {
        const auto [voice, sound] = bar.play (c.note);
        ASSERT_NE (sound, nullptr) << c.note;
        EXPECT_EQ (sound->name, c.sound);
        EXPECT_NEAR (voice->getBentPitchRatio(), std::pow (2.0, c.semitones / 12.0), 1.0e-5);
    }

    // Deactivating and showing again re-attaches without reading; another synthesiser in the same
    // run is served from the cache.
    const auto first = synth.getSound (0);
    // The external controller is switched off first, because hiding alone leaves the bar active,
    // as the controller test shows.
    bar.model.m_useExtController = false;
    bar.model.setShown (false);
    EXPECT_FALSE (bar.model.isActive());
    bar.model.setShown (true);
    EXPECT_TRUE (bar.model.isActive());
    EXPECT_EQ (synth.getSound (0), first);

    // A second model in the same run gets the very same sound object, so the samples are read once
    // and shared.
    PianoBar other;
    other.model.setShown (true);
    EXPECT_EQ (other.model.getSynth()->getSynth().getSound (0), first);
}

TEST (PianoBarDataModel, WithoutAnAudioDeviceTheBarStaysInactive)
{
    PianoBar bar (false);
    bar.model.setShown (true);
    EXPECT_FALSE (bar.model.isActive());
    // Even when inactive, showing is announced once and saved as PB_Shown in the settings.
    EXPECT_EQ (bar.notices.shown, 1);
    EXPECT_TRUE ((bool) bar.settings[IDs::PB_Shown]);
}

TEST (PianoBarDataModel, ARecordingIsCutToTenSecondsAndOneWithoutAudioIsNotAdded)
{
    const auto longWav = makeWav (11.0), emptyWav = makeWav (0.0);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // 11 s of audio. The sound keeps 441000 frames (10 s at 44100 Hz), while its buffer holds
    // 441004, four past that length. Release comes from the entry's 0.08, and sustain is 1.
    const PianoBarDataModel::SampleEntry entry { "long", longWav.getData(), (int) longWav.getSize(), 60, 0, 127, 0.0f, 0.08f };
    const auto sound = PianoBarDataModel::readSample (entry, formats);
    ASSERT_NE (sound, nullptr);
    EXPECT_EQ (sound->length, 441000);
    EXPECT_EQ (sound->data->getNumSamples(), 441004);
    EXPECT_EQ (sound->params.release, 0.08f);
    EXPECT_EQ (sound->params.sustain, 1.0f);

    PianoBar bar;
    testsupport::LogCapture log;
    // The empty WAV and the bytes "not audio" each log an error and add no sound. The valid entry
    // alone still makes the set active.
    bar.model.loadSoundSet ("test", { { "empty", emptyWav.getData(), (int) emptyWav.getSize(), 60, 0, 127, 0.0f, 0.08f },
                                      { "junk", "not audio", 9, 60, 0, 127, 0.0f, 0.08f }, entry });
    EXPECT_EQ (log.count ("ERROR: Failed to load audio sample: bin_resource"), 2);
    EXPECT_EQ (bar.model.getSynth()->getSynth().getNumSounds(), 1);
    EXPECT_TRUE (bar.model.isActive()) << "the other recordings still make a set";
}

TEST (PianoBarDataModel, PanGainsAreClampedAndMuteSilencesEveryChannel)
{
    PianoBar bar;
    // Before any pan is set, both gains are 1.
    EXPECT_EQ (bar.model.leftGain.load(), 1.0f);
    EXPECT_EQ (bar.model.rightGain.load(), 1.0f);

    // Beyond ±1 (a song file may say anything) the gains stay those of the nearest side.
    struct Case { float pan, left, right; };
    // The centre gives √0.5 ≈ 0.7071 to each side, so the squared gains sum to 1. -1 is all left
    // and 1 all right, while 5 and -7 act as 1 and -1.
    for (auto c : { Case { 0.0f, 0.70710677f, 0.70710677f }, Case { -1.0f, 1.0f, 0.0f }, Case { 1.0f, 0.0f, 1.0f },
                    Case { 5.0f, 0.0f, 1.0f }, Case { -7.0f, 1.0f, 0.0f } })
    {
        bar.model.m_pan = c.pan;
        EXPECT_NEAR (bar.model.leftGain.load(), c.left, 1.0e-6) << c.pan;
        EXPECT_NEAR (bar.model.rightGain.load(), c.right, 1.0e-6) << c.pan;
        EXPECT_GE (bar.model.rightGain.load(), 0.0f);
    }

    bar.model.setShown (true);
    bar.model.m_pan = -1.0f;
    // Hard left, a note on, then one block rendered by the fake device: the left channel carries
    // sound and the right is exactly silent.
    bar.play (60);
    auto out = bar.device()->render (512);
    ASSERT_EQ (out.getNumChannels(), 2);
    EXPECT_GT (out.getMagnitude (0, 0, 512), 0.01f);
    EXPECT_EQ (out.getMagnitude (1, 0, 512), 0.0f);

    // Muting zeros every channel the callback is handed: here three channels filled with 1.0, one
    // more than the device has.
    bar.model.m_mute = true;
    juce::AudioBuffer<float> three (3, 512);
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill (three.getWritePointer (c), 1.0f, 512);
    bar.model.getCallback().audioDeviceIOCallbackWithContext (nullptr, 0, three.getArrayOfWritePointers(), 3, 512, {});
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (three.getMagnitude (c, 0, 512), 0.0f) << c;
}

TEST (PianoBarDataModel, EveryChannelOfAWideDeviceIsWrittenAlsoPastAMissingOne)
{
    // Handed to a callback after the first, the channels are a scratch block full of old data.
    PianoBar bar;
    bar.model.setShown (true);
    bar.play (60);

    for (auto missing : { -1, 5 })
    {
        // All 40 channels are filled with 1e23 as stale data. In the second run, channel 5 is
        // passed as null, and the channels after it must still be written.
        juce::AudioBuffer<float> forty (40, 512);
        std::vector<float*> outputs (forty.getArrayOfWritePointers(), forty.getArrayOfWritePointers() + 40);
        for (auto* channel : outputs)
            juce::FloatVectorOperations::fill (channel, 1.0e23f, 512);
        if (missing >= 0)
            outputs[(size_t) missing] = nullptr;

        bar.model.getCallback().audioDeviceIOCallbackWithContext (nullptr, 0, outputs.data(), 40, 512, {});

        // Channel 0 carries the note and none of the stale value (under 10), and channels 2 to 39
        // are cleared to silence; channel 1 is not checked.
        EXPECT_GT (forty.getMagnitude (0, 0, 512), 0.01f) << missing;
        EXPECT_LT (forty.getMagnitude (0, 0, 512), 10.0f) << missing;
        for (int c = 2; c < 40; ++c)
        {
            if (c == missing)
                continue;
            EXPECT_EQ (forty.getMagnitude (c, 0, 512), 0.0f) << "channel " << c << ", missing " << missing;
        }
    }
}

TEST (PianoBarDataModel, AnExternalControllerKeepsTheSoundWhileHidden)
{
    PianoBar bar;
    bar.model.setShown (true);
    // While shown, the MIDI input is connected. The external controller is on here, which is why
    // hiding keeps the bar active.
    EXPECT_TRUE (bar.model.isMidiInputConnected());

    bar.model.setShown (false);
    EXPECT_TRUE (bar.model.isActive());
    EXPECT_TRUE (bar.model.isMidiInputConnected());

    // Turning the controller off while hidden deactivates the bar at once, and turning it on again
    // reactivates it without showing.
    bar.model.m_useExtController = false;
    EXPECT_FALSE (bar.model.isActive());
    EXPECT_FALSE (bar.model.isMidiInputConnected());

    bar.model.m_useExtController = true;
    EXPECT_TRUE (bar.model.isActive());
    EXPECT_TRUE (bar.model.isMidiInputConnected());

    const auto shownBefore = bar.notices.shown;
    // Hiding a bar that is already hidden sends no shown notice.
    bar.model.setShown (false);
    EXPECT_EQ (bar.notices.shown, shownBefore);
}

TEST (PianoBarDataModel, OnlyNoteGroupsOfKindTwoAreKept)
{
    PianoBar bar;
    // Kind 1 groups are ignored; only kind 2 groups enter the highlight map.
    bar.model.pitchGroupChanged ("voice", 1, true);
    EXPECT_TRUE (bar.model.getHighlightGroups().empty());

    bar.model.pitchGroupChanged ("melody", 2, true);
    // A note and its colour are added directly, then the same group is added again, and the group
    // must still hold its one note.
    bar.model.highlightGroups["melody"].insert (64);
    bar.model.noteColours[64] = 0xff00ff00;
    bar.model.pitchGroupChanged ("melody", 2, true);
    EXPECT_EQ (bar.model.getHighlightGroups().at ("melody").size(), 1u) << "adding again keeps the notes";

    // Removing an unknown group does nothing. Removing melody empties the map and clears note 64's
    // colour to 0.
    bar.model.pitchGroupChanged ("other", 2, false);
    bar.model.pitchGroupChanged ("melody", 2, false);
    EXPECT_TRUE (bar.model.getHighlightGroups().empty());
    EXPECT_EQ (bar.model.noteColours[64], 0u);

    // The pitch viewer's reset clears the keys, the groups and their colours.
    bar.model.pitchGroupChanged ("melody", 2, true);
    bar.model.noteColours[70] = 0xff0000ff;
    bar.model.getKeyboardState().noteOn (1, 70, 1.0f);
    // Called through the PitchDataModel::Listener base, the reset also releases note 70 on the
    // keyboard state.
    static_cast<PitchDataModel::Listener&> (bar.model).pitchViewerReset();
    EXPECT_TRUE (bar.model.getHighlightGroups().empty());
    EXPECT_EQ (bar.model.noteColours[70], 0u);
    EXPECT_FALSE (bar.model.getKeyboardState().isNoteOn (1, 70));
}

TEST (PianoBarDataModel, IncomingNotesLightTheKeysAndSoundThroughTheDevice)
{
    PianoBar bar;
    bar.model.setShown (true);
    bar.device()->render (512);

    auto on = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100);
    // handleIncomingMidiMessage must light key 64 on the keyboard state at once, before any audio
    // block runs.
    on.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    bar.model.getSynth()->getMidiInputCallback().handleIncomingMidiMessage (nullptr, on);
    EXPECT_TRUE (bar.model.getKeyboardState().isNoteOn (1, 64));

    // The note lands where it arrived within the block; the next block plays it whole.
    bar.device()->render (512);
    // The second block after the note arrived must carry sound on channel 0.
    const auto& out = bar.device()->render (512);
    EXPECT_GT (out.getMagnitude (0, 0, 512), 0.01f);

    // Keys played on the screen reach the sampler too.
    bar.model.getKeyboardState().noteOff (1, 64, 0.0f);
    // Key 64 is released and 72 pressed on the keyboard state directly. One rendered block later,
    // exactly one voice on channel 1 plays 72.
    bar.model.getKeyboardState().noteOn (1, 72, 0.8f);
    bar.device()->render (512);
    const auto& synth = bar.model.getSynth()->getSynth();
    auto sounding = 0;
    for (int v = 0; v < synth.getNumVoices(); ++v)
        sounding += synth.getVoice (v)->isPlayingChannel (1) && synth.getVoice (v)->getCurrentlyPlayingNote() == 72 ? 1 : 0;
    EXPECT_EQ (sounding, 1);
}

namespace
{
/** The notes the bar sends, as they pass the keyboard: "+60" on, "-60" off. */
struct NoteLog : juce::MidiKeyboardState::Listener
{
    // Listens from construction to destruction. Each test declares it after its bar, so it stops
    // listening before the keyboard state goes away.
    explicit NoteLog (juce::MidiKeyboardState& s) : state (s) { state.addListener (this); }
    ~NoteLog() override { state.removeListener (this); }

    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity) override
    {
        notes.add ("+" + juce::String (note));
        // Converts the 0..1 velocity back to MIDI's 0..127, rounded: 0.8 × 127 = 101.6 becomes
        // 102.
        velocities.add (juce::roundToInt (velocity * 127.0f));
    }
    void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override { notes.add ("-" + juce::String (note)); }

    juce::String take()
    {
        // Returns the notes since the last take, separated by spaces, and starts a new list;
        // velocities are kept across takes.
        auto text = notes.joinIntoString (" ");
        notes.clear();
        return text;
    }

    juce::MidiKeyboardState& state;
    juce::StringArray notes;
    juce::Array<int> velocities;
};

struct Lane : PianoBarDataModel::ChordLane
{
    // A fake chord lane read from the markers vector, with its contiguity and transposition set by
    // each test.
    int getNumChordMarkers() const override { return (int) markers.size(); }
    float getChordMarkerStart (int i) const override { return markers[(size_t) i].first; }
    juce::String getChordMarkerLabel (int i) const override { return markers[(size_t) i].second; }
    bool isContiguous() const override { return contiguous; }
    int getTransposition() const override { return transposition; }

    std::vector<std::pair<float, juce::String>> markers;
    bool contiguous = true;
    int transposition = 0;
};
} // namespace

TEST (PianoBarDataModel, ChordLabelsSoundAndEachReleasesThePreviousWithItsOwnTransposition)
{
    PianoBar bar;
    NoteLog log (bar.model.getKeyboardState());

    bar.model.parseChordSymbol ("C:maj", 0, true);
    // Before setShown the bar is inactive, so nothing is started or released.
    EXPECT_EQ (log.take(), "") << "an inactive bar does nothing, not even release";

    bar.model.setShown (true);
    bar.model.parseChordSymbol ("C:maj", 0, true);
    // C:maj with no transposition: a bass 48 at velocity 81, then 60, 64 and 67 at 102.
    EXPECT_EQ (log.take(), "+48 +60 +64 +67");
    EXPECT_EQ (log.velocities, juce::Array<int> ({ 81, 102, 102, 102 }));

    bar.model.parseChordSymbol ("E:min", 12, true);
    // The new chord first releases all four notes of the old one, then starts its own.
    EXPECT_EQ (log.take(), "-48 -60 -64 -67 +52 +64 +67 +71");

    // "N", "%" and the empty label each release the held chord and start nothing.
    for (auto label : { "N", "%", "" })
    {
        bar.model.parseChordSymbol ("C:maj", 0, true);
        log.take();
        bar.model.parseChordSymbol (label, 0, true);
        EXPECT_EQ (log.take(), "-48 -60 -64 -67") << label;
    }

    bar.model.parseChordSymbol ("B:maj", 120, true);
    EXPECT_EQ (log.take(), "+39 +51 +55 +58") << "notes beyond 127 keep their low seven bits";
}

TEST (PianoBarDataModel, ThePlayheadPlaysEachChordOfTheLaneOnce)
{
    PianoBar bar;
    NoteLog log (bar.model.getKeyboardState());
    Lane lane;
    lane.markers = { { 0.0f, "C:maj" }, { 2.0f, "G:maj" } };
    bar.model.SetChordLane (&lane);

    // 0.5 and 1.9 fall within the first marker, which plays once. 2.0 starts the second marker, so
    // C is released before G sounds, and 2.5 repeats nothing.
    for (auto time : { 0.5, 1.9, 2.0, 2.5 })
        bar.model.showChordAt (time);
    EXPECT_EQ (log.take(), "+48 +60 +64 +67 -48 -60 -64 -67 +43 +55 +59 +62");

    // Markers with gaps: the last one started at or before the time.
    Lane sparse;
    // A second bar, so that the first one's held chord does not affect this log.
    sparse.contiguous = false;
    sparse.markers = { { 1.0f, "D:maj" }, { 3.0f, "A:min" } };
    PianoBar other;
    NoteLog otherLog (other.model.getKeyboardState());
    other.model.SetChordLane (&sparse);
    other.model.showChordAt (0.5);
    EXPECT_EQ (otherLog.take(), "") << "before the first chord nothing plays";
    EXPECT_EQ (other.model.getChordMarkerIndex(), -1);
    other.model.showChordAt (3.5);
    EXPECT_EQ (otherLog.take(), "+45 +57 +60 +64");
}

TEST (PianoBarDataModel, StoppingAndRetuningReleaseTheChordWhileActive)
{
    PianoBar bar;
    NoteLog log (bar.model.getKeyboardState());
    // All tuning starts at zero, so setting semitones to 2 below is a change.
    bar.dsp.SetTuning (0, 0, 0);
    bar.model.setShown (true);

    using State = TransportModel::PlayState;
    // Each of these states releases a chord that was played while Playing.
    for (auto state : { State::Stopped, State::NoSource, State::NoDevice })
    {
        bar.transport.playState = State::Playing;
        bar.model.parseChordSymbol ("C:maj", 0, true);
        log.take();
        bar.transport.playState = state;
        EXPECT_EQ (log.take(), "-48 -60 -64 -67") << static_cast<int> (state);
    }

    bar.model.parseChordSymbol ("C:maj", 0, true);
    log.take();
    bar.transport.playState = State::Playing;
    // A change in cents keeps the chord; a change in semitones releases it.
    bar.dsp.tuning_cents = 20;
    EXPECT_EQ (log.take(), "");
    bar.dsp.tuning_semitones = 2;
    EXPECT_EQ (log.take(), "-48 -60 -64 -67");

    bar.model.parseChordSymbol ("C:maj", 0, true);
    // With the controller off and the bar hidden, the bar is inactive, so stopping releases
    // nothing even though a chord was started.
    bar.model.m_useExtController = false;
    bar.model.setShown (false);
    log.take();
    bar.transport.playState = State::Stopped;
    EXPECT_EQ (log.take(), "") << "inactive: nothing is released";
}
