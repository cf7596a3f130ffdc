#pragma once

#include "models/LambdaTimer.h"
#include "stems/SourceSeparationProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MarkerLabelSet;
class MultiMixer;
class ProgressMonitorTask;
class ProgressableMemoryAudioSource;

/** The stems of the current song: a "Stems" tree with one "StemTrack" child per stem, in the stem
    mixer's track order, the mixer that plays them, and the state of loading, generating and saving.

    A stem's settings (volume, pan, mute, "StemIgnore" - out of the mix -, display name, lane height)
    are kept by its "StemName", which is also the mixer's track name and the stem file's name, so they
    survive a reload of the stems. Every stems-related view learns of changes through Listener.
    Message thread only.
*/
class StemsDataModel
{
public:
    /** Told about the stems, synchronously on the message thread, in registration order. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** setStemTracks adopted a different mixer (also an empty one). */
        virtual void onStemsMixerChanged (std::shared_ptr<MultiMixer> /*mixer*/, bool /*generated*/) {}
        /** Loading of generated stem files: 0 started, 1 finished, 2 failed or cancelled. */
        virtual void onStemsLoadStateChanged (int /*state*/) {}
        virtual void onStemsLoaded (std::shared_ptr<MultiMixer> /*mixer*/) {}
        virtual void onStemsAvailabilityChanged (bool /*available*/, bool /*enabled*/) {}
        virtual void onStemsGeneratingChanged (bool /*generating*/) {}
        virtual void onStemsSavedChanged (bool /*saved*/) {}
        virtual void onStemNameChanged (int /*index*/, const juce::String& /*stemName*/, const juce::String& /*displayName*/) {}
        virtual void onStemVolumeChanged (int /*index*/, float /*volume*/) {}
        virtual void onStemPanChanged (int /*index*/, float /*pan*/) {}
        virtual void onStemMuteChanged (int /*index*/, bool /*muted*/) {}
        virtual void onStemSoloChanged (int /*index*/, bool /*soloed*/) {}
        virtual void onStemOrderChanged() {}
        virtual void onStemIgnoreChanged (int /*index*/, bool /*ignored*/) {}
    };

    StemsDataModel();
    ~StemsDataModel();

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    /** Calls one callback on every listener; for those that write "StemVolume" or "StemPan" directly. */
    template <typename Callback>
    void callListeners (Callback&& callback) { m_listeners.call (std::forward<Callback> (callback)); }

    //==============================================================================
    /** The "StemTrack" child of a stem; an invalid tree when there is none. */
    juce::ValueTree getStemTrack (int index) const { return m_tree.getChild (index); }

    /** The scheme that orders and colours stems: the application's waveform scheme, taken on first use. */
    std::shared_ptr<MarkerLabelSet> getStemLabelSet();

    /** Adopts a new or updated stem mixer (empty for a song without stems). The same mixer with as
        many tracks as stems only renames the tracks by position; any other mixer rebuilds the tracks,
        keeping every stem's settings by name. */
    void setStemTracks (std::shared_ptr<MultiMixer> mixer, bool generated);

    /** Ranks the stems by the first label entry their display name matches (unmatched last, in track
        order) into "StemOrder". */
    void updateStemOrder();

    /** Copies volume, pan and mute of every stem into the mixer. */
    void applyStemMixToMixer();

    void setStemDisplayName (int index, juce::String name);

    /** Sets a stem's mute; any mute change ends a solo. Indices out of range do nothing. */
    void setStemMute (int index, bool mute, bool notify);

    /** Solos one stem (the others are muted), or ends the solo with -1 (every stem unmuted). */
    void setSoloTrack (int index);

    /** The saved state: true when the current stems exist as files. Always tells the listeners. */
    void setStemsState (bool saved);

    void setGenerating (bool generating);

    /** Takes over the stems of a song that becomes the edited one, from the song's "Stems" tree: the
        tracks and their settings, a valid order (or a new one), the solo, "StemsEnabled" and the mix. */
    void activateFromSongTree (const juce::ValueTree& songStems);

    /** Works out whether stems can be switched on for the song and whether they are, switches the
        player when asked and tells the listeners; loads the song's stem files when needed. */
    void LoadGeneratedStems (bool enable, bool force, bool switchPlayer);

    //==============================================================================
    /** The stem mixer's application commands: switching the stem mix, and solo and mute of the first
        six stems. Fills the info of one of them (disabled while a count-in runs); false for others. */
    static bool getCommandInfo (int commandID, juce::ApplicationCommandInfo& info);

    /** Carries out one of those commands; false for any other. Invocation method 99 carries an
        explicit on/off state in the key-down flag. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

    static constexpr juce::CommandID toggleStemMixerCommand = 0x305028;
    static constexpr juce::CommandID enableStemMixerCommand = 0x305000;
    static constexpr juce::CommandID disableStemMixerCommand = 0x305001;
    static constexpr juce::CommandID firstSoloCommand = 0x305014;
    static constexpr juce::CommandID firstMuteCommand = 0x30501d;
    static constexpr int numTrackCommands = 6;
    /** The invocation method of command sources that send states rather than presses. */
    static constexpr int stateInvocationMethod = 99;

    //==============================================================================
    /** The extension of stem files: the "StemAudioFormat" setting with a leading dot, ".flac" when unset. */
    static std::string getStemFileExtension();

    /** The song's folder in the stem cache: an older cache folder named after the audio file when asked
        and it holds audio, else "StemCacheDir" / the song file's folder relative to "SongDir" (or its
        legal name) / the song's name + ".stems". The song file is the given one or the open song's;
        empty when there is none, so that nothing is ever read from or written to the cache root. */
    static std::string getStemCacheFolder (bool tryAudioNamedFolder, const juce::String* songFile);

    /** Where the song's stems are: the bundle's "stems" folder or the cache folder. With preferExisting
        the bundle folder only when it holds audio files; otherwise as "SaveStemsToSongFolder" says. */
    static std::string getStemFolder (bool preferExisting);

    /** Per stem, in stem order, the audio file of the folder whose name without extension is the
        stem's "StemName" (exactly); stems without a file have no entry. */
    std::vector<juce::File> findStemFiles (std::string folder) const;

    /** Which files a load reads: a file is read when the first stem of its name (case ignored) is in the mix. */
    std::vector<bool> makeLoadFlags (const std::vector<juce::File>& files) const;

    int countGeneratedStemFiles() const;
    bool hasStemFiles() const;

    /** Takes a stem out of the mix (never the last one) or loads its file back into its track. */
    void loadIgnoredTrackAudioSource (int index, bool ignore);

    /** Moves the stems cached for a song into the "stems" folder of its bundle while the song is saved
        there; does nothing when the bundle already holds stems. */
    void moveCachedStemsIntoBundle (const juce::File& songFile);

    //==============================================================================
    /** Separates the song into the chosen stems (of "Drums", "Bass", "the rest", "Vocals") with the
        built-in model; one generation at a time. The stems then play instead of the song, unsaved. */
    void GenerateStems (const std::vector<std::string>& stemNames);

    /** (status, mixer): 0 stems (mixer set), 1 cancelled, 3 failed, 99 no song audio. */
    using GenerationDone = std::function<void (int, std::shared_ptr<MultiMixer>)>;

    /** Starts the separation job "Separate Tracks" on the source (may be null); `done` hears the
        outcome on the message thread. */
    void GenerateStemsFromAudioSource (std::shared_ptr<ProgressableMemoryAudioSource> source,
                                       const std::vector<std::string>& stemNames, int stemCount, GenerationDone done);

    /** The separated stems as mixer tracks in the back end's order, keeping only the chosen ones; the
        others are added into "the rest" when it is chosen. The tracks play the stems' own samples. */
    static std::shared_ptr<MultiMixer> makeStemsMixer (StemMap& stems, const std::vector<std::string>& backendNames,
                                                       const std::vector<std::string>& chosen);

    /** The end of a generation: installs and plays the stems, or explains a failure. */
    void onStemsGenerated (int status, std::shared_ptr<MultiMixer> mixer);

    struct Message
    {
        juce::String title, text;
    };

    /** What the user is told about a failed generation, given the machine's memory in MiB. */
    static Message describeGenerationFailure (int status, int memoryMiB);

    /** The built-in separation model; generation refuses to start while it is missing. */
    juce::File m_modelFile;
    SourceSeparationProcessor m_separationProcessor;
    /** Shows a warning to the user; an asynchronous message box unless replaced. */
    std::function<void (const Message&)> m_showWarning;

    //==============================================================================
    /** Abandons what still runs for the song being replaced: stem loading, a single track's reload and
        a running separation are detached from the model (their results are ignored) and told to abort.
        Saving stem files goes on. */
    void abandonStemWork();

    /** Whether stem files are being written; a new song and the quit wait for it. */
    bool isSavingStems() const noexcept { return m_saving; }

    /** Writes the current stems into the song's stem folder unless they are saved (or being saved). */
    void saveCurrentStems();

    /** Writes the mixer's tracks as folder/<track name><extension> in the background ("Saving Stems"). */
    void SaveStems (MultiMixer* mixer, std::string folder, std::string extension, juce::AudioFormatManager* formats,
                    int qualityOptionIndex, const juce::StringPairArray& metadata);

    /** Moves the .flac, .ogg and .wav files of the stems in the folder to the trash; an emptied
        folder is deleted. */
    void removeOldStemFiles (const juce::File& folder);

    /** Rebuilds the stem waveform displays once playback has stopped; checks every 250 ms until then. */
    void refreshStemDisplaysWhenStopped();

    bool isDeferredRefreshArmed() const { return m_deferredStemThumbnailRefresh.isTimerRunning(); }

    static constexpr int deferredRefreshIntervalMs = 250;

    //==============================================================================
    // Read directly by the mixer panel and the stem mix controller, on the message thread.
    juce::ValueTree m_tree;
    juce::CachedValue<bool> m_stemsEnabled;
    int m_numStems = 0; // the number of "StemTrack" children
    bool m_stemsAvailable = false;
    int m_soloTrack = -1;
    bool m_generatedStems = false;
    bool m_saving = false;
    bool m_stemsSaved = false;
    bool m_loadingStems = false;
    bool m_thumbnailRefreshPending = false;
    std::shared_ptr<MultiMixer> m_mixer;
    bool m_generating = false;
    std::shared_ptr<ProgressMonitorTask> m_stemsLoader;
    int m_loadRequestId = 0;
    std::shared_ptr<ProgressMonitorTask> m_trackLoader;
    int m_loadingTrack = -1;
    int m_trackLoadRequestId = 0;
    int m_generationRequestId = 0; // a separation finishing under another id was abandoned

private:
    void startLoadingStemFiles (const std::vector<juce::File>& files);
    void onStemFilesLoaded (std::shared_ptr<MultiMixer> mixer, int status, int requestId,
                            const std::weak_ptr<ProgressableMemoryAudioSource>& song);
    void abandonStemFilesLoad();
    void onStemFileLoaded (std::shared_ptr<MultiMixer> loaded, int status, int index, int requestId,
                           const std::weak_ptr<MultiMixer>& mixer);
    void takeOutOfMix (int index);

    void renameTracks (MultiMixer& mixer);
    void rebuildTracks (MultiMixer& mixer);
    static bool ordersArePermutation (const juce::ValueTree& stems);

    juce::ListenerList<Listener> m_listeners;
    std::shared_ptr<MarkerLabelSet> m_labelSet;
    std::weak_ptr<ProgressableMemoryAudioSource> m_loadingSong; // the song a running load belongs to
    LambdaTimer m_deferredStemThumbnailRefresh;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StemsDataModel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemsDataModel)
};
