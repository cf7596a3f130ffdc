/*
 * Checks a web service for a newer application version and tells the user about it. Both entry
 * points go to the singleton's startCheck, which copies the service settings and starts the
 * thread. run queries the client on that thread, then posts the status, body and refusal to the
 * message thread. There handleCheckReply checks the JSON answer and compares versions. The outcome
 * is a log line, an alert (only for a check the user asked for) or the modal update dialog, whose
 * result dialogFinished handles. m_self, a weak reference, guards every posted or deferred
 * callback, so none of them reaches a deleted checker.
 */
#include "net/LatestVersionCheckerAndUpdater.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "net/UpdateDialog.h"

#include <nlohmann/json.hpp>

JUCE_IMPLEMENT_SINGLETON (LatestVersionCheckerAndUpdater)

namespace
{
// Returns null when there is no application object, for example in tests; each caller checks for
// that.
AppSettings* findSettings()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_settings.get() : nullptr;
}

void tellUser (PromptService::Icon icon, const juce::String& message)
{
    if (auto* app = TheApp::getApp())
        app->m_alerts->tell ({ icon, "App Update", message, { "OK" } });
}

// Trailing slashes are cut from the base so the path's own leading "/" is not doubled. With no
// settings or an empty base, the result is empty.
juce::String siteAddress (const char* path)
{
    auto* settings = findSettings();
    if (settings == nullptr)
        return {};

    const auto base = settings->m_propertiesFile->getValue ("WebSiteBaseUrl").trimCharactersAtEnd ("/");
    return base.isEmpty() ? juce::String() : base + path;
}
} // namespace

LatestVersionCheckerAndUpdater::LatestVersionCheckerAndUpdater() : juce::Thread ("VersionCheck")
{
    // The weak reference is made once here, on the message thread, so the thread and callbacks
    // only ever copy it.
    m_self = this;
}

LatestVersionCheckerAndUpdater::~LatestVersionCheckerAndUpdater()
{
    // A read in progress ends at the stop request, and that check's result is not posted.
    stopThread (6000);
    // The dialog window goes before the singleton pointer is cleared, so its callback finds
    // nothing left to act on.
    dialogWindow.reset();
    clearSingletonInstance();
}

//==============================================================================
void LatestVersionCheckerAndUpdater::startAutomaticCheck()
{
    auto* settings = findSettings();
    // Any non-empty value under the "don't ask" key turns automatic checks off.
    if (settings == nullptr || settings->m_propertiesFile->getValue (dontAskKey).isNotEmpty())
        return;

    // The check is skipped, not deferred, while any modal component is showing.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;

    juce::Logger::writeToLog ("Checking for new version...");
    getInstance()->startCheck (false);
}

void LatestVersionCheckerAndUpdater::checkOnUserRequest()
{
    getInstance()->startCheck (true);
}

void LatestVersionCheckerAndUpdater::startCheck (bool byUser)
{
    if (isThreadRunning())
    {
        // The check under way shows its outcome once the user has asked; an automatic start never hides it again.
        if (byUser)
            userInitiated = true;
        return;
    }

    // A new check starts with its own flag, so an earlier user request does not make an automatic
    // check show alerts.
    userInitiated = byUser;
    auto* settings = findSettings();
    // The service is read here, on the message thread, so run never touches the settings.
    m_service = settings != nullptr ? BrevantSoundServer::Service::fromSettings (*settings->m_propertiesFile)
                                    : BrevantSoundServer::Service {};
    startThread (juce::Thread::Priority::normal);
}

void LatestVersionCheckerAndUpdater::run()
{
    int status = 0;
    juce::String text, refusal;
    {
        // The client's run() is called directly, so the request runs synchronously on this
        // checker's thread. The client goes out of scope before anything is posted.
        BrevantSoundServer client;
        client.service = m_service;
        client.productCode = productCode;
        client.platformTag = platformTag;
        client.connectTimeoutMs = connectTimeoutMs;
        if (! client.isThreadRunning())
            client.run();

        status = client.statusCode;
        text = client.answerText;
        refusal = client.refusal;
    }

    // After a stop request (the destructor's), the result is dropped.
    if (threadShouldExit())
        return;

    // Everything is captured by value, and the weak reference turns a reply for a deleted checker
    // into nothing.
    juce::MessageManager::callAsync ([self = m_self, status, text, refusal]
    {
        if (auto* checker = self.get())
            checker->handleCheckReply (status, text, refusal);
    });
}

