/*
 * Keeps the song's stem tracks as a value tree of per-stem settings (name, display name, volume,
 * pan, mute, ignore, lane order, height) and keeps that tree in step with the MultiMixer that
 * plays them. Mixers come from loading stem files through AudioStemFilesLoader, from a
 * SourceSeparationJob on the app's job pool, or are handed in through setStemTracks, which
 * reconciles the tree with the mixer's tracks and pushes gain, pan and mute to it. Every
 * asynchronous load or generation carries a request id, the song or mixer it is for, and a weak
 * reference to this model; a callback whose id, song or mixer no longer matches is dropped. Stem
 * files live either in a per-song folder under the stem cache directory or in a "stems" folder
 * inside the song bundle, chosen by a setting. Listeners hear of each change of solo, mute, names,
 * order, availability, loading and saved state.
 */
#include "stems/StemsDataModel.h"

#include "app/TheApp.h"
#include "audio/AudioStemFilesLoader.h"
#include "audio/DspCommand.h"
#include "audio/DspCommunicator.h"
#include "audio/MultiMixer.h"
#include "audio/SongAudioPlayer.h"
#include "document/AppSettings.h"
#include "playlists/LegalFileName.h"
#include "stems/AudioFilesInFolder.h"
#include "stems/Corvane_Backend.h"
#include "stems/SaveAudioFilesJob.h"
#include "stems/SourceSeparationJob.h"
#include "jobs/ProgressMonitoredThreadPool.h"
#include "audio/AudioEngine.h"
#include "models/Identifiers.h"
#include "models/MarkerLabelSet.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace
{
// Returns the running app; when getApp gives null it throws DataModelStore::notFoundText, so every
// helper below that reaches app state fails by throwing rather than by dereferencing null.
TheApp& theApp()
{
    auto* app = TheApp::getApp();
    if (app == nullptr)
        throw DataModelStore::notFoundText;
    return *app;
}

AudioDataModel& audioModel()
{
    // Looks up the "Audio" model by name and dereferences the result unchecked, so that model must
    // be registered before any stem method that uses it runs.
    return *theApp().m_models.Get<AudioDataModel> ("Audio");
}

void switchPlayerToStems (bool stems)
{
    // The flag goes straight to the player's SetAudioSource; with no player the request is
    // dropped, not queued.
    if (auto& player = theApp().m_player; player != nullptr)
        player->SetAudioSource (stems);
}

/** The settings a stem keeps across a rebuild of its track. */
struct StemSettings
{
    juce::String displayName;
    float volume = 1.0f;
    float pan = 0.0f;
    bool mute = false;
    bool ignore = false;
    double heightScale = 1.0;
};

template <typename T>
T valueOr (const juce::ValueTree& tree, const juce::Identifier& id, T fallback)
{
    // The fallback is used only when the property is absent (a void var); a property that is
    // present is always cast to T, whatever type it holds.
    const auto& v = tree[id];
    return v.isVoid() ? fallback : static_cast<T> (v);
}
} // namespace

//==============================================================================
StemsDataModel::StemsDataModel()
    : m_tree (IDs::Stems),
      m_deferredStemThumbnailRefresh ([this] { refreshStemDisplaysWhenStopped(); })
{
    // The enabled flag is bound to the tree's StemsEnabled property with a default of false and no
    // undo manager, so writing m_stemsEnabled writes the tree.
    m_stemsEnabled.referTo (m_tree, IDs::StemsEnabled, nullptr, false);
    // GenerateStems checks that this file exists before starting; by default it is the four-stem
    // model in the app's resources folder.
    m_modelFile = getAppResourcesDir().getChildFile (Corvane_Backend::fourStemModelName);
    // Warnings go through this member rather than straight to an alert window, so every failure
    // path of generation shares one reporting point that can be replaced.
    m_showWarning = [] (const Message& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, message.title, message.text, "OK");
    };
}

StemsDataModel::~StemsDataModel()
{
    // Clearing the master reference first makes every WeakReference held by pending load,
    // generation and save callbacks read null, so a callback arriving after destruction returns
    // without touching this object; the timer is then stopped so a deferred refresh cannot fire
    // either.
    masterReference.clear();
    m_deferredStemThumbnailRefresh.stopTimer();
}

std::shared_ptr<MarkerLabelSet> StemsDataModel::getStemLabelSet()
{
    // The app's waveform label set is cached on first use; without an app it stays null and is
    // looked up again on the next call.
    if (m_labelSet == nullptr)
        if (auto* app = TheApp::getApp())
            m_labelSet = app->m_labelSets.m_waveformSet;

    return m_labelSet;
}

//==============================================================================
void StemsDataModel::setStemTracks (std::shared_ptr<MultiMixer> mixer, bool generated)
{
    m_generatedStems = generated;
    // Mixers are compared by pointer identity: the same mixer passed again counts as a renaming or
    // resizing of the current one, not as a new one.
    const auto newMixer = mixer != m_mixer;

    if (newMixer)
    {
        // A refresh pending for the old mixer's tracks means nothing for a new mixer, so it is
        // dropped along with its timer.
        m_thumbnailRefreshPending = false;
        m_deferredStemThumbnailRefresh.stopTimer();
    }

    const auto numTracks = mixer != nullptr ? mixer->getNumTracks() : 0;

    // Four cases: with no mixer the tree is kept and only reordered; while the song's own stem
    // files load, the tree already holds their settings and only names are refreshed, and only
    // when counts match; the same mixer with the same count is renamed; anything else rebuilds the
    // tree. Example: the tree holds 4 stems and a different mixer with 3 tracks arrives while
    // nothing loads, so the tree is rebuilt, keeping the settings of names found in both.
    if (mixer == nullptr)
        updateStemOrder(); // the tracks stay for the song's next mixer
    else if (m_loadingStems && m_numStems > 0)
    {
        // The song's own stem files arrive: its tree already holds their settings.
        if (m_numStems == numTracks)
            renameTracks (*mixer);
    }
    else if (! newMixer && m_numStems == numTracks)
        renameTracks (*mixer);
    else
        rebuildTracks (*mixer);

    // Every call marks the current stems as saved, whichever branch ran.
    setStemsState (true);

    // The same mixer returns here, so the mix is not pushed again and listeners hear of no mixer
    // change; only a new mixer reaches the lines below.
    if (! newMixer)
        return;

    m_mixer = mixer;
    if (m_mixer != nullptr)
        applyStemMixToMixer();

    // force=true makes LoadGeneratedStems recompute and announce availability even when its values
    // have not changed.
    LoadGeneratedStems (m_mixer != nullptr, generated, true);
    m_listeners.call ([&] (Listener& l) { l.onStemsMixerChanged (mixer, generated); });
}

