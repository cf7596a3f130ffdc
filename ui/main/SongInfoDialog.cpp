#include "ui/main/SongInfoDialog.h"

#include "ui/main/DialogPanelWithOkClose.h"

namespace
{
const juce::Identifier windowStateKey ("SInfoWS");
}

SongInfoDialog::SongInfoDialog (const juce::String& title, const juce::String& album, const juce::String& artist)
{
    setName ("Info for Lyrics");

    for (auto* label : { &m_titleLabel, &m_albumLabel, &m_artistLabel })
        addAndMakeVisible (label);

    m_titleEditor.setText (title, false);
    m_albumEditor.setText (album, false);
    m_artistEditor.setText (artist, false);

    for (auto* editor : { &m_titleEditor, &m_albumEditor, &m_artistEditor })
        addAndMakeVisible (editor);

    setSize (width, height);
}

void SongInfoDialog::resized()
{
    auto area = getLocalBounds();
    const auto rowHeight = area.getHeight() / 3;

    const std::pair<juce::Label*, juce::TextEditor*> rows[] = { { &m_titleLabel, &m_titleEditor },
                                                                 { &m_albumLabel, &m_albumEditor },
                                                                 { &m_artistLabel, &m_artistEditor } };
    for (auto [label, editor] : rows)
    {
        auto row = area.removeFromTop (rowHeight).reduced (0, 4);
        label->setBounds (row.removeFromLeft (60));
        editor->setBounds (row);
    }
}

juce::DialogWindow* SongInfoDialog::ShowDialog (std::unique_ptr<SongInfoDialog> dialog, juce::Colour panelColour,
                                                juce::ValueTree windowPositions, juce::Component* centreAround, Callback callback)
{
    juce::Component::SafePointer<SongInfoDialog> content (dialog.get());
    auto panel = std::make_unique<DialogPanelWithOkClose> (dialog.release(), 10, panelColour, true);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Song Information";
    options.dialogBackgroundColour = juce::Colour (211, 211, 211);
    options.content.setOwned (panel.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = centreAround;

    auto* window = options.create();
    window->setAlwaysOnTop (true);

    if (const auto state = windowPositions[windowStateKey].toString(); state.isNotEmpty())
        window->restoreWindowStateFromString (state);

    juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);

    window->enterModalState (true, juce::ModalCallbackFunction::create ([content, safeWindow, windowPositions, callback] (int result) mutable
    {
        if (safeWindow != nullptr)
            windowPositions.setProperty (windowStateKey, safeWindow->getWindowStateAsString(), nullptr);

        if (callback != nullptr && content != nullptr)
            callback (result, content->m_titleEditor.getText(), content->m_albumEditor.getText(), content->m_artistEditor.getText());
    }), true);

    return window;
}
