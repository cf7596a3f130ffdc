#pragma once

#include <juce_core/juce_core.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

/** One indexed folder or file; `name` is lower-cased in ASCII only (a file's without its extension). */
struct DirectoryCacheEntry
{
    std::string name;
    bool isDirectory = false;
    juce::File file;
};

/** The in-memory index of a folder tree that searches run over: every folder and every file whose
    extension the filter accepts, a folder's entry directly before its whole subtree. Shared between
    the searchable list and the scan that fills it; nobody reads `entries` while a scan runs. */
struct DirectoryCache
{
    juce::File root;
    std::regex fileFilter;
    std::vector<DirectoryCacheEntry> entries;

    using Range = std::pair<size_t, size_t>;

    /** Lower-cases A-Z only; every other byte, also inside UTF-8 sequences, stays. */
    static std::string lowerAscii (std::string text);
    /** The text from the last '.' of the file name on, dot included; empty without one. */
    static std::string extensionOf (const juce::File& file);
    bool acceptsFile (const juce::File& file) const;
};

/** The entries below `folder`: all of them for the root, none when the folder has no entry. */
DirectoryCache::Range findDirectoryCacheEntry (const DirectoryCache& cache, const juce::File& folder, size_t start = 0);

/** The files of the range whose name contains the query (ASCII case ignored), in cache order. */
void searchDirectoryCache (const DirectoryCache& cache, std::vector<juce::File>& result, const std::string& query,
                           DirectoryCache::Range range);