//==============================================================================
void LatestVersionCheckerAndUpdater::handleCheckReply (int statusCode, const juce::String& answerText, const juce::String& refusal)
{
    // The order matters: a client refusal wins over any status, and 204 means up to date before
    // the body is looked at.
    if (refusal.isNotEmpty())
        return reportCheckFailure (statusCode, answerText, refusal);

    if (statusCode == 204)
        return reportUpToDate();

    // Status 0 means no HTTP status was received.
    if (statusCode == 0)
        return reportCheckFailure (statusCode, answerText, "No response from the server.");

    if (statusCode != 200 && statusCode != 303)
        return reportCheckFailure (statusCode, answerText, "Unexpected server response.");

    if (answerText.isEmpty())
        return reportCheckFailure (statusCode, answerText, "The server returned an empty response.");

    nlohmann::json answer;
    try
    {
        answer = nlohmann::json::parse (answerText.toStdString());
    }
    catch (const std::exception& e)
    {
        return reportCheckFailure (statusCode, answerText, "Invalid JSON response: " + juce::String (e.what()));
    }
    catch (...)
    {
        return reportCheckFailure (statusCode, answerText, "Invalid JSON response.");
    }

    if (! answer.is_object())
        return reportCheckFailure (statusCode, answerText, "The response is not a JSON object.");

    if (! answer.contains ("version") || ! answer["version"].is_string())
        return reportCheckFailure (statusCode, answerText, "The response does not contain a valid version field.");

    // A NUL would cut the text short here and let "6.0.0\u0000..." pass as 6.0.0.
    const auto versionBytes = answer["version"].get<std::string>();
    const auto version = juce::String::fromUTF8 (versionBytes.c_str());
    // Both the byte check and the format check must pass. "6.0" and "6.0.x" fail the format check.
    if (versionBytes.find ('\0') != std::string::npos || ! isValidVersionString (version))
        return reportCheckFailure (statusCode, answerText, "The response contains an invalid version number.");

    juce::String userMessage;
    // A missing or null user_message is allowed. A message of another type is only logged, and the
    // dialog then shows no message.
    if (answer.contains ("user_message"))
    {
        const auto& member = answer["user_message"];
        if (member.is_string())
            userMessage = juce::String::fromUTF8 (member.get<std::string>().c_str());
        else if (! member.is_null())
            juce::Logger::writeToLog ("App update response contains a non-string user_message field.");
    }

    const auto current = getCurrentVersionString();
    if (! isValidVersionString (current))
        return reportCheckFailure (statusCode, answerText, "The application contains an invalid current version number.");

    // An equal or older version counts as up to date.
    if (! isNewerVersion (current, version))
        return reportUpToDate();

    // An ignored version is skipped only in automatic checks. A user's check still offers it.
    if (auto* settings = findSettings(); ! userInitiated && settings != nullptr && version == settings->m_ignoreThisReleaseVersion)
    {
        juce::Logger::writeToLog ("Ignoring app update version " + version);
        return reportUpToDate();
    }

    askUserAboutNewVersion (version, userMessage);
}

void LatestVersionCheckerAndUpdater::reportUpToDate()
{
    if (userInitiated)
        tellUser (PromptService::Icon::info, "You have the latest version!");
}

void LatestVersionCheckerAndUpdater::reportCheckFailure (int statusCode, const juce::String& answerText, const juce::String& message)
{
    // The body is cut to 512 characters, and each CR and LF becomes a space, so the whole entry
    // stays on one log line.
    auto line = "App update check failed (HTTP " + juce::String (statusCode) + "): " + message;
    if (answerText.isNotEmpty())
        line << " | body: " << answerText.substring (0, 512).replaceCharacters ("\r\n", "  ");

    juce::Logger::writeToLog (line);

    if (userInitiated)
        tellUser (PromptService::Icon::warning, "Unable to check for updates right now.\nPlease try again later.");
}

