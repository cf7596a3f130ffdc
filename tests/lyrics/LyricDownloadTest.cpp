/*
 * Drives lyric download end to end: the model's handling of finished, cancelled and failed
 * results, the request sent to the lyric service, the track-info dialog, and job cancellation. The
 * `LyricDownload` fixture runs the application with an open 180-second song holding one own line.
 * It binds the lyrics model to that song's tree and undo manager, and swaps in a prompt service
 * that records questions, notices and the transport's state at each question.
 * `handleDownloadResult` is called directly to test result handling. `FetchAndImportLyrics` goes
 * through `m_showTrackDialog` and a pool job that talks to a local HTTP server, and `waitForJobs`
 * waits for that job and its posted result. A last test checks the dialog's validation, layout and
 * restored window state.
 */
#include "lyrics/LyricDataModel.h"
#include "lyrics/LyricDownloadJob.h"
#include "lyrics/LyricTitleAlbumArtistDialog.h"

#include "document/SongDocument.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "models/Identifiers.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/StandInDevice.h"
#include "support/TestSupport.h"
#include "ui/main/DialogPanelWithOkClose.h"

#include <gtest/gtest.h>

namespace
{
using Server = testsupport::LoopbackHttpServer;
using L = LrcLibDownloader;
using PlayState = TransportModel::PlayState;

// A reply carrying both kinds of lyrics. The synced lines at 5 and 9 s import as a leading pause
// plus two lines.
const char* syncedJson = R"({"trackName":"Song","syncedLyrics":"[00:05.00]First line\n[00:09.00]Second line","plainLyrics":"First line\nSecond line"})";

/** Answers from a script, and notes the transport's state whenever it is asked. */
class WatchingPrompts : public ScriptedPromptService
{
public:
    explicit WatchingPrompts (TransportModel& t) : transport (t) {}
    // Records the play state before answering, so tests can see whether playback was stopped while
    // the question was open.
    int ask (const Question& question) override
    {
        statesWhenAsked.push_back (transport.playState.get());
        return ScriptedPromptService::ask (question);
    }
    TransportModel& transport;
    std::vector<PlayState> statesWhenAsked;
};

/** The application with an open song "Song" by "Band" (no album) of 180 s holding one lyric line,
    bound to the lyrics model, and a scripted prompt service. */
class LyricDownload : public ::testing::Test
{
protected:
    // The document is installed as the app's song before the model is bound, so the model writes
    // into this document's tree and undo manager. The 180 s length is the duration an automatic
    // request sends, and every call to `m_showLyricLane` is counted.
    void SetUp() override
    {
        document = std::make_shared<SongDocument> (app.app->m_audioModel, juce::File(), 0);
        document->bindSongTree();
        document->songName = "Song";
        document->artistNameMeta = "Band";
        document->m_lyric.appendChild (juce::ValueTree (IDs::Marker, { { IDs::startTime, 1 }, { IDs::markerText, "Own line" } }), nullptr);
        app.app->m_songDocument = document;
        lyrics().SetTree (document->m_lyric, &document->m_undoManager);
        app.app->m_audioModel.audioLength = 180.0;
        app.app->m_alerts = &prompts;
        lyrics().m_showLyricLane = [this] { ++laneShown; };
    }

    // Restores the app's own prompt service and rebinds the model to a fresh unattached tree
    // before the document is dropped, so the model keeps no hold on it.
    void TearDown() override
    {
        app.app->m_alerts = &app.app->m_prompts;
        juce::ValueTree unbound (IDs::Lyric);
        lyrics().SetTree (unbound, nullptr);
        app.app->m_songDocument.reset();
    }

    LyricDataModel& lyrics() { return app.app->m_lyricModel; }
    TransportModel& transport() { return app.app->m_transportModel; }

    juce::StringArray lineTexts() const
    {
        juce::StringArray texts;
        for (const auto& line : document->m_lyric)
            texts.add (line[IDs::markerText].toString());
        return texts;
    }

    // The typed texts differ from the song's own, so a test can tell which ones reached the song.
    LyricDataModel::DownloadRequest request (bool interactive, bool fromDialog = false)
    {
        return { document, "Typed Song", "Typed Album", "Typed Band", fromDialog, interactive };
    }

    /** Points the model at the server; waits for the one job it starts to deliver. */
    void useServer (const Server& server, int connectTimeoutMs = 10000)
    {
        // Only callers that expect silence shorten the connect timeout, keeping failed tests from
        // waiting long.
        lyrics().m_downloadService = LyricDownloadJob::Service { server.baseUrl(), "https://maker.example", connectTimeoutMs, 0 };
    }

