/*
 * Checks StemsDataModel inside a full test application. Each test builds a MultiMixer of silent,
 * named stereo tracks, hands it to setStemTracks or a song tree, and checks the per-stem ValueTree
 * properties, the values pushed into the mixer and the listener events. Settings follow a stem by
 * name when the mixer object changes, but stay with the position when the same mixer's tracks are
 * renamed. A solo is kept as mutes on the other stems, ordering comes from the waveform label set,
 * and stem displays are rebuilt only after playback stops.
 */
#include "stems/StemsDataModel.h"

#include "audio/MultiMixer.h"
#include "audio/ProgressableMemoryAudioSource.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each track is a cleared 2-channel buffer of numSamples frames at 44100 Hz, marked fully loaded
// and named in list order.
std::shared_ptr<MultiMixer> mixerOf (std::initializer_list<const char*> names, int numSamples = 2048)
{
    std::vector<MultiMixer::TrackSource> sources;
    for (size_t i = 0; i < names.size(); ++i)
    {
        ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("stem", 44100.0, 2, numSamples));
        buffer->audio.clear();
        buffer->numSamplesLoaded = numSamples;
        sources.push_back (std::make_shared<ProgressableMemoryAudioSource> (buffer, 44100.0));
    }

    auto mixer = std::make_shared<MultiMixer> (44100.0);
    mixer->setTracks (sources, std::vector<int> (names.size(), 2));
    int i = 0;
    for (auto* name : names)
        mixer->setTrackName (i++, name);
    return mixer;
}

// Logs each listener call as text, so tests can compare the exact order of notifications.
struct Recorder : StemsDataModel::Listener
{
    void onStemNameChanged (int i, const juce::String& name, const juce::String& display) override
    {
        events.add ("name " + juce::String (i) + " " + name + "/" + display);
    }
    void onStemMuteChanged (int i, bool muted) override { events.add ("mute " + juce::String (i) + (muted ? " on" : " off")); }
    void onStemSoloChanged (int i, bool soloed) override { events.add ("solo " + juce::String (i) + (soloed ? " on" : " off")); }
    void onStemOrderChanged() override { events.add ("order"); }

    juce::StringArray events;
};

class StemsDataModelTest : public ::testing::Test
{
protected:
    // The recorder is registered for the fixture's lifetime and removed in the destructor body,
    // which runs before members such as the scoped app are destroyed.
    StemsDataModelTest() { stems().addListener (&recorder); }
    ~StemsDataModelTest() override { stems().removeListener (&recorder); }

    StemsDataModel& stems() { return scoped.app->m_stemsModel; }
    juce::ValueTree track (int i) { return stems().getStemTrack (i); }

    std::vector<int> orders()
    {
        std::vector<int> result;
        for (int i = 0; i < stems().m_numStems; ++i)
            result.push_back (track (i)[IDs::StemOrder]);
        return result;
    }

    std::vector<bool> mutes()
    {
        std::vector<bool> result;
        for (int i = 0; i < stems().m_numStems; ++i)
            result.push_back (track (i)[IDs::StemMute]);
        return result;
    }

    // Replaces the app's waveform label set with one grey label per name, in the given order;
    // updateStemOrder and activation use this list for ordering.
    void useLabels (std::initializer_list<const char*> names)
    {
        juce::ValueTree scheme (IDs::WaveformLabelSet);
        for (auto* name : names)
            scheme.appendChild (juce::ValueTree (IDs::Label, { { IDs::name, name }, { IDs::color, "ff808080" } }), nullptr);
        scoped.app->m_labelSets.m_waveformSet = std::make_shared<MarkerLabelSet> (scheme);
    }

    testsupport::ScopedApp scoped;
    Recorder recorder;
};
} // namespace

