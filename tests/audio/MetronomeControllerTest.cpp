/*
 * Builds the whole metronome chain in Rig: linked beat and time-signature models, metronome
 * settings loaded from a fresh AppSettings tree, a DSP processor fed through DspCommunicator, and
 * a MetronomeController joining the models to a MetronomeAudioSource. Tests change model fields
 * and check that pan, volume, sounds, subdivisions, tempo and run mode reach the source. A final
 * test plays a tone through the processor at half speed and records where the clicks fall.
 */
#include "audio/DspCommunicator.h"
#include "audio/DspProcessor.h"
#include "audio/MetronomeAudioSource.h"
#include "audio/MetronomeController.h"
#include "audio/ToneSource.h"
#include "models/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
struct Rig
{
    Rig()
    {
        // The two models are linked both ways before the settings are loaded and before the
        // controller is built on them.
        signatures.SetBeatsDataModel (&beats);
        beats.SetTimeSignatureDataModel (&signatures);
        metronome.LoadSettings (settings);
        metronome.SetModels (&transport, &beats, &signatures);
        // The controller is made last, once every model and the source exist; as the last member
        // it is also destroyed first, before anything it refers to.
        controller = std::make_unique<MetronomeController> (source, metronome, dsp, beats, signatures, commands);
    }

    juce::ValueTree settings { "AppSettings" };
    TransportModel transport;
    TimeSignatureDataModel signatures;
    BeatsDataModel beats;
    DspDataModel dsp;
    MetronomeDataModel metronome;
    // Declaration order builds the engine, then the processor, then the communicator that sends
    // commands to the processor.
    AudioEngine engine;
    DspProcessor processor { engine };
    DspCommunicator commands { processor };
    MetronomeAudioSource source;
    std::unique_ptr<MetronomeController> controller;
};
} // namespace

TEST (MetronomeController, PanVolumeAndSoundsReachTheSource)
{
    struct Case { double pan; float left, right; };
    // A pan of 0 gives 0.70710677 on each side (1/√2), so the squared gains sum to 1; pans beyond
    // ±1 give the same gains as the nearest end.
    for (auto c : { Case { -1.0, 1.0f, 0.0f }, Case { 0.0, 0.70710677f, 0.70710677f }, Case { 1.0, 0.0f, 1.0f },
                    Case { 7.0, 0.0f, 1.0f }, Case { -3.0, 1.0f, 0.0f } })
    {
        const auto [left, right] = MetronomeController::panGains (c.pan);
        EXPECT_FLOAT_EQ (left, c.left) << c.pan;
        EXPECT_FLOAT_EQ (right, c.right) << c.pan;
    }

    Rig rig;
    // Assigning the model's field is enough for the source's right gain to follow, with no call on
    // the controller.
    rig.metronome.m_pan = -1.0;
    EXPECT_EQ (rig.source.getGainRight(), 0.0f);

    // Volume is clamped into 0 to 2: 3 gives 2 and -1 gives 0.
    for (auto [volume, expected] : { std::pair { 3.0f, 2.0f }, std::pair { -1.0f, 0.0f }, std::pair { 0.5f, 0.5f } })
    {
        rig.metronome.m_volume = volume;
        EXPECT_EQ (rig.source.getVolume(), expected) << volume;
    }

    // Slots 1 to 3 choose the bar, beat and subdivision clicks; the others are ignored.
    rig.metronome.setBeatSound (1, 9);
    rig.metronome.setBeatSound (3, 11);
    rig.metronome.setBeatSound (0, 13);
    // Slots 0 and 4 lie outside 1 to 3, so note 13 reaches no click.
    rig.metronome.setBeatSound (4, 13);
    EXPECT_EQ (rig.source.getBarNote(), 9);
    EXPECT_EQ (rig.source.getBeatNote(), 2) << "as read from the settings' default";
    EXPECT_EQ (rig.source.getSubdivisionNote(), 11);

    rig.metronome.setSubdivisions (3);
    EXPECT_EQ (rig.source.getClicksPerBeat(), 3);
}

TEST (MetronomeController, SwitchingOnWhileStoppedRunsFreeAtTheModelsTempoTimesTheSpeed)
{
    Rig rig;
    rig.dsp.speed = 0.5f;
    rig.metronome.m_bpm = 120.0f;

    rig.metronome.setEnabled (true);
    EXPECT_TRUE (rig.source.isActive());
    EXPECT_TRUE (rig.source.isFreeRunning());
    // 120 BPM at speed 0.5 gives 60.
    EXPECT_FLOAT_EQ (rig.source.getTempo(), 60.0f);
    EXPECT_EQ (rig.source.getBeatsPerBar(), 4);

    rig.transport.playState = TransportModel::PlayState::Playing;
    EXPECT_TRUE (rig.source.isActive());
    EXPECT_FALSE (rig.source.isFreeRunning()) << "playing follows the song's bars";

    rig.transport.playState = TransportModel::PlayState::Stopped;
    // Stopping switches the source off even though the metronome stays enabled.
    EXPECT_FALSE (rig.source.isActive());
}

TEST (MetronomeController, ThePlayingSongClicksOnItsBarsAndBeatsAtHalfSpeed)
{
    Rig rig;
    rig.beats.SetSampleRate (44100.0f);
    rig.beats.SetAudioLength (20.0);
    rig.beats.SetBeatTimings (std::make_shared<BeatTimings> (BeatTimings { { 0.0f, 0, 1, 0 }, { 2.0f, 1, 1, 0 }, { 4.0f, 2, 1, 0 },
                                                                           { 6.0f, 3, 1, 0 } }),
                              true, nullptr, true);

    constexpr int block = 1024;
    rig.processor.SetMetronomeSource (&rig.source);
    rig.processor.prepareToPlay (block, 44100.0);
    DspCommand::Ptr setSource = new DspCommand (DspCommand::setSource);
    setSource->audioSource = std::make_shared<ToneSource> (20 * 44100);
    // The source, the speed of 0.5 and the play state are posted as commands rather than set on
    // the processor directly.
    rig.commands.PostCommand (setSource);
    rig.commands.PostCommand (new DspCommand (DspCommand::setParameter, DspCommand::speed, 0.5f));
    rig.commands.PostCommand (new DspCommand (DspCommand::setParameter, DspCommand::playState, 1.0f));

    rig.metronome.setBeatSound (1, 1);
    rig.metronome.setBeatSound (2, 2);
    rig.metronome.setEnabled (true);
    rig.transport.playState = TransportModel::PlayState::Playing;
    ASSERT_TRUE (rig.source.isActive());
    ASSERT_FALSE (rig.source.isFreeRunning());

    // Bars of two seconds in 4/4 played at half speed: a click every output second, the bar's first
    // with the bar sound.
    std::vector<std::pair<int, int>> clicks;
    juce::AudioBuffer<float> out (2, block);
    // 5 × 44100 / 1024 is 215 whole blocks, or 220160 samples: past the click at 176400 and short
    // of the next one at 220500.
    for (int b = 0; b < 5 * 44100 / block; ++b)
    {
        rig.processor.process (out.getArrayOfWritePointers(), 2, block);
        for (int e = 0; e < rig.source.getNumLastEvents(); ++e)
            clicks.emplace_back (b * block + rig.source.getLastEvent (e).offset, rig.source.getLastEvent (e).note);
    }

    EXPECT_EQ (clicks, (std::vector<std::pair<int, int>> { { 0, 1 }, { 44100, 2 }, { 88200, 2 }, { 132300, 2 }, { 176400, 1 } }));
}
