#pragma once

#include <juce_core/juce_core.h>

/** The bounds an XML document from outside must keep before the framework's parser may see it.

    The framework's parser is made for documents its own writer made: it recurses once per nesting
    level, so a deeply nested document overflows the stack; it adds attributes one by one with a
    search each, so an element with hundreds of thousands of them takes minutes; and some malformed
    documents make it loop for ever or read past its buffer. This check reads the text once with
    expat, a parser hardened for hostile input, and lets through only a well-formed document without
    a document type, processing instructions or elements that mix text with elements, that keeps every
    bound.
*/
class XmlLimits
{
public:
    int maxDepth = 64;
    int maxAttributesPerElement = 4096;
    juce::int64 maxAttributes = 200000;

    /** Why the text must not be parsed, in words for the log; empty when it may. */
    juce::String whyNotParsable (const juce::String& text) const;

    /** The same for the raw bytes of a file, which must also be valid UTF-8: the framework decodes a
        file's bytes in its own way, so a check of them as a string would not see what its parser sees. */
    juce::String whyNotParsable (const void* utf8, size_t numBytes) const;
};
