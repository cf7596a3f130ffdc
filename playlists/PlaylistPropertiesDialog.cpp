/*
 * The content of a modal dialog that edits a playlist's name and, optionally, its description.
 * ShowDialog wraps it in a DialogPanelWithOkClose inside a self-deleting DialogWindow. When the
 * window closes, ShowDialog passes the result and both texts to the callback. A SafePointer to the
 * content is shared by the close callback and a deferred focus call, so neither uses the component
 * after it is gone.
 */
#include "playlists/PlaylistPropertiesDialog.h"

#include "playlists/FileNameTextFilter.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/DialogPanelWithOkClose.h"

namespace
{
/** Multi-line without taking Return: Return and Escape go on to the dialog's buttons. */
void setUpField (juce::TextEditor& editor)
{
    editor.setReturnKeyStartsNewLine (false);
    editor.setEscapeAndReturnKeysConsumed (false);
}
} // namespace

PlaylistPropertiesDialog::PlaylistPropertiesDialog (const juce::String& name, const juce::String& description, bool nameOnly)
{
    // The component itself takes no focus, leaving keyboard focus to the name field.
    setWantsKeyboardFocus (false);

    addAndMakeVisible (m_nameLabel);
    // The label sits to the left of the field, in the 80 pixels that resized leaves free.
    m_nameLabel.attachToComponent (&m_nameEditor, true);
    setUpField (m_nameEditor);
    m_nameEditor.setSelectAllWhenFocused (true);
    // true hands ownership of the filter to the editor.
    m_nameEditor.setInputFilter (new FileNameTextFilter(), true);
    m_nameEditor.setText (name, false);
    addAndMakeVisible (m_nameEditor);

    // The description editor is set up even when hidden, because the callback always reads its
    // text. With nameOnly that text stays empty.
    m_descriptionEditor.setMultiLine (true, true);
    setUpField (m_descriptionEditor);

    if (! nameOnly)
    {
        addAndMakeVisible (m_descriptionLabel);
        m_descriptionLabel.attachToComponent (&m_descriptionEditor, true);
        m_descriptionEditor.setText (description, false);
        addAndMakeVisible (m_descriptionEditor);
    }

    // Heights fit the fixed layout: the 28-pixel name field needs 30, and the description field
    // ending at 42 + 58 = 100 needs 100. The fields end at x = 80 + 314 = 394 of the 400 width.
    setSize (width, nameOnly ? 30 : 100);
}

void PlaylistPropertiesDialog::resized()
{
    m_nameEditor.setBounds (80, 0, 314, 28);
    m_descriptionEditor.setBounds (80, 42, 314, 58);
}

juce::DialogWindow* PlaylistPropertiesDialog::ShowDialog (const juce::String& title, const juce::String& name,
                                                          const juce::String& description, Callback callback, bool nameOnly,
                                                          juce::Component* centreAround)
{
    auto* dialog = new PlaylistPropertiesDialog (name, description, nameOnly);
    juce::Component::SafePointer<PlaylistPropertiesDialog> content (dialog);

    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (AppLookAndFeel::surface1ColourId);
    auto panel = std::make_unique<DialogPanelWithOkClose> (dialog, 10, background, true);
    panel->setWantsKeyboardFocus (false);
    panel->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    // Without a given component, the dialog centres on the active top-level window, or on nothing
    // when there is none.
    if (centreAround == nullptr)
        if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow())
            centreAround = active;

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = background;
    options.content.setOwned (panel.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = centreAround;

    auto* window = options.create();
    window->setAlwaysOnTop (true);

    // The last true deletes the window after dismissal, so the texts are read inside the callback
    // while the content may still exist. The SafePointer check covers the case where it does not.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([content, callback = std::move (callback)] (int result)
    {
        if (callback != nullptr && content != nullptr)
            callback (result, content->m_nameEditor.getText(), content->m_descriptionEditor.getText());
    }), true);

    // The window must be on screen before its field can take the focus.
    juce::MessageManager::callAsync ([content]
    {
        // Focus is only grabbed if the content still exists and is on screen when the deferred
        // call runs.
        if (content != nullptr && content->isShowing())
            content->m_nameEditor.grabKeyboardFocus();
    });

    return window;
}
