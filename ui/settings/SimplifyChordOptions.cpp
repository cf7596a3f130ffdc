/*
 * Builds the simplify-chords options panel and its modal dialog. The constructor lays out one
 * radio toggle per level plus a show-bass toggle and sets them from the opening values without
 * notifying. ShowDialog then wraps the panel in an Ok/Close panel and stores that panel's pointer,
 * which buttonClicked and updateApplyButtonText need before they act. When the dialog closes, the
 * callback gets the result and the choices read from the content, which still exists then.
 */
#include "ui/settings/SimplifyChordOptions.h"

#include "app/TheApp.h"
#include "ui/look/AppLookAndFeel.h"
#include "ui/main/DialogPanelWithOkClose.h"
#include "ui/main/MainWindow.h"

namespace
{
constexpr int choiceRadioGroup = 42321;
constexpr std::array<const char*, SimplifyChordOptions::numLevels> choiceTexts { "major-minor", "triads", "sevenths", "all" };

const juce::String simplifyText { "Simplify All" };
const juce::String reanalyzeText { "Re-analyze" };
} // namespace

SimplifyChordOptions::SimplifyChordOptions (Chords::SimplifyChordsTo level, bool showBass)
    : m_initialLevel (level), m_initialShowBass (showBass)
{
    setName ("simplify chords");
    // Four rows of 25 px plus 71 px give a height of 171.
    setSize (220, numLevels * 25 + 71);
    m_group.setBounds (getLocalBounds());
    addAndMakeVisible (m_group);

    for (int i = 0; i < numLevels; ++i)
    {
        auto* choice = m_choices.add (std::make_unique<juce::ToggleButton> (choiceTexts[(size_t) i]));
        choice->setBounds (20, 33 + 25 * i, 190, 25);
        choice->setRadioGroupId (choiceRadioGroup);
        // The level index is kept as the component ID and read back in buttonClicked.
        choice->setComponentID (juce::String (i));
        choice->addListener (this);
        addAndMakeVisible (choice);
    }

    // Placed 33 px under the last choice: choices sit at y 33, 58, 83 and 108, so the toggle lands
    // at 141.
    m_showBassToggle.setBounds (12, m_choices.getLast()->getY() + 33, 190, 25);
    addAndMakeVisible (m_showBassToggle);

    // Out-of-range levels are clamped to 0..3 before picking the button to turn on.
    m_choices[juce::jlimit (0, numLevels - 1, (int) level)]->setToggleState (true, juce::dontSendNotification);
    m_showBassToggle.setToggleState (showBass, juce::dontSendNotification);
    m_showBassToggle.onClick = [this] { updateApplyButtonText(); };
}

SimplifyChordOptions::~SimplifyChordOptions()
{
    for (auto* choice : m_choices)
        choice->removeListener (this);
}

void SimplifyChordOptions::buttonClicked (juce::Button* button)
{
    // In a radio group the button switched off also reports a click, so only the one turned on
    // counts; clicks before ShowDialog sets the panel are ignored too.
    if (! button->getToggleState() || m_dialogPanel == nullptr)
        return;

    m_chosenLevel = button->getComponentID().getIntValue();
    updateApplyButtonText();
}

void SimplifyChordOptions::updateApplyButtonText()
{
    if (m_dialogPanel == nullptr)
        return;

    // More detail means turning show-bass on when it started off, or a higher level than at
    // opening. Opened at triads (1), choosing sevenths (2) gives "Re-analyze" and major-minor
    // gives "Simplify All". m_chosenLevel starts at 0 and changes only on clicks.
    const bool moreDetail = (m_showBassToggle.getToggleState() && ! m_initialShowBass) || m_chosenLevel > (int) m_initialLevel;
    auto& apply = m_dialogPanel->getOkButton();
    if (const auto& text = moreDetail ? reanalyzeText : simplifyText; apply.getButtonText() != text)
        apply.setButtonText (text);
}

Chords::SimplifyChordsTo SimplifyChordOptions::getSelectedLevel() const
{
    for (int i = 0; i < numLevels; ++i)
        if (m_choices[i]->getToggleState())
            return static_cast<Chords::SimplifyChordsTo> (i);
    // Reached only when no choice is on.
    return m_initialLevel;
}

//==============================================================================
juce::DialogWindow* SimplifyChordOptions::ShowDialog (Chords::SimplifyChordsTo level, bool showBass, Callback callback)
{
    auto content = std::make_unique<SimplifyChordOptions> (level, showBass);
    auto& lookAndFeel = content->getLookAndFeel();
    // Falls back to dark grey when the look-and-feel specifies no panel colour.
    const auto background = lookAndFeel.isColourSpecified (AppLookAndFeel::surface2ColourId)
                                ? lookAndFeel.findColour (AppLookAndFeel::surface2ColourId)
                                : juce::Colours::darkgrey;

    const juce::Component::SafePointer<SimplifyChordOptions> safeContent (content.get());
    auto panel = std::make_unique<DialogPanelWithOkClose> (content.release(), 10, background, true);
    panel->getOkButton().setButtonText (simplifyText);
    panel->getCancelButton().setButtonText ("Close");
    // From here on the toggles can change the panel's apply button text.
    safeContent->m_dialogPanel = panel.get();

    auto* app = TheApp::getApp();
    auto* mainWindow = app != nullptr ? app->getMainWindow() : nullptr;
    const auto& windowLookAndFeel = mainWindow != nullptr ? mainWindow->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Simplify Chords";
    options.dialogBackgroundColour = windowLookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
    options.content.setOwned (panel.release());
    options.componentToCentreAround = mainWindow;
    // Escape closes the dialog and reaches the callback with a result other than the apply
    // button's.
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    auto* window = options.create();
    window->enterModalState (true, juce::ModalCallbackFunction::create (
                                       [safeContent, level, callback = std::move (callback)] (int result)
                                       {
                                           // If the content is already gone, the caller gets the
                                           // opening level and show-bass off.
                                           if (! callback)
                                               return;
                                           // The window deletes itself after this, so its choices are still there.
                                           if (safeContent != nullptr)
                                               callback (result, safeContent->getSelectedLevel(), safeContent->getShowBass());
                                           else
                                               callback (result, level, false);
                                       }),
                             true);
    // The window deletes itself when dismissed, so the returned pointer is valid only while the
    // dialog is open.
    return window;
}
