/*
 * Builds the Key Trainer settings content, checks it when OK is pressed, and launches it in a
 * modal, asynchronous dialog window. ShowDialog creates a KeyTrainerDialog and wraps it in a
 * DialogPanelWithOkClose, whose close request asks canClose. The panel goes into the window that
 * ShowDialog creates. canClose relies on invalidSequenceMessage, so pressing OK with a bad
 * sequence shows a warning and leaves the window open. Picking a preset in the combo box replaces
 * the text with the model's spelling of that preset and records its number. When the window
 * closes, the modal callback reads the editors and the combo text and passes them, with the
 * result, to the caller's callback.
 */
#include "ui/practice/KeyTrainerDialog.h"

#include "app/TheApp.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/MainWindow.h"

KeyTrainerDialog::KeyTrainerDialog (KeyTrainerDataModel& model, int keyRepeats, int sequenceRepeats,
                                    const juce::String& sequence, int preset)
    : m_model (model), m_preset (preset)
{
    setName ("keyTrainer");
    setSize (350, 90);

    const auto& names = KeyTrainerDataModel::getPredefinedSequenceNames();
    // Item ids start at 1 because a ComboBox uses 0 for "no selection"; comboBoxChanged passes
    // this id straight to getPredefinedSequence.
    for (int i = 0; i < names.size(); ++i)
        m_sequence.addItem (names[i], i + 1);
    // Editable so a custom sequence can be typed; typed text that matches no item name leaves the
    // selected id at 0.
    m_sequence.setEditableText (true);
    m_sequence.setTooltip ("The sequence of key modulations");
    m_sequence.setBounds (120, 10, 220, 24);
    addAndMakeVisible (m_sequence);

    m_keyRepeats.setTooltip ("The number of times to repeat the loop with the same KEY before advancing to the next key");
    m_keyRepeats.setBounds (120, 40, 35, 28);
    addAndMakeVisible (m_keyRepeats);
    m_sequenceRepeats.setTooltip ("The number of times to repeat the entire key SEQUENCE before stopping");
    m_sequenceRepeats.setBounds (120, 70, 35, 28);
    addAndMakeVisible (m_sequenceRepeats);

    const std::pair<juce::Label*, const char*> labels[] = { { &m_sequenceLabel, "Key Sequence:" },
                                                            { &m_keyRepeatsLabel, "Key repeats:" },
                                                            { &m_sequenceRepeatsLabel, "Sequence repeats:" } };
    juce::Component* targets[] = { &m_sequence, &m_keyRepeats, &m_sequenceRepeats };
    // labels and targets are parallel arrays: entry i pairs a caption text with the control it
    // describes.
    for (size_t i = 0; i < std::size (labels); ++i)
    {
        labels[i].first->setText (labels[i].second, juce::dontSendNotification);
        attachCaptionLabel (*labels[i].first, targets[i], true);
    }

    m_clearKeyRepeats.setButtonText ("clear");
    m_clearKeyRepeats.setTooltip ("Clear to loop continuously at current loop settings, then, when ready, click 'Next Key' to continue");
    m_clearKeyRepeats.setBounds (m_keyRepeats.getRight() + 5, 41, 45, 22);
    // The clear buttons only put 0 into the editor; the value reaches the caller when the dialog
    // closes, as text parsed in ShowDialog.
    m_clearKeyRepeats.onClick = [this] { m_keyRepeats.setValue (0); };
    addAndMakeVisible (m_clearKeyRepeats);
    m_clearSequenceRepeats.setButtonText ("clear");
    m_clearSequenceRepeats.setTooltip ("Clear to loop continuously");
    m_clearSequenceRepeats.setBounds (m_sequenceRepeats.getRight() + 5, 71, 45, 22);
    m_clearSequenceRepeats.onClick = [this] { m_sequenceRepeats.setValue (0); };
    addAndMakeVisible (m_clearSequenceRepeats);

    m_keyRepeats.setValue (keyRepeats);
    m_sequenceRepeats.setValue (sequenceRepeats);
    // The stored text shows as it is, even when it is a preset's; picking a preset later replaces it.
    m_sequence.setText (sequence, juce::dontSendNotification);
    // The listener is added after the initial text is set, so setting up the dialog never runs
    // comboBoxChanged.
    m_sequence.addListener (this);
}

