/*
 * Recognises audio files by their extension against JUCE's basic formats, and gathers them from a
 * folder to decide whether it holds stems. findAudioFilesInFolder runs each file of the folder
 * through isAudioFile, and isStemsFolder builds on that scan.
 */
#include "stems/AudioFilesInFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool isAudioFile (const juce::File& file)
{
    // The formats the audio engine registers; built once and only read afterwards, so any
    // thread may ask.
    static const auto formats = []
    {
        auto manager = std::make_unique<juce::AudioFormatManager>();
        manager->registerBasicFormats();
        return manager;
    }();

    // Multitrack ".mogg" files are Ogg Vorbis streams.
    const auto extension = file.getFileExtension().equalsIgnoreCase (".mogg") ? juce::String (".ogg") : file.getFileExtension();
    // A file without an extension is never audio.
    return extension.isNotEmpty() && formats->findFormatForFileExtension (extension) != nullptr;
}

std::vector<juce::File> findAudioFilesInFolder (const juce::File& folder)
{
    constexpr size_t maxStems = 20;
    std::vector<juce::File> files;

    if (! folder.isDirectory())
        return files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        if (! isAudioFile (entry.getFile()))
            continue;

        files.push_back (entry.getFile());
        // Stops at the 21st match and returns empty, so the rest of a large folder is not scanned.
        if (files.size() > maxStems)
            return {};
    }

    return files;
}

bool isStemsFolder (const juce::File& folder)
{
    // The scan runs first; a folder whose extension is ".stems" counts even when it holds no
    // audio.
    return ! findAudioFilesInFolder (folder).empty() || folder.getFileExtension().equalsIgnoreCase (".stems");
}
