#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A modeless tool window over the main window that owns its content (sized to fit), restores the
    place kept under its settings key and keeps it there again when it goes. It puts itself into the
    owner's slot, deleting the window that was there. Message thread only. */
class FloatingToolWindow : public juce::DocumentWindow
{
public:
    FloatingToolWindow (const juce::String& title, const juce::String& settingsKey, juce::Component* content,
                        std::unique_ptr<FloatingToolWindow>& ownerSlot, bool resizable, int width, int height,
                        int minWidth, int minHeight, int maxWidth, int maxHeight, bool nativeTitleBar = false,
                        std::function<void()> onClose = nullptr, bool alwaysOnTop = false);
    ~FloatingToolWindow() override;

    /** Calls the close callback, or deletes the window through its owner's slot. */
    void closeButtonPressed() override;

    /** Where window places are kept: the settings' tree, or a tree of this run when there are none. */
    static juce::ValueTree getPositionsTree();

private:
    juce::String m_settingsKey;
    std::unique_ptr<FloatingToolWindow>& m_ownerSlot;
    std::function<void()> m_onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingToolWindow)
};
