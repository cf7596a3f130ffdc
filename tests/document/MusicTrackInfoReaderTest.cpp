/*
 * Exercises a reader that answers track-info requests from a time-slice thread. Each request
 * carries a path, a mode and a callback. The reader fills a MusicTrackInfo off the message thread
 * and broadcasts a change, and the message thread then collects the finished results with
 * takeResults and runs their callbacks. The first test drives the slices by hand to check order
 * and dropping, then checks that requests arriving after the reader went idle are still answered.
 * The other tests use a running thread and a Collector to check cover scaling and caching, where
 * each file kind keeps its cover, and the fallbacks to names for untagged, bundled and unreadable
 * paths.
 */
#include "document/MusicTrackInfoReader.h"

#include "audio/AudioTestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>

namespace
{
/** A PNG picture of the size, in two colours. */
TagLib::ByteVector makePng (int width, int height)
{
    // The last constructor argument clears the image first. The left third is painted orange over
    // dark blue, and for this picture the cover test expects colours other than the defaults.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::darkblue);
    g.setColour (juce::Colours::orange);
    g.fillRect (0, 0, width / 3, height);

    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    // The PNG bytes are copied out of the stream into a TagLib vector, whose size the cover test
    // compares with coverData.
    return { static_cast<const char*> (out.getData()), (unsigned int) out.getDataSize() };
}

TagLib::ID3v2::AttachedPictureFrame* makePictureFrame (const TagLib::ByteVector& picture)
{
    // Returned as a raw pointer because TagLib's addFrame takes ownership of the frame, so callers
    // hand it straight to a tag.
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
    frame->setMimeType ("image/png");
    frame->setPicture (picture);
    return frame;
}

/** A WAV with title, artist, album and an ID3v2 picture. */
juce::File writeTaggedWav (const juce::File& file, const char* album, const TagLib::ByteVector& picture)
{
    audiotest::writeToneWav (file, 44100, 44100.0, 2, 16);
    // The tone is written first and then reopened with TagLib, so the ID3v2 tag is added to a
    // valid WAV; save writes it back to the same path.
    TagLib::RIFF::WAV::File wav (file.getFullPathName().toRawUTF8());
    auto* tag = wav.ID3v2Tag();
    tag->setTitle ("Song");
    tag->setArtist ("Artist");
    tag->setAlbum (album);
    tag->addFrame (makePictureFrame (picture));
    wav.save();
    return file;
}

/** Answers the reader's requests as the playlists model does, on the message thread. */
struct Collector : juce::ChangeListener
{
    // Registers on construction and unregisters on destruction, so a Collector must die before its
    // reader; each test declares it after the reader, which gives that order.
    explicit Collector (MusicTrackInfoReader& r) : reader (r) { reader.addChangeListener (this); }
    ~Collector() override { reader.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        // Each change message drains every finished result and runs its callback on the thread
        // that pumps messages.
        for (auto& result : reader.takeResults())
            result.callback (result.info);
    }

    std::shared_ptr<MusicTrackInfo> readOne (const juce::String& path, int mode = 2)
    {
        std::shared_ptr<MusicTrackInfo> info;
        // info is captured by reference, and readOne does not return until the pump loop ends, so
        // the callback writes into this frame's variable.
        reader.addRequest (path, mode, [&info] (auto i) { info = i; });
        testsupport::pumpMessagesUntil ([&] { return info != nullptr; });
        // Null comes back when no answer was collected by the time the pump stops; the tests
        // assert non-null.
        return info;
    }

    MusicTrackInfoReader& reader;
};

struct ReaderThread
{
    // The thread starts at once, and stopThread waits up to 2000 ms on destruction. Declared
    // before the reader in each test, it outlives the reader that posts work to it.
    ReaderThread() { thread.startThread(); }
    ~ReaderThread() { thread.stopThread (2000); }
    juce::TimeSliceThread thread { "tslice" };
};
} // namespace

