/*
 * Tests the update checker singleton. It covers the version string rules, the verdict
 * handleCheckReply gives for each status and body, and how automatic and user-requested checks
 * differ. It also covers what a running check does when deleted, and the update dialog's text,
 * layout and stored choices. The fixture runs the application with its settings file in a fresh
 * HOME folder, routes notices to a scripted prompt service, captures the log and replaces the
 * checker's browser launcher with a recorder. Full checks talk to a loopback server through the
 * WebServiceBaseUrl setting and are awaited by pumping the message loop, since their outcome is
 * posted back to it.
 */
#include "net/LatestVersionCheckerAndUpdater.h"

#include "document/AppSettings.h"
#include "net/UpdateDialog.h"

#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScopedApp.h"
#include "support/ScriptedPromptService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using Checker = LatestVersionCheckerAndUpdater;
using Server = testsupport::LoopbackHttpServer;

const juce::String password = "s3cret-pass", token = "tok-9f8e7d";
const juce::String site = "https://site.example";

/** The application with its settings in a fresh HOME, notices kept by a scripted prompt service, the
    log captured, and the one checker, whose browser launcher records what it was asked to open. */
class UpdateCheck : public ::testing::Test
{
protected:
    // HOME is pointed at a fresh folder before the settings object is built, so its file is
    // created there and each test starts with no stored choices.
    void SetUp() override
    {
        home = testsupport::freshOutputFolder ("home");
        if (const char* old = std::getenv ("HOME"))
            previousHome = old;
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        app.app->m_settings = std::make_unique<AppSettings> (settingsOptions());
        app.app->m_alerts = &prompts;
        // The settings hold the service user and password, and the site base address from which
        // the dialog builds its page links.
        settingsFile().setValue ("WebServiceUser", "maker");
        settingsFile().setValue ("WebServicePassword", password);
        settingsFile().setValue ("WebSiteBaseUrl", site);

        checker = Checker::getInstance();
        checker->connectTimeoutMs = 5000;
        // The launcher records the full URL it was given and returns browserWorks, so no real
        // browser opens and a failed launch can be simulated.
        checker->openInBrowser = [this] (const juce::URL& url)
        {
            opened.add (url.toString (true));
            return browserWorks;
        };
    }

    void TearDown() override
    {
        // The singleton is deleted before the settings it reads are reset, and notices go back to
        // the app's own prompt service.
        Checker::deleteInstance();
        app.app->m_alerts = &app.app->m_prompts;
        app.app->m_settings.reset();
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    }

    // Built with the same settings options the application uses, so a second PropertiesFile opens
    // the same file on disk and shows what was saved rather than what is only in memory.
    static juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        makeSettingsFileOptions (options);
        return options;
    }

    juce::PropertiesFile& settingsFile() { return *app.app->m_settings->m_propertiesFile; }

    /** What the settings file on disk holds under the key. */
    juce::String storedValue (const juce::String& key) { return juce::PropertiesFile (settingsOptions()).getValue (key, "<absent>"); }

    // Null when no dialog window is open or when its content is not an UpdateDialog.
    UpdateDialog* openDialog() const
    {
        return checker->dialogWindow != nullptr ? dynamic_cast<UpdateDialog*> (checker->dialogWindow->getContentComponent()) : nullptr;
    }

    // Escape closes the window asynchronously, so the message loop is pumped until the checker has
    // dropped its window.
    void closeDialog()
    {
        if (checker->dialogWindow != nullptr)
            checker->dialogWindow->escapeKeyPressed();
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return checker->dialogWindow == nullptr; }));
    }

    // Each notice as 'title: message', the form used by upToDate and unable.
    juce::StringArray noticeTexts() const
    {
        juce::StringArray texts;
        for (const auto& notice : prompts.notices())
            texts.add (notice.title + ": " + notice.message);
        return texts;
    }

    /** Points the service setting at the server and waits for the check's outcome to be handled. */
    void waitForCheck (const Server& server)
    {
        juce::ignoreUnused (server);
        // Waits up to 15 s for the check to finish.
        EXPECT_TRUE (testsupport::pumpMessagesUntil ([this] { return ! checker->isChecking(); }, 15000));
        testsupport::pumpMessagesFor (50); // the posted reply
    }

    void useServer (const Server& server) { settingsFile().setValue ("WebServiceBaseUrl", server.baseUrl()); }

    static Server::Reply tokenReply() { return Server::answer ("200 OK", R"({"auth_token":")" + token.toStdString() + R"("})"); }

    juce::File home;
    juce::String previousHome;
    testsupport::ScopedApp app { false };
    ScriptedPromptService prompts;
    testsupport::LogCapture log;
    Checker* checker = nullptr;
    juce::StringArray opened;
    bool browserWorks = true;
};

