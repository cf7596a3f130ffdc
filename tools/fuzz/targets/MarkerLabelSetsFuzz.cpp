// The marker label sets as stored: the check of a tree and loading it.
#include "../FuzzSupport.h"

#include "document/XmlLimits.h"
#include "models/MarkerLabelSets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::silenceLog(), true);
    juce::ignoreUnused (quiet);
    fuzz::initialiseJuce();
    const auto text = fuzz::asText (data, size);

    if (XmlLimits().whyNotParsable (text).isNotEmpty())
        return 0;

    if (const auto xml = juce::parseXML (text))
    {
        juce::ignoreUnused (MarkerLabelSets::IsValidTree (juce::ValueTree::fromXml (*xml)));
        MarkerLabelSets sets;
        sets.LoadFromTree (*xml);
    }

    return 0;
}