TEST_F (StemsDataModelTest, ANewMixerKeepsEveryStemsSettingsByNameAndPushesTheMixIntoTheMixer)
{
    stems().setStemTracks (mixerOf ({ "Drums", "Bass" }), true);
    auto drums = track (0);
    drums.setProperty (IDs::StemVolume, 0.5, nullptr);
    drums.setProperty (IDs::StemPan, -0.3, nullptr);
    drums.setProperty (IDs::StemMute, true, nullptr);
    drums.setProperty (IDs::StemDisplayName, "Kit", nullptr);
    drums.setProperty (IDs::StemHeightScale, 2.0, nullptr);
    // The right-side order is the one setting not carried to the new mixer: the moved stem reads
    // -1 afterwards.
    drums.setProperty (IDs::StemRightOrder, 4, nullptr);

    const auto mixer = mixerOf ({ "Vocals", "Drums" });
    // A different mixer object, so settings are matched by name: Drums moves from index 0 to 1 and
    // Vocals starts with defaults.
    stems().setStemTracks (mixer, true);

    ASSERT_EQ (stems().m_numStems, 2);
    EXPECT_EQ (stems().m_mixer, mixer);
    EXPECT_TRUE (stems().m_stemsSaved);
    const auto moved = track (1);
    EXPECT_EQ (moved[IDs::StemName].toString(), "Drums");
    EXPECT_FLOAT_EQ ((float) moved[IDs::StemVolume], 0.5f);
    EXPECT_FLOAT_EQ ((float) moved[IDs::StemPan], -0.3f);
    EXPECT_TRUE ((bool) moved[IDs::StemMute]);
    EXPECT_EQ (moved[IDs::StemDisplayName].toString(), "Kit");
    EXPECT_DOUBLE_EQ ((double) moved[IDs::StemHeightScale], 2.0);
    EXPECT_EQ ((int) moved[IDs::StemRightOrder], -1);
    EXPECT_EQ (track (0)[IDs::StemDisplayName].toString(), "Vocals");
    EXPECT_FALSE ((bool) track (0)[IDs::StemMute]);

    // Drums' gain, pan and mute are pushed to the new mixer at its new index 1, while the new stem
    // gets unity gain.
    EXPECT_FLOAT_EQ (mixer->getTrackGain (1), 0.5f);
    EXPECT_FLOAT_EQ (mixer->getTrackPan (1), -0.3f);
    EXPECT_TRUE (mixer->isTrackMuted (1));
    EXPECT_FALSE (mixer->isTrackMuted (0));
    EXPECT_FLOAT_EQ (mixer->getTrackGain (0), 1.0f);
}

TEST_F (StemsDataModelTest, TheSameMixerRenamesItsTracksByPositionAndDisplayNamesFollowTheirNames)
{
    const auto mixer = mixerOf ({ "Drums", "Bass" });
    stems().setStemTracks (mixer, true);
    stems().setStemDisplayName (0, "Kit");
    track (0).setProperty (IDs::StemVolume, 0.25, nullptr);
    recorder.events.clear();

    mixer->setTrackName (0, "Bass");
    mixer->setTrackName (1, "Drums");
    // Reusing the same mixer keeps settings by position and only renames. A display name travels
    // with its stem name, so Kit ends up on index 1.
    stems().setStemTracks (mixer, true);

    EXPECT_EQ (track (0)[IDs::StemName].toString(), "Bass");
    EXPECT_EQ (track (0)[IDs::StemDisplayName].toString(), "Bass");
    EXPECT_EQ (track (1)[IDs::StemName].toString(), "Drums");
    EXPECT_EQ (track (1)[IDs::StemDisplayName].toString(), "Kit");
    EXPECT_FLOAT_EQ ((float) track (0)[IDs::StemVolume], 0.25f) << "settings stay with the position";
    // Each rename emits two events: one with the new name and the display name still at that
    // position, then one with the display name it takes.
    EXPECT_EQ (recorder.events, juce::StringArray ({ "name 0 Bass/Kit", "name 0 Bass/Bass", "name 1 Drums/Bass", "name 1 Drums/Kit" }));
}