// Notice texts for an up-to-date verdict and for any failed check.
const juce::String upToDate = "App Update: You have the latest version!";
const juce::String unable = "App Update: Unable to check for updates right now.\nPlease try again later.";
} // namespace

TEST (UpdateCheckVersions, ValidityAndOrderFollowTheNumbers)
{
    // A valid version is exactly three dot-separated runs of ASCII digits. Leading zeros and
    // numbers too large for any integer type are allowed. Missing or extra parts, empty parts,
    // signs, prefixes, surrounding spaces and non-ASCII digits are not.
    for (const auto* valid : { "5.0.3", "0.0.0", "10.20.30", "5.0.03", "99999999999999999999.0.0" })
        EXPECT_TRUE (Checker::isValidVersionString (valid)) << valid;
    for (const auto* invalid : { "5.1", "5.1.0.1", "5.1.0-beta", "5..1", " 5.1.0", "5.1.0 ", "", "..", "5.1.", "v5.1.0", "5.+1.0", "5.١.0" })
        EXPECT_FALSE (Checker::isValidVersionString (juce::String::fromUTF8 (invalid))) << invalid;

    // Parts compare as numbers, one after another: 5.0.10 beats 5.0.3, 5.10.0 beats 5.9.0, and
    // 5.0.03 equals 5.0.3. A 21-digit major part still counts as larger. An invalid string on
    // either side is never newer.
    const struct { const char* current; const char* candidate; bool newer; } cases[] = {
        { "5.0.3", "5.0.10", true },  { "5.0.3", "5.0.03", false }, { "5.0.3", "5.0.3", false },
        { "5.0.3", "5.0.2", false },  { "5.0.3", "5.1.0", true },   { "5.0.3", "6.0.0", true },
        { "5.0.3", "4.99.99", false }, { "5.9.0", "5.10.0", true }, { "5.0.3", "5.0.4x", false },
        { "bad", "6.0.0", false },     { "5.0.3", "100000000000000000000.0.0", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Checker::isNewerVersion (c.current, c.candidate), c.newer) << c.current << " -> " << c.candidate;

    // The current version reads 5.0.3 although the application's version string is 5.0.03; the
    // numeric comparison treats both alike.
    EXPECT_EQ (Checker::getCurrentVersionString(), "5.0.3");
    EXPECT_EQ (juce::String (TheApp::applicationVersion), "5.0.03") << "one version, spelt two ways";
}

TEST_F (UpdateCheck, TheVerdictOnEachAnswer)
{
    const juce::String failed = "App update check failed (HTTP ";
    // Each row gives the status and body and the expected log tail after 'App update check failed
    // (HTTP ', or null when nothing must be logged. Each row ends either in an open dialog or in
    // exactly one new notice: up to date when nothing is logged, unable otherwise. No content, an
    // equal version with a leading zero and an older version all count as up to date, even under a
    // 303. The body is appended only when there is one.
    const struct { int status; const char* text; const char* logLine; bool dialog; } cases[] = {
        { 204, "", nullptr, false },
        { 200, R"({"version":"5.0.3"})", nullptr, false },
        { 303, R"({"version":"5.0.03","user_message":null})", nullptr, false },
        { 200, R"({"version":"5.0.2"})", nullptr, false },
        { 200, "", "200): The server returned an empty response.", false },
        { 200, "[]", "200): The response is not a JSON object. | body: []", false },
        { 200, R"({"version":5})", "200): The response does not contain a valid version field. | body: {\"version\":5}", false },
        { 200, R"({"ver":"6.0.0"})", "200): The response does not contain a valid version field. | body: {\"ver\":\"6.0.0\"}", false },
        { 200, R"({"version":"6.0"})", "200): The response contains an invalid version number. | body: {\"version\":\"6.0\"}", false },
        { 200, R"({"version":"6.0.0\u0000"})", "200): The response contains an invalid version number. | body: {\"version\":\"6.0.0\\u0000\"}", false },
        { 0, "", "0): No response from the server.", false },
        { 302, "moved", "302): Unexpected server response. | body: moved", false },
        { 500, "", "500): Unexpected server response.", false },
        { 200, R"({"version":"5.0.10","download_file":"x"})", nullptr, true },
        { 303, R"({"version":"6.0.0","user_message":"Hello"})", nullptr, true },
    };

    // Set so that every outcome, up to date included, is shown as a notice.
    checker->userInitiated = true;
    for (const auto& c : cases)
    {
        log.clear();
        const auto noticesBefore = prompts.notices().size();
        checker->handleCheckReply (c.status, c.text);

        const auto notices = noticeTexts();
        if (c.dialog)
        {
            EXPECT_NE (openDialog(), nullptr) << c.text;
            EXPECT_EQ (notices.size(), (int) noticesBefore) << c.text;
            closeDialog();
        }
        else
        {
            ASSERT_EQ (notices.size(), (int) noticesBefore + 1) << c.text;
            EXPECT_EQ (notices[notices.size() - 1], c.logLine != nullptr ? unable : upToDate) << c.text;
            EXPECT_EQ (openDialog(), nullptr) << c.text;
        }

        if (c.logLine != nullptr)
            EXPECT_TRUE (log.contains (failed + c.logLine)) << log.getLines().joinIntoString ("\n");
        else
            EXPECT_FALSE (log.getLines().joinIntoString ("\n").contains (failed)) << c.text;
    }

    // The parser's own message follows, and so does a reason the client gave up on its own.
    log.clear();
    // A body that is not JSON logs the parser's own message between the fixed prefix and the body.
    // Only the two ends are matched, and the line must be longer than both together.
    checker->handleCheckReply (200, "<html>");
    EXPECT_TRUE (log.getLines()[0].startsWith (failed + "200): Invalid JSON response: ")) << log.getLines()[0];
    EXPECT_TRUE (log.getLines()[0].endsWith (" | body: <html>")) << log.getLines()[0];
    EXPECT_GT (log.getLines()[0].length(), (failed + "200): Invalid JSON response: " + " | body: <html>").length());
    // A refusal passed as the third argument is logged as the reason, in place of any verdict on
    // the empty body.
    checker->handleCheckReply (200, {}, BrevantSoundServer::answerTooLargeMessage);
    EXPECT_TRUE (log.contains (failed + "200): " + BrevantSoundServer::answerTooLargeMessage));

    // A long failing answer: its first 512 characters, line breaks turned into spaces.
    log.clear();
    // The body is 600 characters: 'a', CR, LF, 'b' and 596 'c'. The log keeps the first 512 with
    // CR and LF each turned into a space, giving 'a  b' plus 508 'c'.
    const auto body = juce::String ("a\r\nb") + juce::String::repeatedString ("c", 596);
    checker->handleCheckReply (500, body);
    EXPECT_EQ (log.getLines()[0], failed + "500): Unexpected server response. | body: a  b" + juce::String::repeatedString ("c", 508));
}

TEST_F (UpdateCheck, AnAutomaticCheckOnlyShowsTheDialogAndSkipsTheIgnoredVersion)
{
    // An automatic check shows no notice for any outcome; failures only reach the log. A version
    // equal to the ignored one is logged and skipped.
    app.app->m_settings->m_ignoreThisReleaseVersion = "6.0.0";
    checker->userInitiated = false;

    checker->handleCheckReply (204, {});
    checker->handleCheckReply (0, {});
    checker->handleCheckReply (200, R"({"version":"5.0.3"})");
    checker->handleCheckReply (200, R"({"version":"6.0.0","user_message":"New!"})");
    EXPECT_TRUE (prompts.notices().empty()) << noticeTexts().joinIntoString ("\n");
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_TRUE (log.contains ("App update check failed (HTTP 0): No response from the server."));
    EXPECT_TRUE (log.contains ("Ignoring app update version 6.0.0"));

    // 6.0.1 is newer than the ignored 6.0.0, so the dialog opens. The numeric user_message is
    // logged and dropped, leaving the dialog without a message.
    checker->handleCheckReply (200, R"({"version":"6.0.1","user_message":7})");
    ASSERT_NE (openDialog(), nullptr) << "a later version than the ignored one";
    EXPECT_FALSE (openDialog()->m_hasMessage);
    EXPECT_TRUE (log.contains ("App update response contains a non-string user_message field."));
    closeDialog();

    checker->userInitiated = true;
    checker->handleCheckReply (200, R"({"version":"6.0.0"})");
    EXPECT_NE (openDialog(), nullptr) << "the user's own check shows the ignored version";
    closeDialog();
}

TEST_F (UpdateCheck, TheCommandMakesTheRunningAutomaticCheckShowItsOutcome)
{
    // held keeps the server from answering the product request until release, so the check is
    // still running while the commands below are issued.
    auto held = Server::answer ("204 No Content", "", {}, false);
    held.held = true;
    Server server ({ tokenReply(), held });
    useServer (server);

    Checker::startAutomaticCheck();
    EXPECT_TRUE (log.contains ("Checking for new version..."));
    ASSERT_TRUE (checker->isChecking());
    EXPECT_FALSE (checker->userInitiated);

    // A user request during a running check starts no second check. Instead it marks the running
    // one as user-initiated, so its outcome is shown as a notice. A further automatic start
    // changes nothing.
    Checker::checkOnUserRequest();
    EXPECT_TRUE (checker->userInitiated);
    Checker::startAutomaticCheck();
    EXPECT_TRUE (checker->userInitiated) << "the automatic start leaves a running check alone";

    server.release();
    waitForCheck (server);
    EXPECT_EQ (noticeTexts(), juce::StringArray { upToDate });
    EXPECT_EQ (server.requests().size(), 2) << "one check only";
}

TEST_F (UpdateCheck, AutomaticChecksStayOffWhenSwitchedOffOrWhileADialogIsOpen)
{
    Server server ({ tokenReply(), Server::answer ("204 No Content", "") });
    useServer (server);

    // Any stored value under dontAskKey, here 'yes', switches automatic checks off. A component in
    // modal state holds them off too.
    settingsFile().setValue (Checker::dontAskKey, "yes");
    Checker::startAutomaticCheck();
    EXPECT_FALSE (checker->isChecking());

    settingsFile().removeValue (Checker::dontAskKey);
    juce::Component modal;
    modal.enterModalState (false);
    Checker::startAutomaticCheck();
    EXPECT_FALSE (checker->isChecking());
    modal.exitModalState (0);

    EXPECT_FALSE (log.contains ("Checking for new version..."));
    EXPECT_TRUE (server.requests().isEmpty());
}

TEST_F (UpdateCheck, HostileAnswersChangeNoSettingAndNoRequestCarriesASecret)
{
    // A padding of 1024 × 1024 spaces puts this body over the 1 MiB answer limit. It is sent
    // without a stated length, so the limit must be found while reading.
    const auto huge = "{\"version\":\"6.0.0\",\"pad\":\"" + std::string (1024 * 1024, ' ') + "\"}";
    // Each row holds the scripted replies, the expected log line and the timeout; silence uses 500
    // ms to keep the wait short. A token answer whose auth_token is an array is logged as an empty
    // response with status 200.
    const struct { std::vector<Server::Reply> replies; const char* logLine; int timeoutMs; } cases[] = {
        { { Server::silence() }, "App update check failed (HTTP 0): No response from the server.", 500 },
        { { tokenReply(), Server::answer ("302 Found", "", "Location: https://elsewhere.example/evil\r\n") },
          "App update check failed (HTTP 302): Unexpected server response.", 5000 },
        { { tokenReply(), Server::answer ("200 OK", huge, {}, false) },
          "App update check failed (HTTP 200): The server's answer is larger than 1 MiB.", 5000 },
        { { Server::answer ("200 OK", R"({"auth_token":["x"]})") },
          "App update check failed (HTTP 200): The server returned an empty response.", 5000 },
    };

    // The ignored version is set in the file and in memory and then saved, so storedValue can show
    // that none of these answers writes to either.
    settingsFile().setValue (Checker::ignoredVersionKey, "4.0.0");
    app.app->m_settings->m_ignoreThisReleaseVersion = "4.0.0";
    settingsFile().saveIfNeeded();

    for (const auto& c : cases)
    {
        log.clear();
        Server server (c.replies);
        useServer (server);
        checker->connectTimeoutMs = c.timeoutMs;

        Checker::checkOnUserRequest();
        waitForCheck (server);

        EXPECT_TRUE (log.contains (c.logLine)) << log.getLines().joinIntoString ("\n");
        EXPECT_EQ (noticeTexts().strings.getLast(), unable);
        EXPECT_EQ (openDialog(), nullptr);
        EXPECT_EQ (storedValue (Checker::ignoredVersionKey), "4.0.0");
        EXPECT_EQ (storedValue (Checker::dontAskKey), "<absent>");
        EXPECT_EQ (app.app->m_settings->m_ignoreThisReleaseVersion, "4.0.0");

        // Only request lines, which hold the path and query, must stay free of the token and
        // password. The log must hold neither of them, nor the server address.
        for (const auto& request : server.requests())
        {
            EXPECT_FALSE (request.upToFirstOccurrenceOf ("\r\n", false, false).contains (token)) << request;
            EXPECT_FALSE (request.upToFirstOccurrenceOf ("\r\n", false, false).contains (password)) << request;
        }
        for (const auto& line : log.getLines())
        {
            EXPECT_FALSE (line.contains (password)) << line;
            EXPECT_FALSE (line.contains (token)) << line;
            EXPECT_FALSE (line.contains (server.baseUrl())) << "no request address in the log: " << line;
        }
    }
}

TEST_F (UpdateCheck, DeletingTheCheckerDuringACheckPostsNothing)
{
    auto held = Server::answer ("200 OK", R"({"version":"9.0.0"})");
    held.held = true;
    Server server ({ tokenReply(), held });
    useServer (server);

    checker->connectTimeoutMs = 60000; // longer than the destructor waits: only the stop request can end the wait
    Checker::checkOnUserRequest();
    // Waits until the product request has arrived and is being held, so the delete below happens
    // mid-request.
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&server] { return server.requests().size() == 2; }));
    const auto before = juce::Time::getMillisecondCounter();
    Checker::deleteInstance(); // the stop request ends the wait; the server is still holding its answer
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, 5000u) << "the request was cancelled, not timed out";
    // Deletion must cancel the pending request and leave no posted result. After the server
    // answers and the loop is pumped, no notice and no 'App update' log line may appear.
    EXPECT_EQ (Checker::getInstanceWithoutCreating(), nullptr);
    server.release();
    testsupport::pumpMessagesFor (200);
    EXPECT_TRUE (prompts.notices().empty());
    EXPECT_FALSE (log.getLines().joinIntoString ("\n").contains ("App update"));
    // A new instance, so the fixture's pointer is valid again for TearDown.
    checker = Checker::getInstance();
}

