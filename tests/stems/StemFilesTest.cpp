/*
 * Tests how the stems data model finds, loads, enables and drops a song's stem files, and how the
 * multi-mixer takes a track out and puts it back. The fixture points the stem cache and song
 * folders into a fresh output folder and registers a listener that logs every notification as a
 * short string. It also offers helpers that set stem names from a song tree and open a song whose
 * stems would sit in the cache under its path. Loading runs asynchronously, so tests pump messages
 * until the model's loading flag or track loader clears. They then compare the logged strings to
 * check which events were sent and in what order.
 */
#include "stems/StemsDataModel.h"

#include "audio/AudioAppFixture.h"
#include "audio/DspCommunicator.h"
#include "audio/DspProcessor.h"
#include "models/Identifiers.h"
#include "stems/AudioFilesInFolder.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::LogCapture;

// Silent stereo audio of numSamples frames at 44.1 kHz, all marked loaded so the song counts as
// fully read.
std::shared_ptr<ProgressableMemoryAudioSource> songSource (int numSamples = 44100)
{
    ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("song", 44100.0, 2, numSamples));
    buffer->audio.clear();
    buffer->numSamplesLoaded = numSamples;
    return std::make_shared<ProgressableMemoryAudioSource> (buffer, 44100.0);
}

struct Events : StemsDataModel::Listener
{
    // Each entry encodes event and arguments as digits, e.g. "available 10" is available with
    // enabled false, and "solo 10" is track 1 no longer soloed.
    void onStemsLoadStateChanged (int state) override { list.add ("load " + juce::String (state)); }
    void onStemsLoaded (std::shared_ptr<MultiMixer>) override { list.add ("loaded"); }
    void onStemsAvailabilityChanged (bool available, bool enabled) override
    {
        list.add ("available " + juce::String ((int) available) + juce::String ((int) enabled));
    }
    void onStemIgnoreChanged (int i, bool ignored) override { list.add ("ignore " + juce::String (i) + juce::String ((int) ignored)); }
    void onStemSoloChanged (int i, bool soloed) override { list.add ("solo " + juce::String (i) + juce::String ((int) soloed)); }

    juce::StringArray list;
};

class StemFilesTest : public ::testing::Test
{
protected:
    // Runs after every member is built, so cache and songs already hold their paths when written
    // to the settings.
    StemFilesTest()
    {
        auto& settings = app.app->m_settings->m_appSettings;
        settings.setProperty (IDs::StemCacheDir, cache.getFullPathName(), nullptr);
        settings.setProperty (IDs::SongDir, songs.getFullPathName(), nullptr);
        stems().addListener (&events);
    }

    // Removes the listener in the destructor body, before events and the other members are
    // destroyed.
    ~StemFilesTest() override { stems().removeListener (&events); }

    StemsDataModel& stems() { return app.app->m_stemsModel; }
    AudioDataModel& audio() { return app.app->m_audioModel; }

    /** The song's stems as a document would bring them, by name. */
    void useStemNames (std::initializer_list<const char*> names)
    {
        // Names become StemTrack children in the order given, so a name's position is the track
        // index used by getStemTrack and the ignore calls.
        juce::ValueTree song (IDs::Stems);
        for (auto* name : names)
            song.appendChild (juce::ValueTree (IDs::StemTrack, { { IDs::StemName, name } }), nullptr);
        stems().activateFromSongTree (song);
    }

    /** An ordinary song "Music/Song.wav" playing from memory; its stems live in the cache's
        folder named after the audio file. */
    juce::File openSong (std::shared_ptr<ProgressableMemoryAudioSource> source = songSource())
    {
        // The returned folder is where the tests expect the model to look for this song's stems;
        // it is not created here, and tests make it when they need files in it.
        audio().SetAudioSource (root.getChildFile ("Music/Song.wav").getFullPathName(), source, false, AudioFileLoader::Finished);
        return cache.getChildFile ("Music/Song");
    }

    static juce::File tone (const juce::File& file, int channels = 2)
    {
        // A quarter-second 440 Hz tone at 44.1 kHz with the given channel count.
        return testsupport::writeSineWav (file, 440.0, 0.25, 44100.0, channels);
    }

