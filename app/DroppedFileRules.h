#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The song file inside a ".qvsong" bundle folder (Take Five.qvsong/Take Five.song), or an empty file
    when the folder is no bundle or lacks its song. */
juce::File resolveSongFile (const juce::File& bundleFolder);

/** What a path handed to the application from outside (a drop, the file browser, the launch) asks for.
    Decided from the path alone, so that the application only carries the choice out. */
class DroppedFileRules
{
public:
    enum class Action
    {
        stemFolder,     // not a regular file: a folder of stems, or nothing usable
        ignore,         // MIDI: nothing happens, not even a focus change
        audio,          // open or create the song of an audio file
        song,           // open a ".song" file
        playlist,       // open a ".qvpl" file
        lyrics,         // import an LRC file
        sectionLabels,  // import section labels
        beats,          // import a beat file
        unrecognised    // an existing file of no known kind
    };

    /** The action for the path, a bundle already replaced by its song file. `hasAudioFormat` says
        whether an audio format reads the file. */
    static Action classify (const juce::File& path, const std::function<bool (const juce::File&)>& hasAudioFormat);

    /** The first argument of an "open these documents" command line that names an existing file (not
        a folder), resolved against the folder; an empty file when none does, or when the line starts
        with "-". Arguments are separated by white space, and a part in double quotes stays one. */
    static juce::File findLaunchFile (const juce::String& commandLine, const juce::File& workingFolder);
};
