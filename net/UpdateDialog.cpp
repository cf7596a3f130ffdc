/*
 * Builds the update offer's content: labels for the title, both versions and an optional note, a
 * release-notes link, three choice buttons and a tick box, all in a 600-wide box. Each button
 * first writes the tick box's state to the settings file through storeDontAskIfAutoUpdate, then
 * ends the modal state of the window given by setWindow, with 1 for download and -1 for the
 * others. Ignore also records the new version as ignored. When there is no running app, the
 * settings are left alone. Until setWindow is called, the buttons only store settings.
 */
#include "net/UpdateDialog.h"

#include "app/TheApp.h"
#include "document/AppSettings.h"
#include "net/LatestVersionCheckerAndUpdater.h"

namespace
{
// Null when there is no running app object; every caller here then leaves the settings untouched.
AppSettings* findSettings()
{
    auto* app = TheApp::getApp();
    return app != nullptr ? app->m_settings.get() : nullptr;
}

void setUpLabel (juce::Label& label, const juce::String& text, float height, bool bold)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (juce::Justification::centred);
}
} // namespace

// A note of only white space counts as none, so no message label is added and the dialog stays 200
// high instead of 250.
UpdateDialog::UpdateDialog (const juce::String& newVersion, const juce::String& userMessage)
    : m_hasMessage (userMessage.trim().isNotEmpty()), m_newVersion (newVersion)
{
    setUpLabel (m_titleLabel, "A new version of " + juce::String (TheApp::applicationName) + " is available!", 24.0f, true);
    setUpLabel (m_versionLabel, "Version " + newVersion + " is available.  You have version "
                                    + LatestVersionCheckerAndUpdater::getCurrentVersionString(), 20.0f, false);
    addAndMakeVisible (m_titleLabel);
    addAndMakeVisible (m_versionLabel);

    if (m_hasMessage)
    {
        setUpLabel (m_messageLabel, userMessage.trim(), 16.0f, false);
        // A scale of 1 stops the label from narrowing the note's letters to make it fit its row.
        m_messageLabel.setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (m_messageLabel);
    }

    m_releaseNotesLink.setTooltip ({});
    // The button's own URL is empty; each click asks for the release-notes address again and opens
    // it through openInBrowser only when isAcceptedBaseUrl accepts it.
    m_releaseNotesLink.onClick = [this]
    {
        if (const auto address = LatestVersionCheckerAndUpdater::getReleaseNotesUrl(); BrevantSoundServer::isAcceptedBaseUrl (address))
            openInBrowser (juce::URL (address));
    };
    addAndMakeVisible (m_releaseNotesLink);

    for (auto* button : { &m_downloadButton, &m_ignoreButton, &m_laterButton })
        addAndMakeVisible (button);
    addAndMakeVisible (m_dontAskToggle);

    // The box starts ticked for any non-empty value under the don't-ask key, not only "1".
    if (auto* settings = findSettings())
        m_dontAskToggle.setToggleState (settings->m_propertiesFile->getValue (LatestVersionCheckerAndUpdater::dontAskKey).isNotEmpty(),
                                        juce::dontSendNotification);

    // Download is the only choice that ends with a positive result.
    m_downloadButton.onClick = [this]
    {
        storeDontAskIfAutoUpdate (m_dontAskToggle.getToggleState());
        endWith (1);
    };
    m_ignoreButton.onClick = [this]
    {
        storeDontAskIfAutoUpdate (m_dontAskToggle.getToggleState());
        if (auto* settings = findSettings())
        {
            // The version is kept both in the in-memory settings and in the file, and the file is
            // saved at once.
            settings->m_ignoreThisReleaseVersion = m_newVersion;
            settings->m_propertiesFile->setValue (LatestVersionCheckerAndUpdater::ignoredVersionKey, m_newVersion);
            settings->m_propertiesFile->saveIfNeeded();
        }
        endWith (-1);
    };
    m_laterButton.onClick = [this]
    {
        storeDontAskIfAutoUpdate (m_dontAskToggle.getToggleState());
        endWith (-1);
    };
    // Ticking alone already writes the setting, so closing the window some other way still keeps
    // it.
    m_dontAskToggle.onClick = [this] { storeDontAskIfAutoUpdate (m_dontAskToggle.getToggleState()); };

    lookAndFeelChanged();
    // The extra 50 pixels hold the 44-pixel note row and its 5-pixel gap.
    setSize (600, m_hasMessage ? 250 : 200);
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::storeDontAskIfAutoUpdate (bool dontAsk)
{
    auto* settings = findSettings();
    if (settings == nullptr)
        return;

    auto& file = *settings->m_propertiesFile;
    // Unticked means the key is removed rather than set to "0", which matches the constructor's
    // non-empty test.
    if (dontAsk)
        file.setValue (LatestVersionCheckerAndUpdater::dontAskKey, "1");
    else
        file.removeValue (LatestVersionCheckerAndUpdater::dontAskKey);

    file.saveIfNeeded();
}

void UpdateDialog::endWith (int result)
{
    // Does nothing until setWindow has given a window.
    if (m_window != nullptr)
        m_window->exitModalState (result);
}

void UpdateDialog::lookAndFeelChanged()
{
    // The quiet choice takes the theme's control surface; the other two keep the default button colour.
    auto& lnf = getLookAndFeel();
    // Without that colour in the theme, the Later button keeps the colour it already has.
    if (lnf.isColourSpecified (AppLookAndFeel::controlSurfaceColourId))
        m_laterButton.setColour (juce::TextButton::buttonColourId, lnf.findColour (AppLookAndFeel::controlSurfaceColourId));
}

void UpdateDialog::paint (juce::Graphics& g)
{
    // Fills a rounded rectangle with a gradient that runs from slightly brighter to slightly
    // darker than the alert background. The end point sits at 0.55 of the width, which tilts the
    // gradient a little.
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto base = getLookAndFeel().findColour (juce::AlertWindow::backgroundColourId);

    juce::Path outline;
    outline.addRoundedRectangle (0.0f, 0.0f, width, height, 4.0f);
    g.setGradientFill (juce::ColourGradient (base.brighter (0.1f), 0.5f * width, 0.0f,
                                             base.darker (0.05f), 0.55f * width, height, false));
    g.fillPath (outline);
}

void UpdateDialog::resized()
{
    // Rows stack down from the top and the buttons and tick box stack up from the bottom, inside a
    // 10-pixel border. At 200 high that is 180 inner pixels: the top takes 45+5+25+10+25+5 = 115
    // and the bottom 20+15+28 = 63, leaving 2 empty between them.
    auto area = getLocalBounds().reduced (10);

    m_titleLabel.setBounds (area.removeFromTop (45));
    area.removeFromTop (5);
    m_versionLabel.setBounds (area.removeFromTop (25));
    area.removeFromTop (10);
    if (m_hasMessage)
    {
        m_messageLabel.setBounds (area.removeFromTop (44));
        area.removeFromTop (5);
    }
    m_releaseNotesLink.setBounds (area.removeFromTop (25));
    area.removeFromTop (5);

    const auto toggleRow = area.removeFromBottom (20);
    area.removeFromBottom (15);
    auto buttonRow = area.removeFromBottom (28);

    // At 600 wide the row is 580 pixels: 580/3 = 193 each for the first two buttons, so Later gets
    // the remaining 194, and every button is inset 8 pixels per side.
    const auto third = buttonRow.getWidth() / 3;
    m_downloadButton.setBounds (buttonRow.removeFromLeft (third).reduced (8, 0));
    m_ignoreButton.setBounds (buttonRow.removeFromLeft (third).reduced (8, 0));
    m_laterButton.setBounds (buttonRow.reduced (8, 0));

    m_dontAskToggle.setBounds (toggleRow);
    // The box is sized to its text before centring, so it sits in the middle of the row rather
    // than at its left edge.
    m_dontAskToggle.changeWidthToFitText();
    m_dontAskToggle.setCentrePosition (toggleRow.getCentre());
}