    audiotest::AudioApp app { "StemFiles" };
    juce::File root { testsupport::freshOutputFolder ("StemFiles") };
    juce::File cache { root.getChildFile ("Cache") };
    juce::File songs { root.getChildFile ("Songs") };
    Events events;
};
} // namespace

TEST_F (StemFilesTest, ExtensionsFollowTheSettingAndBigFoldersStillYieldTheirStems)
{
    auto& settings = app.app->m_settings->m_appSettings;
    // A leading dot in the setting is optional, and an empty setting falls back to ".flac".
    for (auto [format, extension] : { std::pair { "ogg", ".ogg" }, { ".wav", ".wav" }, { "", ".flac" }, { "mp3", ".mp3" } })
    {
        settings.setProperty (IDs::StemAudioFormat, format, nullptr);
        EXPECT_EQ (StemsDataModel::getStemFileExtension(), extension) << format;
    }

    const auto folder = root.getChildFile ("Many");
    folder.createDirectory();
    // Twenty takes plus Drums.wav make 21 audio files, which findAudioFilesInFolder rejects as a
    // stem set, while findStemFiles still picks out the one file named after a stem.
    for (int i = 0; i < 20; ++i)
        folder.getChildFile ("Take " + juce::String (i) + ".wav").create();
    folder.getChildFile ("Drums.wav").create();
    folder.getChildFile ("notes.txt").create();

    useStemNames ({ "Drums" });
    EXPECT_TRUE (findAudioFilesInFolder (folder).empty()) << "21 audio files are no set of stems";
    EXPECT_EQ (stems().findStemFiles (folder.getFullPathName().toStdString()), std::vector<juce::File> { folder.getChildFile ("Drums.wav") });
    EXPECT_FALSE (isStemsFolder (folder));
    // A folder counts as a stems folder by its ".STEMS" suffix in any case; "Many" does not.
    EXPECT_TRUE (isStemsFolder (root.getChildFile ("Tune.STEMS")));
}

TEST_F (StemFilesTest, StemFilesMatchNamesExactlyWhileLoadFlagsIgnoreCase)
{
    const auto folder = root.getChildFile ("Set");
    folder.createDirectory();
    std::vector<juce::File> files;
    // "bass.FLAC" differs from the stem name "Bass" only in case.
    for (auto* name : { "Drums.flac", "bass.FLAC", "Vocals.ogg" })
    {
        files.push_back (folder.getChildFile (name));
        files.back().create();
    }

    useStemNames ({ "Drums", "Bass", "Vocals" });
    // findStemFiles needs the exact name, so bass.FLAC is left out.
    EXPECT_EQ (stems().findStemFiles (folder.getFullPathName().toStdString()), (std::vector<juce::File> { files[0], files[2] }));
    // makeLoadFlags matches names ignoring case, so all three load until a track is marked
    // ignored.
    EXPECT_EQ (stems().makeLoadFlags (files), (std::vector<bool> { true, true, true }));

    stems().getStemTrack (1).setProperty (IDs::StemIgnore, true, nullptr);
    EXPECT_EQ (stems().makeLoadFlags (files), (std::vector<bool> { true, false, true }));
    // A file that matches no stem name is not loaded.
    EXPECT_EQ (stems().makeLoadFlags ({ folder.getChildFile ("Piano.wav") }), std::vector<bool> { false });
}