TEST_F (StemsDataModelTest, ASoloMutesTheOthersAndAnyMuteEndsIt)
{
    const auto mixer = mixerOf ({ "Drums", "Bass", "Vocals" });
    stems().setStemTracks (mixer, true);
    recorder.events.clear();

    // The soloed stem is unmuted and every other stem muted; the solo event comes first, then each
    // mute in index order.
    stems().setSoloTrack (2);
    EXPECT_EQ (stems().m_soloTrack, 2);
    EXPECT_EQ (mutes(), (std::vector<bool> { true, true, false }));
    EXPECT_TRUE (mixer->isTrackMuted (0));
    EXPECT_EQ (recorder.events, juce::StringArray ({ "solo 2 on", "mute 0 on", "mute 1 on", "mute 2 off" }));

    recorder.events.clear();
    stems().setSoloTrack (2);
    EXPECT_TRUE (recorder.events.isEmpty()) << "a repeated solo does nothing";

    // Unmuting a stem ends the solo but leaves the other mutes as the solo set them, so stem 1
    // stays muted.
    stems().setStemMute (0, false, true);
    EXPECT_EQ (stems().m_soloTrack, -1);
    EXPECT_EQ (mutes(), (std::vector<bool> { false, true, false }));
    EXPECT_EQ (recorder.events, juce::StringArray ({ "solo 2 off", "mute 0 off" }));

    recorder.events.clear();
    stems().setSoloTrack (-1);
    // 3 and -2 are out of range for three stems and are ignored without an event.
    stems().setSoloTrack (3);
    stems().setSoloTrack (-2);
    EXPECT_TRUE (recorder.events.isEmpty()) << "no solo to end, and indices out of range";
}

TEST_F (StemsDataModelTest, ASoloFollowsItsStemThroughARebuild)
{
    stems().setStemTracks (mixerOf ({ "Drums", "Bass", "Vocals" }), true);
    stems().setSoloTrack (2);

    // Vocals, soloed at index 2, is found at index 0 in the new mixer, and the added Piano is
    // muted like every other non-solo stem.
    stems().setStemTracks (mixerOf ({ "Vocals", "Drums", "Bass", "Piano" }), true);

    EXPECT_EQ (stems().m_soloTrack, 0);
    EXPECT_EQ (mutes(), (std::vector<bool> { false, true, true, true }));
    EXPECT_TRUE (stems().m_mixer->isTrackMuted (3));
}

TEST_F (StemsDataModelTest, StemsAreOrderedByTheLabelSchemeWithUnmatchedOnesLast)
{
    useLabels ({ "Drums", "Bass", "Vocals" });
    stems().setStemTracks (mixerOf ({ "a", "b", "c", "d", "e" }), true);
    for (auto [i, display] : { std::pair { 0, "Vocals" }, { 1, "Other" }, { 2, "Drums" }, { 3, "Bass" }, { 4, "Keys" } })
        stems().setStemDisplayName (i, display);
    recorder.events.clear();

    // With labels Drums, Bass, Vocals, the stems showing those names (indices 2, 3, 0) get orders
    // 0, 1, 2. The unmatched Other and Keys follow in index order as 3 and 4, all reported in one
    // order event.
    stems().updateStemOrder();

    EXPECT_EQ (orders(), (std::vector<int> { 2, 3, 0, 1, 4 }));
    EXPECT_EQ (recorder.events, juce::StringArray ({ "order" }));
}

