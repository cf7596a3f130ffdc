/*
 * A small dialog with labelled editors for a song's title, album and artist, plus the code that
 * shows it modally. ShowDialog wraps the content in an OK/close panel and restores the window's
 * saved state from the positions tree. On dismissal it passes the result and the three texts to
 * the callback, then saves the window state back.
 */
#include "ui/main/SongInfoDialog.h"

#include "ui/main/DialogPanelWithOkClose.h"

// The property of the window-positions tree that holds the saved window state string.
const juce::Identifier SongInfoDialog::windowStateKey ("SInfoWS");

SongInfoDialog::SongInfoDialog (const juce::String& title, const juce::String& album, const juce::String& artist)
{
    setName ("Info for Lyrics");

    for (auto* label : { &m_titleLabel, &m_albumLabel, &m_artistLabel })
        addAndMakeVisible (label);

    // As if typed, so that anything following the editors hears the texts; nothing is trimmed.
    m_titleEditor.setText (title, true);
    m_albumEditor.setText (album, true);
    m_artistEditor.setText (artist, true);

    for (auto* editor : { &m_titleEditor, &m_albumEditor, &m_artistEditor })
        addAndMakeVisible (editor);

    setSize (width, height);
}

void SongInfoDialog::resized()
{
    auto area = getLocalBounds().reduced (10);

    // Each row is 24 pixels high, with a 70-pixel label and the editor taking the rest, followed
    // by a 10-pixel gap, all inside a 10-pixel margin.
    const std::pair<juce::Label*, juce::TextEditor*> rows[] = { { &m_titleLabel, &m_titleEditor },
                                                                 { &m_albumLabel, &m_albumEditor },
                                                                 { &m_artistLabel, &m_artistEditor } };
    for (auto [label, editor] : rows)
    {
        auto row = area.removeFromTop (24);
        label->setBounds (row.removeFromLeft (70));
        editor->setBounds (row);
        area.removeFromTop (10);
    }
}

juce::DialogWindow* SongInfoDialog::ShowDialog (const juce::String& windowTitle, std::unique_ptr<SongInfoDialog> dialog,
                                                juce::Colour panelColour, juce::ValueTree windowPositions,
                                                juce::Component* centreAround, Callback callback)
{
    // Taken before ownership moves into the panel, so the callback can tell whether the content
    // still exists.
    juce::Component::SafePointer<SongInfoDialog> content (dialog.get());
    auto panel = std::make_unique<DialogPanelWithOkClose> (dialog.release(), 10, panelColour, true);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = windowTitle;
    options.dialogBackgroundColour = juce::Colour (211, 211, 211);
    options.content.setOwned (panel.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = centreAround;

    auto* window = options.create();
    window->setAlwaysOnTop (true);

    // An empty string means nothing has been saved yet, and the window keeps its centred position.
    if (const auto state = windowPositions[windowStateKey].toString(); state.isNotEmpty())
        window->restoreWindowStateFromString (state);

    juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);

    // The window deletes itself when dismissed, so the returned pointer is valid only until then.
    // windowPositions is a shared handle, so setting it inside the lambda updates the caller's
    // tree.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([content, safeWindow, windowPositions, callback] (int result) mutable
    {
        if (callback != nullptr && content != nullptr)
            callback (result, content->m_titleEditor.getText(), content->m_albumEditor.getText(), content->m_artistEditor.getText());

        if (safeWindow != nullptr)
            windowPositions.setProperty (windowStateKey, safeWindow->getWindowStateAsString(), nullptr);
    }), true);

    return window;
}
