#pragma once

#include "net/WebSearchApi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A link without a fixed target: a click looks its term up in the online encyclopedia, in the
    background, and opens the page found in the web browser. When nothing is found the link turns
    inert, its tooltip saying why, until the next setSearch. Message thread only. */
class HyperlinkSearchButton : public juce::HyperlinkButton
{
public:
    HyperlinkSearchButton();
    ~HyperlinkSearchButton() override;

    /** Sets the link up for the current song: shown only with a text; text colour, font (style flags
        as juce::Font's), the terms it looks up, and a width that fits the text. */
    void setSearch (juce::Colour colour, const char* textUtf8, const juce::String& primaryTerm,
                    const juce::String& extraTerm, int fontHeight, int fontStyleFlags);

    /** Starts the lookup, unless one is under way. */
    void clicked() override;

    bool isLookingUp() const noexcept { return m_lookup != nullptr; }
    const juce::String& getPrimaryTerm() const noexcept { return m_primaryTerm; }
    const juce::String& getExtraTerm() const noexcept { return m_extraTerm; }
    const juce::Font& getLinkFont() const noexcept { return m_font; }

    /** Opens a page found; the web browser unless replaced. */
    std::function<void (const juce::URL&)> m_openPage;

    /** Told on the message thread when a lookup has ended, after the page was opened or the link disabled. */
    std::function<void()> m_onLookupEnded;

    /** The encyclopedia's address; empty: the application's setting. */
    juce::String m_baseUrl;
    int m_connectTimeoutMs = 10000;

private:
    void lookupFinished (int lookupId);

    juce::String m_primaryTerm, m_extraTerm;
    juce::Font m_font;
    std::unique_ptr<WebSearchApi> m_lookup;
    int m_lookupId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HyperlinkSearchButton)
};