TEST (MusicTrackInfoReader, AnswersEachRequestOnceInOrderAndDropsThePendingOnes)
{
    const auto folder = testsupport::freshOutputFolder ("TrackInfoQueue");
    juce::TimeSliceThread idle ("tslice"); // not started: the test takes the slices itself
    std::vector<juce::String> answered;
    {
        MusicTrackInfoReader reader (idle);
        for (auto name : { "a", "b", "c" })
            reader.addRequest (folder.getChildFile (name).getFullPathName(), 2, [&answered] (auto info) { answered.push_back (info->path); });

        // One request is handled per slice: 0 after a and after b, 500 after c, then -1 once the
        // queue is empty. No callback runs until takeResults below.
        EXPECT_EQ (reader.useTimeSlice(), 0);
        EXPECT_EQ (reader.useTimeSlice(), 0);
        EXPECT_EQ (reader.useTimeSlice(), 500);
        EXPECT_EQ (reader.useTimeSlice(), -1);

        // takeResults hands over all three at once, in request order, and empties the queue, which
        // the second call confirms.
        auto results = reader.takeResults();
        ASSERT_EQ (results.size(), 3u);
        for (auto& result : results)
            result.callback (result.info);
        EXPECT_TRUE (reader.takeResults().empty());
        EXPECT_EQ (answered, (std::vector<juce::String> { folder.getChildFile ("a").getFullPathName(),
                                                          folder.getChildFile ("b").getFullPathName(),
                                                          folder.getChildFile ("c").getFullPathName() }));

        // A missing file is answered with nothing read.
        EXPECT_EQ (results[0].info->status, MusicTrackInfo::ok);
        EXPECT_TRUE (results[0].info->tags.title.isEmpty());

        // This request is never sliced. The reader goes out of scope with it pending, and after 50
        // ms of messages the list still has three entries, so a pending request is dropped without
        // its callback.
        reader.addRequest ("/nowhere", 2, [&answered] (auto) { answered.push_back ("late"); });
    }
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (answered.size(), 3u);

    // On a running thread, requests that arrive after the reader went idle are still answered.
    ReaderThread running;
    MusicTrackInfoReader reader (running.thread);
    Collector collector (reader);
    // Each round waits for its answer before the next request, so every request arrives after the
    // reader has emptied its queue.
    for (int round = 0; round < 3; ++round)
        ASSERT_NE (collector.readOne ("/nowhere/" + juce::String (round)), nullptr) << round;
}

TEST (MusicTrackInfoReader, ScalesCoversOnceAndShowsThemFromTheCache)
{
    const auto folder = testsupport::freshOutputFolder ("TrackInfoCovers");
    const auto picture = makePng (600, 400);
    const auto first = writeTaggedWav (folder.getChildFile ("one.wav"), "Album", picture);
    const auto second = writeTaggedWav (folder.getChildFile ("two.wav"), "Album", picture);

    ReaderThread running;
    MusicTrackInfoReader reader (running.thread);
    Collector collector (reader);

    // Mode 2 by default gives tags and images. The 600 by 400 picture is kept whole as the cover,
    // the thumbnail is 150 by 100 (a quarter per side) and the palette image is 148 by 98.
    const auto a = collector.readOne (first.getFullPathName());
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->status, MusicTrackInfo::ok);
    EXPECT_TRUE (a->imagesLoaded);
    EXPECT_EQ (a->tags.title, "Song");
    // With no album artist written, the artist tag is expected to show up as albumArtist.
    EXPECT_EQ (a->tags.albumArtist, "Artist");
    EXPECT_EQ (a->tags.coverData.size(), (size_t) picture.size());
    EXPECT_EQ (a->cover.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (a->thumbnail.getBounds(), juce::Rectangle<int> (0, 0, 150, 100));
    EXPECT_EQ (a->paletteImage.getBounds(), juce::Rectangle<int> (0, 0, 148, 98));
    EXPECT_NE (a->colours, MusicTrackInfoReader::getDefaultColours());

    // The same album's picture is decoded and scaled once.
    const auto b = collector.readOne (second.getFullPathName());
    // juce::Image equality compares the shared pixel data, so this checks that both files, with
    // the same album and picture, got one decoded image.
    EXPECT_TRUE (b->cover == a->cover);
    EXPECT_TRUE (b->thumbnail == a->thumbnail);

    // Tags only: no images.
    const auto tagsOnly = collector.readOne (first.getFullPathName(), 1);
    // Mode 1 reads the same file again without images, even though its cover is already cached.
    EXPECT_FALSE (tagsOnly->imagesLoaded);
    EXPECT_FALSE (tagsOnly->cover.isValid());
}