KeyTrainerDialog::~KeyTrainerDialog()
{
    m_sequence.removeListener (this);
}

juce::String KeyTrainerDialog::invalidSequenceMessage (const KeyTrainerDataModel& model, const juce::String& sequence)
{
    // validateSequence returns the offending key name, or an empty string when every name is
    // valid.
    const auto invalid = model.validateSequence (sequence, {});
    if (invalid.isEmpty())
        return {};

    return "'" + invalid + "' is NOT a valid Key.\n\nValid key names are 'A', 'B', 'C', 'D', 'E', 'F', and 'G' "
           "which may be followed by either '#' or 'b'.\n\nUse a space to separate multiple key names.";
}

bool KeyTrainerDialog::canClose (bool okPressed)
{
    // Cancel or close is always allowed; only OK checks the sequence.
    if (! okPressed)
        return true;

    const auto message = invalidSequenceMessage (m_model, m_sequence.getText());
    if (message.isEmpty())
        return true;

    auto* app = TheApp::getApp();
    // The box is asynchronous, so false is returned at once while the warning is still showing and
    // the dialog stays open behind it.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Invalid Key Entered", message, {},
                                            app != nullptr ? app->getMainWindow() : nullptr);
    return false;
}

void KeyTrainerDialog::comboBoxChanged (juce::ComboBox* box)
{
    const auto id = box->getSelectedId();
    // Id 0 means the text was typed or edited rather than a preset chosen, so nothing is replaced.
    if (id == 0)
        return;

    // Without a song key there is nothing to spell a preset in; the typed text stays.
    const auto sequence = m_model.getPredefinedSequence (id, {});
    if (sequence.isEmpty())
        return;

    // This queues another comboBoxChanged call; when the new text matches no item name the id is
    // then 0 and that call returns at the check above.
    box->setText (sequence, juce::sendNotificationAsync);
    // m_preset changes only here; typing a sequence afterwards leaves the last preset number in
    // place.
    m_preset = id;
}

juce::DialogWindow* KeyTrainerDialog::ShowDialog (KeyTrainerDataModel& model, const juce::String& title, int keyRepeats,
                                                  int sequenceRepeats, const juce::String& sequence, int preset,
                                                  ResultCallback callback)
{
    auto content = std::make_unique<KeyTrainerDialog> (model, keyRepeats, sequenceRepeats, sequence, preset);
    // The content is handed to the panel and then the window, and it can be deleted before the
    // lambdas below run, so both lambdas check this pointer for null.
    const juce::Component::SafePointer<KeyTrainerDialog> safeContent (content.get());

    constexpr int surface2ColourId = 0x2340002;
    auto& lookAndFeel = content->getLookAndFeel();
    const auto background = lookAndFeel.isColourSpecified (surface2ColourId) ? lookAndFeel.findColour (surface2ColourId)
                                                                             : juce::Colour (0xff2b2b30);
    // Ownership leaves the unique_ptr here; after this line the content is reached only through
    // safeContent.
    auto panel = std::make_unique<DialogPanelWithOkClose> (content.release(), 10, background, true);
    panel->onCloseRequest = [safeContent] (bool okPressed)
    {
        // If the content is already gone, closing is allowed.
        return safeContent == nullptr || safeContent->canClose (okPressed);
    };

    auto* app = TheApp::getApp();
    auto* mainWindow = app != nullptr ? app->getMainWindow() : nullptr;
    const auto& windowLookAndFeel = mainWindow != nullptr ? mainWindow->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = windowLookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
    // The window owns the panel and deletes it along with itself.
    options.content.setOwned (panel.release());
    options.componentToCentreAround = mainWindow;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    // The last argument of enterModalState deletes the window when it is dismissed, so the
    // returned pointer must not be used after the dialog closes.
    auto* window = options.create();
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safeContent, callback = std::move (callback)] (int result)
    {
        if (safeContent == nullptr || ! callback)
            return;

        // The repeat counts are read as text, parsed as doubles and truncated, so "12.7" gives 12
        // and text that is not a number gives 0.
        callback (result, (int) safeContent->m_keyRepeats.getText().getDoubleValue(),
                  (int) safeContent->m_sequenceRepeats.getText().getDoubleValue(),
                  safeContent->m_sequence.getText(), safeContent->m_preset);
    }), true);
    // Returns at once; the user's answer arrives later through the callback.
    return window;
}