void StemsDataModel::renameTracks (MultiMixer& mixer)
{
    // Display names are gathered by stem name before any child is touched, because the loop below
    // overwrites names in place and a stem may now sit in another slot.
    std::map<juce::String, juce::String> displayNames;
    for (const auto& child : m_tree)
        displayNames[child[IDs::StemName].toString()] = child[IDs::StemDisplayName].toString();

    // Callers use this only when the stem count equals the track count, so each slot has a child.
    // Example: a child named "drums" with display name "Kit" keeps "Kit" wherever the mixer now
    // puts "drums"; a slot whose new name is unknown, or whose remembered display name is empty,
    // shows the track name. Listeners hear onStemNameChanged twice per slot, first with the old
    // display name, then from setStemDisplayName with the new one.
    for (int i = 0; i < mixer.getNumTracks(); ++i)
    {
        auto child = m_tree.getChild (i);
        const auto name = mixer.getTrackName (i);
        child.setProperty (IDs::StemName, name, nullptr);

        const auto current = child[IDs::StemDisplayName].toString();
        m_listeners.call ([&] (Listener& l) { l.onStemNameChanged (i, name, current); });

        const auto known = displayNames.find (name);
        setStemDisplayName (i, known != displayNames.end() && known->second.isNotEmpty() ? known->second : name);
    }
}

void StemsDataModel::rebuildTracks (MultiMixer& mixer)
{
    // Settings are remembered by stem name, so a stem keeps its volume, pan, mute, ignore, height
    // and display name when the mixer reorders its tracks; children without a name cannot be
    // matched and are dropped.
    std::map<juce::String, StemSettings> remembered;
    for (const auto& child : m_tree)
    {
        const auto name = child[IDs::StemName].toString();
        if (name.isEmpty())
            continue;

        remembered[name] = { valueOr<juce::String> (child, IDs::StemDisplayName, name),
                             valueOr<float> (child, IDs::StemVolume, 1.0f),
                             valueOr<float> (child, IDs::StemPan, 0.0f),
                             valueOr<bool> (child, IDs::StemMute, false),
                             valueOr<bool> (child, IDs::StemIgnore, false),
                             valueOr<double> (child, IDs::StemHeightScale, 1.0) };
    }

    // The solo is carried over by name, read before the children are removed; if the soloed stem
    // is not among the new tracks the solo ends.
    const auto soloName = m_soloTrack >= 0 ? m_tree.getChild (m_soloTrack)[IDs::StemName].toString() : juce::String();

    m_tree.removeAllChildren (nullptr);
    m_numStems = mixer.getNumTracks();
    m_soloTrack = -1;

    for (int i = 0; i < m_numStems; ++i)
    {
        const auto name = mixer.getTrackName (i);
        const auto known = remembered.find (name);
        StemSettings settings;
        // A new stem shows its track name and is ignored exactly when its slot has no audio; a
        // remembered stem's settings replace these defaults wholesale, its ignore flag included.
        settings.displayName = name;
        // A slot without audio is a stem kept out of the mix.
        settings.ignore = mixer.getTrackSource (i) == nullptr;
        if (known != remembered.end())
            settings = known->second;

        juce::ValueTree track (IDs::StemTrack);
        track.setProperty (IDs::StemName, name, nullptr);
        track.setProperty (IDs::StemVolume, settings.volume, nullptr);
        track.setProperty (IDs::StemPan, settings.pan, nullptr);
        track.setProperty (IDs::StemMute, settings.mute, nullptr);
        track.setProperty (IDs::StemIgnore, settings.ignore, nullptr);
        // The slot index is only a starting order; updateStemOrder at the end ranks the stems by
        // label.
        track.setProperty (IDs::StemOrder, i, nullptr);
        track.setProperty (IDs::StemHeightScale, settings.heightScale, nullptr);
        track.setProperty (IDs::StemDisplayName, settings.displayName, nullptr);
        // -1 means the stem has no StemRightOrder position, and ordersArePermutation skips it.
        track.setProperty (IDs::StemRightOrder, -1, nullptr);
        m_tree.addChild (track, i, nullptr);

        if (soloName.isNotEmpty() && name == soloName)
            m_soloTrack = i;
    }

    // A carried-over solo is restored as a mute pattern in the tree only, every other stem muted
    // and the solo stem unmuted, without listener calls.
    if (m_soloTrack >= 0)
        for (int i = 0; i < m_numStems; ++i)
            m_tree.getChild (i).setProperty (IDs::StemMute, i != m_soloTrack, nullptr);

    updateStemOrder();
}

//==============================================================================
void StemsDataModel::updateStemOrder()
{
    const auto labels = getStemLabelSet();
    std::vector<std::pair<int, int>> ranked; // (rank, track); unmatched ranks sort last

    for (int i = 0; i < m_numStems; ++i)
    {
        // The rank is what IndexOfLabel gives for the display name; a negative result or a missing
        // label set becomes the int maximum, so those stems sort after every matched one and the
        // stable sort keeps them in slot order. Example: four stems whose ranks come out 2, 1, -1,
        // 0 get the orders 2, 1, 3, 0.
        const auto rank = labels != nullptr ? labels->IndexOfLabel (getStemTrack (i)[IDs::StemDisplayName].toString()) : -1;
        ranked.emplace_back (rank < 0 ? std::numeric_limits<int>::max() : rank, i);
    }

    std::stable_sort (ranked.begin(), ranked.end(), [] (auto& a, auto& b) { return a.first < b.first; });

    for (int p = 0; p < (int) ranked.size(); ++p)
        m_tree.getChild (ranked[(size_t) p].second).setProperty (IDs::StemOrder, p, nullptr);

    m_listeners.call ([] (Listener& l) { l.onStemOrderChanged(); });
}

void StemsDataModel::applyStemMixToMixer()
{
    if (m_mixer == nullptr)
        return;

    // Single atomic values: the audio thread picks them up at its next block.
    for (int i = 0; i < m_mixer->getNumTracks(); ++i)
    {
        // The loop runs over the mixer's tracks, not the model's stems: a track beyond m_numStems
        // gets gain 0, centre pan and no mute, and its tree child is never read.
        const auto track = getStemTrack (i);
        const auto inModel = i < m_numStems;
        m_mixer->setTrackGain (i, inModel ? valueOr<float> (track, IDs::StemVolume, 1.0f) : 0.0f);
        m_mixer->setTrackPan (i, inModel ? valueOr<float> (track, IDs::StemPan, 0.0f) : 0.0f);
        m_mixer->setTrackMute (i, inModel && valueOr<bool> (track, IDs::StemMute, false));
    }
}

void StemsDataModel::setStemDisplayName (int index, juce::String name)
{
    // Out-of-range indices are ignored. The stem order is not recomputed here, although
    // updateStemOrder ranks stems by display name.
    if (! juce::isPositiveAndBelow (index, m_numStems))
        return;

    auto track = getStemTrack (index);
    track.setProperty (IDs::StemDisplayName, name, nullptr);
    const auto stemName = track[IDs::StemName].toString();
    m_listeners.call ([&] (Listener& l) { l.onStemNameChanged (index, stemName, name); });
}

