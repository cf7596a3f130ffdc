#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the window that offers a newer version: both versions, the maker's note, a link to
    the release notes, and the choices download, ignore this release or later; its tick box switches
    the automatic check off. The choices are stored in the settings file at once. Message thread only. */
class UpdateDialog : public juce::Component
{
public:
    UpdateDialog (const juce::String& newVersion, const juce::String& userMessage);
    ~UpdateDialog() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The window whose modal state the buttons end; not owned. */
    void setWindow (juce::Component* window) { m_window = window; }

    /** Writes "DontAskIfAutoUpdate" ("1", or removes it), then saves the settings file if needed. */
    static void storeDontAskIfAutoUpdate (bool dontAsk);

    /** Opens the release notes; the checker passes its own browser launcher. */
    std::function<bool (const juce::URL&)> openInBrowser = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };

    juce::Label m_titleLabel, m_versionLabel, m_messageLabel;
    juce::HyperlinkButton m_releaseNotesLink { "View release notes", {} };
    juce::TextButton m_downloadButton { "Download Page" };
    juce::TextButton m_ignoreButton { "Ignore this release" };
    juce::TextButton m_laterButton { "Later" };
    juce::ToggleButton m_dontAskToggle { "Don't check for updates automatically" };
    const bool m_hasMessage;

private:
    void endWith (int result);

    const juce::String m_newVersion;
    juce::Component* m_window = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateDialog)
};
