/*
 * Answers each question from the front of the script, recording the question first, so even
 * unexpected questions appear in questions().
 */
#include "support/ScriptedPromptService.h"

#include <gtest/gtest.h>

int ScriptedPromptService::ask (const Question& question)
{
    m_questions.push_back (question);

    if (m_answers.empty())
    {
        ++m_unexpected;
        ADD_FAILURE() << "Unexpected question: " << question.title;
        return -1;
    }

    const auto answer = m_answers.front();
    m_answers.pop_front();

    if (answer.isEmpty())
        return -1;

    // An answer that names no button fails the test and returns -1, the same value a dismissal
    // gives.
    const auto index = question.buttons.indexOf (answer);
    EXPECT_GE (index, 0) << "No button \"" << answer << "\" in " << question.title;
    return index;
}
