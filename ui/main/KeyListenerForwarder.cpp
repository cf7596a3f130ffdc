/*
 * Forwards keys to a target held by a safe pointer. keyPressed offers each key to the target's
 * handed-in listeners, newest first, then to the target's own keyPressed, then to each parent's
 * keyPressed. It stops at the first taker, or when a handler deletes the component in use.
 */
#include "ui/main/KeyListenerForwarder.h"

void KeyListenerForwarder::setTarget (juce::Component* target, juce::Array<juce::KeyListener*> listenersOfTarget)
{
    m_target = target;
    m_targetListeners = std::move (listenersOfTarget);
}

void KeyListenerForwarder::removeTargetListener (juce::KeyListener* listener)
{
    m_targetListeners.removeAllInstancesOf (listener);
}

bool KeyListenerForwarder::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    for (auto* component = m_target.getComponent(); component != nullptr; component = component->getParentComponent())
    {
        // A listener or a command may delete what the key is travelling through.
        const juce::WeakReference<juce::Component> alive (component);

        if (component == m_target.getComponent())
        {
            // Listeners were handed in oldest first, so walking from the end asks the newest
            // first.
            for (int i = m_targetListeners.size(); --i >= 0;)
            {
                if (m_targetListeners.getUnchecked (i)->keyPressed (key, component))
                    return true;
                if (alive == nullptr)
                    return false;

                // Listeners removed during the call: go on from what is left.
                i = juce::jmin (i, m_targetListeners.size());
            }
        }

        if (component->keyPressed (key))
            return true;
        if (alive == nullptr)
            return false;
    }

    return false;
}

bool KeyListenerForwarder::keyStateChanged (bool isKeyDown, juce::Component*)
{
    auto* target = m_target.getComponent();
    // Key state changes go to the target alone, never to its listeners or its parents.
    return target != nullptr && target->keyStateChanged (isKeyDown);
}
