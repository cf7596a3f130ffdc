/*
 * Asks for a song's title, album and artist, and whether its duration should be sent, before a
 * lyric download. ShowDialog wraps the fields in an OK/Close panel inside a modal, non-resizable
 * window. The panel refuses OK while title or artist is empty, showing a warning instead. The
 * window is placed where it was last left under "LyDwnWS". When it closes, the callback receives
 * the result, the three fields and the toggle, and the window state is saved.
 */
#include "lyrics/LyricTitleAlbumArtistDialog.h"

#include "ui/main/DialogPanelWithOkClose.h"

const juce::Identifier LyricTitleAlbumArtistDialog::windowStateKey ("LyDwnWS");

LyricTitleAlbumArtistDialog::LyricTitleAlbumArtistDialog (const juce::String& title, const juce::String& album,
                                                          const juce::String& artist)
{
    setName ("Info for Lyrics");

    m_info.setText ("If search fails, try removing extraneous text (i.e. \"[Explicit],\"\ntrack numbers, etc). "
                    "Note: If your audio files have meta tags, \nthis information will be retrieved from them.",
                    juce::dontSendNotification);
    m_info.setJustificationType (juce::Justification::topLeft);
    m_info.setFont (juce::Font (13.0f)); // its three lines fit the 55 pixels above the rows
    m_info.setBorderSize ({});
    addAndMakeVisible (m_info);

    for (auto* label : { &m_titleLabel, &m_albumLabel, &m_artistLabel })
        addAndMakeVisible (label);

    m_titleEditor.setText (title, false);
    m_albumEditor.setText (album, false);
    m_artistEditor.setText (artist, false);
    for (auto* editor : { &m_titleEditor, &m_albumEditor, &m_artistEditor })
        addAndMakeVisible (editor);

    // Sending the duration is on unless the user turns it off.
    m_useDuration.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (m_useDuration);

    setSize (width, height);
}

// The album may stay empty; only title and artist are required.
bool LyricTitleAlbumArtistDialog::canAccept() const
{
    return m_titleEditor.getText().isNotEmpty() && m_artistEditor.getText().isNotEmpty();
}

void LyricTitleAlbumArtistDialog::resized()
{
    auto area = getLocalBounds().reduced (10);
    // Keeps the 10-pixel inset from ever having a negative size.
    area.setSize (std::max (0, getWidth() - 20), std::max (0, getHeight() - 20));

    m_info.setBounds (area.removeFromTop (55));
    area.removeFromTop (20);

    // Each row is 24 pixels high with a 10-pixel gap after it. From the top, the info runs from 10
    // to 65, then title is 85 to 109, album 119 to 143, artist 153 to 177 and the toggle 187 to
    // 211.
    const std::pair<juce::Label*, juce::TextEditor*> rows[] = { { &m_titleLabel, &m_titleEditor },
                                                                 { &m_albumLabel, &m_albumEditor },
                                                                 { &m_artistLabel, &m_artistEditor } };
    for (auto [label, editor] : rows)
    {
        auto row = area.removeFromTop (24);
        label->setBounds (row.getX(), row.getY(), std::min (70, row.getWidth()), row.getHeight());
        // Editors start at x 80, clamped to the row's right edge, so very narrow rows give them
        // zero width instead of a negative one.
        editor->setBounds (row.withLeft (std::min (row.getRight(), 80)));
        area.removeFromTop (10);
    }

    const auto toggleRow = area.removeFromTop (24);
    m_useDuration.setBounds (toggleRow.withLeft (std::min (toggleRow.getRight(), 80)));
}

// Like LyricImportDialog::keepOnlyPosition, but texts without four tokens are still re-joined with
// single spaces. For example, "  1 2  3 " comes back as "1 2 3".
juce::String LyricTitleAlbumArtistDialog::restoredWindowState (const juce::String& saved, int windowWidth, int windowHeight)
{
    auto pieces = juce::StringArray::fromTokens (saved, " \t\r\n", {});
    pieces.trim();
    pieces.removeEmptyStrings();

    if (pieces.size() == 4)
    {
        pieces.set (2, juce::String (windowWidth));
        pieces.set (3, juce::String (windowHeight));
    }
    return pieces.joinIntoString (" ");
}

juce::DialogWindow* LyricTitleAlbumArtistDialog::ShowDialog (const juce::String& windowTitle, const juce::String& title,
                                                             const juce::String& album, const juce::String& artist,
                                                             Callback callback, juce::Colour panelColour,
                                                             juce::ValueTree windowPositions, juce::Component* centreAround,
                                                             PromptService* prompts)
{
    // The SafePointer lets both closing callbacks notice if the content has already been deleted.
    auto* dialog = new LyricTitleAlbumArtistDialog (title, album, artist);
    juce::Component::SafePointer<LyricTitleAlbumArtistDialog> content (dialog);

    auto panel = std::make_unique<DialogPanelWithOkClose> (dialog, 10, panelColour, true);
    // Returning true lets the window close. Cancel, or content that is already gone, always closes
    // it; OK with a missing title or artist keeps it open and warns when prompts are available.
    panel->onCloseRequest = [content, prompts] (bool okPressed)
    {
        if (! okPressed || content == nullptr || content->canAccept())
            return true;

        if (prompts != nullptr)
            prompts->ask ({ PromptService::Icon::warning, "Lyric Download", missingFieldsMessage, { "Ok" } });
        return false;
    };

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = windowTitle;
    options.dialogBackgroundColour = panelColour;
    options.content.setOwned (panel.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = centreAround;

    auto* window = options.create();
    window->setAlwaysOnTop (true);

    // Restoring keeps only the stored position; the size is the fixed one of this window.
    if (const auto saved = windowPositions[windowStateKey].toString(); saved.isNotEmpty())
        window->restoreWindowStateFromString (restoredWindowState (saved, window->getWidth(), window->getHeight()));

    juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);
    // The window is deleted on dismissal. The copied ValueTree shares its data with the caller's
    // window positions, so the saved state reaches them.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([content, safeWindow, windowPositions, callback] (int result) mutable
    {
        if (callback != nullptr && content != nullptr)
            callback (result, content->m_titleEditor.getText(), content->m_albumEditor.getText(),
                      content->m_artistEditor.getText(), content->m_useDuration.getToggleState());

        if (safeWindow != nullptr)
            windowPositions.setProperty (windowStateKey, safeWindow->getWindowStateAsString(), nullptr);
    }), true);

    return window;
}
