#pragma once

#include <juce_core/juce_core.h>

/** Carries a value that is not reference counted (such as a std::shared_ptr) inside a juce::var, so
    that it can be stored as a tree property. The value is released when the last var holding the
    adapter goes. */
template <typename ValueType>
class ReferenceCountingAdapter : public juce::ReferenceCountedObject
{
public:
    explicit ReferenceCountingAdapter (ValueType v) : value (std::move (v)) {}

    /** A var holding a new adapter for the value. */
    static juce::var toVar (ValueType v) { return juce::var (new ReferenceCountingAdapter (std::move (v))); }

    /** The value a var holds; the default value when it holds none (or another kind of object). */
    static ValueType fromVar (const juce::var& v)
    {
        if (auto* adapter = dynamic_cast<ReferenceCountingAdapter*> (v.getObject()))
            return adapter->value;

        return {};
    }

    const ValueType value;

private:
    JUCE_DECLARE_NON_COPYABLE (ReferenceCountingAdapter)
};
