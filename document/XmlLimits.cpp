#include "document/XmlLimits.h"

#include <string_view>

juce::String XmlLimits::whyNotParsable (const juce::String& text) const
{
    // The markup is ASCII, so the UTF-8 bytes can be walked one by one.
    const std::string_view xml (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto skipPast = [&xml] (size_t from, std::string_view end)
    {
        const auto at = xml.find (end, from);
        return at == std::string_view::npos ? xml.size() : at + end.size();
    };

    int depth = 0;
    juce::int64 attributes = 0;
    size_t i = 0;

    while ((i = xml.find ('<', i)) != std::string_view::npos)
    {
        const auto rest = xml.substr (i + 1);

        if (rest.starts_with ("!--"))
            i = skipPast (i, "-->");
        else if (rest.starts_with ("![CDATA["))
            i = skipPast (i, "]]>");
        else if (rest.starts_with ("?"))
            i = skipPast (i, "?>");
        else if (rest.starts_with ("!"))
            i = skipPast (i, ">");
        else if (rest.starts_with ("/"))
        {
            depth = juce::jmax (0, depth - 1);
            i = skipPast (i, ">");
        }
        else
        {
            // An opening tag: count its attributes up to its '>', passing over quoted values.
            int inElement = 0;
            char quote = 0;
            auto j = i + 1;

            for (; j < xml.size(); ++j)
            {
                const auto c = xml[j];

                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '=')
                    ++inElement;
                else if (c == '>')
                    break;
            }

            attributes += inElement;

            if (inElement > maxAttributesPerElement)
                return "an element has " + juce::String (inElement) + " attributes (at most "
                       + juce::String (maxAttributesPerElement) + ")";

            if (attributes > maxAttributes)
                return "it has more than " + juce::String (maxAttributes) + " attributes";

            if (j < xml.size() && xml[j - 1] != '/' && ++depth > maxDepth)
                return "its elements are nested more than " + juce::String (maxDepth) + " deep";

            i = j;
        }
    }

    return {};
}
