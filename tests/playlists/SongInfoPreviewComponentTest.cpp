/*
 * Exercises SongInfoPreviewComponent, which turns a selected file-browser entry into a track
 * record held by PlaylistsDataModel and paints that record's texts, cover and colours. The fixture
 * builds a fresh output folder, the app look-and-feel, an audio engine, the model and the preview
 * over the model and engine. Most tests give the model no tag reader, so records are created but
 * their tags stay unread; the repaint test starts a reader thread and waits for real tags. Each
 * test selects entries through selectedFileChanged and then checks the shown record, the detail
 * line, the display colours or snapshots of the painted component.
 */
#include "playlists/SongInfoPreviewComponent.h"

#include "audio/AudioEngine.h"
#include "playlists/PlaylistsDataModel.h"
#include "support/TestSupport.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/SongInfoColours.h"

#include <gtest/gtest.h>

namespace
{
/** A preview over a playlists model without a reader: records are made, never read. */
class SongInfoPreview : public ::testing::Test
{
protected:
    // The preview takes the app's look-and-feel before anything paints, so theme colours such as
    // controlSurfaceColourId come from it; the destructor clears the pointer before the members
    // are torn down.
    SongInfoPreview() { preview.setLookAndFeel (&lookAndFeel); }
    ~SongInfoPreview() override { preview.setLookAndFeel (nullptr); }

    // Creates any missing parent folders, then writes the text, replacing an earlier file at the
    // same path; the default content only keeps the file from being empty.
    juce::File write (const juce::String& relativePath, const juce::String& content = "data")
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    /** The audio path of the record shown, "-" when there is none. */
    juce::String shownPath() const { return preview.getRecord() != nullptr ? preview.getRecord()->path : "-"; }

    juce::File folder = testsupport::freshOutputFolder ("preview");
    AppLookAndFeel lookAndFeel;
    AudioEngine engine;
    juce::TimeSliceThread readerThread { "preview reader" }; // outlives the model's reader
    // Declaration order matters: the preview is built last from references to the model and the
    // engine, so it is destroyed first; the reader thread is declared before the model and so is
    // destroyed after it.
    PlaylistsDataModel playlists;
    SongInfoPreviewComponent preview { playlists, engine };
};

/** Every pixel of the area has the colour. */
bool isPlain (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Walks rows top to bottom and returns at the first pixel that differs; an empty area has no
    // pixels and so counts as plain.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != colour)
                return false;
    return true;
}
} // namespace

TEST_F (SongInfoPreview, ResolvesSongsFromBundlesFoldersDocumentsAndAudioFiles)
{
    // Each folder holds one qualifying file: which of several comes first is the file system's order.
    const auto bundleAudio = write ("Audio/Song.wav");
    // The entry is the .qvsong folder itself, and its Song.song document names the audio by full
    // path; the expected record is that audio file, with the document's songName as its title.
    const auto bundle = write ("Song.qvsong/Song.song", R"(<SongData audioFilename=")" + bundleAudio.getFullPathName()
                                                            + R"(" songName="Bundled"/>)").getParentDirectory();
    // Album holds an audio track, a non-audio image and another audio file in a subfolder; the
    // expected record is 02 Track.flac, so neither the image nor the deeper file is chosen.
    const auto albumTrack = write ("Album/02 Track.flac");
    write ("Album/cover.jpg");
    write ("Album/Sub/01 Deeper.wav");
    // A folder with only a text file yields no record.
    const auto emptyish = write ("Notes/readme.txt").getParentDirectory();
    const auto looseAudio = write ("Loose/Tune.wav");
    // A loose song document that points at audio in another folder; its album is checked after the
    // loop.
    const auto looseSong = write ("Songs/Tune.song", R"(<SongData audioFilename=")" + looseAudio.getFullPathName()
                                                         + R"(" songName="Tune Title" albumNameMeta="An Album" artistNameMeta=""/>)");
    // A .song file whose root element is not SongData gives no record.
    const auto notASong = write ("Songs/Other.song", "<Playlist/>");
    const auto playlist = write ("Lists/Mix.qvpl", "#QVPL");
    // Names an audio file, Lost.wav, that is never written, so no record is expected.
    const auto lostSong = write ("Songs/Lost.song", R"(<SongData audioFilename="Lost.wav"/>)");

    // Each case holds the entry to select, the expected audio path ("-" when no record is shown)
    // and the expected title, or nullptr to skip the title check.
    struct Case { juce::File entry; juce::String path; bool folder; const char* title; };
    // Order matters: the looseAudio case follows looseSong, so it finds the record the song
    // document already put in the model, title included. The album track expects an empty title
    // because, with no reader, a plain audio file gets no title.
    for (const auto& c : { Case { bundle, bundleAudio.getFullPathName(), true, "Bundled" },
                           Case { albumTrack.getParentDirectory(), albumTrack.getFullPathName(), true, "" },
                           Case { emptyish, "-", true, nullptr },
                           Case { looseSong, looseAudio.getFullPathName(), false, "Tune Title" },
                           Case { looseAudio, looseAudio.getFullPathName(), false, "Tune Title" }, // from the cache
                           Case { notASong, "-", false, nullptr },
                           Case { lostSong, "-", false, nullptr },
                           Case { playlist, "-", false, nullptr },
                           Case { folder.getChildFile ("missing.wav"), "-", false, nullptr },
                           Case { {}, "-", false, nullptr } })
    {
        preview.selectedFileChanged (c.entry);
        EXPECT_EQ (shownPath(), c.path) << c.entry.getFullPathName();
        // The title is checked only when one is expected and a record exists, so a failed path
        // expectation does not lead to a null dereference.
        if (c.title != nullptr && preview.getRecord() != nullptr)
        {
            EXPECT_EQ (preview.getRecord()->tags.title, c.title) << c.entry.getFullPathName();
        }
    }

    // Selecting the song document again shows its record kept the album from albumNameMeta.
    preview.selectedFileChanged (looseSong);
    EXPECT_EQ (preview.getRecord()->tags.album, "An Album");
}

