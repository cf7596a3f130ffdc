/*
 * Tests the song-information model on the app instance. Loading an audio path reads the file's
 * ID3v2 title and cover into a track record, makes a thumbnail and a palette image, and sets cover
 * colours on the look-and-feel. Listeners are told once for each change of path. Further tests
 * cover reuse of records cached by the playlists model for files other than playlists, titles and
 * artists taken from the song's own metadata, and the free functions that derive a palette and
 * washed waveform colours from a picture. Each test writes its tagged WAV files with TagLib into a
 * fresh output folder.
 */
#include "models/SongInfoDataModel.h"

#include "models/ImagePalette.h"
#include "support/ScopedApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/wavfile.h>

namespace
{
// Counts songInfoChanged calls, to check that each load notifies once.
struct CountingListener : SongInfoDataModel::Listener
{
    void songInfoChanged (SongInfoDataModel&) override { ++count; }
    int count = 0;
};

/** An opaque picture of one colour with rectangles of others painted on it. */
juce::Image picture (juce::Colour fill, std::initializer_list<std::pair<juce::Rectangle<int>, juce::Colour>> blocks,
                     int width = 40, int height = 40)
{
    // The image starts cleared and is then filled with `fill`, so every pixel has the alpha of the
    // fill colour.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (fill);
    for (const auto& [area, colour] : blocks)
    {
        g.setColour (colour);
        g.fillRect (area);
    }
    return image;
}

juce::File writeTaggedWav (const juce::File& file, const juce::String& title, const juce::Image& cover)
{
    // Writes the audio first; the ID3v2 tag is then added to this file in place.
    testsupport::writeSineWav (file, 440.0, 0.2);

    juce::MemoryOutputStream png;
    // The cover is embedded as PNG bytes, and the frame's MIME type below says so.
    juce::PNGImageFormat().writeImageToStream (cover, png);

    TagLib::RIFF::WAV::File wav (file.getFullPathName().toRawUTF8());
    auto* tag = wav.ID3v2Tag();
    tag->setTitle (title.toRawUTF8());
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
    frame->setMimeType ("image/png");
    frame->setPicture (TagLib::ByteVector ((const char*) png.getData(), (unsigned int) png.getDataSize()));
    tag->addFrame (frame);
    // The tag is in the file only after save, before the model reads it.
    wav.save();
    return file;
}

/** The application's song-information model, with a listener and a sentinel in the cover colours. */
class SongInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.addListener (&listener);
        // An orange sentinel, so a test can tell whether the cover colours were recomputed.
        app.app->m_lookAndFeel.m_coverColours = { juce::Colours::orange };
        folder = testsupport::freshOutputFolder ("songinfo");
    }

    void TearDown() override { model.removeListener (&listener); }

    testsupport::ScopedApp app;
    SongInfoDataModel& model = app.app->m_songInfoModel;
    CountingListener listener;
    juce::File folder;
};
} // namespace

TEST_F (SongInfo, ANewAudioFileBringsItsTagsCoverAndThumbnails)
{
    // The red cover measures 200 by 100, and the thumbnail and palette sizes below are checked
    // against it.
    const auto file = writeTaggedWav (folder.getChildFile ("song.wav"), "Tagged Title", picture (juce::Colours::red, {}, 200, 100));

    model.onAudioFilenameChanged (file.getFullPathName());

    ASSERT_NE (model.m_trackInfo, nullptr);
    EXPECT_EQ (model.m_trackInfo->tags.title, "Tagged Title");
    EXPECT_EQ (model.m_trackInfo->thumbnail.getBounds(), juce::Rectangle<int> (0, 0, 204, 102));
    EXPECT_EQ (model.m_trackInfo->paletteImage.getBounds(), juce::Rectangle<int> (0, 0, 202, 100));
    EXPECT_EQ (model.m_trackInfo->colours[0], juce::Colours::red);
    EXPECT_EQ (app.app->m_lookAndFeel.m_coverColours.size(), 1u); // red, lightened as a dark colour
    // The load sends one notification.
    EXPECT_EQ (listener.count, 1);
}

