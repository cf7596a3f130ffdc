/*
 * Reads what a song file says about itself without opening it as a document. The file must exist,
 * be at most 64 MiB and pass the XmlLimits check before the framework's parser sees it. Any
 * failure gives an empty path and leaves the summary untouched.
 */
#include "document/SongFileSummary.h"

#include "document/SongDocument.h"
#include "document/XmlLimits.h"
#include "models/Identifiers.h"

juce::String readSongFileSummary (const juce::File& songFile, SongFileSummary* summary)
{
    // Song files are small; anything this large is not one and is not read into memory.
    constexpr juce::int64 maxSongFileBytes = 64 * 1024 * 1024;

    if (! songFile.existsAsFile() || songFile.getSize() > maxSongFileBytes)
        return {};

    juce::MemoryBlock bytes;
    if (! songFile.loadFileAsData (bytes) || XmlLimits().whyNotParsable (bytes.getData(), bytes.getSize()).isNotEmpty())
        return {};

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    // With true, the parser reads the root element and its attributes and stops before any
    // children.
    const auto root = juce::XmlDocument (text).getDocumentElement (true);
    if (root == nullptr || ! root->hasTagName (IDs::SongData.toString()))
        return {};

    if (summary != nullptr)
    {
        summary->songName = root->getStringAttribute (IDs::songName.toString());
        summary->album = root->getStringAttribute (IDs::albumNameMeta.toString());
        summary->artist = root->getStringAttribute (IDs::artistNameMeta.toString());
    }

    // The stored audio name is resolved together with the song file's full path. The summary has
    // already been filled, even when this gives an empty path.
    return SongDocument::resolveAudioPath (root->getStringAttribute (IDs::audioFilename.toString()),
                                           songFile.getFullPathName());
}
