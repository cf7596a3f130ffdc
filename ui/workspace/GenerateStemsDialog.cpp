/*
 * Builds the stem generation form and shows it in an asynchronous modal window. The constructor
 * makes one toggle row per entry of the longer of the names and selection lists, 25 px apart, and
 * puts the quality slider and its captions under the rows. ShowDialog wraps the form in a panel
 * with OK and Close buttons. It records the ticked names and the slider's value in a shared
 * outcome, and the modal callback hands that outcome to onClose after the window has gone.
 */
#include "ui/workspace/GenerateStemsDialog.h"

#include "ui/look/AppLookAndFeel.h"
#include "ui/main/DialogPanelWithOkClose.h"

GenerateStemsDialog::GenerateStemsDialog (const std::vector<std::string>& namesToOffer,
                                          const std::vector<std::string>& selectionToUse,
                                          const juce::StringArray& rememberedNames, int qualityToShow, int count)
    : names (namesToOffer), selection (selectionToUse), remembered (rememberedNames), stemCount (count)
{
    setName ("generate stems");
    group.setComponentID ("grp");
    addAndMakeVisible (group);

    // Example: 3 names and 4 selection entries give 4 rows; the fourth has no text and stays
    // hidden.
    toggleCount = (int) juce::jmax (names.size(), selection.size());

    for (int l = 0; l < toggleCount; ++l)
    {
        auto toggle = std::make_unique<juce::ToggleButton>();

        if (l < (int) names.size())
        {
            const auto text = juce::String::fromUTF8 (names[(size_t) l].c_str());
            toggle->setButtonText (text);
            // Only remembered names start ticked; the selection list affects nothing but the row
            // count.
            toggle->setToggleState (remembered.contains (text), juce::dontSendNotification);
            if (text == "Vocals")
                toggle->setTooltip ("Generate a track for Vocals");
            addAndMakeVisible (*toggle);
        }
        else
        {
            // Padding rows are children but invisible, so getChosen never reports them.
            addChildComponent (*toggle);
        }

        toggles.push_back (std::move (toggle));
    }

    addAndMakeVisible (attachCaptionLabel (qualityCaption, nullptr, false));
    qualityCaption.setJustificationType (juce::Justification::centredLeft);

    // A 0 to 1 range with step 1 gives a two-position slider; any quality above zero shows as the
    // right end.
    quality.setRange (0.0, 1.0, 1.0);
    quality.setValue (qualityToShow > 0 ? 1.0 : 0.0, juce::dontSendNotification);
    quality.setSliderStyle (juce::Slider::LinearHorizontal);
    quality.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    quality.setTooltip ("Stem generation quality");
    quality.setWantsKeyboardFocus (false);
    addAndMakeVisible (quality);

    addAndMakeVisible (attachCaptionLabel (lowCaption, nullptr, false));
    lowCaption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (attachCaptionLabel (highCaption, nullptr, false));
    highCaption.setJustificationType (juce::Justification::centred);

    // 25 px per row plus 90 px for the quality controls; 4 rows give a height of 190 px.
    setSize (200, 25 * toggleCount + 90);
}

void GenerateStemsDialog::resized()
{
    const auto n = toggleCount;
    group.setBounds (getLocalBounds());

    for (int l = 0; l < n; ++l)
        toggles[(size_t) l]->setBounds (toggleX, 25 * l + firstToggleY, toggleWidth, 22);

    // The quality controls start at 25 * n, where the last row's 25 px pitch ends.
    qualityCaption.setBounds (10, 25 * n + 18, 170, 20);
    quality.setBounds (24, 25 * n + 40, 150, 24);
    lowCaption.setBounds (24, 25 * n + 62, 74, 16);
    highCaption.setBounds (120, 25 * n + 62, 54, 16);
}

std::vector<std::string> GenerateStemsDialog::getChosen() const
{
    std::vector<std::string> chosen;

    // Both conditions are needed: hidden padding rows could otherwise be counted if their state
    // were set.
    for (auto& toggle : toggles)
        if (toggle->isVisible() && toggle->getToggleState())
            chosen.push_back (toggle->getButtonText().toStdString());

    return chosen;
}

juce::DialogWindow* GenerateStemsDialog::ShowDialog (const std::vector<std::string>& names,
                                                     const std::vector<std::string>& selection,
                                                     const juce::StringArray& remembered, int quality, int stemCount,
                                                     OnClose onClose)
{
    auto* dialog = new GenerateStemsDialog (names, selection, remembered, quality, stemCount);
    dialog->setWantsKeyboardFocus (true);
    dialog->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    auto* panel = new DialogPanelWithOkClose (dialog, 10, dialog->findColour (AppLookAndFeel::surface1ColourId), true);
    panel->getOkButton().setButtonText ("Generate");
    panel->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    // What the dialog shows is read before the window goes.
    struct Outcome
    {
        std::vector<std::string> chosen;
        int quality = 0;
    };
    // Shared by both lambdas and the modal callback, so it outlives the dialog. It starts with the
    // slider's current value, so an untouched slider still reports its quality.
    auto outcome = std::make_shared<Outcome>();
    outcome->quality = (int) dialog->quality.getValue();
    // Returning true lets the close proceed. The names are read only on OK, while the dialog still
    // exists.
    panel->onCloseRequest = [dialog, outcome] (bool ok)
    {
        if (ok)
            outcome->chosen = dialog->getChosen();
        return true;
    };
    // Quality is copied on every change, so the callback never has to read the slider after the
    // window is gone.
    dialog->quality.onValueChange = [dialog, outcome] { outcome->quality = (int) dialog->quality.getValue(); };

    auto* mainWindow = juce::TopLevelWindow::getActiveTopLevelWindow();

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (panel);
    options.dialogTitle = "Generate Stems";
    // Uses the active window's background when there is one, otherwise the panel's own.
    options.dialogBackgroundColour = mainWindow != nullptr ? mainWindow->findColour (juce::ResizableWindow::backgroundColourId)
                                                           : panel->findColour (juce::ResizableWindow::backgroundColourId);
    options.componentToCentreAround = mainWindow;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    auto* window = options.launchAsync();

    // Runs when the modal state ends. A positive result passes the chosen names and any other
    // result passes an empty list. Quality and stemCount are passed in both cases.
    juce::ModalComponentManager::getInstance()->attachCallback (
        window, juce::ModalCallbackFunction::create ([outcome, stemCount, onClose = std::move (onClose)] (int result)
        {
            if (onClose)
                onClose (result > 0 ? outcome->chosen : std::vector<std::string> {}, outcome->quality, stemCount);
        }));

    return window;
}