//==============================================================================
void LatestVersionCheckerAndUpdater::askUserAboutNewVersion (const juce::String& version, const juce::String& userMessage)
{
    if (version.isEmpty())
        return;

    auto dialog = std::make_unique<UpdateDialog> (version, userMessage);
    // The dialog opens addresses through the checker's own hook, and gets false once the checker
    // is gone.
    dialog->openInBrowser = [self = m_self] (const juce::URL& url)
    {
        auto* checker = self.get();
        return checker != nullptr && checker->openInBrowser (url);
    };
    // The raw pointer is taken before release() hands ownership to the options, so the content can
    // still be given its window.
    auto* content = dialog.get();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Download " + juce::String (TheApp::applicationName) + " version " + version + "?";
    options.content.setOwned (dialog.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = nullptr;

    std::unique_ptr<juce::DialogWindow> window (options.create());
    content->setWindow (window.get());
    // The window is not deleted on dismissal; dialogWindow keeps owning it.
    window->enterModalState (true, nullptr, false);

    // The callback compares this pointer with dialogWindow, so a dialog replaced by a later one is
    // told apart. The pointer is null once its window is deleted.
    juce::Component::SafePointer<juce::Component> shown (window.get());
    dialogWindow = std::move (window); // a window shown before goes now

    // The callback runs when the modal state ends and goes through the weak reference, so it does
    // nothing after the checker is deleted.
    juce::ModalComponentManager::getInstance()->attachCallback (
        dialogWindow.get(), juce::ModalCallbackFunction::create ([self = m_self, shown] (int result)
        {
            if (auto* checker = self.get())
                checker->dialogFinished (result, shown.getComponent());
        }));
}

void LatestVersionCheckerAndUpdater::dialogFinished (int result, juce::Component* window)
{
    if (window == nullptr || window != dialogWindow.get())
        return;

    if (result == 1)
    {
        const auto address = getDownloadPageUrl();
        // Only an address the service client accepts is opened. An empty address or a failed
        // launch leads to a message naming the address without its scheme.
        const bool opened = BrevantSoundServer::isAcceptedBaseUrl (address) && openInBrowser (juce::URL (address));
        if (! opened)
            tellUser (PromptService::Icon::warning, "Unable to open the download page.\nPlease visit "
                                                        + address.fromFirstOccurrenceOf ("://", false, false)
                                                        + " in your browser.");
    }

    // Any result, including a dismissal, closes and deletes the window.
    dialogWindow.reset();
}

//==============================================================================
bool LatestVersionCheckerAndUpdater::isValidVersionString (const juce::String& version)
{
    juce::StringArray parts;
    parts.addTokens (version, ".", {});
    // For example, "1.2" has two parts and fails here. In "1.2.x", the third part fails the digit
    // check below.
    if (parts.size() != 3)
        return false;

    for (const auto& part : parts)
        if (part.isEmpty() || ! part.containsOnly ("0123456789"))
            return false;

    return true;
}

// Each part's digits are compared after leading zeros are dropped: a longer string is the larger
// number, and strings of equal length compare as text. For example, from 5.0.9 to 5.0.10, "9" has
// one digit and "10" has two, so the candidate is newer. "007" and "7" are equal.
bool LatestVersionCheckerAndUpdater::isNewerVersion (const juce::String& current, const juce::String& candidate)
{
    if (! isValidVersionString (current) || ! isValidVersionString (candidate))
        return false;

    juce::StringArray a, b;
    a.addTokens (current, ".", {});
    b.addTokens (candidate, ".", {});

    for (int i = 0; i < 3; ++i)
    {
        // Leading zeros are dropped before comparing, so any number of digits compares as a number.
        const auto x = a[i].trimCharactersAtStart ("0"), y = b[i].trimCharactersAtStart ("0");
        if (x.length() != y.length())
            return y.length() > x.length();
        if (x != y)
            return y > x;
    }

    return false;
}

juce::String LatestVersionCheckerAndUpdater::getCurrentVersionString()
{
    // The numbers of the application's version, each written without leading zeros ("5.0.03" -> "5.0.3").
    juce::StringArray parts;
    parts.addTokens (TheApp::applicationVersion, ".", {});
    for (auto& part : parts)
        part = juce::String (part.getIntValue());
    return parts.joinIntoString (".");
}

// Both are empty when the site setting is empty.
juce::String LatestVersionCheckerAndUpdater::getReleaseNotesUrl() { return siteAddress ("/pages/quavero-release-notes"); }
juce::String LatestVersionCheckerAndUpdater::getDownloadPageUrl() { return siteAddress ("/pages/download"); }
