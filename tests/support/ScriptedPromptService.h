#pragma once

#include "app/PromptService.h"

#include <deque>
#include <vector>

/** A prompt service that answers from a script: each question takes the next scripted answer (a
    button's text, or dismissal), and every question asked is kept for the test to read. Asking with
    no answer left is a test error: it is recorded and dismisses the question. */
class ScriptedPromptService : public PromptService
{
public:
    ScriptedPromptService() = default;

    /** The next question is answered with the button of this text. */
    void answerWith (const juce::String& buttonText) { m_answers.push_back (buttonText); }

    /** The next question is dismissed without an answer. */
    void dismissNext() { m_answers.push_back (juce::String()); }

    int ask (const Question& question) override;

    /** Notices need no answer: each is kept, in order, and the caller goes on. */
    void tell (const Question& notice) override { m_notices.push_back (notice); }
    const std::vector<Question>& notices() const noexcept { return m_notices; }

    const std::vector<Question>& questions() const noexcept { return m_questions; }
    int unexpectedQuestions() const noexcept { return m_unexpected; }
    bool allAnswersUsed() const noexcept { return m_answers.empty(); }

private:
    std::deque<juce::String> m_answers;
    std::vector<Question> m_questions;
    std::vector<Question> m_notices;
    int m_unexpected = 0;
};
