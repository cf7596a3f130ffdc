/*
 * Tests MetronomeDataModel, which is wired to a TransportModel, a BeatsDataModel and a
 * TimeSignatureDataModel and reads and writes an AppSettings tree. Recorder turns each
 * notification into a line of text, so a test can check both which notifications came and in what
 * order by comparing one joined string. Transport changes are made by assigning its fields, and
 * the model responds to them.
 */
#include "document/MetronomeDataModel.h"
#include "models/BeatsDataModel.h"
#include "models/Identifiers.h"
#include "models/TimeSignatureDataModel.h"

#include <gtest/gtest.h>

namespace
{
/** Writes down every notification as a line of text. */
struct Recorder : MetronomeDataModel::Listener
{
    void metronomeRunningChanged (bool enabled, bool freeRunning) override
    {
        // The two digits are enabled and free-running, so "running 10" means enabled but following
        // playback.
        lines.add ("running " + juce::String ((int) enabled) + juce::String ((int) freeRunning));
    }
    void metronomeEnabledChanged (bool enabled) override { lines.add ("enabled " + juce::String ((int) enabled)); }
    void metronomeTimeSignatureChanged (int top, int bottom) override { lines.add ("signature " + juce::String (top) + "/" + juce::String (bottom)); }
    void metronomeTempoChanged (float bpm, float speed) override { lines.add ("tempo " + juce::String (bpm) + " " + juce::String (speed)); }
    void beatSoundChanged (int slot, int sound) override { lines.add ("sound " + juce::String (slot) + " " + juce::String (sound)); }

    juce::StringArray lines;
};

struct Metronome : ::testing::Test
{
    void SetUp() override
    {
        // The beat and signature models are linked to each other before the metronome is wired to
        // them. Its settings are loaded first.
        signatures.SetBeatsDataModel (&beats);
        beats.SetTimeSignatureDataModel (&signatures);
        model.LoadSettings (settings);
        model.SetModels (&transport, &beats, &signatures);
        model.addListener (&recorder);
    }

    // The recorder is destroyed before the model, so it must be removed first.
    void TearDown() override { model.removeListener (&recorder); }

    // The settings tree starts empty, and the tests add or remove properties on it.
    juce::ValueTree settings { "AppSettings" };
    TransportModel transport;
    TimeSignatureDataModel signatures;
    BeatsDataModel beats;
    MetronomeDataModel model;
    Recorder recorder;
};
} // namespace

TEST_F (Metronome, SwitchingOnWhileStoppedRunsFreeInFourFourAndTheSameValueAgainSaysNothing)
{
    model.setEnabled (true);
    // While the transport is stopped, enabling runs the metronome free in 4/4.
    EXPECT_EQ (recorder.lines.joinIntoString (" | "), "enabled 1 | running 11");
    EXPECT_EQ (model.getTimeSigTop(), 4);
    EXPECT_EQ (model.getTimeSigBottom(), 4);

    recorder.lines.clear();
    model.setEnabled (true);
    EXPECT_TRUE (recorder.lines.isEmpty());
}

TEST_F (Metronome, StartingPlaybackSwitchesOnWhenAskedAndStoppingAlwaysSwitchesOff)
{
    model.setAutoOnPlay (true);
    recorder.lines.clear();

    transport.playState = TransportModel::PlayState::Playing;
    EXPECT_TRUE (model.isEnabled());
    // With no beats the tempo reads 0 at speed 1. Enabling starts it free-running, and playback
    // then switches it to following the transport.
    EXPECT_EQ (recorder.lines.joinIntoString (" | "), "tempo 0 1 | enabled 1 | running 11 | running 10");

    recorder.lines.clear();
    transport.playState = TransportModel::PlayState::Stopped;
    EXPECT_FALSE (model.isEnabled());
    EXPECT_EQ (recorder.lines.joinIntoString (" | "), "enabled 0 | running 00 | running 00");
    EXPECT_EQ (model.getLastPlayState(), 2);
}

TEST_F (Metronome, EnabledWrittenIntoTheTreeIsReadButNotAnnounced)
{
    // A value written straight into the tree is read by isEnabled but produces no notification.
    model.GetTree().setProperty (IDs::MetronomeEnabled, true, nullptr);
    EXPECT_TRUE (model.isEnabled());
    EXPECT_TRUE (recorder.lines.isEmpty());
}

TEST_F (Metronome, ThePlayheadSetsTheLocalTempoAndZeroWithoutBeats)
{
    transport.playheadTime = 3.0;
    EXPECT_EQ (model.getBpm(), 0.0f);

    beats.SetAudioLength (10.0);
    beats.SetBeatTimings (std::make_shared<BeatTimings> (BeatTimings { { 0.0f, 0, 1, 0 }, { 2.0f, 1, 1, 0 }, { 4.0f, 2, 1, 0 } }),
                          true, nullptr, true);
    transport.playheadTime = 3.5;
    EXPECT_FLOAT_EQ (model.getBpm(), 120.0f);
}

TEST_F (Metronome, SettingsAreReadClampedAndWrittenBack)
{
    struct Case { const char* text; std::vector<int> sounds; };
    // The beat-sound list always has four slots, and each value is clamped to 0 to 20. Extra
    // entries are dropped, empty or non-numeric fields read as 0, and a newline separates fields
    // like a comma.
    for (const auto& c : { Case { "25,-3", { 20, 0, 0, 0 } }, Case { "4,5,6,7,8,9", { 4, 5, 6, 7 } },
                           Case { "3,,x7\n9", { 3, 0, 0, 9 } }, Case { "", { 0, 0, 0, 0 } } })
        EXPECT_EQ (MetronomeDataModel::parseBeatSounds (c.text), c.sounds) << c.text;

    // Stored subdivisions are clamped to 1 to 8.
    for (auto [stored, read] : { std::pair { 0, 1 }, std::pair { 12, 8 }, std::pair { 3, 3 } })
    {
        settings.setProperty (IDs::MetroSubdivisions, stored, nullptr);
        model.LoadSettings (settings);
        EXPECT_EQ (model.getSubdivisions(), read) << stored;
    }

    settings.removeProperty (IDs::MetroSnds, nullptr);
    model.LoadSettings (settings);
    model.setBeatSound (2, 7);
    // With no stored sounds, the defaults 0, 1, 2, 5 apply. Setting slot 2 writes the whole list
    // with a trailing comma and notifies once.
    EXPECT_EQ (settings[IDs::MetroSnds].toString(), "0,1,7,5,");
    EXPECT_EQ (recorder.lines.joinIntoString (" | "), "sound 2 7");
}

TEST_F (Metronome, ASlotOutsideTheListIsIgnored)
{
    // Slots below 0 or past the fourth change nothing, write nothing and announce nothing.
    for (auto slot : { -1, 4, 1000 })
        model.setBeatSound (slot, 9);

    EXPECT_EQ (model.getBeatSounds(), (std::vector<int> { 0, 1, 2, 5 }));
    EXPECT_FALSE (settings.hasProperty (IDs::MetroSnds));
    EXPECT_TRUE (recorder.lines.isEmpty());
}
