#pragma once

#include "app/PromptService.h"

/** The program's prompt service: each question is a modal alert window with one button per answer;
    the escape key dismisses it. Message thread only. */
class JucePromptService : public PromptService
{
public:
    JucePromptService() = default;

    int ask (const Question& question) override;

    /** An alert window with the notice's first button, associated with the main window. */
    void tell (const Question& notice) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JucePromptService)
};