TEST_F (SongInfoPreview, TheSameEntryInAnotherCaseChangesNothing)
{
    const auto audio = write ("Loose/Tune.wav");
    preview.selectedFileChanged (audio);
    const auto shown = preview.getRecord();
    ASSERT_NE (shown, nullptr);

    // Comparing pointers checks that the preview keeps the very record it already shows, not just
    // an equal one.
    preview.selectedFileChanged (juce::File (audio.getFullPathName().toUpperCase()));
    EXPECT_EQ (preview.getRecord(), shown);

    preview.selectedFileChanged (audio.getParentDirectory());
    EXPECT_EQ (preview.getRecord(), shown) << "the folder leads to the same file and its cached record";
}

TEST (SongInfoPreviewDetails, DetailLineShowsDurationGenreAndYear)
{
    struct Case { float seconds; const char* genre; const char* year; const char* text; };
    // The cases fix the format. Zero seconds gives an empty time, printed as "Duration: " when
    // nothing follows. 61.4 s shows as 1:01 and 3665 s as 1:01:05. Once a genre or year is shown,
    // the label is dropped and the parts are joined by " - ". Years 0 and 1899 are left out, "
    // 1975" is trimmed, "2019-05-01" keeps 2019 and "abc" shows nothing.
    for (auto c : { Case { 0.0f, "", "0", "Duration: " },
                    Case { 0.0f, "Rock", "", " - Rock" },
                    Case { 61.4f, "", "", "Duration: 1:01" },
                    Case { 61.4f, "Jazz", "1899", "1:01 - Jazz" },
                    Case { 61.4f, "", "abc", "Duration: 1:01" },
                    Case { 61.4f, "", "2019-05-01", "1:01 - 2019" },
                    Case { 3665.0f, "Folk", " 1975", "1:01:05 - Folk - 1975" } })
    {
        // detailText is static, so a bare record holding only the tags it reads is enough, with no
        // component involved.
        MusicTrackInfo record;
        record.tags.durationSeconds = c.seconds;
        record.tags.genre = c.genre;
        record.tags.year = c.year;
        EXPECT_EQ (SongInfoPreviewComponent::detailText (record), c.text) << c.genre << "/" << c.year;
    }
}

TEST_F (SongInfoPreview, ColoursComeFromTheCoverOrTheTheme)
{
    const auto themeBackground = lookAndFeel.findColour (AppLookAndFeel::controlSurfaceColourId);
    // With nothing selected there is no record, so the background is the theme's control-surface
    // colour.
    EXPECT_EQ (preview.getDisplayColours()[SongInfoColours::background], themeBackground);

    const auto audio = write ("Loose/Tune.wav");
    preview.selectedFileChanged (audio);
    ASSERT_NE (preview.getRecord(), nullptr);
    // A record without cover data shows the fallback palette derived from the theme background,
    // not its own colours.
    EXPECT_EQ (preview.getDisplayColours(), SongInfoColours::fallbackColours (themeBackground));

    auto& record = *preview.getRecord();
    // The record is edited in place through the pointer the preview holds; once coverData is
    // non-empty, the record's own five colours are returned.
    record.tags.coverData = { 1, 2, 3 };
    record.colours = { juce::Colours::navy, juce::Colours::gold, juce::Colours::orange, juce::Colours::pink, juce::Colours::grey };
    EXPECT_EQ (preview.getDisplayColours(), record.colours);
}