TEST_F (StemsDataModelTest, ActivationKeepsOnlyOrdersThatAreAPermutationAndRestoresASolo)
{
    useLabels ({ "Drums", "Bass", "Vocals" });

    // The song's stems are Other, Drums, Bass and Vocals. When stored orders are rejected, the
    // label scheme gives Drums 0, Bass 1, Vocals 2 and Other 3, that is {3, 0, 1, 2}.
    struct Case { std::vector<int> orders, rightOrders; std::vector<bool> mutes; std::vector<int> expectedOrders; int solo; };
    // A solo comes back only where exactly one stem is unmuted, as index 2 in the first case.
    // Duplicate orders or duplicate right orders both lead to rebuilt orders.
    for (const auto& c : { Case { { 0, 0, 1, 2 }, {}, { true, true, false, true }, { 3, 0, 1, 2 }, 2 },
                           Case { { 3, 0, 2, 1 }, {}, { false, false, false, false }, { 3, 0, 2, 1 }, -1 },
                           Case { { 0, 0, 3, 5 }, {}, { true, true, true, true }, { 3, 0, 1, 2 }, -1 }, // 1·1·4·6 = 4!
                           Case { { 3, 0, 2, 1 }, { -1, 4, -1, 5 }, { false, true, true, false }, { 3, 0, 2, 1 }, -1 },
                           Case { { 3, 0, 2, 1 }, { -1, 4, -1, 4 }, {}, { 3, 0, 1, 2 }, -1 } })
    {
        juce::ValueTree song (IDs::Stems);
        song.setProperty (IDs::StemsEnabled, true, nullptr);
        const char* names[] = { "Other", "Drums", "Bass", "Vocals" };
        for (int i = 0; i < 4; ++i)
        {
            juce::ValueTree child (IDs::StemTrack);
            child.setProperty (IDs::StemName, names[i], nullptr);
            child.setProperty (IDs::StemOrder, c.orders[(size_t) i], nullptr);
            if (! c.rightOrders.empty())
                child.setProperty (IDs::StemRightOrder, c.rightOrders[(size_t) i], nullptr);
            child.setProperty (IDs::StemMute, ! c.mutes.empty() && c.mutes[(size_t) i], nullptr);
            song.appendChild (child, nullptr);
        }

        stems().activateFromSongTree (song);

        const auto label = juce::String (c.orders[0]) + juce::String (c.orders[1]) + juce::String (c.orders[2]) + juce::String (c.orders[3]);
        EXPECT_EQ (stems().m_numStems, 4);
        EXPECT_EQ (orders(), c.expectedOrders) << label;
        EXPECT_EQ (stems().m_soloTrack, c.solo) << label;
        // A stem with no stored display name shows its stem name.
        EXPECT_EQ (track (1)[IDs::StemDisplayName].toString(), "Drums");
        EXPECT_TRUE (stems().m_stemsEnabled.get());
        EXPECT_TRUE (stems().m_stemsAvailable);
    }
}

TEST_F (StemsDataModelTest, TheStemDisplaysAreRebuiltOnceAfterPlaybackStops)
{
    auto& audio = scoped.app->m_audioModel;
    // Setting the mixer on the audio model also hands it to the stems model and builds a first
    // display.
    audio.SetStemsMixer (mixerOf ({ "Drums", "Bass" }, 40000));
    ASSERT_EQ (stems().m_mixer, audio.stemsMixer);
    const auto first = audio.stemsDisplay;
    ASSERT_NE (first, nullptr);

    auto& transport = scoped.app->m_transportModel;
    // Playing with a refresh pending: the refresh is armed but must wait.
    transport.playState = TransportModel::PlayState::Playing;
    stems().m_thumbnailRefreshPending = true;
    stems().refreshStemDisplaysWhenStopped();

    EXPECT_TRUE (stems().isDeferredRefreshArmed());
    // 600 ms of message pumping gives the deferred check time to run while the transport still
    // reports playing.
    testsupport::pumpMessagesFor (600);
    EXPECT_EQ (audio.stemsDisplay, first) << "nothing is rebuilt while playing";
    EXPECT_TRUE (stems().m_thumbnailRefreshPending);

    transport.playState = TransportModel::PlayState::Stopped;
    // Once stopped, the rebuild happens within 2 s and clears both the pending flag and the armed
    // state.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return audio.stemsDisplay != first; }, 2000));
    const auto rebuilt = audio.stemsDisplay;
    EXPECT_FALSE (stems().m_thumbnailRefreshPending);
    EXPECT_FALSE (stems().isDeferredRefreshArmed());
    // Four channels: two stereo stems of two channels each.
    EXPECT_EQ (rebuilt->getData().numChannels, 4);

    // Another 600 ms shows the armed refresh does not fire a second time.
    testsupport::pumpMessagesFor (600);
    EXPECT_EQ (audio.stemsDisplay, rebuilt) << "one rebuild only";
}
