#pragma once

#include "jobs/JobWithTaskMonitoring.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/** Writes in-memory audio sources to audio files in the background, one file per source, at one
    sample rate and 16 bits, reporting each file and then the outcome on the message thread.

    A file is written under a temporary name beside its target and only then renamed over it, so an
    existing file is never lost to a write that fails. A format that cannot write falls back to WAV
    (without tags) under the same name with ".wav"; ".mp3" goes through the "lame" encoder when it is
    installed.
*/
class SaveAudioFilesJob : public JobWithTaskMonitoring
{
public:
    enum CallbackStatus
    {
        AllDone = 0,  // every file was written (reported once, with an empty path)
        FileDone = 1, // one file is done (reported with its requested path)
        Failed = 2,   // at least one file could not be written
        Cancelled = 3 // the job stopped before every file was written
    };

    using Callback = std::function<void (std::string path, int status)>;

    /** The sources must be `ProgressableMemoryAudioSource`s; a job without a format manager uses one of
        its own with the basic formats. Message thread. */
    SaveAudioFilesJob (const juce::String& name, std::vector<std::shared_ptr<juce::PositionableAudioSource>> sources,
                       std::vector<std::string> filePaths, int sampleRate, Callback callback,
                       juce::AudioFormatManager* formatManager, juce::StringPairArray metadata, int qualityOptionIndex);

    JobStatus runJob() override;

    /** Where ".mp3" files find their format; `getLameEncoderFormat` unless replaced before the job runs. */
    std::function<juce::AudioFormat*()> mp3Format;

private:
    bool writeFile (size_t index);

    std::vector<std::shared_ptr<juce::PositionableAudioSource>> sources;
    std::vector<std::string> filePaths;
    int sampleRate;
    Callback callback;
    std::unique_ptr<juce::AudioFormatManager> ownFormats;
    juce::AudioFormatManager* formatManager;
    juce::StringPairArray metadata;
    int qualityOptionIndex;
};

/** The "lame" executable of the system (an absolute PATH entry), or none. */
juce::File findLameExecutable (const juce::String& searchPath);

/** The MP3 encoder format over the system's "lame", created once and kept for the program's life;
    null while no encoder is installed (asked again next time). Any thread. */
juce::AudioFormat* getLameEncoderFormat();