void StemsDataModel::setStemMute (int index, bool mute, bool notify)
{
    if (! juce::isPositiveAndBelow (index, m_numStems))
        return;

    // Solo exists only as a pattern of mutes, so any mute change here ends it, and listeners hear
    // that the solo track is no longer soloed before the mute is written. setSoloTrack sets
    // m_soloTrack to -1 before calling this, so its own mutes do not end the solo it is setting
    // up.
    if (m_soloTrack >= 0)
    {
        const auto ended = m_soloTrack;
        m_listeners.call ([&] (Listener& l) { l.onStemSoloChanged (ended, false); });
        m_soloTrack = -1;
    }

    // Tree and mixer are written together, so the audio follows without a call to
    // applyStemMixToMixer.
    getStemTrack (index).setProperty (IDs::StemMute, mute, nullptr);
    if (m_mixer != nullptr)
        m_mixer->setTrackMute (index, mute);

    // notify is false when setSoloTrack sends its own notifications after all mutes are set.
    if (notify)
        m_listeners.call ([&] (Listener& l) { l.onStemMuteChanged (index, mute); });
}

void StemsDataModel::setSoloTrack (int index)
{
    // -1 clears the solo; any other value outside 0 .. m_numStems-1, or the current solo again,
    // does nothing.
    if (index < -1 || index >= m_numStems || index == m_soloTrack)
        return;

    const auto old = m_soloTrack;
    m_soloTrack = -1;

    // Example: with four stems, soloing 2 mutes 0, 1 and 3 and unmutes 2; clearing with -1 unmutes
    // all four, including any stem that was muted before the solo began.
    for (int j = 0; j < m_numStems; ++j)
        setStemMute (j, index != -1 && j != index, false);

    m_soloTrack = index;

    // Listeners hear the old solo end, then the new one start, then every stem's mute state, since
    // any of them may have changed.
    if (old != -1)
        m_listeners.call ([&] (Listener& l) { l.onStemSoloChanged (old, false); });
    if (index != -1)
        m_listeners.call ([&] (Listener& l) { l.onStemSoloChanged (index, true); });

    for (int j = 0; j < m_numStems; ++j)
    {
        const bool muted = getStemTrack (j)[IDs::StemMute];
        m_listeners.call ([&] (Listener& l) { l.onStemMuteChanged (j, muted); });
    }
}

void StemsDataModel::setStemsState (bool saved)
{
    // Listeners are told on every call, even when the value is unchanged.
    m_stemsSaved = saved;
    m_listeners.call ([&] (Listener& l) { l.onStemsSavedChanged (saved); });
}

void StemsDataModel::setGenerating (bool generating)
{
    // Unlike setStemsState, nothing is sent when the value does not change.
    if (generating == m_generating)
        return;

    m_generating = generating;
    m_listeners.call ([&] (Listener& l) { l.onStemsGeneratingChanged (generating); });
}

//==============================================================================
void StemsDataModel::activateFromSongTree (const juce::ValueTree& songStems)
{
    // The song's saved stems replace the model's tree; all of the previous song's children are
    // removed first.
    m_numStems = songStems.getNumChildren();
    m_tree.removeAllChildren (nullptr);

    int muted = 0, lastUnmuted = -1;

    for (int i = 0; i < m_numStems; ++i)
    {
        const auto c = songStems.getChild (i);
        juce::ValueTree track (IDs::StemTrack);

        // Name, volume, pan and mute are copied only when the song has them, so a missing value
        // stays absent and readers fall back through valueOr; the other properties are always
        // written, with defaults.
        for (auto id : { &IDs::StemName, &IDs::StemVolume, &IDs::StemPan, &IDs::StemMute })
            if (c.hasProperty (*id))
                track.setProperty (*id, c[*id], nullptr);

        // An absent display name falls back to the stem name.
        track.setProperty (IDs::StemDisplayName, c.getProperty (IDs::StemDisplayName, c[IDs::StemName]), nullptr);
        track.setProperty (IDs::StemIgnore, valueOr<bool> (c, IDs::StemIgnore, false), nullptr);
        track.setProperty (IDs::StemOrder, valueOr<int> (c, IDs::StemOrder, 0), nullptr);
        track.setProperty (IDs::StemRightOrder, valueOr<int> (c, IDs::StemRightOrder, -1), nullptr);
        track.setProperty (IDs::StemHeightScale, valueOr<double> (c, IDs::StemHeightScale, 1.0), nullptr);
        m_tree.addChild (track, i, nullptr);

        if (valueOr<bool> (c, IDs::StemMute, false))
            ++muted;
        else
            lastUnmuted = i;
    }

    // An order with repeated or skipped positions is replaced by a fresh ranking; a valid saved
    // order is kept as the user left it.
    if (! ordersArePermutation (m_tree))
        updateStemOrder();

    // Solo is not stored, so it is inferred: exactly one unmuted stem among n counts as the solo.
    // Example: mutes true, false, true, true give muted 3 = 4 - 1, so stem 1 is the solo; even a
    // song with one stem, unmuted, is taken as soloing it.
    m_soloTrack = m_numStems > 0 && muted == m_numStems - 1 ? lastUnmuted : -1;

    // Availability is set equal to the saved enabled flag here; LoadGeneratedStems is where both
    // are recomputed from the audio model.
    m_stemsEnabled = valueOr<bool> (songStems, IDs::StemsEnabled, false);
    m_stemsAvailable = m_stemsEnabled.get();
    const auto available = m_stemsAvailable;
    const auto enabled = m_stemsEnabled.get();
    m_listeners.call ([&] (Listener& l) { l.onStemsAvailabilityChanged (available, enabled); });

    // A mixer already playing with the same number of tracks takes the song's mix at once and is
    // announced again; with a different count it gets nothing here.
    if (m_mixer != nullptr && m_mixer->getNumTracks() == m_numStems)
    {
        applyStemMixToMixer();
        const auto mixer = m_mixer;
        const auto generated = m_generatedStems;
        m_listeners.call ([&] (Listener& l) { l.onStemsMixerChanged (mixer, generated); });
    }
}

bool StemsDataModel::ordersArePermutation (const juce::ValueTree& stems)
{
    // The n lane positions must be 0 .. n-1 and the m second positions that are set n .. n+m-1, each
    // once; a damaged document that repeats or skips one gets a fresh order.
    std::vector<int> left, right;
    for (const auto& child : stems)
    {
        left.push_back (child[IDs::StemOrder]);
        if (const int second = child[IDs::StemRightOrder]; second != -1)
            right.push_back (second);
    }

    // isRun sorts its argument in place, then checks for consecutive values from first. Example:
    // StemOrder values 2, 0, 1 with one StemRightOrder of 3 pass; a StemRightOrder of 4 fails. A
    // tree with no children passes.
    const auto isRun = [] (std::vector<int>& orders, int first)
    {
        std::sort (orders.begin(), orders.end());
        for (size_t i = 0; i < orders.size(); ++i)
            if (orders[i] != first + (int) i)
                return false;
        return true;
    };

    return isRun (left, 0) && isRun (right, (int) left.size());
}

//==============================================================================
std::string StemsDataModel::getStemFileExtension()
{
    // No setting gives ".flac"; a bare format gets a dot, so "wav" gives ".wav" and ".ogg" stays
    // ".ogg".
    auto format = getAppSettings().getStemAudioFormat();
    if (format.isEmpty())
        return ".flac";
    return (format.startsWithChar ('.') ? format : "." + format).toStdString();
}

