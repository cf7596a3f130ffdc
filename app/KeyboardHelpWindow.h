#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The keyboard-help content: the title, a picture of the keyboard map and a link to the maker's page
    of every mouse and key command. Message thread only. */
class KeyboardHelpWindow : public juce::Component
{
public:
    KeyboardHelpWindow();
    ~KeyboardHelpWindow() override;

    /** Fills in the picture, the title and the link; the link's address is the setting
        "KeyCommandsHelpUrl" of the tree, else the maker's page. */
    void buildContent (const juce::ValueTree& appSettings);

    /** The address behind the link; only web addresses are ever opened. */
    const juce::URL& getLinkAddress() const noexcept { return m_address; }

    /** Opens an address; the default browser unless a test gives its own. */
    std::function<bool (const juce::URL&)> openInBrowser = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };

    juce::ImageComponent& getPicture() noexcept { return m_picture; }
    juce::Label& getTitle() noexcept { return m_title; }
    juce::HyperlinkButton& getLink() noexcept { return m_link; }

    static constexpr const char* defaultHelpUrl = "https://www.brevantsound.com/quavero/docs/mouse-and-key-commands";

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void openLink();

    juce::ImageComponent m_picture { "picture" };
    juce::Label m_title { "title", "Keyboard Map" };
    juce::HyperlinkButton m_link;
    juce::URL m_address;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardHelpWindow)
};
