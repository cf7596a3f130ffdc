#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Passes the keys pressed in one window on to another component (the main window), offering each key
    there as the framework offers a key to a focused component: the component's key listeners from the
    newest, then its own keyPressed, then the same for each parent. Message thread only. */
class KeyListenerForwarder : public juce::KeyListener
{
public:
    KeyListenerForwarder() = default;

    /** The component that gets the keys (none: keys are refused). The framework keeps a component's key
        listeners to itself, so those of the target that should hear the keys (the command manager's key
        mappings on the main window) are handed in with it, oldest first. */
    void setTarget (juce::Component* target, juce::Array<juce::KeyListener*> listenersOfTarget = {});
    juce::Component* getTarget() const noexcept { return m_target.getComponent(); }

    /** Lets a listener handed in with the target go, e.g. when it is about to be deleted. */
    void removeTargetListener (juce::KeyListener* listener);

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

private:
    juce::Component::SafePointer<juce::Component> m_target;
    juce::Array<juce::KeyListener*> m_targetListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyListenerForwarder)
};
