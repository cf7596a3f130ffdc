/*
 * Provides the cache's helpers and its two queries. findDirectoryCacheEntry turns a folder into
 * the index range of its subtree, which relies on each folder's entry coming directly before all
 * entries beneath it. searchDirectoryCache filters a range by substring match on the lower-cased
 * names.
 */
#include "playlists/DirectoryCache.h"

std::string DirectoryCache::lowerAscii (std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return text;
}

std::string DirectoryCache::extensionOf (const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    // "Song.Live.MP3" gives ".MP3" with its case kept, so the filter sees the extension as
    // written.
    return dot < 0 ? std::string() : name.substring (dot).toStdString();
}

bool DirectoryCache::acceptsFile (const juce::File& file) const
{
    return std::regex_search (extensionOf (file), fileFilter);
}

DirectoryCache::Range findDirectoryCacheEntry (const DirectoryCache& cache, const juce::File& folder, size_t start)
{
    const auto& entries = cache.entries;
    // The root has no entry of its own, so it maps to the whole vector.
    if (folder.getFullPathName().equalsIgnoreCase (cache.root.getFullPathName()))
        return { 0, entries.size() };

    // start lets a caller skip entries already passed; paths are compared without case, as in the
    // root test.
    for (size_t i = start; i < entries.size(); ++i)
    {
        if (! entries[i].isDirectory || ! entries[i].file.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
            continue;

        // The separator keeps a sibling whose name extends this one ("Rock Classics" after "Rock") out.
        const auto prefix = entries[i].file.getFullPathName().toStdString() + "/";
        size_t last = i + 1;
        // The range excludes the folder's own entry: a folder at index 3 with two entries below it
        // gives {4, 6}.
        while (last < entries.size() && entries[last].file.getFullPathName().toStdString().rfind (prefix, 0) == 0)
            ++last;
        return { i + 1, last };
    }
    return { 0, 0 };
}

void searchDirectoryCache (const DirectoryCache& cache, std::vector<juce::File>& result, const std::string& query,
                           DirectoryCache::Range range)
{
    const auto lowered = DirectoryCache::lowerAscii (query);
    // A range kept from before a rescan may run past the current entries, so its end is clamped to
    // their size.
    const auto end = std::min (range.second, cache.entries.size());
    for (size_t i = range.first; i < end; ++i)
    {
        const auto& entry = cache.entries[i];
        // An empty query takes every entry in the range, folders included.
        if (lowered.empty() || entry.name.find (lowered) != std::string::npos)
            result.push_back (entry.file);
    }
}