TEST_F (StemFilesTest, CacheFoldersMirrorTheSongsPlaceAndNeedASong)
{
    struct Case { juce::File song; juce::File expected; };
    const auto outside = root.getChildFile ("Live: 2020");
    // The song's folder under songs is kept, and a ".qvsong" bundle or a ".song" file becomes a
    // ".stems" folder; a song outside songs gets its parent's name, made legal for the file
    // system, as its folder under the cache.
    for (const auto& c : { Case { songs.getChildFile ("Rock/Tune.qvsong/Tune"), cache.getChildFile ("Rock/Tune.stems") },
                           Case { songs.getChildFile ("Tune.qvsong/Tune"), cache.getChildFile ("Tune.stems") },
                           Case { songs.getChildFile ("Jazz/Old Song.song"), cache.getChildFile ("Jazz/Old Song.stems") },
                           Case { outside.getChildFile ("Tune.qvsong/Tune"),
                                  cache.getChildFile (juce::File::createLegalFileName ("Live: 2020")).getChildFile ("Tune.stems") } })
    {
        const auto path = c.song.getFullPathName();
        EXPECT_EQ (juce::File (StemsDataModel::getStemCacheFolder (false, &path)), c.expected) << path;
    }

    // Without a song (none open, or shutting down) there is no folder: never the cache root.
    const juce::String none;
    // An empty song path and a null one both give an empty string.
    EXPECT_EQ (StemsDataModel::getStemCacheFolder (false, &none), "");
    EXPECT_EQ (StemsDataModel::getStemCacheFolder (false, nullptr), "");
    EXPECT_EQ (StemsDataModel::getStemFolder (false), "");
}

TEST_F (StemFilesTest, AvailabilityFollowsTheSongsSourcesAndItsStemFiles)
{
    useStemNames ({ "Drums", "Bass" });
    const auto stemFolder = openSong();
    events.list.clear();

    // Called twice to check that repeated calls with no stem files send no event at all.
    stems().LoadGeneratedStems (false, false, false);
    stems().LoadGeneratedStems (false, false, false);
    EXPECT_TRUE (events.list.isEmpty()) << "no stem files: unavailable and off, as before";

    stemFolder.createDirectory();
    tone (stemFolder.getChildFile ("Drums.wav"));
    // With one stem file on disk the stems become available but stay off, and the second call
    // sends no second event.
    stems().LoadGeneratedStems (false, false, false);
    stems().LoadGeneratedStems (false, false, false);
    EXPECT_EQ (events.list, juce::StringArray ({ "available 10" }));
    EXPECT_EQ (stems().countGeneratedStemFiles(), 1);
    EXPECT_TRUE (stems().hasStemFiles());

    // A song made of stems only: never available for switching, always on.
    events.list.clear();
    // The song's own source is a MultiMixer here.
    audio().SetAudioSource ("stems", std::make_shared<MultiMixer> (44100.0), true, AudioFileLoader::Finished);
    EXPECT_FALSE (stems().m_stemsAvailable);
    EXPECT_TRUE (stems().m_stemsEnabled.get());

    // With no audio left, even a request to enable leaves stems unavailable and off.
    audio().Clear();
    stems().LoadGeneratedStems (true, false, false);
    EXPECT_FALSE (stems().m_stemsAvailable);
    EXPECT_FALSE (stems().m_stemsEnabled.get());
}

TEST_F (StemFilesTest, EnablingLoadsTheStemFilesKeepsTheirSettingsAndPlaysThem)
{
    useStemNames ({ "Drums", "Bass" });
    // Set before loading, to check that the loaded mixer takes its gain from the tree.
    stems().getStemTrack (1).setProperty (IDs::StemVolume, 0.5, nullptr);
    const auto stemFolder = openSong();
    stemFolder.createDirectory();
    tone (stemFolder.getChildFile ("Drums.wav"));
    // Bass is mono, so this load mixes channel counts.
    tone (stemFolder.getChildFile ("Bass.wav"), 1);
    events.list.clear();

    // First argument true enables; the load starts at once and finishes through the message loop,
    // hence the pump.
    stems().LoadGeneratedStems (true, false, true);
    EXPECT_TRUE (stems().m_loadingStems);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! stems().m_loadingStems; }, 20000));

    ASSERT_NE (audio().stemsMixer, nullptr);
    EXPECT_EQ (stems().m_mixer, audio().stemsMixer);
    EXPECT_TRUE (stems().m_stemsSaved);
    EXPECT_EQ (stems().m_numStems, 2);
    EXPECT_FLOAT_EQ (audio().stemsMixer->getTrackGain (1), 0.5f) << "the tree kept its settings";
    ASSERT_GE (events.list.size(), 4);
    EXPECT_EQ (events.list[0], "load 0");
    // Everything from the first "load 1" on must be exactly loaded, then available and enabled;
    // events before it are checked only for "load 0" at the start.
    EXPECT_EQ (events.list.joinIntoString (",").fromFirstOccurrenceOf ("load 1", true, false), "load 1,loaded,available 11");
}

