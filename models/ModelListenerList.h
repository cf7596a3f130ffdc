#pragma once

#include <juce_core/juce_core.h>

/** The listener list of a data model.

    Listeners are called synchronously in the order they were added (the framework's list calls the
    last one first), a listener is held at most once, and a listener may add or remove itself or
    another listener during a call: a removed listener that has not been called yet is skipped, one
    added during a call is called too. The interface follows juce::ListenerList. No lock: message
    thread only.
*/
template <class ListenerClass>
class ModelListenerList
{
public:
    ModelListenerList() = default;

    /** Adds a listener; adding one that is already present has no effect. */
    void add (ListenerClass* listener)
    {
        jassert (listener != nullptr);

        if (listener != nullptr)
            m_listeners.addIfNotAlreadyThere (listener);
    }

    /** Removes a listener; one that is not in the list is ignored. */
    void remove (ListenerClass* listener)
    {
        const auto index = m_listeners.indexOf (listener);

        if (index < 0)
            return;

        m_listeners.remove (index);

        for (auto* call = m_activeCalls; call != nullptr; call = call->outer)
            if (index < call->next)
                --call->next;
    }

    bool contains (ListenerClass* listener) const noexcept { return m_listeners.contains (listener); }
    int size() const noexcept { return m_listeners.size(); }
    bool isEmpty() const noexcept { return m_listeners.isEmpty(); }
    void clear() { m_listeners.clear(); }

    /** Calls the function with every listener, in order of registration. */
    template <typename Callback>
    void call (Callback&& callback)
    {
        ActiveCall active (*this);

        while (active.next < m_listeners.size())
            callback (*m_listeners.getUnchecked (active.next++));
    }

    /** Calls the function with every listener except one. */
    template <typename Callback>
    void callExcluding (ListenerClass* excluded, Callback&& callback)
    {
        call ([&] (ListenerClass& listener)
        {
            if (&listener != excluded)
                callback (listener);
        });
    }

    /** If the changed property is the one a model's cached value holds, re-reads the value from
        its tree, calls the callback of every listener with it and returns true.

        Each listener gets the value as it is when its turn comes, so that a change made by an
        earlier listener reaches the later ones last and none is left with a stale value.
    */
    template <typename CachedValue, typename Callback>
    bool announceChange (const juce::Identifier& changed, const juce::Identifier& property,
                         CachedValue& value, Callback callback)
    {
        if (changed != property)
            return false;

        value.forceUpdateOfCachedValue();
        call ([&] (ListenerClass& listener) { (listener.*callback) (value.get()); });
        return true;
    }

private:
    // One per running call; calls nest when a listener's reaction calls the list again.
    struct ActiveCall
    {
        explicit ActiveCall (ModelListenerList& l) : list (l), outer (l.m_activeCalls) { list.m_activeCalls = this; }
        ~ActiveCall() { list.m_activeCalls = outer; }

        ModelListenerList& list;
        ActiveCall* outer;
        int next = 0;

        JUCE_DECLARE_NON_COPYABLE (ActiveCall)
    };

    juce::Array<ListenerClass*> m_listeners;
    ActiveCall* m_activeCalls = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ModelListenerList)
};
