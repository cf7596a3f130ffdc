/*
 * Tests how the device manager turns the song and metronome output masks into packed output
 * indices, loads them from settings and applies them to a device. The indices count positions
 * among all outputs that either mask uses, from the lowest bit up. The last test checks which
 * quality option a writer starts with for a file extension.
 */
#include "audio/QvAudioDeviceManager.h"

#include "audio/AudioAppFixture.h"
#include "models/Identifiers.h"

#include <gtest/gtest.h>

TEST (QvAudioDeviceManager, PacksTheRoutedChannelsInChannelOrder)
{
    // For song 0b1100 and metronome 0b0001, the union has bits 0, 2 and 3. The metronome is
    // therefore packed index 0, and the song takes 1 and 2.
    struct Case { int song, metronome; std::vector<int> songIndices, metronomeIndices; };
    for (const auto& c : { Case { 0b0011, 0b0000, { 0, 1 }, {} },
                           Case { 0b0101, 0b0010, { 0, 2 }, { 1 } },
                           Case { 0b1100, 0b0001, { 1, 2 }, { 0 } } })
    {
        QvAudioDeviceManager manager;
        manager.mainOutputChannels = c.song;
        manager.metronomeOutputChannels = c.metronome;
        manager.UpdateOutputIndices();

        EXPECT_EQ (manager.getMainOutputIndices(), c.songIndices) << c.song << "/" << c.metronome;
        EXPECT_EQ (manager.getMetronomeOutputIndices(), c.metronomeIndices) << c.song << "/" << c.metronome;
    }
}

TEST (QvAudioDeviceManager, LoadsTheSongMaskAndKeepsTheMetronomeOnTheSongChannels)
{
    audiotest::AudioApp fixture ("LoadRouting");
    auto& settings = fixture.app->m_settings->m_audioSettings;
    auto& manager = fixture.getDeviceManager();

    // With nothing stored, the song takes the first two outputs, mask 3.
    manager.LoadOutputChannelRouting();
    EXPECT_EQ (manager.mainOutputChannels, juce::BigInteger (3)) << "the default";

    settings.setProperty (IDs::mainOutChannels, "5", nullptr);
    settings.setProperty (IDs::metroOutChannels, "c", nullptr);
    manager.LoadOutputChannelRouting();

    // Song mask 5 uses outputs 0 and 2. With the metronome empty, they are the only outputs, so
    // they pack to indices 0 and 1.
    EXPECT_EQ (manager.mainOutputChannels, juce::BigInteger (5));
    EXPECT_TRUE (manager.metronomeOutputChannels.isZero());
    EXPECT_EQ (manager.getMainOutputIndices(), (std::vector<int> { 0, 1 }));
    EXPECT_TRUE (manager.getMetronomeOutputIndices().empty());
}

TEST (QvAudioDeviceManager, AppliesTheRoutingToTheDeviceAndSavesItWithSharedChannelsGivenToTheSong)
{
    audiotest::AudioApp fixture ("SetRouting");
    auto& manager = fixture.getDeviceManager();
    // An empty error string means the device opened.
    ASSERT_EQ (fixture.getEngine().InitialiseAudioDevice (nullptr, {}), "");

    // Output 1 is in both masks. The song keeps it, and the metronome is left with output 2 alone.
    manager.mainOutputChannels = 0b0011;
    manager.metronomeOutputChannels = 0b0110;
    manager.SetOutputChannelRouting (false);

    EXPECT_EQ (manager.metronomeOutputChannels, juce::BigInteger (0b0100));
    EXPECT_EQ (manager.getMainOutputIndices(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (manager.getMetronomeOutputIndices(), (std::vector<int> { 2 }));

    ASSERT_NE (fixture.getDevice(), nullptr);
    // The device opens the union of both masks, outputs 0 to 2.
    EXPECT_EQ (fixture.getDevice()->getActiveOutputChannels(), juce::BigInteger (0b0111));

    const auto& settings = fixture.app->m_settings->m_audioSettings;
    // Both masks are saved as the string form of their values.
    EXPECT_EQ (settings[IDs::mainOutChannels].toString(), "3");
    EXPECT_EQ (settings[IDs::metroOutChannels].toString(), "4");
}

TEST (QvAudioDeviceManager, WritersStartWithTheQualityOfTheirFormat)
{
    // Matching ignores case and a single leading dot. A doubled dot, an empty string and other
    // formats fall back to index 0.
    struct Case { const char* extension; int index; };
    for (const auto& c : { Case { ".FLAC", 5 }, Case { "flac", 5 }, Case { "wav", 0 }, Case { ".mp3", 0 },
                           Case { ".Ogg", 9 }, Case { "..flac", 0 }, Case { "", 0 } })
        EXPECT_EQ (getDefaultQualityOptionIndex (c.extension), c.index) << c.extension;
}