    void waitForJobs()
    {
        // Waits up to 20 s for the pool to hold no jobs.
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return app.app->getJobPool().getNumJobs() == 0; }, 20000));

        // A job posts its result before it ends, so a call posted now arrives after it.
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([delivered] { return *delivered; }));
    }

    testsupport::ScopedApp app;
    std::shared_ptr<SongDocument> document;
    WatchingPrompts prompts { app.app->m_transportModel };
    int laneShown = 0;
};
} // namespace

TEST_F (LyricDownload, SyncedLyricsAreImportedAsOneUndoableStepAndPlaybackGoesOn)
{
    testsupport::StandInDevice device;
    transport().OnAudioDeviceChanged (&device);
    transport().playState = PlayState::Playing;
    // The history is cleared so the single undo below reverts exactly the import.
    document->m_undoManager.clearUndoHistory();

    const juce::String synced ("[00:05.00]First line\n[00:09.00]Second line");
    lyrics().handleDownloadResult (request (true), L::Synced, synced, {}, LyricDownloadTask::Finished);
    EXPECT_EQ (lineTexts(), juce::StringArray ({ "...", "First line", "Second line" }));
    EXPECT_EQ (transport().playState.get(), PlayState::Playing);
    EXPECT_TRUE (prompts.questions().empty());
    EXPECT_EQ (laneShown, 1);
    EXPECT_EQ (document->albumNameMeta.get().toString(), "") << "not from the dialog: the song's texts stay";

    // One undo brings back the song's own line, so the whole import is a single step.
    document->m_undoManager.undo();
    EXPECT_EQ (lineTexts(), juce::StringArray ({ "Own line" }));

    // From the dialog: the typed album fills the empty one; the song's own title and artist stay.
    lyrics().handleDownloadResult (request (true, true), L::Synced, synced, {}, LyricDownloadTask::Finished);
    EXPECT_EQ (document->albumNameMeta.get().toString(), "Typed Album");
    EXPECT_EQ (document->getSongName(), "Song");
    EXPECT_EQ (document->artistNameMeta.get().toString(), "Band");
    transport().OnAudioDeviceChanged (nullptr);
}

TEST_F (LyricDownload, PlainLyricsAreAskedAboutWithPlaybackPaused)
{
    testsupport::StandInDevice device;
    transport().OnAudioDeviceChanged (&device);

    // For either answer, playback is stopped while the question is shown and resumed afterwards.
    for (const char* answer : { "No", "Yes" })
    {
        transport().playState = PlayState::Playing;
        prompts.answerWith (answer);
        lyrics().handleDownloadResult (request (false), L::Plain, "Alpha\n\nBeta\n", {}, LyricDownloadTask::Finished);
        EXPECT_EQ (prompts.statesWhenAsked.back(), PlayState::Stopped) << answer;
        EXPECT_EQ (transport().playState.get(), PlayState::Playing) << answer << ": resumed after the answer";
    }

    ASSERT_EQ (prompts.questions().size(), 2u);
    const auto& question = prompts.questions()[0];
    EXPECT_EQ (question.title, "Lyric Download");
    EXPECT_EQ (question.icon, PromptService::Icon::question);
    EXPECT_EQ (question.buttons, juce::StringArray ({ "Yes", "No" }));
    EXPECT_TRUE (question.message.startsWith ("Synchronized Lyrics were not found, however, we did find the unsynchronized lyrics.\n\n"));
    // After "Yes" the plain text is spread over the song: the blank line is dropped and pauses
    // open and close it.
    EXPECT_EQ (lineTexts(), juce::StringArray ({ "...", "Alpha", "Beta", "..." }));
    transport().OnAudioDeviceChanged (nullptr);
}

TEST_F (LyricDownload, FailuresAreToldOnlyToTheUserWhoAskedAndChangeNothing)
{
    // Synced text without stamps and whitespace-only plain text both count as invalid responses.
    // Every case runs with and without interactivity, and only interactive requests raise a
    // warning notice.
    struct Case { L::LyricType kind; const char* lyrics; const char* message; const char* told; };
    const Case cases[] = {
        { L::NotFound, "", "", "Unable to find lyrics for this song." },
        { L::Failed, "", "The lyric service is temporarily unavailable. Please try again later.",
          "The lyric service is temporarily unavailable. Please try again later." },
        { L::Synced, "no time stamps here\n[xx]", "", L::invalidResponseMessage },
        { L::Plain, " \n\t\n", "", L::invalidResponseMessage },
    };

    for (const auto& c : cases)
        for (const bool interactive : { true, false })
        {
            const auto noticesBefore = prompts.notices().size();
            lyrics().handleDownloadResult (request (interactive, true), c.kind, c.lyrics, c.message, LyricDownloadTask::Finished);

            EXPECT_EQ (lineTexts(), juce::StringArray ({ "Own line" })) << c.told;
            EXPECT_EQ (document->albumNameMeta.get().toString(), "") << c.told;
            ASSERT_EQ (prompts.notices().size(), noticesBefore + (interactive ? 1u : 0u)) << c.told;
            if (interactive)
            {
                EXPECT_EQ (prompts.notices().back().message, c.told);
                EXPECT_EQ (prompts.notices().back().title, "Lyric Download");
                EXPECT_EQ (prompts.notices().back().icon, PromptService::Icon::warning);
            }
        }
    EXPECT_TRUE (prompts.questions().empty());
}

