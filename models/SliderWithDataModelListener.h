#pragma once

#include "models/DataModelListenerForID.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider bound both ways to a cached value: it shows the model's value and writes the user's.

    Only float is provided. The owner adds getSlider() to its component like any other child.
    Message thread only.
*/
template <typename ValueType>
class SliderWithDataModelListener : public DataModelListenerForID
{
public:
    SliderWithDataModelListener (juce::CachedValue<ValueType>& value, juce::Range<ValueType> range,
                                 ValueType interval, ValueType skew,
                                 const juce::String& unitText, const juce::String& suffixText);
    ~SliderWithDataModelListener() override;

    juce::Slider& getSlider() noexcept { return m_slider; }
    const juce::String& getUnitText() const noexcept { return m_unitText; }

    void dataModelPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    juce::CachedValue<ValueType>& m_value;
    // The tree we registered with, kept so that the destructor can unregister even if the cached
    // value has been pointed at another tree meanwhile.
    juce::ValueTree m_listenedTree;
    juce::String m_unitText;
    juce::Slider m_slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderWithDataModelListener)
};
