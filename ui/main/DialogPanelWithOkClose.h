#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The frame every modal dialog puts around its content: a margin, a background, OK and Cancel
    buttons under the content, Return and Escape, and a veto on closing. It is the content of a
    framework dialog window, which it ends with 1 (OK) or 0 (Cancel). Message thread only. */
class DialogPanelWithOkClose : public juce::Component
{
public:
    /** Takes ownership of the content and sizes itself around it. Without the Cancel button,
        Escape still cancels. */
    DialogPanelWithOkClose (juce::Component* content, int margin, juce::Colour background, bool showCancel);
    ~DialogPanelWithOkClose() override;

    /** Asked with true (OK) or false (Cancel) before the dialog closes; false keeps it open. */
    std::function<bool (bool okPressed)> onCloseRequest;

    juce::Component& getContent() noexcept { return *m_content; }
    juce::TextButton& getOkButton() noexcept { return m_okButton; }
    juce::TextButton& getCancelButton() noexcept { return m_cancelButton; }

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** The height of the strip under the content that holds the buttons, margin included. */
    static constexpr int buttonStripHeight = 50;

private:
    void close (bool okPressed);

    std::unique_ptr<juce::Component> m_content;
    juce::TextButton m_okButton { "Ok" };
    juce::TextButton m_cancelButton { "Cancel" };
    juce::Colour m_background;
    int m_margin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogPanelWithOkClose)
};