TEST_F (LyricDownload, ACancelledOrLateResultChangesNothing)
{
    // A cancelled status drops even a valid result and does not show the lane.
    lyrics().handleDownloadResult (request (true, true), L::Synced, "[00:05.00]New", {}, LyricDownloadTask::Cancelled);
    EXPECT_EQ (lineTexts(), juce::StringArray ({ "Own line" }));
    EXPECT_EQ (laneShown, 0) << "not even the lane, though the song has lines";

    // The song the download was for was closed and another opened: its result goes nowhere.
    const auto first = request (true, true);
    auto other = std::make_shared<SongDocument> (app.app->m_audioModel, juce::File(), 0);
    other->bindSongTree();
    app.app->m_songDocument = other;
    lyrics().SetTree (other->m_lyric, &other->m_undoManager);

    // Results for a song that is no longer open touch neither song and tell the user nothing,
    // whether they found lyrics or not.
    lyrics().handleDownloadResult (first, L::Synced, "[00:05.00]New", {}, LyricDownloadTask::Finished);
    lyrics().handleDownloadResult (first, L::NotFound, {}, {}, LyricDownloadTask::Finished);
    EXPECT_EQ (other->m_lyric.getNumChildren(), 0);
    EXPECT_EQ (other->albumNameMeta.get().toString(), "");
    EXPECT_EQ (lineTexts(), juce::StringArray ({ "Own line" }));
    EXPECT_TRUE (prompts.notices().empty());

    app.app->m_songDocument.reset();
    // With no song open at all, the result is dropped as well.
    lyrics().handleDownloadResult (first, L::Synced, "[00:05.00]New", {}, LyricDownloadTask::Finished);
    EXPECT_EQ (other->m_lyric.getNumChildren(), 0);
    app.app->m_songDocument = document;
}

TEST_F (LyricDownload, AnAutomaticDownloadAsksTheServiceForTheSongWithoutADialog)
{
    Server server ({ Server::answer ("200 OK", syncedJson) });
    useServer (server);
    // Any call to the dialog hook fails the test.
    lyrics().m_showTrackDialog = [] (auto&&...) { ADD_FAILURE() << "no dialog for an automatic download"; };

    // With both flags false the request goes out at once, built from the song's own title, artist
    // and length.
    lyrics().FetchAndImportLyrics (false, false);
    waitForJobs();

    ASSERT_EQ (server.requests().size(), 1);
    // The album is empty, so no album parameter is sent; the duration is the 180 s song length.
    EXPECT_TRUE (server.requests()[0].startsWith ("GET /api/get?track_name=Song&artist_name=Band&duration=180 HTTP/1.1\r\n"))
        << server.requests()[0];
    EXPECT_EQ (lineTexts(), juce::StringArray ({ "...", "First line", "Second line" }));
    EXPECT_EQ (document->albumNameMeta.get().toString(), "") << "only a dialog's texts fill the song's";
}

