#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A dialog's panel: the content at a margin, with a confirming button (Return) and a cancelling
    button (Escape too, when asked) below it. The opener learns of the closing through onClose:
    1 for the confirming button, 0 for the cancelling one. Message thread only.
*/
class DialogPanelWithOkClose : public juce::Component
{
public:
    DialogPanelWithOkClose (std::unique_ptr<juce::Component> content, int margin, juce::Colour colour, bool escapeCancels);

    std::function<void (int result)> onClose;

    juce::Component& getContent() noexcept { return *m_content; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int buttonHeight = 24;
    static constexpr int buttonWidth = 90;

private:
    std::unique_ptr<juce::Component> m_content;
    juce::TextButton m_okButton { "OK" }, m_cancelButton { "Cancel" };
    int m_margin;
    juce::Colour m_colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogPanelWithOkClose)
};
