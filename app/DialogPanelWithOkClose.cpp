/*
 * Lays a content component out above a right-aligned row of two buttons, both of which report
 * through onClose. The panel sizes itself around the content's size at construction.
 */
#include "app/DialogPanelWithOkClose.h"

DialogPanelWithOkClose::DialogPanelWithOkClose (std::unique_ptr<juce::Component> content, int margin, juce::Colour colour,
                                                bool escapeCancels)
    : m_content (std::move (content)),
      m_margin (margin),
      m_colour (colour)
{
    addAndMakeVisible (*m_content);
    addAndMakeVisible (m_okButton);
    addAndMakeVisible (m_cancelButton);

    m_okButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    if (escapeCancels)
        m_cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));

    // Both buttons only call onClose, so with none set a click does nothing.
    m_okButton.onClick = [this] { if (onClose != nullptr) onClose (1); };
    m_cancelButton.onClick = [this] { if (onClose != nullptr) onClose (0); };

    // Example: a 500 by 300 content with margin 12 gives 524 by 360, with margins above, between
    // and below plus the 24-pixel button row.
    setSize (m_content->getWidth() + 2 * margin, m_content->getHeight() + 3 * margin + buttonHeight);
}

void DialogPanelWithOkClose::paint (juce::Graphics& g)
{
    g.fillAll (m_colour);
}

void DialogPanelWithOkClose::resized()
{
    auto area = getLocalBounds().reduced (m_margin);
    auto buttons = area.removeFromBottom (buttonHeight);
    area.removeFromBottom (m_margin);
    m_content->setBounds (area);

    m_cancelButton.setBounds (buttons.removeFromRight (buttonWidth));
    buttons.removeFromRight (m_margin);
    m_okButton.setBounds (buttons.removeFromRight (buttonWidth));
}