TEST_F (LyricDownload, TheUsersRequestGoesThroughTheDialog)
{
    // The first fetch gets the synced reply. The last fetch meets two "not found" replies in a row
    // before giving up.
    Server server ({ Server::answer ("200 OK", syncedJson), Server::answer ("404 Not Found", "{}"), Server::answer ("404 Not Found", "{}") });
    useServer (server);

    struct Shown { juce::StringArray texts; std::function<void (int, const juce::String&, const juce::String&, const juce::String&, bool)> close; };
    std::vector<Shown> shown;
    // The stub records the window title and offered texts and keeps the callback, so the test
    // closes each dialog later.
    lyrics().m_showTrackDialog = [&shown] (const juce::String& windowTitle, const juce::String& t, const juce::String& al,
                                           const juce::String& ar, auto callback) { shown.push_back ({ { windowTitle, t, al, ar }, callback }); };

    // Ask always: the dialog opens although nothing... is missing but the album; "Cancel" does nothing.
    lyrics().FetchAndImportLyrics (true, true);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].texts, juce::StringArray ({ "Enter track info for lyrics", "Song", "", "Band" }));
    // Result 0 closes the dialog as a cancel, and no job is queued.
    shown[0].close (0, "Song", "X", "Band", true);
    EXPECT_EQ (app.app->getJobPool().getNumJobs(), 0);

    // "Ok" without the song's duration: no duration is sent; the typed album fills the song's.
    lyrics().FetchAndImportLyrics (true, true);
    // Result 1 with duration off: the query carries no duration, and the typed album is sent
    // percent-encoded as UTF-8.
    shown[1].close (1, "Song", juce::String::fromUTF8 ("Caf\xc3\xa9 Live"), "Band", false);
    waitForJobs();
    ASSERT_EQ (server.requests().size(), 1);
    EXPECT_TRUE (server.requests()[0].startsWith ("GET /api/get?track_name=Song&album_name=Caf%C3%A9%20Live&artist_name=Band HTTP/1.1\r\n"))
        << server.requests()[0];
    EXPECT_EQ (lineTexts(), juce::StringArray ({ "...", "First line", "Second line" }));
    EXPECT_EQ (document->albumNameMeta.get().toString(), juce::String::fromUTF8 ("Caf\xc3\xa9 Live"));

    // A later song without an album is offered the last confirmed one; nothing found is told.
    document->albumNameMeta = "";
    // With the album emptied again, this call still opens the dialog and offers the last confirmed
    // album.
    lyrics().FetchAndImportLyrics (false, true);
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (shown[2].texts[2], juce::String::fromUTF8 ("Caf\xc3\xa9 Live"));
    shown[2].close (1, "Song", "", "Band", true);
    waitForJobs();
    // The two "not found" replies bring the server's total to three requests and produce a single
    // notice.
    EXPECT_EQ (server.requests().size(), 3) << "not found, asked once more";
    ASSERT_EQ (prompts.notices().size(), 1u);
    EXPECT_EQ (prompts.notices()[0].message, "Unable to find lyrics for this song.");
}

TEST_F (LyricDownload, HostileAnswersLeaveTheSongAsItWas)
{
    // A 3 MiB body, larger than the job accepts; it is reported as an unexpectedly large response.
    std::string huge (3 * 1024 * 1024, 'x');
    struct Case { Server::Reply reply; const char* message; };
    // Silence gives the connection message and a redirect gives the download failure message. An
    // HTML page, or synced lyrics without any stamp, counts as an invalid response.
    const Case cases[] = {
        { Server::silence(), "Unable to connect to the lyric service. Please check your connection and try again." },
        { Server::answer ("302 Found", "", "Location: http://127.0.0.1:9/api/get\r\n"),
          "Unable to download lyrics from the lyric service. Please try again later." },
        { Server::answer ("200 OK", huge, {}, false), "The lyric service returned an unexpectedly large response." },
        { Server::answer ("200 OK", "<html><body>Welcome</body></html>"), L::invalidResponseMessage },
        { Server::answer ("200 OK", R"({"trackName":"t","syncedLyrics":"just words"})"), L::invalidResponseMessage },
    };

    for (const auto& c : cases)
    {
        Server server ({ c.reply });
        useServer (server, c.reply.silent ? 1000 : 10000); // short only where nothing will come
        // The stub confirms at once and adds a typed album when none is offered, so each failure
        // must also leave the song's album empty.
        lyrics().m_showTrackDialog = [] (const juce::String&, const juce::String& t, const juce::String& al, const juce::String& ar, auto callback)
        { callback (1, t, al.isEmpty() ? "Typed Album" : al, ar, true); };

        const auto before = prompts.notices().size();
        lyrics().FetchAndImportLyrics (true, true);
        waitForJobs();

        EXPECT_EQ (lineTexts(), juce::StringArray ({ "Own line" })) << c.message;
        EXPECT_EQ (document->albumNameMeta.get().toString(), "") << c.message;
        // Every failure raises exactly one notice.
        ASSERT_EQ (prompts.notices().size(), before + 1) << c.message;
        EXPECT_EQ (prompts.notices().back().message, c.message);
    }
}

