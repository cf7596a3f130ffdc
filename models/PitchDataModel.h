#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "models/ModelListenerList.h"

/** The pitch view's model, kept in a "PitchViewer" tree of its own; the piano bar listens to its
    groups and its label scheme. Message thread only. */
class PitchDataModel
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The pitch view was cleared. */
        virtual void pitchDataReset() {}
        virtual void pitchDataChanged() {}
        /** A group of the given kind was added (true) or removed (false). */
        virtual void pitchGroupChanged (const juce::String& groupName, int groupKind, bool added)
        {
            juce::ignoreUnused (groupName, groupKind, added);
        }
        /** The label scheme may have changed. */
        virtual void labelSetChanged() {}
    };

    PitchDataModel();
    ~PitchDataModel();

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

private:
    juce::ValueTree m_tree;
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchDataModel)
};
