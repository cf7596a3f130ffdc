#pragma once

#include "ui/main/KeyListenerForwarder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The application's modeless tool window: it owns one content component, restores the state kept
    under its position key in the settings' window positions (an empty key keeps nothing), stores it
    again when it goes, and keeps at most one window per owner slot. It may stay on top and may pass
    its keys on to the main window, so that the application's shortcuts work while it has the focus.
    Message thread only. */
class FloatingToolWindow : public juce::DialogWindow
{
public:
    /** Shows the window and puts it into the owner slot, deleting the window the slot held. Without a
        stored state the window opens at the initial position (when given) with the given size, else
        centred on the main window's main component. */
    FloatingToolWindow (const juce::String& title, const juce::String& positionKey, juce::Component* content,
                        std::unique_ptr<FloatingToolWindow>* ownerSlot, bool resizable, int width, int height,
                        int minWidth, int minHeight, int maxWidth, int maxHeight, bool nativeTitleBar = false,
                        std::function<void()> onClose = nullptr, bool alwaysOnTop = false,
                        bool forwardKeysToMainWindow = false, const juce::Point<int>* initialPosition = nullptr);
    ~FloatingToolWindow() override;

    /** Calls onClose, then empties the owner slot, which deletes the window. */
    void closeButtonPressed() override;
    /** Escape always closes a tool window. */
    bool escapeKeyPressed() override;
    void paint (juce::Graphics&) override;

    const juce::String& getPositionKey() const noexcept { return m_positionKey; }
    /** What passes the keys on; its target is empty when the window does not forward. */
    KeyListenerForwarder& getKeyForwarder() noexcept { return m_keyForwarder; }

    /** Where window states are kept: the settings' "WindowPos" tree, or a tree of this run when there
        are no settings. */
    static juce::ValueTree getPositionsTree();

private:
    juce::String m_positionKey;
    std::unique_ptr<FloatingToolWindow>* m_ownerSlot;
    std::function<void()> m_onClose;
    KeyListenerForwarder m_keyForwarder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingToolWindow)
};