TEST_F (StemFilesTest, ALoadThatIsNoLongerWantedNeverInstallsItsStems)
{
    useStemNames ({ "Drums" });
    const auto stemFolder = openSong();
    stemFolder.createDirectory();
    tone (stemFolder.getChildFile ("Drums.wav"));

    // A newer request makes the older one stale.
    stems().LoadGeneratedStems (true, false, true);
    ASSERT_TRUE (stems().m_loadingStems);
    // Bumping the request id makes the running load stale, so its result must be dropped and no
    // mixer installed.
    ++stems().m_loadRequestId;
    testsupport::pumpMessagesFor (1500);
    EXPECT_EQ (audio().stemsMixer, nullptr);

    // Another song opened while the first one's stems load.
    stems().m_loadingStems = false;
    stems().m_stemsEnabled = false;
    stems().LoadGeneratedStems (true, false, true);
    ASSERT_TRUE (stems().m_loadingStems);
    // Opening another song mid-load; the load must still finish, report state 2 and keep its stems
    // out.
    audio().SetAudioSource (root.getChildFile ("Music/Other.wav").getFullPathName(), songSource(), false, AudioFileLoader::Finished);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! stems().m_loadingStems; }, 20000));
    testsupport::pumpMessagesFor (300);
    EXPECT_EQ (audio().stemsMixer, nullptr) << "the first song's stems stay out of the second";
    EXPECT_TRUE (events.list.contains ("load 2"));
}

TEST_F (StemFilesTest, AStemIsTakenOutOfTheMixAndLoadedBackWithItsSettings)
{
    // Links a DSP processor so the commands the model sends can be read from its queue; the Unlink
    // guard clears the link before processor is destroyed.
    DspProcessor processor { app.getEngine() };
    app.app->m_dspCommunicator = std::make_unique<DspCommunicator> (processor);
    struct Unlink { TheApp& a; ~Unlink() { a.m_dspCommunicator = nullptr; } } unlink { *app.app };

    useStemNames ({ "Drums", "Bass", "Vocals" });
    const auto stemFolder = openSong();
    stemFolder.createDirectory();
    for (auto* name : { "Drums.wav", "Bass.wav", "Vocals.wav" })
        tone (stemFolder.getChildFile (name));
    stems().LoadGeneratedStems (true, false, false);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! stems().m_loadingStems; }, 20000));
    const auto mixer = stems().m_mixer;
    ASSERT_NE (mixer, nullptr);
    // Empties the queue so the next pop sees only commands caused by the ignore.
    while (processor.getCommandQueue().pop() != nullptr) {}

    stems().setSoloTrack (1);
    events.list.clear();
    // Ignoring the soloed track first clears its solo and then marks it ignored, removes its
    // source from the mixer and queues a command of category 3.
    stems().loadIgnoredTrackAudioSource (1, true);
    EXPECT_EQ (events.list, juce::StringArray ({ "solo 10", "ignore 11" }));
    EXPECT_EQ (stems().m_soloTrack, -1);
    EXPECT_EQ (mixer->getTrackSource (1), nullptr);
    auto command = processor.getCommandQueue().pop();
    ASSERT_NE (command, nullptr);
    EXPECT_EQ (command->category, 3);

    stems().loadIgnoredTrackAudioSource (0, true);
    events.list.clear();
    // With tracks 0 and 1 out, track 2 is the last left in the mix, so ignoring it is refused.
    stems().loadIgnoredTrackAudioSource (2, true);
    EXPECT_TRUE (events.list.isEmpty()) << "the last stem in the mix stays";
    EXPECT_NE (mixer->getTrackSource (2), nullptr);

    // Back in, with the settings the stem has now.
    auto bass = stems().getStemTrack (1);
    bass.setProperty (IDs::StemVolume, 0.25, nullptr);
    bass.setProperty (IDs::StemPan, 0.5, nullptr);
    bass.setProperty (IDs::StemMute, true, nullptr);
    // Loading back runs through m_trackLoader; the track takes the volume, pan and mute that the
    // tree holds at that moment, into the same mixer.
    stems().loadIgnoredTrackAudioSource (1, false);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return stems().m_trackLoader == nullptr; }, 20000));
    EXPECT_EQ (stems().m_mixer, mixer);
    EXPECT_NE (mixer->getTrackSource (1), nullptr);
    EXPECT_FLOAT_EQ (mixer->getTrackGain (1), 0.25f);
    EXPECT_FLOAT_EQ (mixer->getTrackPan (1), 0.5f);
    EXPECT_TRUE (mixer->isTrackMuted (1));
    EXPECT_FALSE ((bool) bass[IDs::StemIgnore]);
    EXPECT_EQ (events.list, juce::StringArray ({ "ignore 10" }));

    // Without its file the stem stays out.
    stemFolder.getChildFile ("Drums.wav").deleteFile();
    LogCapture log;
    // With its file deleted the stem stays ignored, and the failure is logged under the track's
    // name.
    stems().loadIgnoredTrackAudioSource (0, false);
    EXPECT_TRUE (log.contains ("Unable to find stem file for track 'Drums'"));
    EXPECT_TRUE ((bool) stems().getStemTrack (0)[IDs::StemIgnore]);
}

