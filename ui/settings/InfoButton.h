#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small round "?" button beside a settings row: clicking it shows the row's help text in a
    call-out box. Message thread only. */
class InfoButton : public juce::Button
{
public:
    explicit InfoButton (const juce::String& helpText);

    /** The help text. */
    juce::String info;
    /** The row this button explains (not owned); the page's layout finds the button by it. */
    juce::PropertyComponent* targetRow = nullptr;

    /** Opens the help text in a call-out box pointing at the button. */
    void showInfo();

    /** The pop-up's size for a help text: its glyphs' box in a plain 15-point font, lines broken at
        400 px, plus 20 px in width and 16 px in height. */
    static juce::Rectangle<int> getInfoWindowSize (const juce::String& text);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void clicked() override;
    void mouseEnter (const juce::MouseEvent& e) override;

    /** The pop-up's content: the help text on the call-out box's background. */
    class InfoWindow : public juce::Component
    {
    public:
        explicit InfoWindow (const juce::String& text) : info (text) {}

        const juce::String& getText() const noexcept { return info; }

        void paint (juce::Graphics& g) override;

    private:
        juce::String info;
    };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoButton)
};