TEST (MusicTrackInfoReader, FindsCoversWhereEachFileKindKeepsThem)
{
    const auto folder = testsupport::freshOutputFolder ("TrackInfoKinds");
    const auto picture = makePng (60, 40);

    // An MP3 with no ID3v2 picture but an APE cover item: file name, zero byte, picture.
    const auto mp3 = audiotest::writeToneMp3 (folder.getChildFile ("ape.mp3"), 1.0, 44100.0, 1);
    {
        // Opened in its own block so that TagLib writes and closes the file before the reader
        // opens it below.
        TagLib::MPEG::File file (mp3.getFullPathName().toRawUTF8());
        ASSERT_TRUE (file.isValid());
        auto* ape = file.APETag (true);
        ape->setTitle ("Ape");
        // ByteVector ("cover.png", 10) takes the nine letters plus the string's terminating zero.
        // The final true marks the item as binary.
        ape->setItem ("COVER ART (FRONT)", TagLib::APE::Item ("COVER ART (FRONT)", TagLib::ByteVector ("cover.png", 10) + picture, true));
        // Saving with only the APE flag writes the APE tag. The expected coverData is the PNG
        // alone, without the name and zero byte.
        ASSERT_TRUE (file.save (TagLib::MPEG::File::APE));
    }

    // A FLAC without pictures of its own but with an ID3v2 picture.
    const auto flac = folder.getChildFile ("id3.flac");
    {
        // 4410 silent frames at 44100 Hz, a tenth of a second, written through JUCE so that TagLib
        // has a valid FLAC stream to tag.
        juce::AudioBuffer<float> buffer (1, 4410);
        buffer.clear();
        juce::FlacAudioFormat format;
        // The writer takes ownership of the file stream; leaving the block destroys both and
        // finishes the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (flac), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    {
        TagLib::FLAC::File file (flac.getFullPathName().toRawUTF8());
        ASSERT_TRUE (file.isValid());
        auto* id3 = file.ID3v2Tag (true);
        id3->setTitle ("Id3");
        id3->addFrame (makePictureFrame (picture));
        ASSERT_TRUE (file.save());
    }

    // For each file, readAudioFileTags must report success and return the cover byte for byte.
    for (const auto& file : { mp3, flac })
    {
        MusicTrackTags tags;
        ASSERT_TRUE (MusicTrackInfoReader::readAudioFileTags (file.getFullPathName(), tags)) << file.getFileName();
        EXPECT_EQ (tags.coverData, std::vector<uint8_t> (picture.begin(), picture.end())) << file.getFileName();
    }

    // An APE item without the zero byte holds no picture.
    TagLib::APE::Tag ape;
    ape.setItem ("COVER ART (FRONT)", TagLib::APE::Item ("COVER ART (FRONT)", TagLib::ByteVector ("no zero here"), true));
    std::vector<uint8_t> bytes;
    // readApeCoverArt is called directly on a tag built in memory, with no file behind it.
    EXPECT_FALSE (MusicTrackInfoReader::readApeCoverArt (&ape, bytes));
}

TEST (MusicTrackInfoReader, FallsBackOnNamesForUntaggedFoldersAndUnreadableFiles)
{
    const auto folder = testsupport::freshOutputFolder ("TrackInfoNames");
    // Without tags, the title is the file name without its extension, year reads as "0" and
    // trackNumber as 0. With no cover, the colours stay the defaults.
    const auto plain = audiotest::writeToneWav (folder.getChildFile ("Plain Song.wav"), 4410, 44100.0, 2, 16);
    // A folder ending in .qvsong with song.song and audio.wav inside. Its info keeps the folder
    // path, while tags.path points to the audio file inside.
    const auto bundle = folder.getChildFile ("My Song.qvsong");
    bundle.createDirectory();
    bundle.getChildFile ("song.song").replaceWithText ("<SongData/>");
    // 88200 frames at 44100 Hz, expected back as a durationSeconds of 2.0.
    audiotest::writeToneWav (bundle.getChildFile ("audio.wav"), 44100 * 2, 44100.0, 2, 16);
    // Text under an unknown extension cannot be opened as audio, yet it still gets a title from
    // its name, with status cannotOpen.
    const auto unreadable = folder.getChildFile ("notes.xyz");
    unreadable.replaceWithText ("not audio");

    ReaderThread running;
    MusicTrackInfoReader reader (running.thread);
    Collector collector (reader);

    const auto untagged = collector.readOne (plain.getFullPathName());
    EXPECT_EQ (untagged->status, MusicTrackInfo::ok);
    EXPECT_EQ (untagged->tags.title, "Plain Song");
    EXPECT_EQ (untagged->tags.year, "0");
    EXPECT_EQ (untagged->tags.trackNumber, 0u);
    EXPECT_EQ (untagged->tags.numChannels, 2);
    EXPECT_EQ (untagged->colours, MusicTrackInfoReader::getDefaultColours());
    EXPECT_EQ (untagged->colours[1], juce::Colours::black.withAlpha ((juce::uint8) 0xcc));

    const auto song = collector.readOne (bundle.getFullPathName());
    EXPECT_EQ (song->path, bundle.getFullPathName());
    EXPECT_EQ (song->tags.title, "My Song");
    EXPECT_EQ (song->tags.path, bundle.getChildFile ("audio.wav").getFullPathName());
    EXPECT_EQ (song->tags.durationSeconds, 2.0f);

    const auto bad = collector.readOne (unreadable.getFullPathName());
    EXPECT_EQ (bad->status, MusicTrackInfo::cannotOpen);
    EXPECT_EQ (bad->tags.title, "notes");
}
