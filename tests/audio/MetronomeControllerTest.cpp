#include "audio/DspCommunicator.h"
#include "audio/DspProcessor.h"
#include "audio/MetronomeAudioSource.h"
#include "audio/MetronomeController.h"
#include "models/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
struct Rig
{
    Rig()
    {
        signatures.SetBeatsDataModel (&beats);
        beats.SetTimeSignatureDataModel (&signatures);
        metronome.LoadSettings (settings);
        metronome.SetModels (&transport, &beats, &signatures);
        controller = std::make_unique<MetronomeController> (source, metronome, dsp, beats, signatures, commands);
    }

    juce::ValueTree settings { "AppSettings" };
    TransportModel transport;
    TimeSignatureDataModel signatures;
    BeatsDataModel beats;
    DspDataModel dsp;
    MetronomeDataModel metronome;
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
    for (auto c : { Case { -1.0, 1.0f, 0.0f }, Case { 0.0, 0.70710677f, 0.70710677f }, Case { 1.0, 0.0f, 1.0f },
                    Case { 7.0, 0.0f, 1.0f }, Case { -3.0, 1.0f, 0.0f } })
    {
        const auto [left, right] = MetronomeController::panGains (c.pan);
        EXPECT_FLOAT_EQ (left, c.left) << c.pan;
        EXPECT_FLOAT_EQ (right, c.right) << c.pan;
    }

    Rig rig;
    rig.metronome.m_pan = -1.0;
    EXPECT_EQ (rig.source.getGainRight(), 0.0f);

    for (auto [volume, expected] : { std::pair { 3.0f, 2.0f }, std::pair { -1.0f, 0.0f }, std::pair { 0.5f, 0.5f } })
    {
        rig.metronome.m_volume = volume;
        EXPECT_EQ (rig.source.getVolume(), expected) << volume;
    }

    // Slots 1 to 3 choose the bar, beat and subdivision clicks; the others are ignored.
    rig.metronome.setBeatSound (1, 9);
    rig.metronome.setBeatSound (3, 11);
    rig.metronome.setBeatSound (0, 13);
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
    EXPECT_FLOAT_EQ (rig.source.getTempo(), 60.0f);
    EXPECT_EQ (rig.source.getBeatsPerBar(), 4);

    rig.transport.playState = TransportModel::PlayState::Playing;
    EXPECT_TRUE (rig.source.isActive());
    EXPECT_FALSE (rig.source.isFreeRunning()) << "playing follows the song's bars";

    rig.transport.playState = TransportModel::PlayState::Stopped;
    EXPECT_FALSE (rig.source.isActive());
}
