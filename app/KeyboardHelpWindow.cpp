/*
 * Shows the keyboard map picture with a title and a link to the full shortcut list. The
 * constructor only sets the picture's placement. buildContent() must run before the window is
 * shown, since it loads the image, reads the link address from the settings and adds the children.
 */
#include "app/KeyboardHelpWindow.h"

#include "models/Identifiers.h"
#include "ui/look/AppLookAndFeel.h"

#include <BinaryData.h>

KeyboardHelpWindow::KeyboardHelpWindow()
{
    m_picture.setImagePlacement (juce::RectanglePlacement::centred);
}

KeyboardHelpWindow::~KeyboardHelpWindow() = default;

void KeyboardHelpWindow::buildContent (const juce::ValueTree& appSettings)
{
    m_picture.setImage (juce::ImageCache::getFromMemory (BinaryData::keyboard_map_png, BinaryData::keyboard_map_pngSize));

    m_title.setJustificationType (juce::Justification::centred);
    m_title.setFont (juce::Font (55.0f, juce::Font::bold));
    m_title.setColour (juce::Label::textColourId, juce::Colour (0xFFFF8F13));

    // The settings value wins; without one the link uses defaultHelpUrl.
    m_address = juce::URL (appSettings.getProperty (IDs::KeyCommandsHelpUrl, defaultHelpUrl).toString());
    m_link.setButtonText ("show all shortcuts");
    m_link.setFont (juce::Font (14.0f), true, juce::Justification::centred);
    m_link.setTooltip ({});
    m_link.setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xFFADD8E6));
    m_link.onClick = [this] { openLink(); };

    addAndMakeVisible (m_picture);
    addAndMakeVisible (m_title);
    addAndMakeVisible (m_link);
    // Called here so that a window sized before buildContent() places its children now.
    resized();
}

void KeyboardHelpWindow::openLink()
{
    // The address comes from the settings file: nothing but a web page may open from it.
    const auto scheme = m_address.getScheme();
    // Opening is also skipped when no openInBrowser handler is set.
    if ((scheme == "https" || scheme == "http") && m_address.getDomain().isNotEmpty() && openInBrowser != nullptr)
        openInBrowser (m_address);
}

void KeyboardHelpWindow::paint (juce::Graphics& g)
{
    g.fillAll (findColour (AppLookAndFeel::surface2ColourId));
}

void KeyboardHelpWindow::resized()
{
    auto area = getLocalBounds().withTrimmedBottom (10);
    const auto available = area.getHeight();

    // The top 80 hold 20 free pixels and the title; the picture fills what the link leaves, less 20.
    m_title.setBounds (0, 20, area.getWidth(), juce::jlimit (0, 40, juce::jmin (available, 80) - 20));
    m_link.setBounds (area.removeFromBottom (30));
    // Example: at a height of 400 the title spans 20 to 60, the link 360 to 390 and the picture 80
    // to 340, leaving 20 above the link.
    m_picture.setBounds (0, 80, area.getWidth(), juce::jmax (0, available - 80 - 30 - 20));
}
