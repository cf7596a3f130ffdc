/*
 * Decides from a path alone what an outside file asks for. classify() first swaps a .qvsong bundle
 * folder for the song file inside it, then tries the kinds in a fixed order. findLaunchFile()
 * picks the first existing file named on a launch command line.
 */
#include "app/DroppedFileRules.h"

juce::File resolveSongFile (const juce::File& bundleFolder)
{
    if (! bundleFolder.isDirectory() || ! bundleFolder.hasFileExtension (".qvsong"))
        return {};

    const auto songFile = bundleFolder.getChildFile (bundleFolder.getFileNameWithoutExtension() + ".song");
    return songFile.existsAsFile() ? songFile : juce::File();
}

DroppedFileRules::Action DroppedFileRules::classify (const juce::File& givenPath,
                                                     const std::function<bool (const juce::File&)>& hasAudioFormat)
{
    auto path = givenPath;
    if (path.isDirectory() && path.hasFileExtension (".qvsong"))
        path = resolveSongFile (path);

    // A folder, a missing path or a bundle without its song all land here.
    if (! path.existsAsFile())
        return Action::stemFolder;

    // Exact and case-sensitive on purpose: "MID" in capitals goes on to the other rules.
    const auto extension = path.getFileExtension();
    if (extension == ".midi" || extension == ".mid")
        return Action::ignore;

    // The order decides overlaps: an audio format wins over every extension, and section labels
    // are tested before beats, so a .txt file in a folder whose name contains "segment" imports as
    // section labels.
    if (hasAudioFormat != nullptr && hasAudioFormat (path))
        return Action::audio;
    if (path.hasFileExtension ("song"))
        return Action::song;
    if (path.hasFileExtension ("qvpl"))
        return Action::playlist;
    if (path.hasFileExtension ("lrc"))
        return Action::lyrics;
    if (path.hasFileExtension ("lab") || extension.contains ("sec")
        || path.getParentDirectory().getFileName().contains ("segment"))
        return Action::sectionLabels;
    if (path.hasFileExtension ("beats") || path.hasFileExtension ("txt"))
        return Action::beats;

    return Action::unrecognised;
}

juce::File DroppedFileRules::findLaunchFile (const juce::String& commandLine, const juce::File& workingFolder)
{
    if (commandLine.trim().startsWith ("-"))
        return {};

    juce::StringArray arguments;
    // Quoted parts stay one token but keep their quote characters, which the loop strips below.
    arguments.addTokens (commandLine, " \t\r\n", "\"");

    for (auto argument : arguments)
    {
        argument = argument.trim();
        if (argument.isEmpty())
            continue;

        if (argument.startsWithChar ('"'))
            argument = argument.substring (1);
        if (argument.endsWithChar ('"'))
            argument = argument.dropLastCharacters (1);

        const auto file = workingFolder.getChildFile (argument);
        if (file.existsAsFile())
            return file;
    }

    return {};
}