TEST_F (SongInfo, TheSameFileChangesNothingButOtherCaseIsAnotherFile)
{
    const auto file = writeTaggedWav (folder.getChildFile ("song.wav"), "T", picture (juce::Colours::red, {}));
    model.onAudioFilenameChanged (file.getFullPathName());
    const auto record = model.m_trackInfo;

    model.onAudioFilenameChanged (file.getFullPathName());
    EXPECT_EQ (listener.count, 1);
    // Loading the same path again sends no notification and keeps the very same record.
    EXPECT_EQ (model.m_trackInfo, record);

    model.onAudioFilenameChanged (folder.getChildFile ("SONG.wav").getFullPathName()); // no such file on Linux
    EXPECT_EQ (listener.count, 2);
    // The missing file yields no record, but the change of path is still announced.
    EXPECT_EQ (model.m_trackInfo, nullptr);
}

TEST_F (SongInfo, AFolderEmptiesTheRecordWithoutRecomputingColours)
{
    // A folder path clears the record and notifies, and the orange sentinel shows the colours were
    // left as they were.
    model.onAudioFilenameChanged (folder.getFullPathName());

    EXPECT_EQ (model.m_trackInfo, nullptr);
    EXPECT_EQ (listener.count, 1);
    EXPECT_EQ (app.app->m_lookAndFeel.m_coverColours, std::vector<juce::Colour> { juce::Colours::orange });
}

TEST_F (SongInfo, ThePlaylistsCacheIsSharedExceptForPlaylistFiles)
{
    auto& playlists = app.app->m_playlistsModel;
    const auto wav = writeTaggedWav (folder.getChildFile ("cached.wav"), "From file", picture (juce::Colours::red, {}));
    const auto playlist = folder.getChildFile ("list.qvpl");
    playlist.replaceWithText ("x");

    // Both the WAV and the playlist are cached with the title "From cache".
    for (const auto& f : { wav, playlist })
    {
        auto cached = std::make_shared<MusicTrackInfo>();
        cached->path = f.getFullPathName();
        cached->tagsValid = true;
        cached->tags.title = "From cache";
        playlists.storeSongInfo (cached);
    }

    model.onAudioFilenameChanged (wav.getFullPathName());
    // For the WAV, the model takes the playlists model's cached record itself: the pointers are
    // equal.
    EXPECT_EQ (model.m_trackInfo, playlists.findSongInfo (wav.getFullPathName()));

    model.onAudioFilenameChanged (playlist.getFullPathName());
    // For the playlist file, the cache is bypassed and a new record with an empty title is made.
    EXPECT_NE (model.m_trackInfo, playlists.findSongInfo (playlist.getFullPathName()));
    EXPECT_EQ (model.m_trackInfo->tags.title, "");
}

TEST_F (SongInfo, TheSongsOwnNameBecomesTheTitleUnlessItIsTheFileName)
{
    const auto file = writeTaggedWav (folder.getChildFile ("song.wav"), "Tag Title", picture (juce::Colours::red, {}));
    CountingListener document;
    // songName and the second field both hold "My Song", and that document counts the
    // notifications it receives.
    SongInfoDataModel::SongMetadata song { "My Song", "My Song", "", "The Artist", &document };
    model.m_currentSongMetadata = [&song] { return std::optional<SongInfoDataModel::SongMetadata> (song); };

    model.onAudioFilenameChanged (file.getFullPathName());
    // While the two names match, the tag's title is kept; the artist comes from the song's
    // metadata.
    EXPECT_EQ (model.m_trackInfo->tags.title, "Tag Title");
    EXPECT_EQ (model.m_trackInfo->tags.artist, "The Artist");
    EXPECT_EQ (document.count, 1);

    song.songName = "Renamed";
    // The empty path in between makes the next load count as a new path, so it is not skipped as
    // the same file.
    model.onAudioFilenameChanged ({});
    model.onAudioFilenameChanged (file.getFullPathName());
    EXPECT_EQ (model.m_trackInfo->tags.title, "Renamed");
}