std::string StemsDataModel::getStemCacheFolder (bool tryAudioNamedFolder, const juce::String* songFile)
{
    const juce::File root (getAppSettings().getStemCacheDir());

    // The older layout is used only when it exists and holds audio files: <cache>/<the audio
    // file's folder name, made legal>/<the audio file's name without extension>.
    if (tryAudioNamedFolder)
    {
        const auto audioPath = audioModel().audioFilename.get();
        if (juce::File::isAbsolutePath (audioPath))
        {
            const juce::File audio (audioPath);
            const auto older = root.getChildFile (makeLegalFileName (audio.getParentDirectory().getFileName()))
                                   .getChildFile (audio.getFileNameWithoutExtension());
            if (older.isDirectory() && ! findAudioFilesInFolder (older).empty())
                return older.getFullPathName().toStdString();
        }
    }

    const auto songPath = songFile != nullptr ? *songFile : theApp().getCurrentSongFile().getFullPathName();
    // Without an absolute song path, or while the app is shutting down, the result is empty, which
    // tells callers there is nowhere to keep stems.
    if (! juce::File::isAbsolutePath (songPath) || theApp().m_shuttingDown)
        return {};

    juce::File song (songPath);
    // A song inside a ".qvsong" folder is treated as sitting beside that folder. Example:
    // Set/Song.qvsong/Song.x is handled as Set/Song.x.
    if (song.getParentDirectory().hasFileExtension (".qvsong"))
        song = song.getParentDirectory().getSiblingFile (song.getFileName());

    const auto folder = song.getParentDirectory();
    const juce::File songDir (getAppSettings().getSongDir());
    juce::String middle;

    // The middle part mirrors where the song sits: "." for the song folder itself, the relative
    // path below it, or else only the folder's own name made legal, with a bare drive such as "C:"
    // giving nothing. Example: song folder /Songs and song /Songs/Live/A.x give
    // <cache>/Live/A.stems.
    if (folder == songDir)
        middle = ".";
    else if (folder.isAChildOf (songDir))
        middle = folder.getRelativePathFrom (songDir);
    else
    {
        middle = juce::File::createLegalFileName (folder.getFileName());
        if (middle.length() == 2 && middle.endsWithChar (':'))
            middle = {};
    }

    return root.getChildFile (middle).getChildFile (song.getFileNameWithoutExtension() + ".stems").getFullPathName().toStdString();
}

std::string StemsDataModel::getStemFolder (bool preferExisting)
{
    // Writing (preferExisting false) follows the setting: the bundle's "stems" folder when saving
    // into the song folder is on and the song has a bundle, the cache folder otherwise. Reading
    // (true) uses the bundle's "stems" folder whenever it holds audio files, whatever the setting,
    // and falls back to the cache.
    const auto saveInBundle = (bool) getAppSettings().m_appSettings.getProperty (IDs::SaveStemsToSongFolder, false);
    if (! preferExisting && ! saveInBundle)
        return getStemCacheFolder (true, nullptr);

    const auto bundle = getCurrentSongBundleDir();
    if (bundle == juce::File())
        return getStemCacheFolder (true, nullptr);

    const auto folder = bundle.getChildFile ("stems");
    if (preferExisting && findAudioFilesInFolder (folder).empty())
        return getStemCacheFolder (true, nullptr);

    return folder.getFullPathName().toStdString();
}

std::vector<juce::File> StemsDataModel::findStemFiles (std::string folder) const
{
    std::vector<juce::File> found;
    // Results come in tree order, at most one file per stem; a file's name without extension must
    // equal the stem name exactly, case included, and a stem with no file is skipped, so the list
    // can be shorter than the tree. With several matching files the first in directory order wins.
    if (folder.empty() || ! juce::File::isAbsolutePath (folder) || ! juce::File (folder).isDirectory())
        return found;

    std::vector<juce::File> audioFiles;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (folder), false, "*", juce::File::findFiles))
        if (isAudioFile (entry.getFile()))
            audioFiles.push_back (entry.getFile());

    for (const auto& child : m_tree)
    {
        const auto name = child[IDs::StemName].toString();
        const auto file = std::find_if (audioFiles.begin(), audioFiles.end(),
                                        [&] (const juce::File& f) { return f.getFileNameWithoutExtension() == name; });
        if (file != audioFiles.end())
            found.push_back (*file);
    }

    return found;
}

std::vector<bool> StemsDataModel::makeLoadFlags (const std::vector<juce::File>& files) const
{
    // One flag per file, in the same order; a file is loaded only if a stem of the same name (case
    // ignored) exists and is not ignored, so a file matching no stem is not loaded.
    std::vector<bool> flags;
    for (const auto& file : files)
    {
        bool load = false;
        for (const auto& child : m_tree)
            if (child[IDs::StemName].toString().equalsIgnoreCase (file.getFileNameWithoutExtension()))
            {
                load = ! valueOr<bool> (child, IDs::StemIgnore, false);
                break;
            }
        flags.push_back (load);
    }
    return flags;
}

int StemsDataModel::countGeneratedStemFiles() const
{
    // Stems that were not generated count as none, without a search on disk.
    return m_generatedStems ? (int) findStemFiles (getStemFolder (true)).size() : 0;
}

bool StemsDataModel::hasStemFiles() const
{
    return ! findStemFiles (getStemFolder (true)).empty();
}

//==============================================================================
void StemsDataModel::LoadGeneratedStems (bool enable, bool force, bool switchPlayer)
{
    auto& audio = audioModel();
    // With a stem mixer, stems are available when the song has its own audio and are forced
    // enabled when it has none; without a mixer they are available when generated stem files are
    // found on disk; with neither, both are false.
    bool available = false, enabled = false;

    if (audio.stemsMixer != nullptr)
    {
        available = audio.primarySource != nullptr;
        enabled = available ? enable : true;
    }
    else if (audio.primarySource != nullptr)
    {
        const auto n = countGeneratedStemFiles();
        available = n > 0;
        enabled = n > 0 && enable;
    }

    // Unchanged state is not announced again unless force is set.
    if (! force && available == m_stemsAvailable && enabled == m_stemsEnabled.get())
        return;

    m_stemsAvailable = available;
    m_stemsEnabled = enabled;

    if (m_generatedStems)
    {
        // Enabling generated stems with no mixer starts a file load instead; this path returns
        // before announcing availability, which onStemFilesLoaded announces when the load
        // finishes.
        if (enabled && m_mixer == nullptr)
        {
            // A load still running for another song is of no use any more.
            if (m_loadingStems && m_loadingSong.lock() != audio.primarySource)
                abandonStemFilesLoad();

            // While a generation or a load runs, a second one is not started alongside it.
            if (m_generating || m_loadingStems)
                return;

            const auto files = findStemFiles (getStemFolder (true));
            if (! files.empty())
                startLoadingStemFiles (files);
            return;
        }

        // Only generated stems move the player here.
        if (switchPlayer)
            switchPlayerToStems (enabled);
    }

    m_listeners.call ([&] (Listener& l) { l.onStemsAvailabilityChanged (available, enabled); });
}

