/*
 * Tests JucePromptService against real JUCE alert windows. ask and confirm block in a modal loop
 * until a button or Escape ends the window, so each test creates an Answerer first: its timer
 * polls every 20 ms for the modal alert window, records its title and button count, and answers it
 * once. tell is checked separately because it returns before anyone answers and leaves the window
 * open.
 */
#include "app/JucePromptService.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace
{
/** Answers the modal question once it is on screen, through the window itself. */
class Answerer : private juce::Timer
{
public:
    // The timer starts here, so the Answerer must exist before the blocking call that puts the
    // window up.
    explicit Answerer (std::function<void (juce::AlertWindow&)> answer) : m_answer (std::move (answer)) { startTimer (20); }

    juce::String seenTitle;
    int seenButtons = 0;

private:
    void timerCallback() override
    {
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());

        // A window may already be the modal component before it is on screen, so the answer waits
        // until it is showing.
        if (window == nullptr || ! window->isShowing())
            return;

        // Stopping the timer before answering makes sure each Answerer acts only once.
        stopTimer();
        seenTitle = window->getName();
        seenButtons = window->getNumButtons();
        m_answer (*window);
    }

    std::function<void (juce::AlertWindow&)> m_answer;
};

// Finds a window's button by its visible text among the window's direct children, or returns null
// when none matches.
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

    // The expected result is the button's index in the list passed to ask: "Yes" is 0, "Cancel" is
    // 1.
    for (auto c : { Case { "Yes", 0 }, Case { "Cancel", 1 } })
    {
        Answerer answerer ([&c] (juce::AlertWindow& window)
        {
            if (auto* button = buttonNamed (window, c.press))
                button->triggerClick();
        });

        // ask only returns after the Answerer's timer has fired inside the modal loop and pressed
        // the button.
        EXPECT_EQ (prompts.ask ({ PromptService::Icon::warning, "Change BPM", "Are you sure?", { "Yes", "Cancel" } }), c.expected);
        EXPECT_EQ (answerer.seenTitle, "Change BPM");
        EXPECT_EQ (answerer.seenButtons, 2);
    }
}

TEST (JucePromptService, EscapeDismissesWithoutConfirming)
{
    JucePromptService prompts;
    Answerer answerer ([] (juce::AlertWindow& window) { static_cast<juce::Component&> (window).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); });

    // Escape ends the window without pressing the confirming button, so confirm reports false.
    EXPECT_FALSE (prompts.confirm ("Change BPM", "Are you sure?", "Yes", "Cancel"));
    EXPECT_EQ (answerer.seenButtons, 2);
}

TEST (JucePromptService, ANoticeReturnsAtOnceAndStaysUntilClosed)
{
    JucePromptService prompts;
    prompts.tell ({ PromptService::Icon::info, "App Update", "You have the latest version!", { "OK" } });

    // The call came back before anyone answered; the notice is the modal window now.
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "App Update");
    ASSERT_EQ (window->getNumButtons(), 1);
    ASSERT_NE (buttonNamed (*window, "OK"), nullptr);

    buttonNamed (*window, "OK")->triggerClick();
    // Clicking OK removes the notice asynchronously, so messages are pumped until no modal
    // component is left.
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}
