#include "app/JucePromptService.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace
{
/** Answers the modal question once it is on screen, through the window itself. */
class Answerer : private juce::Timer
{
public:
    explicit Answerer (std::function<void (juce::AlertWindow&)> answer) : m_answer (std::move (answer)) { startTimer (20); }

    juce::String seenTitle;
    int seenButtons = 0;

private:
    void timerCallback() override
    {
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());

        if (window == nullptr || ! window->isShowing())
            return;

        stopTimer();
        seenTitle = window->getName();
        seenButtons = window->getNumButtons();
        m_answer (*window);
    }

    std::function<void (juce::AlertWindow&)> m_answer;
};

juce::Button* buttonNamed (juce::AlertWindow& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}
} // namespace

TEST (JucePromptService, AModalWindowReturnsTheChosenButton)
{
    JucePromptService prompts;

    struct Case { const char* press; int expected; };

    for (auto c : { Case { "Yes", 0 }, Case { "Cancel", 1 } })
    {
        Answerer answerer ([&c] (juce::AlertWindow& window)
        {
            if (auto* button = buttonNamed (window, c.press))
                button->triggerClick();
        });

        EXPECT_EQ (prompts.ask ({ PromptService::Icon::warning, "Change BPM", "Are you sure?", { "Yes", "Cancel" } }), c.expected);
        EXPECT_EQ (answerer.seenTitle, "Change BPM");
        EXPECT_EQ (answerer.seenButtons, 2);
    }
}

TEST (JucePromptService, EscapeDismissesWithoutConfirming)
{
    JucePromptService prompts;
    Answerer answerer ([] (juce::AlertWindow& window) { static_cast<juce::Component&> (window).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); });

    EXPECT_FALSE (prompts.confirm ("Change BPM", "Are you sure?", "Yes", "Cancel"));
    EXPECT_EQ (answerer.seenButtons, 2);
}