TEST_F (SongInfoPreview, ReadRecordRepaintsInAWindowAndShowsTextsFrom191Pixels)
{
    const auto audio = testsupport::writeSineWav (folder.getChildFile ("Morning Light.wav"), 440.0, 2.0);
    readerThread.startThread();
    // The thread is started before the reader that runs on it is handed to the model.
    playlists.setTrackInfoReader (std::make_unique<MusicTrackInfoReader> (readerThread));

    // A window of its own that takes no keyboard focus from other tests on the display.
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setSize (300, 100);
    window.addAndMakeVisible (preview);
    window.addToDesktop (juce::ComponentPeer::windowIgnoresKeyPresses);
    window.setVisible (true);
    // Waits until the window is on screen, so the snapshots below are taken of a showing
    // component.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&window] { return window.isShowing(); }));

    preview.selectedFileChanged (audio);
    ASSERT_NE (preview.getRecord(), nullptr);
    // Tags are read off the message thread; the loop is pumped, with a longer limit of 20000,
    // until the record reports valid tags.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return preview.getRecord()->tagsValid; }, 20000));
    auto& record = *preview.getRecord();
    // The sine was written 2 seconds long, so the read duration must be within 0.01 of that.
    EXPECT_NEAR (record.tags.durationSeconds, 2.0f, 0.01f);
    // The texts are set by hand after the read, so what is painted does not depend on what the
    // reader found.
    record.tags.album = "Streams and Hills";
    record.tags.artist = "The Test Singers";
    record.tags.genre = "Folk";
    record.tags.year = "2019";

    const auto background = preview.getDisplayColours()[SongInfoColours::background];
    // The left strip, 85 pixels wide, where texts would be painted.
    const auto textArea = juce::Rectangle<int> (0, 0, 85, 100);

    // At 190 pixels the text strip must be plain background while something, the placeholder, is
    // drawn between x 90 and 190; at 191 pixels texts must appear in the strip.
    preview.setBounds (0, 0, 190, 100);
    const auto narrow = preview.createComponentSnapshot (preview.getLocalBounds());
    EXPECT_TRUE (isPlain (narrow, textArea, background)) << "no texts at 190 pixels";
    EXPECT_FALSE (isPlain (narrow, { 90, 0, 100, 100 }, background)) << "the placeholder at the right edge";
    testsupport::saveSnapshot (preview, "SongInfoPreview_190");

    preview.setBounds (0, 0, 191, 100);
    EXPECT_FALSE (isPlain (preview.createComponentSnapshot (preview.getLocalBounds()), textArea, background));
    testsupport::saveSnapshot (preview, "SongInfoPreview_191");

    // With a cover: the thumbnail at its own size and the cover's colours.
    juce::Image cover (juce::Image::RGB, 80, 80, true);
    // The cover is a single solid colour, so any pixel inside the thumbnail must match it exactly;
    // the pixel near the top edge must show the first colour of the cover palette.
    juce::Graphics (cover).fillAll (juce::Colour (0xff2a6f4e));
    record.thumbnail = cover;
    record.tags.coverData = { 1 };
    record.colours = { juce::Colour (0xff1d3b2d), juce::Colour (0xfff2e9c8), juce::Colour (0xffd9c27a),
                       juce::Colour (0xccb8c9a0), juce::Colour (0x99b8c9a0) };
    preview.setBounds (0, 0, 300, 100);
    const auto covered = preview.createComponentSnapshot (preview.getLocalBounds());
    EXPECT_EQ (covered.getPixelAt (260, 50), juce::Colour (0xff2a6f4e));
    EXPECT_EQ (covered.getPixelAt (215, 5), juce::Colour (0xff1d3b2d));
    testsupport::saveSnapshot (preview, "SongInfoPreview_Cover");

    // The preview and the look-and-feel are fixture members that outlive this local window, so the
    // window lets go of both before it is destroyed.
    window.removeChildComponent (&preview);
    window.setLookAndFeel (nullptr);
}