void StemsDataModel::startLoadingStemFiles (const std::vector<juce::File>& files)
{
    m_loadingStems = true;
    // Load state 0 means a load has started; 1 is sent for a finished load and 2 for a failed or
    // abandoned one.
    m_listeners.call ([] (Listener& l) { l.onStemsLoadStateChanged (0); });

    auto& audio = audioModel();
    // Each load gets a fresh id and remembers the song it is for; the callback carries both, so a
    // late result from an older request or for another song is discarded, and it holds only a weak
    // reference, so a callback after destruction does nothing.
    const auto requestId = ++m_loadRequestId;
    m_loadingSong = audio.primarySource;

    juce::WeakReference<StemsDataModel> self (this);
    auto callback = [self, requestId, song = m_loadingSong] (std::shared_ptr<MultiMixer> mixer,
                                                             AudioStemFilesLoader::CallbackStatus status, int, int)
    {
        if (self != nullptr)
            self->onStemFilesLoaded (std::move (mixer), status, requestId, song);
    };

    m_stemsLoader = AudioStemFilesLoader::OpenStemAudioFiles (files, std::move (callback), audio.sampleRate.get(),
                                                              makeLoadFlags (files));
    // When no loader could be made, the loading flag is cleared unless a newer request has taken
    // its place meanwhile.
    if (m_stemsLoader == nullptr && requestId == m_loadRequestId)
        m_loadingStems = false;
}

void StemsDataModel::abandonStemFilesLoad()
{
    if (m_stemsLoader != nullptr)
        m_stemsLoader->requestAbort();

    m_stemsLoader = nullptr;
    // Bumping the id makes the abandoned loader's callback, if it still comes, fail the id check
    // in onStemFilesLoaded.
    ++m_loadRequestId;
    m_loadingStems = false;
    m_listeners.call ([] (Listener& l) { l.onStemsLoadStateChanged (2); });
}

void StemsDataModel::onStemFilesLoaded (std::shared_ptr<MultiMixer> mixer, int status, int requestId,
                                        const std::weak_ptr<ProgressableMemoryAudioSource>& song)
{
    // Statuses below Finished are progress reports and are ignored; a stale id means the load was
    // abandoned or replaced.
    if (requestId != m_loadRequestId || status < AudioStemFilesLoader::Finished)
        return;

    auto& audio = audioModel();

    // The stems of one song never land in another that was opened while they loaded.
    if (song.lock() != audio.primarySource || song.expired())
    {
        abandonStemFilesLoad();
        return;
    }

    switch (status)
    {
        case AudioStemFilesLoader::Finished:
        {
            // The loader is released before the mixer goes to the audio model; the loading flag is
            // cleared only after listeners have heard load state 1, the loaded mixer and the
            // availability.
            m_stemsLoader = nullptr;
            audio.SetStemsMixer (mixer);
            setStemsState (true);
            switchPlayerToStems (true);
            const auto available = m_stemsAvailable;
            const auto enabled = m_stemsEnabled.get();
            m_listeners.call ([] (Listener& l) { l.onStemsLoadStateChanged (1); });
            m_listeners.call ([&] (Listener& l) { l.onStemsLoaded (mixer); });
            m_listeners.call ([&] (Listener& l) { l.onStemsAvailabilityChanged (available, enabled); });
            m_loadingStems = false;
            break;
        }

        case AudioStemFilesLoader::Cancelled:
        case AudioStemFilesLoader::ReaderFailed:
        case AudioStemFilesLoader::FileMissing:
            m_stemsLoader = nullptr;
            m_listeners.call ([] (Listener& l) { l.onStemsLoadStateChanged (2); });
            m_loadingStems = false;
            if (status == AudioStemFilesLoader::Cancelled)
                juce::Logger::writeToLog ("Error loading stem files");
            break;

        default:
            break;
    }
}

//==============================================================================
void StemsDataModel::loadIgnoredTrackAudioSource (int index, bool ignore)
{
    if (! juce::isPositiveAndBelow (index, m_numStems))
        return;

    auto track = getStemTrack (index);
    if (ignore == valueOr<bool> (track, IDs::StemIgnore, false))
        return;

    // Taking a stem out only removes its audio; putting it back needs its file loaded again,
    // unless there is no mixer or the slot still has audio, in which case clearing the flag is
    // enough.
    if (ignore)
        return takeOutOfMix (index);

    if (m_mixer == nullptr || m_mixer->getTrackSource (index) != nullptr)
    {
        track.setProperty (IDs::StemIgnore, false, nullptr);
        m_listeners.call ([&] (Listener& l) { l.onStemIgnoreChanged (index, false); });
        return;
    }

    // One single-track load at a time: a request made while another runs is ignored, not queued.
    if (m_trackLoader != nullptr)
        return;

    const auto name = track[IDs::StemName].toString();
    auto& audio = audioModel();
    std::vector<juce::File> candidates;

    // For stems neither generated nor backed by a song recording, the candidates are the audio
    // files beside the song's audio path, or inside it when that path is a folder; otherwise the
    // stem folder is searched. Names match case-insensitively here.
    if (! m_generatedStems && audio.primarySource == nullptr)
    {
        // External stems: the song's own files.
        const juce::File songAudio (juce::File::isAbsolutePath (audio.audioFilename.get()) ? audio.audioFilename.get() : juce::String());
        candidates = findAudioFilesInFolder (songAudio.isDirectory() ? songAudio : songAudio.getParentDirectory());
    }
    else
    {
        candidates = findStemFiles (getStemFolder (true));
    }

    const auto file = std::find_if (candidates.begin(), candidates.end(), [&] (const juce::File& f)
                                    { return f.getFileNameWithoutExtension().equalsIgnoreCase (name); });

    if (name.isEmpty() || file == candidates.end() || ! file->existsAsFile())
    {
        juce::Logger::writeToLog ("Unable to find stem file for track '" + name + "'");
        return;
    }

    // The callback carries the slot, a fresh id and a weak pointer to the current mixer, so
    // onStemFileLoaded can drop a result for a replaced request or for a mixer that has changed.
    const auto requestId = ++m_trackLoadRequestId;
    m_loadingTrack = index;

    juce::WeakReference<StemsDataModel> self (this);
    auto callback = [self, index, requestId, mixer = std::weak_ptr<MultiMixer> (m_mixer)] (
                        std::shared_ptr<MultiMixer> loaded, AudioStemFilesLoader::CallbackStatus status, int, int)
    {
        if (self != nullptr)
            self->onStemFileLoaded (std::move (loaded), status, index, requestId, mixer);
    };

    m_trackLoader = AudioStemFilesLoader::OpenStemAudioFiles ({ *file }, std::move (callback), audio.sampleRate.get());
    if (m_trackLoader == nullptr && requestId == m_trackLoadRequestId && m_loadingTrack == index)
        m_loadingTrack = -1;
}