TEST (MultiMixerTracks, ASourceIsTakenOutAndPutBackWithTheChannelMapFollowing)
{
    auto source = [] (int channels)
    {
        ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("t", 44100.0, channels, 100));
        buffer->audio.clear();
        buffer->numSamplesLoaded = 100;
        return std::make_shared<ProgressableMemoryAudioSource> (buffer, 44100.0);
    };

    MultiMixer mixer (44100.0);
    // Channel counts 2, 1 and 2 give five mixer channels and one channel-map entry each.
    mixer.setTracks ({ source (2), source (1), source (2) }, { 2, 1, 2 });
    mixer.prepareToPlay (256, 44100.0);
    mixer.setNextReadPosition (40);

    // The removed track's one map entry stays with a null supplier, so the map keeps five entries
    // while total channels drop to four, and later entries keep their first channels.
    mixer.removeTrackSource (1);
    EXPECT_EQ (mixer.getTrackSource (1), nullptr);
    EXPECT_EQ (mixer.getTotalChannels(), 4);
    ASSERT_EQ (mixer.getChannelMap().size(), 5u);
    EXPECT_EQ (mixer.getChannelMap()[2].supplier, nullptr);
    EXPECT_EQ (mixer.getChannelMap()[3].firstChannel, 3);

    const auto back = source (2);
    // A stereo source in place of the mono one grows the map to six entries, 2+2+2, and the source
    // is moved to the mixer's read position of 40.
    EXPECT_TRUE (mixer.setTrackSource (1, back, 2));
    EXPECT_EQ (mixer.getTrackSource (1), back);
    EXPECT_EQ (back->getNextReadPosition(), 40) << "it joins the mix where the others are";
    EXPECT_EQ (mixer.getTotalChannels(), 6);
    ASSERT_EQ (mixer.getChannelMap().size(), 6u);
    EXPECT_EQ (mixer.getChannelMap()[2].firstChannel, 2);
    EXPECT_EQ (mixer.getChannelMap()[4].firstChannel, 4);

    // Rejected: an index past the last track, a negative index and a null source.
    EXPECT_FALSE (mixer.setTrackSource (3, source (2), 2));
    EXPECT_FALSE (mixer.setTrackSource (-1, source (2), 2));
    EXPECT_FALSE (mixer.setTrackSource (0, nullptr, 2));
    // Rebuilding from the current tracks gives the same six entries.
    mixer.rebuildChannelMap();
    EXPECT_EQ (mixer.getChannelMap().size(), 6u);
}
