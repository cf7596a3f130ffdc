/*
 * Turns the program's questions into JUCE alert windows. ask() blocks in a modal loop and returns
 * the chosen button's index, while tell() shows a notice asynchronously and returns at once.
 */
#include "app/JucePromptService.h"

#include "app/TheApp.h"
#include "ui/main/MainWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::MessageBoxIconType iconType (PromptService::Icon icon)
{
    switch (icon)
    {
        case PromptService::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
        case PromptService::Icon::warning:  return juce::MessageBoxIconType::WarningIcon;
        case PromptService::Icon::info:     return juce::MessageBoxIconType::InfoIcon;
        case PromptService::Icon::none:
        // Any value outside the three named icons shows no icon.
        default:                            return juce::MessageBoxIconType::NoIcon;
    }
}
} // namespace

int JucePromptService::ask (const Question& question)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::AlertWindow window (question.title, question.message, iconType (question.icon));

    // Button i returns i + 1, so that 0 stays free for a window closed without an answer.
    for (int i = 0; i < question.buttons.size(); ++i)
    {
        const auto key = i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress();
        window.addButton (question.buttons[i], i + 1, key);
    }

    window.setEscapeKeyCancels (true);
    // Example: with three buttons, clicking the second ends the loop with 2, and ask() returns 1;
    // Escape or closing the window gives 0, so -1.
    return window.runModalLoop() - 1;
}

void JucePromptService::tell (const Question& notice)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* app = TheApp::getApp();
    auto options = juce::MessageBoxOptions()
                       .withIconType (iconType (notice.icon))
                       .withTitle (notice.title)
                       .withMessage (notice.message)
                       .withButton (notice.buttons.isEmpty() ? juce::String ("OK") : notice.buttons[0])
                       .withAssociatedComponent (app != nullptr ? app->getMainWindow() : nullptr);
    // No callback is passed, so nothing learns when the notice is dismissed.
    juce::AlertWindow::showAsync (options, static_cast<juce::ModalComponentManager::Callback*> (nullptr));
}