void StemsDataModel::takeOutOfMix (int index)
{
    // Counts the stems in the mix, this one included; at most one means this is the last, which
    // stays. Example: with two in the mix one can go, leaving one.
    int inMix = 0;
    for (const auto& child : m_tree)
        inMix += valueOr<bool> (child, IDs::StemIgnore, false) ? 0 : 1;

    if (inMix <= 1)
        return; // the last stem in the mix stays

    // A soloed stem taken out ends the solo first, which unmutes the others.
    if (index == m_soloTrack)
        setSoloTrack (-1);

    if (m_mixer != nullptr)
    {
        // The audio leaves the mixer at once and the DSP side is told the audio changed; the
        // thumbnails are redrawn once playback is stopped.
        m_mixer->removeTrackSource (index);
        if (auto& link = theApp().m_dspCommunicator; link != nullptr)
            link->PostCommand (new DspCommand (DspCommand::audioChanged));
        m_thumbnailRefreshPending = true;
        refreshStemDisplaysWhenStopped();
    }

    getStemTrack (index).setProperty (IDs::StemIgnore, true, nullptr);
    m_listeners.call ([&] (Listener& l) { l.onStemIgnoreChanged (index, true); });
}

void StemsDataModel::onStemFileLoaded (std::shared_ptr<MultiMixer> loaded, int status, int index, int requestId,
                                       const std::weak_ptr<MultiMixer>& mixer)
{
    // Checks run in order: a stale id or slot; a mixer that is gone or replaced (the load is
    // cleared); progress statuses (still loading, nothing cleared); failure (logged and cleared);
    // then a result with no usable first track.
    if (requestId != m_trackLoadRequestId || index != m_loadingTrack)
        return;

    const auto clear = [this] {
        m_trackLoader = nullptr;
        m_loadingTrack = -1;
    };

    if (mixer.lock() != m_mixer || mixer.expired())
        return clear();

    if (status < AudioStemFilesLoader::Finished)
        return;

    if (status != AudioStemFilesLoader::Finished)
    {
        juce::Logger::writeToLog ("Error loading stem file for track '" + getStemTrack (index)[IDs::StemName].toString() + "'");
        return clear();
    }

    if (! juce::isPositiveAndBelow (index, m_numStems) || loaded == nullptr || loaded->getNumTracks() < 1
        || loaded->getTrackChannelCounts().empty() || loaded->getTrackChannelCounts()[0] < 1)
        return clear();

    const auto source = loaded->getTrackSource (0);
    const auto channels = loaded->getTrackChannelCounts()[0];
    if (source == nullptr)
        return clear();

    // The source is detached from the temporary mixer and placed in this mixer's slot with the
    // loaded channel count; if the slot refuses it, the load ends with the stem still ignored.
    loaded->removeTrackSource (0);
    if (! m_mixer->setTrackSource (index, source, channels))
        return clear();

    auto track = getStemTrack (index);
    // The new source starts without the stem's mix, so the name, gain, pan and mute are applied
    // again from the tree.
    m_mixer->setTrackName (index, track[IDs::StemName].toString());
    m_mixer->setTrackGain (index, valueOr<float> (track, IDs::StemVolume, 1.0f));
    m_mixer->setTrackPan (index, valueOr<float> (track, IDs::StemPan, 0.0f));
    m_mixer->setTrackMute (index, valueOr<bool> (track, IDs::StemMute, false));
    track.setProperty (IDs::StemIgnore, false, nullptr);

    m_thumbnailRefreshPending = true;
    refreshStemDisplaysWhenStopped();
    // The load state is cleared before listeners hear of the change, so they see no load in
    // progress.
    clear();
    m_listeners.call ([&] (Listener& l) { l.onStemIgnoreChanged (index, false); });
}

