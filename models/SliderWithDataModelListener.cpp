/*
 * Binds a juce::Slider both ways to a CachedValue. The constructor sets the range, skew and
 * suffix, shows the current value and registers on the value's tree. User moves go back to the
 * model through onValueChange. Model changes arrive in dataModelPropertyChanged, which moves the
 * slider without notifying anyone, so the two sides never echo each other.
 */
#include "models/SliderWithDataModelListener.h"

template <typename ValueType>
SliderWithDataModelListener<ValueType>::SliderWithDataModelListener (juce::CachedValue<ValueType>& value,
                                                                     juce::Range<ValueType> range,
                                                                     ValueType interval, ValueType skew,
                                                                     const juce::String& unitText,
                                                                     const juce::String& suffixText)
    : DataModelListenerForID (value.getValueTree(), value.getPropertyID()),
      m_value (value),
      m_listenedTree (value.getValueTree()),
      m_unitText (unitText)
{
    m_slider.setRange (range.getStart(), range.getEnd(), interval);
    m_slider.setSkewFactor (skew);

    if (suffixText.isNotEmpty())
        m_slider.setTextValueSuffix (suffixText);

    // The asynchronous notification is delivered after this constructor has assigned onValueChange
    // below.
    m_slider.setValue (m_value.get(), juce::sendNotificationAsync);
    m_listenedTree.addListener (this);

    // No undo manager is given, so slider edits are not undoable.
    m_slider.onValueChange = [this] { m_value.setValue (static_cast<ValueType> (m_slider.getValue()), nullptr); };
}

template <typename ValueType>
SliderWithDataModelListener<ValueType>::~SliderWithDataModelListener()
{
    m_listenedTree.removeListener (this);
}

template <typename ValueType>
void SliderWithDataModelListener<ValueType>::dataModelPropertyChanged (juce::ValueTree& tree,
                                                                        const juce::Identifier& property)
{
    // No notification: the slider must not write the value straight back to the model.
    const auto value = static_cast<ValueType> (static_cast<double> (tree.getProperty (property)));
    m_slider.setValue (value, juce::dontSendNotification);
}

// Only float is instantiated here, so other value types fail to link.
template class SliderWithDataModelListener<float>;
