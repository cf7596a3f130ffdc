#pragma once

#include "net/BrevantSoundServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AppSettings;

/** Finds out whether the maker offers a newer version and tells the user: once after start-up unless
    automatic checks are off, and whenever the user asks. The check runs on this object's thread
    through the web-service client; the verdict, the settings, the boxes and the update dialog belong
    to the message thread. One instance for the whole program, deleted at shutdown. */
class LatestVersionCheckerAndUpdater : public juce::DeletedAtShutdown,
                                       private juce::Thread
{
public:
    LatestVersionCheckerAndUpdater();
    ~LatestVersionCheckerAndUpdater() override;

    JUCE_DECLARE_SINGLETON (LatestVersionCheckerAndUpdater, false)

    //==============================================================================
    /** The start-up check: only when "DontAskIfAutoUpdate" is empty and no modal component is active;
        starts nothing while a check runs. */
    static void startAutomaticCheck();

    /** The "Check for new version" command: a check whose outcome the user sees, or, while one
        runs, makes that one's outcome visible. */
    static void checkOnUserRequest();

    /** Starts a check on this thread when none runs; the service comes from the settings now. */
    void startCheck (bool byUser);

    bool isChecking() const { return isThreadRunning(); }

    //==============================================================================
    /** The verdict on the product answer, on the message thread. A refusal is the client's own
        reason to give up (an address it does not send to, an answer over the size limit). */
    void handleCheckReply (int statusCode, const juce::String& answerText, const juce::String& refusal = {});

    /** Shows the update dialog for the version; nothing for an empty version. */
    void askUserAboutNewVersion (const juce::String& version, const juce::String& userMessage);

    void reportUpToDate();
    void reportCheckFailure (int statusCode, const juce::String& answerText, const juce::String& message);

    /** What the dialog's window ended with: 1 opens the download page; any result closes the window.
        A window that is no longer the open one (replaced by a later dialog) is ignored. */
    void dialogFinished (int result, juce::Component* window);

    //==============================================================================
    /** Three numeric parts, non-empty, digits only, separated by ".". */
    static bool isValidVersionString (const juce::String& version);

    /** True when the candidate is a higher version than the current one, part by part as numbers. */
    static bool isNewerVersion (const juce::String& current, const juce::String& candidate);

    /** "5.0.3", the version compared with the service's. */
    static juce::String getCurrentVersionString();

    /** The pages of the maker's web site ("WebSiteBaseUrl" + path); empty without a site. */
    static juce::String getReleaseNotesUrl();
    static juce::String getDownloadPageUrl();

    //==============================================================================
    /** The current or last check was asked for by the user. */
    bool userInitiated = false;

    /** The window of the update dialog while it is open. */
    std::unique_ptr<juce::DialogWindow> dialogWindow;

    /** Opens an address in the default browser; true when that worked. Tests replace it. */
    std::function<bool (const juce::URL&)> openInBrowser = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };

    /** How long to wait for the service to connect and to keep sending; tests shorten it. */
    int connectTimeoutMs = 10000;

    static constexpr const char* productCode = "QV";
    static constexpr const char* platformTag = "mi";

    static constexpr const char* dontAskKey = "DontAskIfAutoUpdate";
    static constexpr const char* ignoredVersionKey = "IgnoreThisReleaseVersion";

private:
    void run() override;

    BrevantSoundServer::Service m_service; // read on the message thread before the thread starts
    juce::WeakReference<LatestVersionCheckerAndUpdater> m_self; // made on the message thread, copied by the thread

    JUCE_DECLARE_WEAK_REFERENCEABLE (LatestVersionCheckerAndUpdater)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatestVersionCheckerAndUpdater)
};