TEST_F (LyricDownload, ACancelledJobReportsCancelledAfterItsRequest)
{
    auto held = Server::answer ("200 OK", syncedJson);
    // A held reply is sent only when the server is released, so the abort comes while the request
    // is under way.
    held.held = true;
    Server server ({ held });

    std::vector<int> statuses;
    std::vector<L::LyricType> kinds;
    // The job is built directly with a duration of 0; its callback logs each kind and status it
    // reports.
    auto job = std::make_unique<LyricDownloadJob> ("Lyric", "Song", "", "Band", 0.0f,
                                                   [&] (L::LyricType kind, const juce::String&, const juce::String&, LyricDownloadTask::CallbackStatus status)
                                                   {
                                                       kinds.push_back (kind);
                                                       statuses.push_back (status);
                                                   },
                                                   LyricDownloadJob::Service { server.baseUrl(), "", 10000, 0 });
    auto task = app.app->getJobPool().AddJob (std::move (job));
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return server.requests().size() == 1; }));
    // The abort is requested after the server has seen the request. The job still completes that
    // request, reports its kind, and marks the status cancelled.
    task->requestAbort();
    server.release();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return ! statuses.empty(); }, 20000));
    EXPECT_EQ (statuses, std::vector<int> { LyricDownloadTask::Cancelled });
    EXPECT_EQ (kinds, std::vector<L::LyricType> { L::Synced }) << "the request under way was not interrupted";
}

//==============================================================================
TEST (LyricTitleAlbumArtistDialog, OkNeedsATitleAndAnArtist)
{
    testsupport::ScopedApp app;
    ScriptedPromptService prompts;
    juce::ValueTree positions ("WindowPos");
    // A saved state "120 130 999 999" is supplied before the dialog is shown.
    positions.setProperty (LyricTitleAlbumArtistDialog::windowStateKey, "120 130 999 999", nullptr);

    std::vector<juce::StringArray> heard;
    auto* window = LyricTitleAlbumArtistDialog::ShowDialog (
        "Enter track info for lyrics", "Song", "", "", [&heard] (int result, const juce::String& t, const juce::String& al, const juce::String& ar, bool useDuration)
        { heard.push_back ({ juce::String (result), t, al, ar, useDuration ? "on" : "off" }); },
        juce::Colours::darkgrey, positions, nullptr, &prompts);
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([window] { return window->isShowing(); }));

    auto* panel = dynamic_cast<DialogPanelWithOkClose*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);
    auto& dialog = dynamic_cast<LyricTitleAlbumArtistDialog&> (panel->getContent());
    EXPECT_EQ (dialog.getName(), "Info for Lyrics");
    // The duration box starts ticked, and the editors sit at fixed pixel bounds that the saved
    // snapshot also records.
    EXPECT_TRUE (dialog.m_useDuration.getToggleState());
    EXPECT_EQ (dialog.m_artistEditor.getBounds(), juce::Rectangle<int> (80, 153, 310, 24));
    EXPECT_EQ (dialog.m_useDuration.getBounds(), juce::Rectangle<int> (80, 187, 310, 24));
    testsupport::saveSnapshot (*panel, "LyricTitleAlbumArtistDialog");

    // Ok with an empty artist shows a question and never calls back; the 20 ms pump gives a late
    // callback time to show up.
    prompts.answerWith ("Ok");
    panel->getOkButton().triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&prompts] { return prompts.questions().size() == 1; }));
    testsupport::pumpMessagesFor (20);
    EXPECT_TRUE (heard.empty()) << "stays open without an artist";
    ASSERT_EQ (prompts.questions().size(), 1u);
    EXPECT_EQ (prompts.questions()[0].message, "You need to specify both Title and Artist");

    // The artist's spaces are passed through untrimmed, and the unticked box arrives as "off".
    dialog.m_artistEditor.setText (" Band ");
    dialog.m_useDuration.setToggleState (false, juce::dontSendNotification);
    panel->getOkButton().triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&heard] { return ! heard.empty(); }));
    EXPECT_EQ (heard[0], juce::StringArray ({ "1", "Song", "", " Band ", "off" }));
    EXPECT_TRUE (positions[LyricTitleAlbumArtistDialog::windowStateKey].toString().isNotEmpty()) << "the window's place is kept";

    struct Case { const char* saved; const char* restored; };
    // Four numbers keep their position but take the given 400 by 300 size, and any whitespace
    // separates them. A state starting with "fs", or one with only two numbers, is returned as
    // saved.
    for (auto c : { Case { "10 20 30 40", "10 20 400 300" }, Case { " 10\t20\n30  40 ", "10 20 400 300" },
                    Case { "fs 10 20 30 40", "fs 10 20 30 40" }, Case { "10 20", "10 20" } })
        EXPECT_EQ (LyricTitleAlbumArtistDialog::restoredWindowState (c.saved, 400, 300), c.restored) << c.saved;
}
