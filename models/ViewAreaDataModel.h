#pragma once

#include "models/ModelListenerList.h"
#include "models/VariantConverters.h"

#include <juce_data_structures/juce_data_structures.h>

/** Which part of the song the work area shows and how the view follows the playhead, kept in a
    "WaveView" tree of its own. So far it holds the scrolling mode, which the settings set.
    Message thread only.
*/
class ViewAreaDataModel : public juce::ValueTree::Listener
{
public:
    enum class AutoScrollType
    {
        None = 0,
        Jump = 1,
        Continuous = 2
    };

    /** Told after a property of the model changed. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void autoScrollTypeChanged (AutoScrollType) {}
    };

    ViewAreaDataModel();
    ~ViewAreaDataModel() override;

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    /** How the view follows the playhead; assigning the current value changes nothing. */
    juce::CachedValue<AutoScrollType> autoScrollType;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    juce::ValueTree m_tree;
    ModelListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewAreaDataModel)
};

template <>
struct juce::VariantConverter<ViewAreaDataModel::AutoScrollType> : EnumVariantConverter<ViewAreaDataModel::AutoScrollType> {};
