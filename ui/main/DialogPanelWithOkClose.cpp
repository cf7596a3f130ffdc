/*
 * Frames a dialog's content. The constructor takes ownership of the content, adds the OK and
 * Cancel buttons and sizes the panel around it. The buttons, their shortcuts and keyPressed all
 * end in close, which lets onCloseRequest veto and otherwise ends the enclosing dialog window with
 * 1 or 0.
 */
#include "ui/main/DialogPanelWithOkClose.h"

DialogPanelWithOkClose::DialogPanelWithOkClose (juce::Component* content, int margin, juce::Colour background, bool showCancel)
    : m_content (content), m_background (background), m_margin (margin)
{
    jassert (content != nullptr);
    addAndMakeVisible (*m_content);

    // Both buttons are added hidden. OK is shown at once, while Cancel stays hidden unless asked
    // for; it keeps its onClick so that keyPressed can still trigger it.
    addChildComponent (m_okButton);
    m_okButton.onClick = [this] { close (true); };
    m_okButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    m_okButton.setName ("OnDlg");
    m_okButton.setVisible (true);

    addChildComponent (m_cancelButton);
    m_cancelButton.onClick = [this] { close (false); };
    if (showCancel)
    {
        m_cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
        m_cancelButton.setName ("OnDlg");
        m_cancelButton.setVisible (true);
    }

    // For 300 by 200 content and a margin of 10 the panel is 320 by 270: a margin on each side
    // plus the 50-pixel button strip.
    setSize (m_content->getWidth() + 2 * margin, m_content->getHeight() + 2 * margin + buttonStripHeight);
}

DialogPanelWithOkClose::~DialogPanelWithOkClose() = default;

void DialogPanelWithOkClose::close (bool okPressed)
{
    // A callback returning false keeps the dialog open; with no callback every request closes it.
    if (onCloseRequest && ! onCloseRequest (okPressed))
        return;

    // Outside a framework dialog window nothing closes.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (okPressed ? 1 : 0);
}

void DialogPanelWithOkClose::paint (juce::Graphics& g)
{
    g.fillAll (m_background);
}

bool DialogPanelWithOkClose::keyPressed (const juce::KeyPress& key)
{
    // A click on the hidden Cancel button still works, so Escape always cancels.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        m_cancelButton.triggerClick();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        m_okButton.triggerClick();
        return true;
    }

    return false;
}

void DialogPanelWithOkClose::resized()
{
    const auto m = m_margin;
    const auto inner = juce::jmax (0, getHeight() - 2 * m);
    // Example: height 270 and margin 10 give inner 250 and strip 40, so the content is 210 high
    // and the button row starts at y 230.
    const auto strip = juce::jmin (inner, juce::jmax (0, buttonStripHeight - m));

    m_content->setBounds (m, m, juce::jmax (0, getWidth() - 2 * m), inner - strip);

    auto row = juce::Rectangle<int> (m, m + m_content->getHeight() + juce::jmin (strip, 10), juce::jmax (0, getWidth() - 2 * m), 30);
    // Cancel takes the rightmost 100 pixels and OK the slot to its left, each narrowed by 10 on
    // both sides; a hidden Cancel leaves OK at the right edge.
    for (auto* button : { &m_cancelButton, &m_okButton })
        if (button->isVisible())
            button->setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 100)).reduced (10, 0));
}
