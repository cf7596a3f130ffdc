#pragma once

#include "audio/AudioDataModel.h"
#include "models/ModelListenerList.h"
#include "document/MusicTrackInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class AppLookAndFeel;

/** What is known about the open song's audio file: its tags, its cover, the cover's thumbnails and a
    five-colour scheme made from it. It follows the audio model: a new audio file brings a record (from
    the playlists' cache or read from the file), the open song's own name, album and artist are laid
    over the tags, and the application's cover colours are recomputed. Nothing of it is saved.
    Message thread only.
*/
class SongInfoDataModel : public AudioDataModel::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The record changed; read it from the model. */
        virtual void songInfoChanged (SongInfoDataModel& model) { juce::ignoreUnused (model); }
    };

    /** The open song's own metadata, laid over the file's tags. */
    struct SongMetadata
    {
        juce::String songName;     // the song's display name
        juce::String songFileName; // the song file's name without extension
        juce::String album, artist;
        Listener* document = nullptr; // told at once, before every other listener
    };

    explicit SongInfoDataModel (juce::ValueTree tree = juce::ValueTree ("SongInfo"));

    //==============================================================================
    /** A new audio file: takes or reads its record, overlays the song's metadata, recomputes the cover
        colours and tells the listeners. The same file again changes nothing. */
    void onAudioFilenameChanged (const juce::String& path) override;

    /** Recomputes the look and feel's cover colours (and, in modes 2 and 3, its waveform colours) from
        the record's cropped thumbnail; nothing for a null record. */
    void ComputeCoverColours (const std::shared_ptr<MusicTrackInfo>& info);

    void NotifyListeners();

    /** Opens the song-information dialog for the open song (none without one): its name, album and
        artist; confirming updates the song's metadata. The callback, when given, then gets the result
        (1 confirmed) and the three texts. Returns the window, which deletes itself when dismissed. */
    juce::DialogWindow* ShowSongInfoDialog (std::function<void (int, const juce::String&, const juce::String&, const juce::String&)> callback);

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    //==============================================================================
    // Wiring, done at start-up.

    /** The look and feel whose cover colours are computed here (may be null). */
    void SetLookAndFeel (AppLookAndFeel* lookAndFeel) noexcept { m_lookAndFeel = lookAndFeel; }

    /** Answers the open song's metadata; nothing while no song is open or the application quits. */
    std::function<std::optional<SongMetadata>()> m_currentSongMetadata;

    juce::ValueTree& GetTree() noexcept { return m_tree; }

    juce::String m_audioFilePath;
    std::shared_ptr<MusicTrackInfo> m_trackInfo;

    static constexpr int thumbnailHeight = 102;

private:
    static std::shared_ptr<MusicTrackInfo> readTrackInfo (const juce::File& file);

    juce::ValueTree m_tree;
    juce::ValueTree m_windowPositions { "WindowPos" }; // where the dialog's place is kept without settings
    ModelListenerList<Listener> m_listeners;
    AppLookAndFeel* m_lookAndFeel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongInfoDataModel)
};