TEST (CoverPalette, ColoursForPicturesWithoutAndWithContrast)
{
    const auto white = juce::Colours::white, black = juce::Colours::black;
    // Red at alpha 0x7f, which is 127, so no pixel reaches the threshold of the comment below.
    const auto translucent = juce::Colour (0x7f000000u | 0x00ff0000u);

    // No pixel of alpha 128 or more: a black background with white text.
    const auto none = getImagePalette (picture (translucent, {}));
    using Palette = std::array<juce::Colour, 5>;
    // Background first, then four text colours; the last two are the fallbacks at alpha 0x99.
    EXPECT_EQ (none, (Palette { black, white, white, white.withAlpha ((juce::uint8) 0x99), white.withAlpha ((juce::uint8) 0x99) }));

    // One dark colour on white: the rest falls back to black and the primary colour.
    const auto navy = juce::Colour (0, 0, 139);
    // A single navy 20 by 20 square on a white 40 by 40 picture.
    const auto one = getImagePalette (picture (white, { { { 10, 10, 20, 20 }, navy } }));
    EXPECT_EQ (one, (Palette { white, navy, black, navy.withAlpha ((juce::uint8) 0x99), black.withAlpha ((juce::uint8) 0x99) }));

    // Four distinct dark colours: four opaque text colours.
    const auto green = juce::Colour (0, 100, 0);
    // Four full-height stripes eight pixels wide at x 8 to 40, with white left in x 0 to 8.
    const auto four = getImagePalette (picture (white, { { { 8, 0, 8, 40 }, juce::Colours::red }, { { 16, 0, 8, 40 }, juce::Colours::blue },
                                                          { { 24, 0, 8, 40 }, green }, { { 32, 0, 8, 40 }, black } }));
    // The order of the text colours is not fixed, so each stripe colour is only checked for
    // presence.
    const std::vector<juce::Colour> text (four.begin() + 1, four.end());
    for (auto c : { juce::Colours::red, juce::Colours::blue, green, black })
        EXPECT_NE (std::find (text.begin(), text.end(), c), text.end()) << c.toString();
}

TEST (CoverPalette, TheBackgroundIsTheFirstEdgeColourThatIsNotNearWhite)
{
    // Dark red covers the left edge from rows 30 to 40, and yellow fills x 3 to 40. The first edge
    // colour that is not near white is therefore dark red.
    const auto edged = picture (juce::Colours::white, { { { 0, 30, 3, 10 }, juce::Colours::darkred }, { { 3, 0, 37, 40 }, juce::Colours::yellow } });
    EXPECT_EQ (getImagePalette (edged)[0], juce::Colours::darkred);

    // Without the dark block the edges are white and yellow, and the background is white.
    const auto whiteEdge = picture (juce::Colours::white, { { { 3, 0, 37, 40 }, juce::Colours::yellow } });
    EXPECT_EQ (getImagePalette (whiteEdge)[0], juce::Colours::white);
}

TEST_F (SongInfo, WaveformColoursFollowTheCoverOnlyInModesTwoAndThree)
{
    auto info = std::make_shared<MusicTrackInfo>();
    info->paletteImage = picture (juce::Colour (128, 128, 128), {}, 10, 10);
    auto& lookAndFeel = app.app->m_lookAndFeel;
    lookAndFeel.m_waveformColours = { juce::Colours::orange };

    // At the default mode, marked as mode 1 below, only the cover colours follow the picture's
    // grey.
    model.ComputeCoverColours (info);
    EXPECT_EQ (lookAndFeel.m_coverColours, std::vector<juce::Colour> { juce::Colour (128, 128, 128) });
    EXPECT_EQ (lookAndFeel.m_waveformColours, std::vector<juce::Colour> { juce::Colours::orange }); // mode 1

    // A grey gains brightness (x 1.5, about 192) and, in mode 3, a white wash: 255 + (((c - 255) * 153) >> 8).
    for (auto [mode, expected] : { std::pair { 2, 192 }, std::pair { 3, 217 } })
    {
        lookAndFeel.m_waveformColourMode = mode;
        model.ComputeCoverColours (info);
        ASSERT_EQ (lookAndFeel.m_waveformColours.size(), 1u);
        // A tolerance of 1 allows for rounding in the brightness step.
        EXPECT_NEAR (lookAndFeel.m_waveformColours[0].getRed(), expected, 1) << mode;
    }

    struct Case { juce::uint8 in, out; };
    // Trace for 0: (0 - 255) * 153 = -39015, which the right shift by 8 floors to -153, and 255 -
    // 153 = 102. For 100 the result is 255 - 93 = 162, and 255 stays 255.
    for (auto c : { Case { 0, 102 }, Case { 100, 162 }, Case { 255, 255 } })
        EXPECT_EQ (washWithWhite (juce::Colour (c.in, c.in, c.in)).getRed(), c.out) << (int) c.in;
}