//==============================================================================
void StemsDataModel::moveCachedStemsIntoBundle (const juce::File& songFile)
{
    // A bundle that already holds stem files is left alone and the cache is not touched.
    const auto target = getSongBundleDirFor (songFile).getChildFile ("stems");
    if (target.isDirectory() && ! findStemFiles (target.getFullPathName().toStdString()).empty())
        return;

    const auto songPath = songFile.getFullPathName();
    const juce::File cache (getStemCacheFolder (false, &songPath));
    const auto files = findStemFiles (cache.getFullPathName().toStdString());
    if (files.empty())
        return;

    if (! target.createDirectory())
        return;

    // Each file keeps its name; the cache folder goes to the trash only once nothing is left in
    // it.
    for (const auto& file : files)
        file.moveFileTo (target.getChildFile (file.getFileName()));

    if (cache.isDirectory() && cache.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        cache.moveToTrash();
}

//==============================================================================
void StemsDataModel::GenerateStems (const std::vector<std::string>& stemNames)
{
    // One generation at a time; a request while one runs is dropped.
    if (m_generating)
        return;

    auto* backend = m_separationProcessor.getBackend();
    // Without a backend or an installed model the user is warned and the generating flag is never
    // set.
    if (backend == nullptr || ! m_modelFile.existsAsFile())
    {
        juce::Logger::writeToLog ("Stem Generation failed: no separation model at '" + m_modelFile.getFullPathName() + "'");
        m_showWarning ({ "Stem Model Missing",
                         "The stem separation model is not installed, so stems cannot be generated.\n\n"
                         "Expected: " + m_modelFile.getFullPathName() });
        return;
    }

    backend->setModelPath (m_modelFile.getFullPathName().toWideCharPointer());
    setGenerating (true);

    // Any StemQuality above 0 selects backend quality 1, anything else 0.
    const auto quality = (int) getAppSettings().m_appSettings.getProperty (IDs::StemQuality, 0) > 0;
    const auto names = backend->getStemNames (4);
    backend->setQuality (quality ? 1 : 0);
    juce::ignoreUnused (names);

    juce::WeakReference<StemsDataModel> self (this);
    // The request id is bumped as it is captured; abandonStemWork bumps it again, so the
    // callback's comparison drops the result of an abandoned generation.
    GenerateStemsFromAudioSource (audioModel().primarySource, stemNames, 4,
                                  [self, id = ++m_generationRequestId] (int status, std::shared_ptr<MultiMixer> mixer)
                                  {
                                      if (self != nullptr && self->m_generationRequestId == id)
                                          self->onStemsGenerated (status, std::move (mixer));
                                  });
}

void StemsDataModel::abandonStemWork()
{
    // Stops every kind of stem work for the song being left: the whole-set load, the single-track
    // load and the use of any generation result.
    if (m_stemsLoader != nullptr || m_loadingStems)
        abandonStemFilesLoad();

    if (auto loader = std::exchange (m_trackLoader, nullptr))
        loader->requestAbort();
    // The id is bumped even with no loader, so a callback already on its way fails its check.
    ++m_trackLoadRequestId;
    m_loadingTrack = -1;

    // The separation job itself is stopped with the pool's other jobs; its stems never reach the next song.
    ++m_generationRequestId;
}

void StemsDataModel::GenerateStemsFromAudioSource (std::shared_ptr<ProgressableMemoryAudioSource> source,
                                                   const std::vector<std::string>& stemNames, int stemCount, GenerationDone done)
{
    juce::WeakReference<StemsDataModel> self (this);
    auto callback = [self, stemNames, stemCount, done] (SourceSeparationProcessor* processor, StemMap& stems, int status)
    {
        auto* app = TheApp::getApp();
        // Nothing is done once the model is destroyed or the app is shutting down.
        if (self == nullptr || app == nullptr || app->m_shuttingDown)
            return;

        juce::Logger::writeToLog ("In separate stem callback completed...");
        auto* backend = processor != nullptr ? processor->getBackend() : nullptr;
        std::shared_ptr<MultiMixer> mixer;

        // Only a stems result is turned into a mixer, with tracks in the backend's name order;
        // when none of the chosen stems produced audio the status becomes statusNoStems so the
        // failure path reports it.
        if (status == SourceSeparationJob::statusStems)
        {
            juce::Logger::writeToLog ("Converting stems for playback...");
            mixer = makeStemsMixer (stems, backend != nullptr ? backend->getStemNames (stemCount) : std::vector<std::string>(), stemNames);
            if (mixer == nullptr)
                status = SourceSeparationJob::statusNoStems; // none of the chosen stems came out
        }

        // The model is unloaded after every run, successful or not, so each generation loads it
        // again.
        if (backend != nullptr)
            backend->unloadModel();

        // done may drop a stale result, but the generating flag is cleared here in any case, so an
        // abandoned generation does not block the next one.
        if (done)
            done (status, mixer);
        if (self != nullptr)
            self->setGenerating (false);
    };

    theApp().getJobPool().AddJob (std::make_unique<SourceSeparationJob> ("Separate Tracks", std::move (source),
                                                                         &m_separationProcessor, std::move (callback)));
}

std::shared_ptr<MultiMixer> StemsDataModel::makeStemsMixer (StemMap& stems, const std::vector<std::string>& backendNames,
                                                            const std::vector<std::string>& chosen)
{
    const auto isChosen = [&] (const std::string& name) { return std::find (chosen.begin(), chosen.end(), name) != chosen.end(); };
    const auto rest = stems.find (Corvane_Backend::restStemName);

    // What the user did not choose still sounds, inside "the rest", when that is kept.
    if ((backendNames.size() != chosen.size() || stems.size() > chosen.size()) && isChosen (Corvane_Backend::restStemName)
        && rest != stems.end() && rest->second != nullptr)
    {
        // Each unchosen stem's samples are added into the rest stem's buffer, in place in the
        // caller's map, over the shorter of the two lengths. Example: backend stems vocals, drums,
        // bass and the rest stem with vocals and the rest chosen: drums and bass are summed into
        // the rest, and the mixer gets two tracks, vocals then the rest.
        auto& sum = *rest->second;
        for (auto& [name, samples] : stems)
            if (! isChosen (name) && samples != nullptr)
                juce::FloatVectorOperations::add (sum.data(), samples->data(), (int) juce::jmin (sum.size(), samples->size()));
    }

    std::vector<MultiMixer::TrackSource> sources;
    juce::StringArray names;
    // Tracks follow the backend's order, not the order of the chosen list; each wraps its stem's
    // samples at a fixed 44100 Hz, and every track is declared as two channels.
    for (const auto& name : backendNames)
    {
        const auto stem = stems.find (name);
        if (! isChosen (name) || stem == stems.end() || stem->second == nullptr)
            continue;

        ReferenceCountedBuffer::Ptr buffer (new ReferenceCountedBuffer ("stem", 44100.0, stem->second));
        sources.push_back (std::make_shared<ProgressableMemoryAudioSource> (buffer, 44100.0));
        names.add (name);
    }

    // With no chosen stem present the result is null, which the caller turns into statusNoStems.
    if (sources.empty())
        return {};

    auto mixer = std::make_shared<MultiMixer> (44100.0);
    mixer->setTracks (sources, std::vector<int> (sources.size(), 2));
    for (int i = 0; i < names.size(); ++i)
        mixer->setTrackName (i, names[i]);
    return mixer;
}

void StemsDataModel::onStemsGenerated (int status, std::shared_ptr<MultiMixer> mixer)
{
    // On success the audio model gets the mixer, the stems are ranked again and marked unsaved so
    // saveCurrentStems will write them; a cancelled run ends silently and any other status shows a
    // warning.
    if (status == SourceSeparationJob::statusStems && mixer != nullptr)
    {
        audioModel().SetStemsMixer (mixer);
        updateStemOrder();
        setStemsState (false);
        switchPlayerToStems (true);
    }
    else if (status != SourceSeparationJob::statusCancelled)
    {
        juce::Logger::writeToLog ("Stem Generation failed: err=" + juce::String (status));
        m_showWarning (describeGenerationFailure (status, juce::SystemStats::getMemorySizeInMegabytes()));
    }

    setGenerating (false);
}

StemsDataModel::Message StemsDataModel::describeGenerationFailure (int status, int memoryMiB)
{
    // The message depends first on the status, then on installed memory. Example: with 4096 MiB
    // the text reads "You have 4.1GBs"; above 4999 MiB memory is not blamed and a general message
    // is shown.
    if (status == SourceSeparationJob::statusNoSource)
        return { "No Song Audio",
                 "Stems are made from the song's own recording, and this song has none loaded "
                 "(for example, a song made of stem files). [Error=" + juce::String (status) + "]" };

    if (memoryMiB > 4999)
        return { "Problem generating stems",
                 "This may be caused by low memory and/or limited disk space. You might try rebooting your computer "
                 "and trying again to see if that makes the issue go away." };

    return { "Insufficient Memory",
             "You have less than the required amount of memory Quavero\nneeds to generate STEM audio tracks. [Error="
                 + juce::String (status) + "]\n\nYou have " + juce::String ((float) memoryMiB * 0.001f, 1)
                 + "GBs---the required amount is 8GBs" };
}

//==============================================================================
void StemsDataModel::saveCurrentStems()
{
    // Nothing is written when the current stems are already saved or a save is running.
    if (m_stemsSaved || m_saving)
        return;

    const auto extension = getStemFileExtension();
    const auto folder = getStemFolder (false);
    if (folder.empty())
    {
        juce::Logger::writeToLog ("Stems not saved: there is no song to keep them with");
        return;
    }

    // Old files go only when new ones are about to replace them.
    if (m_mixer == nullptr || m_mixer->getNumTracks() == 0)
        return;

    juce::File oldFiles;
    // The folder cleared is the bundle's "stems" folder when saving into the song folder is on and
    // the song has a bundle, and the cache folder when that setting is off.
    if ((bool) getAppSettings().m_appSettings.getProperty (IDs::SaveStemsToSongFolder, false))
    {
        if (const auto bundle = getCurrentSongBundleDir(); bundle != juce::File())
            oldFiles = bundle.getChildFile ("stems");
    }
    else if (const auto cache = getStemCacheFolder (true, nullptr); ! cache.empty())
    {
        oldFiles = juce::File (cache);
    }

    if (oldFiles != juce::File() && oldFiles.isDirectory())
        removeOldStemFiles (oldFiles);

    // The song information joins the tags once the song info model is there.
    juce::StringPairArray tags;
    tags.set ("id3title", {});
    tags.set ("id3artist", {});
    tags.set ("id3album", {});

    juce::Logger::writeToLog ("Saving Stems to dir: " + juce::String (folder));
    auto& engine = theApp().m_audioEngine;
    // Without an audio engine no format manager is passed; the quality is the default option for
    // the extension.
    SaveStems (m_mixer.get(), folder, extension, engine != nullptr ? &engine->getFormatManager() : nullptr,
               getDefaultQualityOptionIndex (extension), tags);
}

void StemsDataModel::SaveStems (MultiMixer* mixer, std::string folder, std::string extension, juce::AudioFormatManager* formats,
                                int qualityOptionIndex, const juce::StringPairArray& metadata)
{
    if (mixer == nullptr)
        return;

    std::vector<std::shared_ptr<juce::PositionableAudioSource>> sources;
    std::vector<std::string> paths;
    for (int i = 0; i < mixer->getNumTracks(); ++i)
    {
        auto source = mixer->getTrackSource (i);
        // Tracks with no audio, such as stems taken out of the mix, get no file.
        if (source == nullptr)
            continue;

        // A track without a name still gets a file of its own.
        auto name = mixer->getTrackName (i);
        if (name.trim().isEmpty())
            name = "Stem " + juce::String (i + 1);

        sources.push_back (std::move (source));
        // Example: an unnamed track at index 2 is saved as "Stem 3" with the extension.
        paths.push_back ((juce::File (folder).getChildFile (name + extension)).getFullPathName().toStdString());
    }

    if (sources.empty())
        return;

    // The saving flag is set only once a job is about to be queued, so a mixer with nothing to
    // write leaves no save hanging.
    m_saving = true;

    juce::WeakReference<StemsDataModel> self (this);
    auto callback = [self] (std::string, int status)
    {
        // Per-file reports are ignored; only the end of the job changes state: all done marks
        // saved, failure or cancel marks unsaved, and any other status leaves the saving flag set.
        if (self == nullptr || status == SaveAudioFilesJob::FileDone)
            return;

        if (status == SaveAudioFilesJob::AllDone)
            self->setStemsState (true);
        else if (status == SaveAudioFilesJob::Failed || status == SaveAudioFilesJob::Cancelled)
            self->setStemsState (false);
        else
            return;

        self->m_saving = false;
    };

    // Files are written at 44100 Hz.
    theApp().getJobPool().AddJob (std::make_unique<SaveAudioFilesJob> ("Saving Stems", std::move (sources), std::move (paths), 44100,
                                                                       std::move (callback), formats, metadata, qualityOptionIndex));
}

void StemsDataModel::removeOldStemFiles (const juce::File& folder)
{
    // For every stem file found, copies under .flac, .ogg and .wav are all trashed, so a change of
    // format leaves nothing in the old one; the folder itself is deleted only when empty.
    for (const auto& file : findStemFiles (folder.getFullPathName().toStdString()))
        for (auto* extension : { ".flac", ".ogg", ".wav" })
            if (const auto old = file.withFileExtension (extension); old.existsAsFile())
                old.moveToTrash();

    if (folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        folder.deleteFile();
}

//==============================================================================
void StemsDataModel::refreshStemDisplaysWhenStopped()
{
    // No pending refresh, or no mixer, stops any running timer; the timer calls back into this
    // method.
    if (! m_thumbnailRefreshPending || m_mixer == nullptr)
    {
        m_thumbnailRefreshPending = false;
        m_deferredStemThumbnailRefresh.stopTimer();
        return;
    }

    const auto& transport = *theApp().m_models.Get<TransportModel> ("Transport");
    // While playing, the refresh waits: the timer checks again every deferredRefreshIntervalMs,
    // and the displays refresh on the first check after playback stops.
    if (transport.playState.get() == TransportModel::PlayState::Playing)
    {
        if (! m_deferredStemThumbnailRefresh.isTimerRunning())
            m_deferredStemThumbnailRefresh.startTimer (deferredRefreshIntervalMs);
        return;
    }

    m_thumbnailRefreshPending = false;
    m_deferredStemThumbnailRefresh.stopTimer();
    audioModel().RefreshStemDisplays();
}

//==============================================================================
bool StemsDataModel::getCommandInfo (int commandID, juce::ApplicationCommandInfo& info)
{
    juce::String name;

    // The solo and mute ranges each cover numTrackCommands tracks. Example: firstSoloCommand + 2
    // is named "Change Track 3 Solo". Unknown ids return false so other command targets can
    // answer.
    if (commandID == toggleStemMixerCommand)
        name = "Toggle the Stem Mixer On/Off";
    else if (commandID == enableStemMixerCommand)
        name = "Enable the Stem Mixer";
    else if (commandID == disableStemMixerCommand)
        name = "Disable the Stem Mixer";
    else if (commandID >= firstSoloCommand && commandID < firstSoloCommand + numTrackCommands)
        name = juce::translate ("Change Track " + juce::String (commandID - firstSoloCommand + 1) + " Solo");
    else if (commandID >= firstMuteCommand && commandID < firstMuteCommand + numTrackCommands)
        name = juce::translate ("Change Track " + juce::String (commandID - firstMuteCommand + 1) + " Mute");
    else
        return false;

    info.setInfo (name, {}, "StemMixer", 0);

    const auto* app = TheApp::getApp();
    // All these commands are inactive while the metronome's count-in runs; without an app they
    // stay active.
    info.setActive (app == nullptr || ! app->m_models.Get<MetronomeDataModel> ("Metronome")->m_countInRunning);
    return true;
}

bool StemsDataModel::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    const auto commandID = (int) info.commandID;
    // A state invocation reports key down and key up, making the commands momentary; any other
    // invocation toggles.
    const bool sendsState = (int) info.invocationMethod == stateInvocationMethod;

    // Toggle flips the enabled flag; in state mode enable follows the key and disable its
    // opposite, so stems stay on only while the enable key is held or while the disable key is up.
    if (commandID == toggleStemMixerCommand)
        LoadGeneratedStems (! m_stemsEnabled.get(), false, true);
    else if (commandID == enableStemMixerCommand)
        LoadGeneratedStems (sendsState ? info.isKeyDown : true, false, true);
    else if (commandID == disableStemMixerCommand)
        LoadGeneratedStems (sendsState ? ! info.isKeyDown : false, false, true);
    else if (commandID >= firstSoloCommand && commandID < firstSoloCommand + numTrackCommands)
    {
        const int track = commandID - firstSoloCommand;
        // In state mode a solo key solos its track while held and clears the solo on release;
        // otherwise it toggles that track's solo.
        if (sendsState)
            setSoloTrack (info.isKeyDown ? track : -1);
        else
            setSoloTrack (track == m_soloTrack ? -1 : track);
    }
    else if (commandID >= firstMuteCommand && commandID < firstMuteCommand + numTrackCommands)
    {
        const int track = commandID - firstMuteCommand;
        // Mute follows the key in state mode, otherwise it flips the stem's current mute; either
        // way setStemMute ends any solo.
        if (sendsState)
            setStemMute (track, info.isKeyDown, true);
        else
            setStemMute (track, ! (bool) getStemTrack (track)[IDs::StemMute], true);
    }
    else
        return false;

    return true;
}