TEST_F (UpdateCheck, TheDialogShowsBothVersionsAndItsMessageOnlyWhenThereIsOne)
{
    // An empty version opens no dialog.
    checker->askUserAboutNewVersion ({}, "ignored");
    EXPECT_EQ (checker->dialogWindow, nullptr);

    // The message is trimmed. An empty or whitespace-only message leaves the message label hidden
    // and the dialog 200 px high; a real message adds 50 px.
    const struct { const char* message; int height; const char* shown; } cases[] = {
        { "", 200, nullptr }, { "  \n\t ", 200, nullptr }, { "  Fixes the\nmetronome.  ", 250, "Fixes the\nmetronome." },
    };
    for (const auto& c : cases)
    {
        checker->askUserAboutNewVersion ("6.1.0", c.message);
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (checker->dialogWindow->getName(), "Download Quavero 5 version 6.1.0?");
        const UpdateDialog unplaced ("6.1.0", c.message); // the window manager may adjust the one in the window
        EXPECT_EQ (unplaced.getWidth(), 600);
        EXPECT_EQ (unplaced.getHeight(), c.height) << c.message;
        EXPECT_EQ (dialog->m_titleLabel.getText(), "A new version of Quavero 5 is available!");
        EXPECT_EQ (dialog->m_versionLabel.getText(), "Version 6.1.0 is available.  You have version 5.0.3");
        EXPECT_EQ (dialog->m_messageLabel.isVisible(), c.shown != nullptr);
        if (c.shown != nullptr)
        {
            EXPECT_EQ (dialog->m_messageLabel.getText(), c.shown);
        }
        // The release-notes link carries no tooltip text.
        EXPECT_TRUE (dialog->m_releaseNotesLink.getTooltip().isEmpty());
        EXPECT_TRUE (checker->dialogWindow->isCurrentlyModal());
    }

    // A second dialog replaced the first ones; closing it closes the last.
    closeDialog();
    // Closing through Escape opens no page.
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (UpdateCheck, TheDialogsChoicesAreStoredInTheSettingsFile)
{
    // Opens the dialog for a version and returns its content, failing the test if none opened.
    const auto show = [this] (const char* version)
    {
        checker->askUserAboutNewVersion (version, {});
        auto* dialog = openDialog();
        EXPECT_NE (dialog, nullptr);
        return dialog;
    };
    const auto waitClosed = [this] { return testsupport::pumpMessagesUntil ([this] { return checker->dialogWindow == nullptr; }); };

    // The tick box stores at once; Escape afterwards stores nothing more and keeps it.
    auto* dialog = show ("6.0.0");
    // triggerClick delivers the click through the message loop, so the stored value is awaited
    // rather than read at once.
    dialog->m_dontAskToggle.triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return storedValue (Checker::dontAskKey) == "1"; }));
    EXPECT_NE (checker->dialogWindow, nullptr) << "the tick box leaves the dialog open";
    checker->dialogWindow->escapeKeyPressed();
    EXPECT_TRUE (waitClosed());
    EXPECT_EQ (storedValue (Checker::dontAskKey), "1");

    // Opened again, the tick box shows the setting; "Later" with it switched off removes the key.
    dialog = show ("6.0.0");
    EXPECT_TRUE (dialog->m_dontAskToggle.getToggleState());
    // Unticked with dontSendNotification, so nothing is stored until Later is pressed. Later then
    // removes the key and writes no ignored version.
    dialog->m_dontAskToggle.setToggleState (false, juce::dontSendNotification);
    dialog->m_laterButton.triggerClick();
    EXPECT_TRUE (waitClosed());
    EXPECT_EQ (storedValue (Checker::dontAskKey), "<absent>");
    EXPECT_EQ (storedValue (Checker::ignoredVersionKey), "<absent>");

    // "Later" with the tick box on stores "1"; no browser opens.
    dialog = show ("6.0.0");
    dialog->m_dontAskToggle.setToggleState (true, juce::dontSendNotification);
    dialog->m_laterButton.triggerClick();
    EXPECT_TRUE (waitClosed());
    EXPECT_EQ (storedValue (Checker::dontAskKey), "1");
    settingsFile().removeValue (Checker::dontAskKey);

    // Ignoring stores the version, and the next automatic check that finds it stays silent.
    dialog = show ("6.0.0");
    // Ignore writes the version both to the file and to the in-memory setting the automatic check
    // compares with. After that, 6.0.0 is skipped and the newer 6.0.1 is still shown.
    dialog->m_ignoreButton.triggerClick();
    EXPECT_TRUE (waitClosed());
    EXPECT_EQ (storedValue (Checker::ignoredVersionKey), "6.0.0");
    EXPECT_EQ (app.app->m_settings->m_ignoreThisReleaseVersion, "6.0.0");
    checker->userInitiated = false;
    checker->handleCheckReply (200, R"({"version":"6.0.0"})");
    EXPECT_EQ (openDialog(), nullptr);
    checker->handleCheckReply (200, R"({"version":"6.0.1"})");
    EXPECT_NE (openDialog(), nullptr);
    closeDialog();
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_TRUE (prompts.notices().empty());

    // The link and the download button open the site's pages through the launcher.
    dialog = show ("6.0.1");
    // The link opens the release-notes page under the site address and leaves the dialog open.
    // Download opens the download page and closes the dialog.
    dialog->m_releaseNotesLink.triggerClick();
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return opened.size() == 1; }));
    EXPECT_EQ (opened[0], site + "/pages/quavero-release-notes");
    EXPECT_NE (checker->dialogWindow, nullptr);
    dialog->m_downloadButton.triggerClick();
    EXPECT_TRUE (waitClosed());
    EXPECT_EQ (opened, (juce::StringArray { site + "/pages/quavero-release-notes", site + "/pages/download" }));
    EXPECT_TRUE (prompts.notices().empty());

    // A browser that cannot be opened: the warning names the page without its scheme.
    browserWorks = false;
    show ("6.0.1")->m_downloadButton.triggerClick();
    EXPECT_TRUE (waitClosed());
    EXPECT_EQ (noticeTexts(), (juce::StringArray { "App Update: Unable to open the download page.\nPlease visit site.example/pages/download in your browser." }));
    EXPECT_EQ (storedValue (Checker::dontAskKey), "<absent>");
}

