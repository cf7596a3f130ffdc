#pragma once

#include <juce_core/juce_core.h>

/** The bounds an XML document from outside must keep before the framework's parser may see it.

    The parser recurses once per nesting level, so a deeply nested document overflows the stack, and
    it adds attributes one by one with a search each, so an element with hundreds of thousands of them
    takes minutes. This check walks the text once, without recursion, and says what breaks a bound.
*/
class XmlLimits
{
public:
    int maxDepth = 64;
    int maxAttributesPerElement = 4096;
    juce::int64 maxAttributes = 200000;

    /** Why the text must not be parsed, in words for the log; empty when it keeps every bound. Only the
        structure is checked: a document that passes may still be malformed. */
    juce::String whyNotParsable (const juce::String& text) const;
};
