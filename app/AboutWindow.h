#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The About dialog's content: the logo, the product name, the version with the build date and the
    libraries the program is built on. Message thread only. */
class AboutWindow : public juce::Component
{
public:
    AboutWindow();
    ~AboutWindow() override;

    /** "12 Aug 2026" from the compiler's date and time texts ("Aug 12 2026", "14:03:59"); an unknown
        month gives January, the day has no leading zero. */
    static juce::String formatBuildDate (const juce::String& compilerDate, const juce::String& compilerTime);

    /** "Version 5.0.03    Build date: 12 Aug 2026". */
    static juce::String makeVersionLine (const juce::String& version, const juce::String& buildDate);

    juce::ImageComponent& getLogo() noexcept { return m_logo; }
    juce::Label& getTitle() noexcept { return m_title; }
    juce::Label& getVersionLine() noexcept { return m_version; }
    juce::Label& getCredits() noexcept { return m_credits; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    juce::ImageComponent m_logo { "logo" };
    juce::Label m_title { "title", "Quavero 5" };
    juce::Label m_version { "version" };
    juce::Label m_credits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