TEST_F (UpdateCheck, TheDialogInItsWindow)
{
    // The app's look and feel and theme are installed so the dialog's colours come from the theme.
    // The default is reset to null at the end so other tests do not use them.
    juce::LookAndFeel::setDefaultLookAndFeel (&app.app->m_lookAndFeel);
    app.app->loadTheme();

    for (const auto* message : { "", "This release brings a faster chord analysis and fixes the metronome count-in." })
    {
        checker->askUserAboutNewVersion ("5.1.0", message);
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (testsupport::pumpMessagesUntil ([this] { return checker->dialogWindow->isShowing(); }));

        // Later takes the theme's control surface colour, while Download sets no button colour of
        // its own.
        EXPECT_EQ (dialog->m_laterButton.findColour (juce::TextButton::buttonColourId),
                   app.app->m_lookAndFeel.findColour (AppLookAndFeel::controlSurfaceColourId));
        EXPECT_FALSE (dialog->m_downloadButton.isColourSpecified (juce::TextButton::buttonColourId));

        // A picture of the window is saved, with its file name marked when a message is shown.
        testsupport::saveSnapshot (*checker->dialogWindow, juce::String ("UpdateDialog") + (juce::String (message).isEmpty() ? "" : "WithMessage"));
        closeDialog();

        // Laid out from the bounds: title, version, link at the top; buttons in thirds above the centred tick box.
        UpdateDialog unplaced ("5.1.0", message);
        const auto height = unplaced.getHeight();
        // In the 600 px wide dialog with 10 px margins, the labels are 580 wide: the title spans
        // 10..55 and the version 60..85. The link sits at 95, or at 144 when the message label
        // comes between.
        EXPECT_EQ (unplaced.m_titleLabel.getBounds(), juce::Rectangle<int> (10, 10, 580, 45));
        EXPECT_EQ (unplaced.m_versionLabel.getBounds(), juce::Rectangle<int> (10, 60, 580, 25));
        EXPECT_EQ (unplaced.m_releaseNotesLink.getY(), juce::String (message).isEmpty() ? 95 : 144);
        // The button row sits 73 px above the bottom and is 28 px high. It spans 18..582 in three
        // parts with 16 px gaps: 18 + 177 = 195, 211 + 177 = 388, 404 + 178 = 582. The tick box
        // below is centred at 300 and ends 10 px above the bottom.
        EXPECT_EQ (unplaced.m_downloadButton.getBounds(), juce::Rectangle<int> (18, height - 73, 177, 28));
        EXPECT_EQ (unplaced.m_ignoreButton.getBounds(), juce::Rectangle<int> (211, height - 73, 177, 28));
        EXPECT_EQ (unplaced.m_laterButton.getBounds(), juce::Rectangle<int> (404, height - 73, 178, 28));
        const auto toggle = unplaced.m_dontAskToggle.getBounds();
        EXPECT_EQ (toggle.getCentreX(), 300);
        EXPECT_LT (toggle.getWidth(), 400) << "fitted to its text";
        EXPECT_EQ (toggle.getBottom(), height - 10);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
