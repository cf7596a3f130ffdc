#pragma once

#include <juce_core/juce_core.h>

/** Asks the user a question that must be answered before an operation goes on ("Change BPM": "Yes" or
    "Cancel"). Models and commands ask through this interface, never through a window of their own, so that
    the program shows a real dialog and tests answer from a script. Message thread only.
*/
class PromptService
{
public:
    enum class Icon
    {
        none,
        question,
        warning,
        info
    };

    /** A question and the buttons that answer it, the confirming one first. */
    struct Question
    {
        Icon icon = Icon::warning;
        juce::String title;
        juce::String message;
        juce::StringArray buttons;
    };

    virtual ~PromptService() = default;

    /** Shows the question and waits for the answer: the index of the chosen button, or -1 when the
        question was dismissed without choosing one. */
    virtual int ask (const Question& question) = 0;

    /** Shows a notice (its buttons only close it) without waiting: the caller goes on at once. The
        program's service shows it beside the main window; without an own way this one asks and waits. */
    virtual void tell (const Question& notice) { ask (notice); }

    /** Asks with the two buttons given; true only when the first (confirming) one was chosen. */
    bool confirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                  const juce::String& cancelText, Icon icon = Icon::warning)
    {
        return ask ({ icon, title, message, { confirmText, cancelText } }) == 0;
    }
};
