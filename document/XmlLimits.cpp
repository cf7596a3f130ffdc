#include "document/XmlLimits.h"

#include <expat.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
/** What the walk through one document has seen so far. */
struct Walk
{
    const XmlLimits& limits;
    XML_Parser parser;
    int depth = 0;
    juce::int64 attributes = 0;
    juce::String problem;
    std::vector<std::uint8_t> contents { 0 }; // per open element: hasText | hasChild

    static constexpr std::uint8_t hasText = 1, hasChild = 2;

    // None of our formats mixes text with elements; the framework's writer dereferences a null line
    // ending when it copies such an element (the properties file does so for every stored value).
    void addContent (std::uint8_t kind)
    {
        auto& open = contents.back();
        open |= kind;

        if (open == (hasText | hasChild))
            stop ("an element mixes text with elements");
    }

    void stop (const juce::String& why)
    {
        problem = why;
        XML_StopParser (parser, XML_FALSE);
    }

    static void XMLCALL startElement (void* data, const XML_Char*, const XML_Char** attributePairs)
    {
        auto& walk = *static_cast<Walk*> (data);
        int count = 0;

        while (attributePairs[2 * count] != nullptr)
            ++count;

        walk.attributes += count;

        if (count > walk.limits.maxAttributesPerElement)
            walk.stop ("an element has " + juce::String (count) + " attributes (at most "
                       + juce::String (walk.limits.maxAttributesPerElement) + ")");
        else if (walk.attributes > walk.limits.maxAttributes)
            walk.stop ("it has more than " + juce::String (walk.limits.maxAttributes) + " attributes");
        else if (++walk.depth > walk.limits.maxDepth)
            walk.stop ("its elements are nested more than " + juce::String (walk.limits.maxDepth) + " deep");
        else
        {
            walk.addContent (hasChild);
            walk.contents.push_back (0);
        }
    }

    static void XMLCALL endElement (void* data, const XML_Char*)
    {
        auto& walk = *static_cast<Walk*> (data);
        --walk.depth;

        if (walk.contents.size() > 1)
            walk.contents.pop_back();
    }

    static void XMLCALL text (void* data, const XML_Char* chars, int length)
    {
        for (int i = 0; i < length; ++i)
            if (! juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) chars[i]))
                return static_cast<Walk*> (data)->addContent (hasText);
    }

    // None of our formats uses processing instructions: the framework's parser loops for ever on one
    // inside an element.
    static void XMLCALL processingInstruction (void* data, const XML_Char*, const XML_Char*)
    {
        static_cast<Walk*> (data)->stop ("it holds a processing instruction");
    }

    // None of our formats declares a document type; one that does could define entities that expand.
    static void XMLCALL startDoctype (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Walk*> (data)->stop ("it declares a document type");
    }
};
} // namespace

juce::String XmlLimits::whyNotParsable (const juce::String& text) const
{
    return whyNotParsable (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String XmlLimits::whyNotParsable (const void* utf8, size_t numBytes) const
{
    // The text is UTF-8 whatever its declaration says, as it is for the framework's parser.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype (&XML_ParserFree)> parser (
        XML_ParserCreate ("UTF-8"), &XML_ParserFree);

    if (parser == nullptr)
        return "no memory to check it";

    Walk walk { *this, parser.get() };
    XML_SetUserData (parser.get(), &walk);
    XML_SetElementHandler (parser.get(), &Walk::startElement, &Walk::endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), &Walk::startDoctype);
    XML_SetProcessingInstructionHandler (parser.get(), &Walk::processingInstruction);
    XML_SetCharacterDataHandler (parser.get(), &Walk::text);

    if (numBytes > (size_t) INT32_MAX)
        return "it is too large";

    const auto status = XML_Parse (parser.get(), static_cast<const char*> (utf8), (int) numBytes, XML_TRUE);

    if (walk.problem.isNotEmpty())
        return walk.problem;

    if (status != XML_STATUS_OK)
        return "it is not well-formed XML (line " + juce::String ((int) XML_GetCurrentLineNumber (parser.get())) + ": "
               + juce::String (XML_ErrorString (XML_GetErrorCode (parser.get()))) + ")";

    return {};
}
