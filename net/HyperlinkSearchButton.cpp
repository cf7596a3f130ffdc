/*
 * Turns a hyperlink button into a search link whose target is found only when it is clicked.
 * setSearch sets the text, look and terms for the current song and drops any lookup still pending.
 * A click builds a WebSearchApi lookup from those terms and starts its thread. Its completion
 * callback calls lookupFinished, which either opens the page found through m_openPage or disables
 * the link with the lookup's message as its tooltip. m_lookupId ties each completion to the lookup
 * that started it, so a completion from an older lookup is ignored.
 */
#include "net/HyperlinkSearchButton.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"

#include <cmath>

HyperlinkSearchButton::HyperlinkSearchButton()
    : m_openPage ([] (const juce::URL& page) { page.launchInDefaultBrowser(); })
{
}

HyperlinkSearchButton::~HyperlinkSearchButton() = default;

void HyperlinkSearchButton::setSearch (juce::Colour colour, const char* textUtf8, const juce::String& primaryTerm,
                                       const juce::String& extraTerm, int fontHeight, int fontStyleFlags)
{
    // A null pointer counts as empty text. Empty text only hides the button and returns before
    // anything else changes, so the terms and font from the previous call stay.
    const auto linkText = juce::String::fromUTF8 (textUtf8 != nullptr ? textUtf8 : "");
    setVisible (linkText.isNotEmpty());
    if (linkText.isEmpty())
        return;

    // A lookup for the previous song must not act on this one.
    m_lookup.reset();
    // Raising the id makes lookupFinished reject a completion from the lookup just dropped,
    // because the id it captured no longer matches.
    ++m_lookupId;

    // Undoes what a failed lookup left behind in lookupFinished: the disabled state, the tooltip
    // and, further down, the normal cursor.
    setEnabled (true);
    setTooltip ({});
    setColour (juce::HyperlinkButton::textColourId, colour);
    setButtonText (linkText);

    const juce::Font linkFont ((float) fontHeight, fontStyleFlags);
    setFont (linkFont, false, juce::Justification::centredLeft);
    m_font = linkFont;

    m_primaryTerm = primaryTerm;
    m_extraTerm = extraTerm;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // The width is the measured text width rounded up, plus 6 pixels; for example, 83.2 becomes 84
    // + 6 = 90. The height is kept.
    setSize ((int) std::ceil (linkFont.getStringWidthFloat (linkText)) + 6, getHeight());
}

void HyperlinkSearchButton::clicked()
{
    // A second click while a lookup runs does nothing.
    if (m_lookup != nullptr)
        return;

    auto lookup = std::make_unique<WebSearchApi>();
    lookup->m_baseUrl = m_baseUrl;
    // With no address of its own, the lookup starts from the default and then takes the
    // application's settings, when they exist.
    if (m_baseUrl.isEmpty())
    {
        lookup->m_baseUrl = WebSearchApi::defaultBaseUrl;
        if (auto* app = TheApp::getApp(); app != nullptr && app->m_settings != nullptr && app->m_settings->m_propertiesFile != nullptr)
            lookup->useSettings (*app->m_settings->m_propertiesFile);
    }

    lookup->m_connectTimeoutMs = m_connectTimeoutMs;
    lookup->m_plainTerm = m_primaryTerm;
    lookup->m_combinedTerm = m_primaryTerm + " " + m_extraTerm;
    lookup->m_postCompletion = true;
    // The id is raised here too, so each lookup has its own id. The SafePointer makes a completion
    // that arrives after the button is gone do nothing.
    lookup->m_onCompletion = [safe = juce::Component::SafePointer<HyperlinkSearchButton> (this), id = ++m_lookupId]
    {
        if (safe != nullptr)
            safe->lookupFinished (id);
    };

    m_lookup = std::move (lookup);
    m_lookup->startThread();
}

void HyperlinkSearchButton::lookupFinished (int lookupId)
{
    if (m_lookup == nullptr || lookupId != m_lookupId)
        return;

    // m_lookup is cleared before the page opens or the callback runs, so isLookingUp() is already
    // false for them and a new click is accepted.
    auto lookup = std::move (m_lookup);
    lookup->stopThread (1000); // its run has ended; this only joins the thread

    if (lookup->m_pageUrl.isNotEmpty())
    {
        m_openPage (juce::URL::createWithoutParsing (lookup->m_pageUrl));
    }
    else
    {
        setEnabled (false);
        setMouseCursor (juce::MouseCursor::NormalCursor);
        setTooltip (lookup->m_message);
    }

    if (m_onLookupEnded != nullptr)
        m_onLookupEnded();
}
