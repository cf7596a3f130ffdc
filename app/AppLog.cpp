/*
 * Sets up one log file per run: open() names it after the program and the start time, writes the
 * welcome banner through a juce::FileLogger and hands the logger back. pruneLogFolder() trims old
 * files from the same folder.
 */
#include "app/AppLog.h"

#include <algorithm>

#include "app/TheApp.h"

juce::File AppLog::getLogFolder()
{
    return juce::FileLogger::getSystemLogFileFolder().getChildFile ("BrevantSound/Quavero/logs");
}

juce::File AppLog::makeLogFile (const juce::File& folder, juce::Time start)
{
    const auto name = juce::String (TheApp::applicationName) + "_" + start.formatted ("%Y-%m-%d_%H-%M-%S");
    auto file = folder.getChildFile (name + ".txt");

    // Numbering starts at 2 and counts up until a name is free: with the plain name and " (2)"
    // taken, the run gets " (3)".
    for (int number = 2; file.exists(); ++number)
        file = folder.getChildFile (name + " (" + juce::String (number) + ").txt");

    return file;
}

juce::String AppLog::makeWelcomeText()
{
    return juce::String (TheApp::applicationName) + " " + TheApp::applicationVersion + "  ---  Build date: " + __DATE__;
}

std::unique_ptr<juce::FileLogger> AppLog::open (const juce::File& folder, juce::Time start)
{
    // The name is free, so a maximum initial size of 0 never deletes an older run's log.
    return std::make_unique<juce::FileLogger> (makeLogFile (folder, start), makeWelcomeText(), 0);
}

void AppLog::pruneLogFolder (const juce::File& folder, int filesToKeep)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    if (files.size() <= filesToKeep)
        return;

    // A stable sort keeps the listing's order among files of the same time.
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getLastModificationTime().toMilliseconds() < b.getLastModificationTime().toMilliseconds(); });

    // The list is oldest first, so with 13 files and 10 kept the loop deletes the first 3; every
    // file in the folder counts, not only logs.
    for (int i = 0; i < files.size() - filesToKeep; ++i)
        files.getReference (i).deleteFile();
}
