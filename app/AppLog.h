#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The per-run log file: its folder, its unique name and the file logger that writes it. */
class AppLog
{
public:
    /** The user's log folder followed by "BrevantSound/Quavero/logs". */
    static juce::File getLogFolder();

    /** "Quavero 5_" + the start time ("%Y-%m-%d_%H-%M-%S") + ".txt" in the folder; when that file
        exists, the first free name with " (2)", " (3)", ... before the extension. */
    static juce::File makeLogFile (const juce::File& folder, juce::Time start);

    /** "Quavero 5 5.0.03  ---  Build date: " and the date this program was built ("Aug 12 2026"). */
    static juce::String makeWelcomeText();

    /** Creates the folder and the file and writes the banner; the logger is not installed yet. */
    static std::unique_ptr<juce::FileLogger> open (const juce::File& folder, juce::Time start);

    /** Deletes the oldest files of the folder (by modification time, the listing's order among equal
        times) until at most `filesToKeep` remain; a file that cannot be deleted stays. */
    static void pruneLogFolder (const juce::File& folder, int filesToKeep = 10);
};
