#include "document/SongFileReader.h"

#include "models/Identifiers.h"

#include <limits>

juce::Result SongFileReader::parse (const juce::String& text, juce::ValueTree& tree)
{
    const auto xml = juce::parseXML (text);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (IDs::SongData.toString()))
        return juce::Result::fail ("Not a valid song file");

    auto result = juce::ValueTree::fromXml (*xml);
    if (! result.isValid() || result.getType() != IDs::SongData)
        return juce::Result::fail ("The document contains errors and couldn't be parsed!");

    // Older files kept a tempo-advance trainer whose repeats the looper no longer understands.
    if (const auto tempoAdvance = result.getChildWithName (IDs::TempoAdvance);
        tempoAdvance.isValid() && tempoAdvance.getNumProperties() > 0)
    {
        result.removeChild (tempoAdvance, nullptr);
        if (auto transport = result.getChildWithName (IDs::Transport); transport.isValid())
            transport.setProperty (IDs::LooperNumRepeats, 0, nullptr);
    }

    tree = result;
    return juce::Result::ok();
}

juce::Result SongFileReader::parse (const void* data, size_t size, juce::ValueTree& tree)
{
    // The XML reader walks multi-byte sequences without checking them, so broken UTF-8 could read past the text.
    const auto* bytes = static_cast<const char*> (data);
    if (size > static_cast<size_t> (std::numeric_limits<int>::max())
        || ! juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (size)))
        return juce::Result::fail ("Not a valid song file");

    return parse (juce::String::fromUTF8 (bytes, static_cast<int> (size)), tree);
}
